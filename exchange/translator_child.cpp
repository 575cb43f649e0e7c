// velorin-translator's work: one import or export through Open CASCADE, its progress and its
// reply written to the caller. An export is read back before it is given: a file its own import
// would not read as the same surface is refused.
#include "exchange/cad_files.h"
#include "exchange/translator_protocol.h"

#include "io/surface_file_reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace translator {
namespace {

int replyFd = 3;
// The CPU time the child was given for its first request (its soft limit then).
rlim_t requestSeconds = RLIM_INFINITY;

void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

// Progress lines, at most one a thousandth of the work.
ExchangeProgress progressLines() {
    return [last = -1.0](double done) mutable {
        if (done - last >= 0.001 || done < last) {
            last = done;
            char line[48];
            std::snprintf(line, sizeof line, "progress %.4f\n", done);
            writeAll(replyFd, line);
        }
        return true;
    };
}

// What was read of standard input beyond a request, the start of what follows it.
std::string readAhead;

bool readInput(std::string& text) {
    text = std::move(readAhead);
    readAhead.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

bool sameBits(double a, double b) {
    return std::bit_cast<unsigned long long>(a) == std::bit_cast<unsigned long long>(b) ||
           (a == 0.0 && b == 0.0);
}

double weightAt(const WeightGrid& weights, std::size_t j, std::size_t i) {
    return j < weights.size() && i < weights[j].size() ? weights[j][i] : 1.0;
}

// What differs between the surface written and the one read back; empty when nothing does.
std::string difference(const SurfaceFileData& a, const SurfaceFileData& b) {
    if (a.orderU != b.orderU || a.orderV != b.orderV) {
        return "its orders";
    }
    const auto sameKnots = [](const KnotVector& x, const KnotVector& y) {
        if (x.size() != y.size()) {
            return false;
        }
        for (std::size_t k = 0; k < x.size(); ++k) {
            if (!sameBits(x[k], y[k])) {
                return false;
            }
        }
        return true;
    };
    if (!sameKnots(a.knotsU, b.knotsU)) {
        return "its U knots";
    }
    if (!sameKnots(a.knotsV, b.knotsV)) {
        return "its V knots";
    }
    if (a.grid.size() != b.grid.size()) {
        return "its control points";
    }
    for (std::size_t j = 0; j < a.grid.size(); ++j) {
        if (a.grid[j].size() != b.grid[j].size()) {
            return "its control points";
        }
        for (std::size_t i = 0; i < a.grid[j].size(); ++i) {
            const Point3& p = a.grid[j][i];
            const Point3& q = b.grid[j][i];
            if (!sameBits(p.x, q.x) || !sameBits(p.y, q.y) || !sameBits(p.z, q.z)) {
                return "its control points";
            }
            if (!sameBits(weightAt(a.weights, j, i), weightAt(b.weights, j, i))) {
                return "its weights";
            }
        }
    }
    return {};
}

// Why a file of data may not come back, where something stands out: a surface smaller than the
// tolerance the exchange works to, or numbers whose exponents the format's readers do not take.
std::string likelyCause(const SurfaceFileData& data) {
    double extent = 0.0;
    double odd = 0.0;
    const auto note = [&odd](double x) {
        const double a = std::fabs(x);
        if (odd == 0.0 && (a >= 1e100 || (a > 0.0 && a < 1e-99))) {
            odd = x;
        }
    };
    for (const std::vector<Point3>& row : data.grid) {
        for (const Point3& p : row) {
            const Point3& o = data.grid[0][0];
            extent = std::max(
                {extent, std::fabs(p.x - o.x), std::fabs(p.y - o.y), std::fabs(p.z - o.z)});
            note(p.x);
            note(p.y);
            note(p.z);
        }
    }
    for (const KnotVector* knots : {&data.knotsU, &data.knotsV}) {
        for (double k : *knots) {
            note(k);
        }
    }
    for (const std::vector<double>& row : data.weights) {
        for (double w : row) {
            note(w);
        }
    }
    if (odd != 0.0) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", odd);
        return std::string("it holds numbers beyond what the format's readers take (such as ") +
               text + ")";
    }
    if (extent < 1e-6) {
        return "the surface is smaller than the exchange tolerance (1e-7 mm)";
    }
    return {};
}

// The bytes read back as the translator's import would read a file of them.
std::string readBack(const SurfaceFileData& data, ExchangeFormat format, const std::string& bytes) {
    const std::string name = formatName(format);
    const int fd = ::memfd_create("velorin-read-back", MFD_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    writeAll(fd, bytes);
    const ImportResult back =
        importCadFile("/proc/self/fd/" + std::to_string(fd), format, ImportOptions{});
    ::close(fd);
    const std::string cause = likelyCause(data);
    const std::string lead = cause.empty() ? std::string() : cause + ": ";
    if (!back.ok) {
        return lead + "its own import would not read the " + name + " file back (" + back.error +
               ")";
    }
    const std::string differs = difference(data, back.data);
    if (!differs.empty()) {
        return lead + "its own import would read the " + name + " file back with other values (" +
               differs + ")";
    }
    return {};
}

// A child started ahead goes once through the work a request will do (a small STEP file of a
// plane written, listed and imported), so that the request finds Open CASCADE's code loaded
// and set up rather than paying for that itself.
void warmUp() {
    prepareCadFiles();
    SurfaceFileData data;
    data.orderU = data.orderV = 2;
    data.knotsU = data.knotsV = {0, 0, 1, 1};
    data.grid = {{{0, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {1, 1, 0}}};
    std::string bytes;
    std::string error;
    const int fd = ::memfd_create("velorin-warm-up", MFD_CLOEXEC);
    if (fd < 0 || !encodeCadFile(data, ExchangeFormat::Step, ExportOptions{}, bytes, error)) {
        if (fd >= 0) {
            ::close(fd);
        }
        return;
    }
    writeAll(fd, bytes);
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    listCadFaces(path, ExchangeFormat::Step, {});
    importCadFile(path, ExchangeFormat::Step, ImportOptions{});
    ::close(fd);
}

int runImport(const std::vector<std::string>& arguments) {
    std::string path;
    ExchangeFormat format = ExchangeFormat::Step;
    ImportOptions options;
    std::string error;
    if (!parseImportArguments(arguments, path, format, options, error)) {
        std::fprintf(stderr, "velorin-translator: %s\n", error.c_str());
        return 2;
    }
    options.progress = progressLines();
    writeAll(replyFd, encodeReply(importReply(importCadFile(path, format, options))));
    return 0;
}

// A further request on standard input; false at its end (the caller needs nothing more) or on
// one that does not read.
bool readRequest(std::vector<std::string>& arguments) {
    std::string text = std::move(readAhead);
    readAhead.clear();
    std::size_t used = 0;
    char buffer[4096];
    while (!decodeRequest(text, arguments, used)) {
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    readAhead = text.substr(used);
    return true;
}

// A further request gets the CPU time the first had, counted from what is used so far (within
// the hard limit the caller set).
void timeForAnotherRequest() {
    rlimit cpu{};
    rusage used{};
    if (requestSeconds == RLIM_INFINITY || ::getrlimit(RLIMIT_CPU, &cpu) != 0 ||
        ::getrusage(RUSAGE_SELF, &used) != 0) {
        return;
    }
    const rlim_t spent = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + 1;
    cpu.rlim_cur = std::min(cpu.rlim_max, spent + requestSeconds);
    ::setrlimit(RLIMIT_CPU, &cpu);
}

// The listing, then (when the caller asks) the import of one of its faces from the file this
// listing read: the file is read once for both.
int runFaces(const std::vector<std::string>& arguments) {
    std::string path;
    ExchangeFormat format = ExchangeFormat::Step;
    std::string error;
    if (!parseFacesArguments(arguments, path, format, error)) {
        std::fprintf(stderr, "velorin-translator: %s\n", error.c_str());
        return 2;
    }
    writeAll(replyFd, encodeReply(faceListReply(listCadFaces(path, format, progressLines()))));
    // Someone at a terminal who ran the translator by hand gets the prompt back.
    std::vector<std::string> next;
    if (::isatty(0) || !readRequest(next)) {
        return 0;
    }
    std::string nextPath;
    ExchangeFormat nextFormat = format;
    ImportOptions options;
    if (!parseImportArguments(next, nextPath, nextFormat, options, error) || nextPath != path ||
        nextFormat != format) {
        std::fprintf(stderr, "velorin-translator: %s\n",
                     error.empty() ? "only an import of the file listed may follow its listing"
                                   : error.c_str());
        return 2;
    }
    timeForAnotherRequest();
    options.progress = progressLines();
    writeAll(replyFd, encodeReply(importReply(importCadFile(path, format, options))));
    return 0;
}

int runExport(const std::vector<std::string>& arguments) {
    ExchangeFormat format = ExchangeFormat::Step;
    ExportOptions options;
    std::string error;
    if (!parseExportArguments(arguments, format, options, error)) {
        std::fprintf(stderr, "velorin-translator: %s\n", error.c_str());
        return 2;
    }
    std::string text;
    SurfaceFileReader reader;
    if (!readInput(text) || !reader.readText(text)) {
        writeAll(replyFd, encodeReply(exportReply(false, {},
                                                  "the surface did not reach the "
                                                  "translator whole")));
        return 0;
    }
    // Writing is the first half of the work, reading back the second.
    const ExchangeProgress lines = progressLines();
    options.progress = [&lines](double done) { return lines(done / 2); };
    std::string bytes;
    bool ok = encodeCadFile(reader.data, format, options, bytes, error);
    lines(0.5);
    if (ok) {
        error = readBack(reader.data, format, bytes);
        if (!error.empty()) {
            ok = false;
            error = "the surface cannot be exported as " + std::string(formatName(format)) + ": " +
                    error;
        }
    }
    writeAll(replyFd, encodeReply(exportReply(ok, bytes, error)));
    return 0;
}

#ifdef VELORIN_STEP_ONLY
int becomeIgesTranslator(const std::vector<std::string>& arguments) {
    // A request read ahead with input after it (only a caller that sends IGES to a translator
    // started ahead would) cannot be handed on.
    if (!readAhead.empty()) {
        std::fprintf(stderr, "velorin-translator: an IGES request with input after it\n");
        return 2;
    }
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::fprintf(stderr, "velorin-translator: cannot find this program's folder\n");
        return 2;
    }
    std::string program(self, static_cast<std::size_t>(length));
    program = program.substr(0, program.rfind('/') + 1) + "velorin-translator-iges";
    std::vector<std::string> words = arguments;
    words.insert(words.begin(), program);
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    std::fprintf(stderr, "velorin-translator: cannot start %s: %s\n", program.c_str(),
                 std::strerror(errno));
    return 2;
}
#endif

} // namespace

int childMain(int argc, char** argv) {
    // A failed allocation is the memory limit: said by the exit status, as nothing more can be
    // trusted to work.
    std::set_new_handler([] { ::_exit(kOutOfMemoryStatus); });
    if (::fcntl(replyFd, F_GETFD) < 0) {
        replyFd = 1;
    }
    if (rlimit cpu{}; ::getrlimit(RLIMIT_CPU, &cpu) == 0) {
        requestSeconds = cpu.rlim_cur;
    }
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && arguments[0] == "serve") {
        // Started ahead: loaded and set up while the caller does not need it yet, then given
        // its request on standard input.
        warmUp();
        if (!readRequest(arguments) || (!arguments.empty() && arguments[0] == "serve")) {
            return 0;
        }
    }
#ifdef VELORIN_STEP_ONLY
    // This program carries the STEP toolkits alone, so that a STEP file does not wait for the
    // IGES ones to load: an IGES request goes on, in this same process, as the IGES program.
    if (arguments.size() > 1 && arguments[1] == "iges") {
        return becomeIgesTranslator(arguments);
    }
#endif
    if (!arguments.empty() && arguments[0] == "import") {
        return runImport(arguments);
    }
    if (!arguments.empty() && arguments[0] == "export") {
        return runExport(arguments);
    }
    if (!arguments.empty() && arguments[0] == "faces") {
        return runFaces(arguments);
    }
    std::fprintf(stderr,
                 "usage: velorin-translator import step|iges PATH [--face K] [--tolerance T] "
                 "[--exact]\n"
                 "       velorin-translator faces step|iges PATH (then an import request on "
                 "standard input)\n"
                 "       velorin-translator export step|iges [--name NAME] < SURFACE.dat\n"
                 "       velorin-translator serve (one of the above as a request on standard "
                 "input)\n");
    return 2;
}

} // namespace translator

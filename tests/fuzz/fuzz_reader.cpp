// Fuzz target: the ".dat" reader on arbitrary bytes, with the promises a caller relies on: the
// same answer from memory and from a file however it is chunked, a byte-order mark that changes
// nothing, a cancelled read that says so, and weights only where they fit and are above 0.
#include "io/line_source.h"
#include "io/number_scan.h"
#include "io/surface_file_reader.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Number of lines of text as an editor counts them: LF, CRLF and a lone CR each end one.
long long lineCount(const std::string& text) {
    long long count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        if (text[i] == '\n' || text[i] == '\r') {
            ++count;
        }
    }
    if (!text.empty() && text.back() != '\n' && text.back() != '\r') {
        ++count;
    }
    return count;
}

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Two reads gave the same answer, the same data bit for bit and the same counts.
void requireSame(const SurfaceFileReader& a, const SurfaceFileReader& b) {
    require(a.error() == b.error() && a.errorLine() == b.errorLine());
    require(a.data.orderU == b.data.orderU && a.data.orderV == b.data.orderV);
    require(a.uKnotCount == b.uKnotCount && a.vKnotCount == b.vKnotCount);
    require(a.pointRows == b.pointRows && a.pointColumns == b.pointColumns);
    for (const auto knots : {&SurfaceFileData::knotsU, &SurfaceFileData::knotsV}) {
        const KnotVector& x = a.data.*knots;
        const KnotVector& y = b.data.*knots;
        require(x.size() == y.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            require(sameBits(x[i], y[i]));
        }
    }
    require(a.data.grid.size() == b.data.grid.size());
    for (std::size_t j = 0; j < a.data.grid.size(); ++j) {
        require(a.data.grid[j].size() == b.data.grid[j].size());
        for (std::size_t i = 0; i < a.data.grid[j].size(); ++i) {
            const Point3& p = a.data.grid[j][i];
            const Point3& q = b.data.grid[j][i];
            require(sameBits(p.x, q.x) && sameBits(p.y, q.y) && sameBits(p.z, q.z));
        }
    }
    require(a.data.weights.size() == b.data.weights.size());
    for (std::size_t j = 0; j < a.data.weights.size(); ++j) {
        require(a.data.weights[j].size() == b.data.weights[j].size());
        for (std::size_t i = 0; i < a.data.weights[j].size(); ++i) {
            require(sameBits(a.data.weights[j][i], b.data.weights[j][i]));
        }
    }
}

// The text as an unnamed file in memory; -1 when the system has none.
int memoryFile(const std::string& text) {
    const int fd = ::memfd_create("fuzz_reader", MFD_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        ::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Lines {
    std::vector<std::string> texts;
    std::vector<int> numbers;
    std::vector<std::size_t> measured;
    int count = 0;
    std::string failure;
};

// Every line of a source: the first `before` with next(), the rest as measureRest sees them.
Lines linesOf(LineSource& source, std::size_t before) {
    Lines lines;
    LineSource::Line line;
    while (lines.texts.size() < before && source.next(line)) {
        lines.texts.emplace_back(line.text);
        lines.numbers.push_back(line.number);
    }
    source.measureRest([&](std::size_t length) {
        lines.measured.push_back(length);
        return true;
    });
    lines.count = source.lineCount();
    lines.failure = source.failure();
    return lines;
}

// The lines of a source taken in turns by nextTriples (runs of up to `run`) and next(), the
// first `before` of them, then the rest by measureRest: the same lines as expected, and each
// that nextTriples took gives the three numbers scanNumber reads from its text.
void requireTriplesAlike(LineSource& source, const Lines& expected, std::size_t before,
                         std::size_t run) {
    std::size_t index = 0;
    LineSource::Line line;
    std::vector<Point3> row;
    while (index < before) {
        row.clear();
        const std::size_t want = std::min(run, before - index);
        const std::size_t got = source.nextTriples(row, want, line);
        require(got == row.size() && got <= want && index + got <= expected.texts.size());
        for (std::size_t m = 0; m < got; ++m) {
            const std::string& text = expected.texts[index + m];
            std::size_t pos = 0;
            double v[3];
            require(scanNumber(text, pos, v[0]) && scanNumber(text, pos, v[1]) &&
                    scanNumber(text, pos, v[2]));
            require(sameBits(v[0], row[m].x) && sameBits(v[1], row[m].y) &&
                    sameBits(v[2], row[m].z));
        }
        if (got > 0) {
            require(line.text == expected.texts[index + got - 1] &&
                    line.number == expected.numbers[index + got - 1]);
        }
        index += got;
        if (index == before) {
            break;
        }
        if (!source.next(line)) {
            break;
        }
        require(index < expected.texts.size() && line.text == expected.texts[index] &&
                line.number == expected.numbers[index]);
        ++index;
    }
    require(index == expected.texts.size());
    std::vector<std::size_t> measured;
    source.measureRest([&](std::size_t length) {
        measured.push_back(length);
        return true;
    });
    require(measured == expected.measured && source.lineCount() == expected.count);
    require(source.failure() == expected.failure);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    SurfaceFileReader reader;
    const bool ok = reader.readText(text);
    if (ok) {
        // A success is the whole surface, exactly as the headers announced it.
        require(reader.error().empty() && reader.errorLine() == 0);
        require(reader.data.orderU >= 0 && reader.data.orderV >= 0);
        require(!reader.uKnotsRead ||
                reader.data.knotsU.size() == static_cast<std::size_t>(reader.uKnotCount));
        require(!reader.vKnotsRead ||
                reader.data.knotsV.size() == static_cast<std::size_t>(reader.vKnotCount));
        require(reader.data.grid.size() == static_cast<std::size_t>(reader.pointRows));
        for (const auto& row : reader.data.grid) {
            require(row.size() == static_cast<std::size_t>(reader.pointColumns));
        }
        // Weights, when there are any, one for each point, every one a finite number above 0.
        require(reader.data.weights.empty() ||
                reader.data.weights.size() == static_cast<std::size_t>(reader.pointRows));
        for (const auto& row : reader.data.weights) {
            require(row.size() == static_cast<std::size_t>(reader.pointColumns));
            for (double w : row) {
                require(w > 0.0 && std::isfinite(w));
            }
        }
    } else {
        // A failure always says why, and a line it names is one of the file's lines.
        require(!reader.error().empty());
        require(reader.errorLine() >= 0 && reader.errorLine() <= lineCount(text));
        if (reader.errorLine() > 0) {
            require(reader.error().rfind("line " + std::to_string(reader.errorLine()) + ": ", 0) ==
                    0);
        }
    }
    // Reusing a reader gives the same answer as a fresh one.
    require(reader.readText(text) == ok);

    // A byte-order mark in front changes nothing.
    if (text.compare(0, 3, "\xEF\xBB\xBF") != 0) {
        SurfaceFileReader marked;
        require(marked.readText("\xEF\xBB\xBF" + text) == ok || text.empty());
        if (!text.empty()) {
            requireSame(reader, marked);
        }
    }

    const int fd = memoryFile(text);
    if (fd < 0) {
        return 0;
    }
    // A file read whole gives what the text gave.
    SurfaceFileReader fromFile;
    require(fromFile.read("/proc/self/fd/" + std::to_string(fd)) == ok);
    requireSame(reader, fromFile);
    // Chunks of any size split the file into the same lines, also across a window's end.
    const std::size_t chunk = 4 + size % 29;
    const std::size_t before = size == 0 ? 0 : bytes[0] % 8;
    LineSource whole{std::string_view(text)};
    const Lines expected = linesOf(whole, before);
    if (::lseek(fd, 0, SEEK_SET) == 0) {
        LineSource chunked(fd, size, nullptr, chunk);
        const Lines got = linesOf(chunked, before);
        require(got.texts == expected.texts && got.numbers == expected.numbers);
        require(got.measured == expected.measured && got.count == expected.count);
        require(got.failure == expected.failure);
    }
    // Point lines read in runs give the lines and numbers of the line by line read.
    const std::size_t run = 1 + (size == 0 ? 0 : bytes[size - 1] % 6);
    LineSource wholeAgain{std::string_view(text)};
    requireTriplesAlike(wholeAgain, expected, before, run);
    if (::lseek(fd, 0, SEEK_SET) == 0) {
        LineSource chunked(fd, size, nullptr, chunk);
        requireTriplesAlike(chunked, expected, before, run);
    }
    // A read cancelled by its progress callback fails as cancelled, with no line named.
    SurfaceFileReader cancelled;
    cancelled.setProgress([](std::uint64_t, std::uint64_t) { return false; });
    require(!cancelled.read("/proc/self/fd/" + std::to_string(fd)));
    require(cancelled.cancelled() && cancelled.errorLine() == 0 &&
            cancelled.error() == "the read was cancelled");
    ::close(fd);
    return 0;
}

// The formats by extension, and import and export dispatched to the ".dat" reader and writer,
// the CAD translators and the meshes.
#include "exchange/exchange.h"

#include "exchange/mesh_files.h"
#include "exchange/translator_process.h"
#include "io/atomic_write.h"
#include "io/surface_file_reader.h"
#include "surface/bspline_surface.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace {

// Only the ASCII letters change, whatever the locale, and the bytes of other UTF-8 characters pass
// through.
std::string lowerCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// A path without a slash is already the name; one that ends in a slash gives an empty name.
std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts at the last dot, so "wing.v2.step" gives "wing.v2". A name that merely starts with a dot,
// such as ".dat", is kept whole rather than emptied.
std::string withoutExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Empty when path names a regular file with something in it, else why not; follows links.
std::string unreadableReason(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::strerror(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return "not a regular file";
    }
    if (info.st_size == 0) {
        return "the file is empty";
    }
    return {};
}

// A count of 0 in the options means the surface's own sampling in that direction, so one direction
// can be set and the other left. The limits are tested after that choice and so bind the surface's
// own counts too.
bool meshGrid(const BSplineSurface& surface, const ExportOptions& options, int& cellsU, int& cellsV,
              std::string& error) {
    const auto [samplesU, samplesV] = surface.getSamplesPerCurve();
    cellsU = options.cellsU != 0 ? options.cellsU : samplesU;
    cellsV = options.cellsV != 0 ? options.cellsV : samplesV;
    if (cellsU < 1 || cellsV < 1 || cellsU > kMaxMeshCellsPerDirection ||
        cellsV > kMaxMeshCellsPerDirection ||
        static_cast<long long>(cellsU) * cellsV > kMaxMeshCells) {
        error = "a mesh has 1 to " + std::to_string(kMaxMeshCellsPerDirection) +
                " cells in each direction and at most " + std::to_string(kMaxMeshCells) +
                " in all, not " + std::to_string(cellsU) + " x " + std::to_string(cellsV);
        return false;
    }
    return true;
}

// STL holds single-precision numbers.
bool fitsFloats(const SurfaceSamples& samples) {
    const double largest = std::numeric_limits<float>::max();
    for (const Point3& p : samples.points) {
        if (std::fabs(p.x) > largest || std::fabs(p.y) > largest || std::fabs(p.z) > largest) {
            return false;
        }
    }
    return true;
}

// Settles the number of cells, samples the surface on that grid, then writes the samples as OBJ or
// STL. A tolerance above 0 decides the cells and the counts in the options are then ignored;
// otherwise meshGrid takes them.
bool encodeMesh(const BSplineSurface& surface, ExchangeFormat format, const ExportOptions& options,
                std::string& bytes, std::string& error) {
    int cellsU = 0;
    int cellsV = 0;
    if (options.tolerance > 0.0) {
        // Infinity is above 0 and so reaches this branch. The test for it comes first and keeps it
        // from cellsForTolerance.
        if (!std::isfinite(options.tolerance) ||
            !cellsForTolerance(surface.toFileData(), options.tolerance, cellsU, cellsV, error)) {
            if (error.empty()) {
                error = "the tolerance must be a finite number above 0";
            }
            return false;
        }
    } else if (!meshGrid(surface, options, cellsU, cellsV, error)) {
        return false;
    }
    SurfaceSamples samples;
    // Sampling reports the first quarter of the progress and writing the rest. The two ranges meet
    // at 0.25 and should be changed together.
    if (!sampleSurface(surface.toFileData(), cellsU, cellsV, {options.progress, 0.0, 0.25}, samples,
                       error)) {
        return false;
    }
    const ProgressStage writing{options.progress, 0.25, 1.0};
    bool done = false;
    if (format == ExchangeFormat::Obj) {
        // The conditional yields a temporary, which the const reference keeps alive to the end of
        // the block. Without a given name, a source of "parts/wing.dat" names the object "wing".
        const std::string& name = options.name.empty() ? fileNameOf(options.source) : options.name;
        done = objText(samples, options.source, withoutExtension(name), writing, bytes);
    } else if (!fitsFloats(samples)) {
        error = "the surface's coordinates exceed the single-precision numbers of STL";
        return false;
    } else {
        done = stlBytes(samples, options.source, writing, bytes);
    }
    // A false from either writer is taken to mean that the user stopped it, and the error says so.
    if (!done) {
        error = "cancelled";
    }
    return done;
}

} // namespace

// Looks for the dot in the file name alone, so the folder in "v1.2/part" does not pass for an
// extension. Case does not matter: "A.STP" is STEP. A file called just ".dat" counts as DAT.
std::optional<ExchangeFormat> formatOfPath(const std::string& path) {
    const std::string name = fileNameOf(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return std::nullopt;
    }
    const std::string extension = lowerCase(name.substr(dot + 1));
    if (extension == "dat") {
        return ExchangeFormat::Dat;
    }
    if (extension == "step" || extension == "stp") {
        return ExchangeFormat::Step;
    }
    if (extension == "igs" || extension == "iges") {
        return ExchangeFormat::Iges;
    }
    if (extension == "obj") {
        return ExchangeFormat::Obj;
    }
    if (extension == "stl") {
        return ExchangeFormat::Stl;
    }
    return std::nullopt;
}

const char* formatName(ExchangeFormat format) {
    switch (format) {
    case ExchangeFormat::Dat:
        return "DAT";
    case ExchangeFormat::Step:
        return "STEP";
    case ExchangeFormat::Iges:
        return "IGES";
    case ExchangeFormat::Obj:
        return "OBJ";
    case ExchangeFormat::Stl:
        return "STL";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

// The mesh formats are for export only.
bool isImportFormat(ExchangeFormat format) {
    return format == ExchangeFormat::Dat || format == ExchangeFormat::Step ||
           format == ExchangeFormat::Iges;
}

bool isBinaryFormat(ExchangeFormat format) {
    return format == ExchangeFormat::Stl;
}

namespace {

// Why a STEP or IGES import cannot start: the options; empty when it can.
std::string cadOptionsRefusal(const ImportOptions& options) {
    // A NaN fails every comparison, so the negated form refuses it together with negative numbers;
    // infinity needs the second test.
    if (!(options.tolerance >= 0.0) || !std::isfinite(options.tolerance)) {
        return "the tolerance must be a finite number above 0";
    }
    return {};
}

// A run that gave no reply has either been cancelled or failed, and cancelling wins. When there is
// a reply, its content decides the result.
ImportResult importResultOfRun(const translator::Run& run) {
    if (!run.replied) {
        ImportResult result;
        result.error = run.cancelled ? "cancelled" : run.failure;
        return result;
    }
    return translator::importResultOf(run.reply);
}

// The path's CAD format for a listing, or the reason it has none (a file that does not read).
std::optional<ExchangeFormat> listableFormat(const std::string& path, std::string& error) {
    const std::optional<ExchangeFormat> format = formatOfPath(path);
    if (!format || (*format != ExchangeFormat::Step && *format != ExchangeFormat::Iges)) {
        error = "the extension names no CAD format whose faces can be listed (.step, .stp, "
                ".igs, .iges)";
        return std::nullopt;
    }
    error = unreadableReason(path);
    return error.empty() ? format : std::nullopt;
}

FaceList faceListOfRun(const translator::Run& run) {
    if (!run.replied) {
        FaceList list;
        list.error = run.cancelled ? "cancelled" : run.failure;
        return list;
    }
    return translator::faceListOf(run.reply);
}

} // namespace

// The cheap tests come first, extension, file and then options, so no translator is started for a
// request that cannot succeed. STEP and IGES go through translator::run; a ".dat" file is read
// right here and pays no attention to the options.
ImportResult importSurface(const std::string& path, const ImportOptions& options) {
    ImportResult result;
    const std::optional<ExchangeFormat> format = formatOfPath(path);
    if (!format || !isImportFormat(*format)) {
        result.error = "the extension names no format that can be read (.dat, .step, .stp, "
                       ".igs, .iges)";
        return result;
    }
    result.error = unreadableReason(path);
    if (!result.error.empty()) {
        return result;
    }
    if (*format != ExchangeFormat::Dat) {
        result.error = cadOptionsRefusal(options);
        if (!result.error.empty()) {
            return result;
        }
        return importResultOfRun(
            translator::run(translator::importArguments(path, *format, options), {},
                            options.progress, "nothing was imported"));
    }
    SurfaceFileReader reader;
    if (!reader.read(path)) {
        result.error = reader.error();
        return result;
    }
    result.data = reader.data;
    result.ok = true;
    return result;
}

FaceList listFaces(const std::string& path, const ExchangeProgress& progress) {
    FaceList list;
    const std::optional<ExchangeFormat> format = listableFormat(path, list.error);
    if (!format) {
        return list;
    }
    return faceListOfRun(translator::run(translator::facesArguments(path, *format), {}, progress,
                                         "no face was listed"));
}

FaceSession::FaceSession() = default;
// Defined here, where translator_process.h has made translator::Child a complete type, which its
// unique_ptr needs in order to delete it.
FaceSession::~FaceSession() = default;

// Starts a child to list the faces and keeps it when it is still waiting afterwards, so that
// import can put its question to the same child. The child of an earlier list is dropped first.
// The path is stored even when the listing fails, because import falls back on it.
FaceList FaceSession::list(const std::string& listed, const ExchangeProgress& progress) {
    child.reset();
    path = listed;
    FaceList list;
    const std::optional<ExchangeFormat> format = listableFormat(path, list.error);
    if (!format) {
        return list;
    }
    child = translator::startChild(translator::facesArguments(path, *format));
    list = faceListOfRun(child->answer({}, true, progress, "no face was listed"));
    if (!list.ok || !child->waiting()) {
        child.reset();
    }
    return list;
}

// Asks the child that list left waiting, and otherwise imports the stored path from scratch.
ImportResult FaceSession::import(const ImportOptions& options) {
    // Moving the child out makes it serve one import only: it is released on every way out of this
    // function, refused options included, and a second import takes the importSurface route.
    std::unique_ptr<translator::Child> waiting = std::move(child);
    const std::optional<ExchangeFormat> format = formatOfPath(path);
    if (!waiting || !waiting->waiting() || !format) {
        return importSurface(path, options);
    }
    ImportResult result;
    result.error = cadOptionsRefusal(options);
    if (!result.error.empty()) {
        return result;
    }
    return importResultOfRun(waiting->ask(translator::importArguments(path, *format, options),
                                          options.progress, "nothing was imported"));
}

// Every format is encoded in memory, and bytes is emptied first so that nothing of an earlier
// result survives.
bool encodeSurface(const BSplineSurface& surface, ExchangeFormat format,
                   const ExportOptions& options, std::string& bytes, std::string& error) {
    bytes.clear();
    // Comes before the test for a usable surface on purpose: a surface whose orders and knots do
    // not fit together can still be saved as DAT, but not drawn or converted.
    if (format == ExchangeFormat::Dat) {
        bytes = surface.toFileText();
        return true;
    }
    if (!surface.isUsable()) {
        error = "the surface cannot be drawn (its orders, knots and control points do not fit "
                "together), so there is nothing to export";
        return false;
    }
    if (format == ExchangeFormat::Obj || format == ExchangeFormat::Stl) {
        return encodeMesh(surface, format, options, bytes, error);
    }
    // The translator receives the surface as its ".dat" text on the input, while the format and
    // options go in the arguments.
    const translator::Run run =
        translator::run(translator::exportArguments(format, options), surface.toFileText() + "\n",
                        options.progress, "nothing was written");
    if (!run.replied) {
        error = run.cancelled ? "cancelled" : run.failure;
        return false;
    }
    return translator::exportResultOf(run.reply, bytes, error);
}

// The whole file is encoded before path is touched, so a refused or cancelled export leaves an
// existing file as it was.
bool exportSurface(const BSplineSurface& surface, const std::string& path, ExchangeFormat format,
                   const ExportOptions& options, std::string& error) {
    // The options are copied so that the name can be filled in without changing the caller's. For
    // "out/wing.obj" it becomes "wing.obj", and encodeMesh then removes the extension.
    ExportOptions named = options;
    if (named.name.empty()) {
        named.name = fileNameOf(path);
    }
    std::string bytes;
    if (!encodeSurface(surface, format, named, bytes, error)) {
        return false;
    }
    return writeFileReplacing(path, bytes, error);
}

// velorin-tool's command that moves a surface between file formats: convert. It is built into
// velorin-tool-convert, the one program of the tool that loads Open CASCADE.
#include "tools/convert_command.h"
#include "tools/tool_support.h"

#include "exchange/exchange.h"
#include "io/atomic_write.h"

#include <iostream>
#include <optional>

namespace tool {
namespace {

// A whole argument as a decimal integer in [low, high]; otherwise says which option is wrong.
bool parseCount(const std::string& text, const char* option, long long low, long long high,
                int& value) {
    // The number is parsed in the wider type and narrowed only once it is known to be in range, so
    // high must itself fit an int. On failure value keeps what it had.
    long long number = 0;
    if (!parseInteger(text, option, low, high, number)) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

int convertUsage(const std::string& reason) {
    std::cerr << "velorin-tool convert: " << reason << "\n";
    return usageError();
}

// The leading dot makes the bare name look like a file extension, so "stl" is looked up as ".stl"
// and --to shares its table of names with output paths.
std::optional<ExchangeFormat> formatNamed(const std::string& name) {
    return formatOfPath("." + name);
}

// --tolerance T: a finite number above 0.
bool parseTolerance(const std::vector<std::string>& args, std::size_t& k, double& tolerance) {
    // The bound is checked before the next argument is read. Writing the test as !(tolerance >
    // 0.0) turns away zero, negatives and also NaN, which compares false with everything.
    if (k + 1 >= args.size() || !parseNumber(args[k + 1], "--tolerance", tolerance) ||
        !(tolerance > 0.0)) {
        return false;
    }
    // k is the caller's loop index; moving it on keeps the value from being read again as a path.
    k += 1;
    return true;
}

// The face taken, its trim and, for an approximation, how close it came: {"face", "kept",
// "deviation", "tolerance", "loops": [[[u, v], ...], ...]} in the surface's parameter plane.
json boundaryJson(const ImportResult& result) {
    // Starting from an explicit array makes a result without loops print as [] and not as null.
    json loops = json::array();
    for (const TrimLoop& loop : result.boundary) {
        json points = json::array();
        for (const auto& [u, v] : loop) {
            points.push_back({u, v});
        }
        loops.push_back(std::move(points));
    }
    return {{"face", result.face},
            {"kept", result.kept},
            {"deviation", result.deviation},
            {"tolerance", result.tolerance},
            {"loops", std::move(loops)}};
}

// The zeros and the empty path stand for options not given. The parsers refuse 0 and an empty path
// for these options, so later tests such as cellsU > 0 mean that the option was present.
int convert(const std::vector<std::string>& args) {
    std::vector<std::string> paths;
    int cellsU = 0;
    int cellsV = 0;
    int face = 0;
    double tolerance = 0.0;
    bool exact = false;
    std::string boundaryPath;
    std::optional<ExchangeFormat> to;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (a == "--grid") {
            // Both values must exist before either is read: with --grid at index 2, at least 5
            // arguments are needed.
            if (k + 2 >= args.size() ||
                !parseCount(args[k + 1], "--grid", 1, kMaxMeshCellsPerDirection, cellsU) ||
                !parseCount(args[k + 2], "--grid", 1, kMaxMeshCellsPerDirection, cellsV)) {
                return convertUsage("--grid takes two whole numbers from 1 to " +
                                    std::to_string(kMaxMeshCellsPerDirection));
            }
            // Each direction may be within its own limit while the product is not. One factor is
            // widened first so that the multiplication is not done in int.
            if (static_cast<long long>(cellsU) * cellsV > kMaxMeshCells) {
                return convertUsage("--grid takes at most " + std::to_string(kMaxMeshCells) +
                                    " cells in all");
            }
            k += 2;
        } else if (a == "--face") {
            if (k + 1 >= args.size() || !parseCount(args[k + 1], "--face", 1, 1000000000, face)) {
                return convertUsage("--face takes a whole number from 1");
            }
            k += 1;
        } else if (a == "--time-limit") {
            int seconds = 0;
            if (k + 1 >= args.size() ||
                !parseCount(args[k + 1], "--time-limit", 1, 86400, seconds)) {
                return convertUsage("--time-limit takes a whole number of seconds from 1 to 86400");
            }
            // The limit is set as soon as it is parsed, wherever the option stands, and so is in
            // place before the import further down.
            setTranslatorTimeLimit(seconds);
            k += 1;
        } else if (a == "--tolerance") {
            if (!parseTolerance(args, k, tolerance)) {
                return convertUsage("--tolerance takes a finite number above 0");
            }
        } else if (a == "--exact") {
            exact = true;
        } else if (a == "--boundary") {
            if (k + 1 >= args.size() || args[k + 1].empty()) {
                return convertUsage("--boundary takes the path of the JSON file to write");
            }
            boundaryPath = args[++k];
        } else if (a == "--to") {
            // The assignment inside the condition is intended: it stores the format and tests
            // whether the name was known.
            if (k + 1 >= args.size() || !(to = formatNamed(args[k + 1]))) {
                return convertUsage("--to takes dat, step, stp, igs, iges, obj or stl");
            }
            k += 1;
        } else {
            // Anything not recognised counts as a path, including "-" and misspelt options. A
            // misspelt option beside two real paths makes three, which the count below refuses.
            paths.push_back(a);
        }
    }
    if (paths.size() != 2) {
        return usageError();
    }
    const std::string& in = paths[0];
    const std::string& out = paths[1];
    const std::optional<ExchangeFormat> from = formatOfPath(in);
    if (!from || !isImportFormat(*from)) {
        return convertUsage(in + ": the input must be .dat, .step, .stp, .igs or .iges");
    }
    // A lone "-" has no extension to tell the format, so --to names it, with .dat text as the
    // default. For a named file the extension decides and --to is refused.
    const bool toStandardOutput = out == "-";
    if (!toStandardOutput && to) {
        return convertUsage("--to is for the output - (standard output) only");
    }
    const std::optional<ExchangeFormat> format =
        toStandardOutput ? to.value_or(ExchangeFormat::Dat) : formatOfPath(out);
    if (!format) {
        return convertUsage(out + ": the output must be .dat, .step, .stp, .igs, .iges, .obj "
                                  "or .stl");
    }
    if (toStandardOutput && isBinaryFormat(*format)) {
        return convertUsage(std::string(formatName(*format)) +
                            " is binary and does not go to standard output: name a file");
    }
    const bool mesh = *format == ExchangeFormat::Obj || *format == ExchangeFormat::Stl;
    // Looking at cellsU is enough, because --grid sets both counts or ends the command.
    if (cellsU > 0 && !mesh) {
        return convertUsage("--grid is for OBJ and STL output");
    }
    // Options that would have no effect on .dat input are refused and not silently ignored.
    if ((face > 0 || tolerance > 0.0 || exact || !boundaryPath.empty()) &&
        *from == ExchangeFormat::Dat) {
        return convertUsage(
            "--face, --tolerance, --exact and --boundary are for STEP and IGES input");
    }

    // Both branches fill this one variable, so everything after them is the same for each input
    // format.
    SurfaceFileData data;
    if (*from == ExchangeFormat::Dat) {
        SurfaceFileReader reader;
        if (!readSurfaceFile(in, reader)) {
            return kFailed;
        }
        data = std::move(reader.data);
    } else {
        ImportOptions options;
        options.face = face;
        options.tolerance = tolerance;
        options.exact = exact;
        const ImportResult result = importSurface(in, options);
        // The warnings are printed before the result is checked, so they also appear when the
        // import fails.
        for (const std::string& warning : result.warnings) {
            std::cerr << in << ": warning: " << warning << "\n";
        }
        if (!result.ok) {
            // With --face 7 and a count of 3 the exit code is kUsage. A count of 0 gives kFailed
            // whatever face was asked for, since there is no count to compare with.
            std::cerr << in << ": " << result.error << "\n";
            // A face beyond the file's count is a bad argument; one that will not convert, a
            // refusal.
            return result.faceCount > 0 && face > result.faceCount ? kUsage : kFailed;
        }
        data = result.data;
        // The boundary is written before the surface is built and encoded, so this file can exist
        // even if a later step fails.
        if (!boundaryPath.empty()) {
            std::string error;
            if (!writeFileReplacing(boundaryPath, boundaryJson(result).dump() + "\n", error)) {
                std::cerr << boundaryPath << ": " << error << "\n";
                return kFailed;
            }
        }
    }

    const BSplineSurface surface(std::move(data));
    // Data that reads but cannot be drawn may still be written as .dat; every other format is
    // refused here.
    if (const std::string why = undrawableReason(surface);
        *format != ExchangeFormat::Dat && !why.empty()) {
        std::cerr << in << ": reads, but cannot be drawn (" << why << "), so cannot be written as "
                  << formatName(*format) << "\n";
        return kUndrawable;
    }
    ExportOptions options;
    // Without --grid both counts go on as 0.
    options.cellsU = cellsU;
    options.cellsV = cellsV;
    options.source = in;
    if (!toStandardOutput) {
        // The name is what follows the last slash, extension included: "out/a.step" gives
        // "a.step". For standard output the field keeps its default.
        const std::size_t slash = out.rfind('/');
        options.name = slash == std::string::npos ? out : out.substr(slash + 1);
    }
    std::string bytes;
    std::string error;
    // The whole output is built in memory first, so a failed encoding writes nothing to the
    // destination.
    if (!encodeSurface(surface, *format, options, bytes, error)) {
        std::cerr << out << ": " << error << "\n";
        return kFailed;
    }
    // An empty path stands for standard output here, so "-" is not passed on as a file name.
    return writeSurfaceText(bytes, toStandardOutput ? std::string() : out);
}

// The keys are the same for every face, with null where a value does not apply, so a reader of the
// JSON need not test for missing keys.
json faceJson(const FaceInfo& face, bool taken) {
    json out = {{"index", face.index}, {"surface", face.surface}, {"rational", nullptr},
                {"exact", face.exact}, {"trimmed", face.trimmed}, {"orders", nullptr},
                {"points", nullptr},   {"size", face.size},       {"area", face.area},
                {"kept", face.kept},   {"default", taken}};
    // A face that would be approximated has no B-spline form until it is.
    if (face.exact) {
        out["rational"] = face.rational;
        out["orders"] = {face.orderU, face.orderV};
        out["points"] = {face.pointsU, face.pointsV};
    }
    return out;
}

int faces(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return usageError();
    }
    // As in convert, warnings go to standard error even when the listing fails, which leaves
    // standard output to the JSON.
    const FaceList list = listFaces(args[0]);
    for (const std::string& warning : list.warnings) {
        std::cerr << args[0] << ": warning: " << warning << "\n";
    }
    if (!list.ok) {
        std::cerr << args[0] << ": " << list.error << "\n";
        return kFailed;
    }
    json out = json::array();
    for (const FaceInfo& face : list.faces) {
        // A face is marked as default by comparing its own index with the list's choice, not by
        // its position in the array.
        out.push_back(faceJson(face, face.index == list.defaultFace));
    }
    print(out);
    return kOk;
}

} // namespace

// The names, synopses and help texts are paired here with the functions that run them; the texts
// come from convert_command.h or what it includes.
std::vector<Command> exchangeCommands() {
    return {{"convert", kConvertSynopsis, kConvertHelp, convert},
            {"faces", kFacesSynopsis, kFacesHelp, faces}};
}

} // namespace tool

// velorin-tool's fitting commands: fit (a surface through or near measured points) and rebuild
// (a surface to other orders and counts). Each writes the surface as ".dat" text to standard
// output with its summary as JSON on standard error, or the surface to OUT (-o) and the summary
// to standard output.
#include "tools/tool_support.h"

#include "io/point_file.h"
#include "surface/surface_fitting.h"

#include <climits>
#include <iostream>
#include <map>

namespace tool {
namespace {

// Options of the fitting commands: each name with the number of values it takes.
struct FitArguments {
    // Arguments that are not known options, in the order given. The commands check how many there
    // are, which is also how a misspelt option is caught.
    std::vector<std::string> positional;
    std::map<std::string, std::vector<std::string>> options;
    bool has(const std::string& name) const { return options.count(name) != 0; }
};

// Separates options from positional arguments, in any order. It returns false when an option lacks
// values or is repeated, so afterwards each option present has exactly the number of values that
// known gives it.
bool splitFitArguments(const std::vector<std::string>& args,
                       const std::map<std::string, int>& known, FitArguments& result) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto found = known.find(args[i]);
        if (found == known.end()) {
            result.positional.push_back(args[i]);
            continue;
        }
        const std::size_t values = static_cast<std::size_t>(found->second);
        // The last value sits at i + values and must be a valid index. With --points at index 1
        // and two values, 4 arguments pass (3 < 4) and 3 do not. An option without values passes
        // even as the last argument.
        if (i + values >= args.size() + (values == 0 ? 1 : 0) ||
            result.options.count(args[i]) != 0) {
            return false;
        }
        result.options[args[i]] =
            std::vector<std::string>(args.begin() + static_cast<long>(i) + 1,
                                     args.begin() + static_cast<long>(i + values) + 1);
        // Skipping the values means they are never matched against the option names, so in "-o
        // --scattered" the second word is the output path.
        i += values;
    }
    return true;
}

// Orders and counts start at 1, and the upper bound INT_MAX keeps the cast below from changing the
// number.
bool parseCount(const std::string& text, const char* name, int& value) {
    long long number = 0;
    if (!parseInteger(text, name, 1, INT_MAX, number)) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

// --orders OU OV and --points NU NV into options; false (usage) for a bad value.
bool parseShape(const FitArguments& a, FitOptions& options) {
    // Indexing [0] and [1] relies on splitFitArguments having stored two values. Without the
    // option the orders keep the defaults of FitOptions, and the same goes for the counts and the
    // smoothing.
    if (a.has("--orders") && (!parseCount(a.options.at("--orders")[0], "OU", options.orderU) ||
                              !parseCount(a.options.at("--orders")[1], "OV", options.orderV))) {
        return false;
    }
    if (a.has("--points") && (!parseCount(a.options.at("--points")[0], "NU", options.countU) ||
                              !parseCount(a.options.at("--points")[1], "NV", options.countV))) {
        return false;
    }
    if (a.has("--smooth") &&
        (!parseNumber(a.options.at("--smooth")[0], "--smooth", options.smoothing) ||
         options.smoothing < 0.0)) {
        // The failure can come from text that is not a number or from a negative one; the second
        // test adds the message for the negative case.
        if (options.smoothing < 0.0) {
            std::cerr << "velorin-tool: --smooth must be at least 0\n";
        }
        return false;
    }
    return true;
}

json summary(const char* method, const FitResult& r) {
    json out;
    out["method"] = method;
    out["orderU"] = r.surface.orderU;
    out["orderV"] = r.surface.orderV;
    // The outer index of grid runs along V and the inner one along U, so the row length is the U
    // count. The emptiness test keeps grid[0] from being read when there are no rows.
    out["pointsU"] = r.surface.grid.empty() ? 0 : r.surface.grid[0].size();
    out["pointsV"] = r.surface.grid.size();
    out["maxDeviation"] = r.maxDeviation;
    out["rmsDeviation"] = r.rmsDeviation;
    out["rounds"] = r.rounds;
    return out;
}

// The surface to OUT or standard output, and the summary beside it.
int writeFit(const FitResult& result, json out, const FitArguments& a) {
    const std::string outPath = a.has("-o") ? a.options.at("-o")[0] : std::string();
    // The surface is built from a copy of the fitted data, because result is const and belongs to
    // the caller.
    const BSplineSurface surface{SurfaceFileData(result.surface)};
    // The surface goes first, and its failure code is returned as it is, so a summary is printed
    // only for a surface that was written.
    const int code = writeSurfaceText(surface.toFileText(), outPath);
    if (code != kOk) {
        return code;
    }
    // Standard output already carries the surface text when no path is given, so the summary moves
    // to standard error to keep the two apart.
    if (outPath.empty()) {
        std::cerr << out.dump() << "\n";
    } else {
        print(out);
    }
    return kOk;
}

int fit(const std::vector<std::string>& args) {
    FitArguments a;
    FitOptions options;
    // The order of the tests matters: parseShape reads option values by index and may run only
    // after the split has succeeded.
    if (!splitFitArguments(args,
                           {{"--orders", 2},
                            {"--points", 2},
                            {"--param", 1},
                            {"--smooth", 1},
                            {"--scattered", 0},
                            {"--base", 1},
                            {"-o", 1}},
                           a) ||
        a.positional.size() != 1 || !parseShape(a, options)) {
        return usageError();
    }
    if (a.has("--param")) {
        const std::string& kind = a.options.at("--param")[0];
        // An unknown name gives an empty optional and ends the command; without --param the
        // default parameterization in options stays.
        if (const std::optional<FitParameterization> named = fitParameterizationNamed(kind)) {
            options.parameterization = *named;
        } else {
            std::cerr << "velorin-tool: --param is chord, centripetal or uniform, not \"" << kind
                      << "\"\n";
            return usageError();
        }
    }
    const bool scattered = a.has("--scattered");
    // Scattered points come without rows and columns to take a size from, so the control point
    // counts must be given. --base is refused without --scattered because the grid branch would
    // never read it.
    if ((scattered && !a.has("--points")) || (!scattered && a.has("--base"))) {
        std::cerr << "velorin-tool: --scattered needs --points NU NV; --base goes with "
                     "--scattered\n";
        return usageError();
    }
    PointFileReader reader;
    const std::string& path = a.positional[0];
    // All options have been checked by now, so a usage error is reported before any file is
    // opened.
    if (!reader.read(path)) {
        std::cerr << path << ": " << reader.error() << "\n";
        return kFailed;
    }
    FitResult result;
    std::string reason;
    // This label only goes into the summary. It repeats the choice made by the branches below, so
    // the two must be changed together.
    const char* method = scattered           ? "scattered"
                         : a.has("--points") ? "least squares"
                                             : "interpolation";
    bool ok = false;
    if (scattered) {
        SurfaceFileReader baseReader;
        const bool withBase = a.has("--base");
        // The base is read only when asked for. Its reader is declared outside the call so that
        // the pointer handed to fitScattered stays valid throughout; a null pointer means no base.
        if (withBase && !readSurfaceFile(a.options.at("--base")[0], baseReader)) {
            return kFailed;
        }
        ok = fitScattered(reader.cloud.points, options, withBase ? &baseReader.data : nullptr,
                          result, reason);
    } else {
        // The points are moved, not copied, into the grid, so reader.cloud.points must not be used
        // after this.
        FitGrid grid;
        grid.rows = reader.cloud.rows;
        grid.columns = reader.cloud.columns;
        grid.points = std::move(reader.cloud.points);
        // With --points the grid is approximated by that many control points; without it the grid
        // is interpolated.
        ok = a.has("--points") ? approximateGrid(grid, options, result, reason)
                               : interpolateGrid(grid, options, result, reason);
    }
    if (!ok) {
        std::cerr << path << ": " << reason << "\n";
        return kFailed;
    }
    return writeFit(result, summary(method, result), a);
}

int rebuild(const std::vector<std::string>& args) {
    FitArguments a;
    FitOptions options;
    double tolerance = 0.0;
    // Comparing the two has() results for equality refuses both cases at once: --points and
    // --tolerance together, and neither of them. An option of fit that is not in this list, such
    // as --param, becomes a positional argument and fails the count of 1.
    if (!splitFitArguments(
            args,
            {{"--orders", 2}, {"--points", 2}, {"--tolerance", 1}, {"--smooth", 1}, {"-o", 1}},
            a) ||
        a.positional.size() != 1 || !parseShape(a, options) ||
        a.has("--points") == a.has("--tolerance") ||
        (a.has("--tolerance") &&
         !parseNumber(a.options.at("--tolerance")[0], "--tolerance", tolerance))) {
        return usageError();
    }
    SurfaceFileReader reader;
    if (!readSurfaceFile(a.positional[0], reader)) {
        return kFailed;
    }
    FitResult result;
    std::string reason;
    // Exactly one of the two options is present here, so testing --tolerance alone settles the
    // choice. In the other case tolerance is still 0 and is not used.
    const bool ok = a.has("--tolerance")
                        ? rebuildWithinTolerance(reader.data, options, tolerance, result, reason)
                        : rebuildSurface(reader.data, options, result, reason);
    if (!ok) {
        std::cerr << a.positional[0] << ": " << reason << "\n";
        return kFailed;
    }
    return writeFit(result, summary("rebuild", result), a);
}

} // namespace

// The help texts state defaults that are set elsewhere, such as orders 4 4, so a change to
// FitOptions may need a change here.
std::vector<Command> fittingCommands() {
    return {
        {"fit",
         "fit POINTS [--orders OU OV] [--param chord|centripetal|uniform] [--points NU NV]\n"
         "      [--smooth L] [--scattered [--base FILE]] [-o OUT]",
         "      Makes a surface from a point file (.xyz, .csv, .txt, .pts: x y z a line, a\n"
         "      blank line between the rows of a grid). A grid is interpolated with as many\n"
         "      control points as points, orders OU OV (default 4 4, lowered to the counts);\n"
         "      with --points, fitted by least squares into NU x NV control points, L weighing\n"
         "      the second differences of the control net. --scattered takes points in no\n"
         "      order, parameterized on their best-fit plane or by closest point on FILE.\n"
         "      The surface goes to standard output and a JSON summary (orders, counts, max\n"
         "      and RMS deviation) to standard error; with -o, the surface to OUT and the\n"
         "      summary to standard output.\n",
         fit},
        {"rebuild", "rebuild FILE (--points NU NV | --tolerance T) [--orders OU OV] [-o OUT]",
         "      Samples the surface densely and fits it with NU x NV control points of orders\n"
         "      OU OV (default 4 4), or the fewest, growing both ways, that deviate by at most\n"
         "      T. Output as fit's, the deviation measured from the original to the result.\n",
         rebuild},
    };
}

} // namespace tool

// velorin-tool's commands that move many control points: move-points and transform. They run the
// editor's own selection, move and transform code and write the surface as ".dat" text.
#include "surface/point_move.h"
#include "tools/tool_support.h"

#include <climits>
#include <iostream>
#include <map>
#include <optional>

namespace tool {
namespace {

// An index argument: "K", "K0:K1" (inclusive) or "all"; checked against the grid later.
struct IndexRange {
    // A range starts out as "all", which is how transform covers the whole grid when --i or --j is
    // left out. While this is true, first and last are not read.
    bool all = true;
    long long first = 0;
    long long last = 0;
};

// "3" gives 3 to 3, "2:5" gives 2 to 5, and "5:2" is refused. On false the range may be half
// written, so the caller must not use it.
bool parseRange(const std::string& text, const std::string& name, IndexRange& range) {
    if (text == "all") {
        range = IndexRange{};
        return true;
    }
    const std::size_t colon = text.find(':');
    range.all = false;
    if (colon == std::string::npos) {
        if (!parseInteger(text, name, 0, INT_MAX, range.first)) {
            return false;
        }
        range.last = range.first;
        return true;
    }
    // The split is at the first colon. Either side may therefore reach parseInteger empty, and a
    // second colon stays in the right-hand text.
    if (!parseInteger(text.substr(0, colon), name, 0, INT_MAX, range.first) ||
        !parseInteger(text.substr(colon + 1), name, 0, INT_MAX, range.last)) {
        return false;
    }
    if (range.last < range.first) {
        std::cerr << "velorin-tool: " << name << " must be a range K0:K1 with K0 <= K1, not \""
                  << text << "\"\n";
        return false;
    }
    return true;
}

// The range within a count of points; false, naming the argument, when it reaches outside.
bool resolve(const IndexRange& range, const std::string& name, int count, int& first, int& last) {
    // "all" becomes 0 to count - 1, and fails for a count of 0, where no index exists.
    if (range.all) {
        first = 0;
        last = count - 1;
        return count > 0;
    }
    // Testing the upper end is enough, since parseRange has ensured 0 <= first <= last. For a
    // count of 4, 1:3 passes and 1:4 is refused.
    if (range.last >= count) {
        std::cerr << "velorin-tool: " << name << " reaches " << range.last
                  << ", outside the grid's " << count << " points (0 to " << count - 1 << ")\n";
        return false;
    }
    // Both values are below count, which is an int, so the casts lose nothing.
    first = static_cast<int>(range.first);
    last = static_cast<int>(range.last);
    return true;
}

// The options after the positional arguments, each with its fixed number of values.
bool splitOptions(const std::vector<std::string>& args, std::size_t from,
                  const std::map<std::string, int>& known,
                  std::map<std::string, std::vector<std::string>>& options,
                  std::vector<std::string>& positional) {
    // Whatever is not a known option is positional, so "-1" works as a coordinate without quoting.
    // A misspelt option also ends up there, which is why the callers check the number of
    // positional arguments.
    for (std::size_t k = from; k < args.size(); ++k) {
        const auto option = known.find(args[k]);
        if (option == known.end()) {
            positional.push_back(args[k]);
            continue;
        }
        // The last value sits at k plus the number of values, and that index must exist. With
        // --move at k = 1, four arguments are too few (1 + 3 >= 4), while five hold its values at
        // 2 to 4. The values themselves are not inspected, so even an option's name is taken as a
        // value.
        if (k + static_cast<std::size_t>(option->second) >= args.size() ||
            options.count(args[k]) != 0) {
            std::cerr << "velorin-tool: " << args[k] << " needs " << option->second
                      << (option->second == 1 ? " value" : " values") << ", given once\n";
            return false;
        }
        options[args[k]] = std::vector<std::string>(
            args.begin() + static_cast<std::ptrdiff_t>(k + 1),
            args.begin() + static_cast<std::ptrdiff_t>(k + 1 + option->second));
        // Steps over the values; the loop's own increment then steps over the option.
        k += static_cast<std::size_t>(option->second);
    }
    return true;
}

// Numbers the axes x = 0, y = 1, z = 2. movePoints adds this number to MoveConstraint::AxisX, and
// transform stores it in PointTransform.
bool parseAxis(const std::string& text, const std::string& name, int& axis) {
    if (text == "x" || text == "y" || text == "z") {
        axis = text[0] - 'x';
        return true;
    }
    std::cerr << "velorin-tool: " << name << " must be x, y or z, not \"" << text << "\"\n";
    return false;
}

// An empty string stands for "no -o given". Indexing the first value is valid because splitOptions
// stores an option only with its full number of values.
std::string outOf(const std::map<std::string, std::vector<std::string>>& options) {
    const auto found = options.find("-o");
    return found == options.end() ? std::string() : found->second[0];
}

// Reads the file and selects the points of ranges I and J; the exit code on failure.
std::optional<int> selectPoints(const std::string& path, const IndexRange& i, const IndexRange& j,
                                const char* iName, const char* jName, BSplineSurface& surface,
                                PointSelection& selection) {
    // An empty optional means success, so callers return the contained code when there is one. A
    // file that does not read gives kFailed, and a range outside the grid counts as a usage error.
    SurfaceFileReader reader;
    if (!readSurfaceFile(path, reader)) {
        return kFailed;
    }
    surface = BSplineSurface(std::move(reader.data));
    const auto [columns, rows] = surface.getControlPointCounts();
    int i0 = 0;
    int i1 = 0;
    int j0 = 0;
    int j1 = 0;
    if (!resolve(i, iName, columns, i0, i1) || !resolve(j, jName, rows, j0, j1)) {
        return usageError();
    }
    selection = PointSelection(rows, columns);
    // Both ends are included: I 0:1 with J 0:2 selects 2 x 3 = 6 points.
    for (int row = j0; row <= j1; ++row) {
        for (int column = i0; column <= i1; ++column) {
            selection.set(row, column, true);
        }
    }
    return std::nullopt;
}

// Arguments are parsed in full before the file is opened, and the result is written only after the
// move has succeeded, so a refused command writes no surface.
int movePoints(const std::vector<std::string>& args) {
    std::map<std::string, std::vector<std::string>> options;
    std::vector<std::string> positional;
    if (args.size() < 3 ||
        !splitOptions(
            args, 0, {{"-o", 1}, {"--along", 1}, {"--falloff", 1}, {"--shape", 1}, {"--normal", 1}},
            options, positional)) {
        return usageError();
    }
    const bool alongNormal = options.count("--normal") != 0;
    // --normal carries its distance as an option value, so DX DY DZ disappear and three positional
    // arguments remain instead of six. --along is refused with it because there is no displacement
    // vector to constrain.
    if (positional.size() != (alongNormal ? 3u : 6u) ||
        (alongNormal && options.count("--along") != 0)) {
        return usageError();
    }
    IndexRange i;
    IndexRange j;
    Point3 d;
    double amount = 0.0;
    Falloff falloff;
    MoveConstraint constraint = MoveConstraint::ViewPlane;
    if (!parseRange(positional[1], "I", i) || !parseRange(positional[2], "J", j)) {
        return usageError();
    }
    // The whole chain of || belongs to the second branch of the conditional. positional[3] to
    // positional[5] exist only in that form, so they must not be read when moving along normals.
    if (alongNormal
            ? !parseNumber(options["--normal"][0], "--normal", amount)
            : !parseNumber(positional[3], "DX", d.x) || !parseNumber(positional[4], "DY", d.y) ||
                  !parseNumber(positional[5], "DZ", d.z)) {
        return usageError();
    }
    if (options.count("--along") != 0) {
        int axis = 0;
        if (!parseAxis(options["--along"][0], "--along", axis)) {
            return usageError();
        }
        // Relies on the three axis values of MoveConstraint being consecutive in the order X, Y,
        // Z: "--along y" gives axis 1, hence AxisX + 1.
        constraint = static_cast<MoveConstraint>(static_cast<int>(MoveConstraint::AxisX) + axis);
    }
    if (options.count("--falloff") != 0 &&
        (!parseNumber(options["--falloff"][0], "--falloff", falloff.radius) ||
         falloff.radius < 0.0)) {
        // Two refusals meet here, text that is not a number and a negative radius. This test keeps
        // the message for the second.
        if (falloff.radius < 0.0) {
            std::cerr << "velorin-tool: --falloff must be 0 or more\n";
        }
        return usageError();
    }
    if (options.count("--shape") != 0) {
        const std::string& shape = options["--shape"][0];
        if (const std::optional<FalloffShape> named = falloffShapeNamed(shape)) {
            falloff.shape = *named;
        } else {
            std::cerr << "velorin-tool: --shape must be smooth, linear or constant, not \"" << shape
                      << "\"\n";
            return usageError();
        }
    }
    BSplineSurface surface;
    PointSelection selection;
    if (const std::optional<int> failed =
            selectPoints(positional[0], i, j, "I", "J", surface, selection)) {
        return *failed;
    }
    // Only the move along normals needs a usable surface. A plain displacement needs no normals,
    // so it is let through even for a surface that cannot be drawn.
    if (alongNormal && !surface.isUsable()) {
        std::cerr << "The surface has no normals to move along: " << surface.unusableReason()
                  << "\n";
        return kFailed;
    }
    // The move is set up from the surface before any point has changed, then applied to that same
    // surface.
    const PointMove move(surface, selection, falloff, alongNormal);
    std::string reason;
    const bool moved = alongNormal
                           ? move.moveAlongNormals(surface, amount, reason)
                           : move.moveBy(surface, constrainDisplacement(d, constraint), reason);
    if (!moved) {
        std::cerr << reason << "\n";
        return kFailed;
    }
    return writeSurfaceText(surface.toFileText(), outOf(options));
}

int transform(const std::vector<std::string>& args) {
    std::map<std::string, std::vector<std::string>> options;
    std::vector<std::string> positional;
    // Each count is 0 or 1, so a sum of 1 means exactly one of --move, --scale and --rotate was
    // given.
    if (!splitOptions(
            args, 0,
            {{"-o", 1}, {"--move", 3}, {"--scale", 3}, {"--rotate", 2}, {"--i", 1}, {"--j", 1}},
            options, positional) ||
        positional.size() != 1 ||
        options.count("--move") + options.count("--scale") + options.count("--rotate") != 1) {
        return usageError();
    }
    PointTransform t;
    if (options.count("--rotate") != 0) {
        t.kind = PointTransform::Kind::Rotate;
        if (!parseAxis(options["--rotate"][0], "--rotate", t.axis) ||
            !parseNumber(options["--rotate"][1], "DEG", t.degrees)) {
            return usageError();
        }
    } else {
        // Exactly one kind was given and it is not --rotate, so without --move it must be --scale.
        // The lookup below thus finds an existing entry with three values and does not insert an
        // empty one.
        const bool move = options.count("--move") != 0;
        t.kind = move ? PointTransform::Kind::Move : PointTransform::Kind::Scale;
        const std::vector<std::string>& v = options[move ? "--move" : "--scale"];
        const char* names[3] = {move ? "DX" : "SX", move ? "DY" : "SY", move ? "DZ" : "SZ"};
        if (!parseNumber(v[0], names[0], t.vector.x) || !parseNumber(v[1], names[1], t.vector.y) ||
            !parseNumber(v[2], names[2], t.vector.z)) {
            return usageError();
        }
    }
    IndexRange i;
    IndexRange j;
    if ((options.count("--i") != 0 && !parseRange(options["--i"][0], "--i", i)) ||
        (options.count("--j") != 0 && !parseRange(options["--j"][0], "--j", j))) {
        return usageError();
    }
    BSplineSurface surface;
    PointSelection selection;
    if (const std::optional<int> failed =
            selectPoints(positional[0], i, j, "--i", "--j", surface, selection)) {
        return *failed;
    }
    // transformPoints requires a list for its changes, but this command does not read it; the text
    // written comes from the surface.
    std::vector<PointChange> changes;
    std::string reason;
    if (!transformPoints(surface, selection.indices(), t, changes, reason)) {
        std::cerr << reason << "\n";
        return kFailed;
    }
    return writeSurfaceText(surface.toFileText(), outOf(options));
}

} // namespace

// These texts describe what movePoints and transform parse, so a new option needs an entry in the
// splitOptions table there as well as a mention here. As an example of the falloff formulas, a
// point at d = 2 with R = 4 follows by 0.5 when linear, by (1 - 0.25)^2 = 0.5625 when smooth and
// by 1 when constant.
std::vector<Command> moveCommands() {
    return {
        {"move-points",
         "move-points FILE I J DX DY DZ [--along x|y|z] [--falloff R] [--shape S] [-o OUT]",
         "      Moves the control points I (along U) of rows J (along V) by DX DY DZ, as a\n"
         "      drag in the editor does; I and J are each an index K, a range K0:K1\n"
         "      (inclusive) or all. --along keeps only that component of the move. --falloff R\n"
         "      takes the points within R grid steps of the nearest moved one along by\n"
         "      1 - d/R (linear), (1 - (d/R)^2)^2 (smooth, the default) or fully (constant).\n"
         "      move-points FILE I J --normal D [--falloff R] [--shape S] [-o OUT] moves each\n"
         "      point by D along the unit normal at its Greville parameters instead. Both\n"
         "      write the surface as \".dat\" text to OUT or standard output.\n",
         movePoints},
        {"transform",
         "transform FILE (--move DX DY DZ | --scale SX SY SZ | --rotate x|y|z DEG) [--i I] "
         "[--j J] [-o OUT]",
         "      Moves, scales or rotates the control points I of rows J (default all) about\n"
         "      their centroid, as the editor's Transform does. A scale of 0 and results that\n"
         "      are not finite are refused with the reason, exit 1.\n",
         transform},
    };
}

} // namespace tool

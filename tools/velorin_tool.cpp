// velorin-tool: the command-line companion of the editor, for scripting and batch work on
// ".dat" surfaces. It reads, builds and updates surfaces exactly as the editor's Open does.
#include "io/atomic_write.h"
#include "io/surface_file_reader.h"
#include "render/display_table.h"
#include "surface/bspline_surface.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

const char* const kUsage = "usage: velorin-tool check|info|eval|curves|insert-knot FILE ... "
                           "(velorin-tool --help for details)";

const char* const kHelp =
    R"(velorin-tool: check, inspect, evaluate and refine ".dat" surface files.

  velorin-tool check FILE
      Prints "ok" when FILE is a valid surface file; otherwise prints FILE:LINE: reason on
      standard error and exits 1.
  velorin-tool info FILE
      One JSON object: orderU, orderV, knotsU, knotsV (as the surface holds them, default
      knots included), rows, columns, uRange, vRange and usable.
  velorin-tool eval FILE U V
      Sets the evaluation point to (U, V), clamped into the ranges, runs the frame update and
      prints one JSON object: u, v, point, Su, Sv, Suu, Svv, Suv, normal, k1, k2, d1, d2 and
      circles (how many curvature circles are drawn). When the surface cannot be evaluated
      there, prints a JSON object with "error" and exits 1.
  velorin-tool curves FILE
      The picture of the full update as JSON: controlPoints (their count), constantU and
      constantV, each a list of {"t": parameter, "points": [[x, y, z], ...]} in creation order.
  velorin-tool insert-knot FILE U|V VALUE [-o OUT]
      Inserts the knot VALUE in direction U or V and writes the surface as ".dat" text to OUT
      or to standard output. When the insertion is refused, prints "Could not insert knot." on
      standard error and exits 1.

Numbers in JSON are the shortest text that reads back as the same double; values that are
not numbers are null. Bad arguments print a usage line and exit 2.
)";

int usageError() {
    std::cerr << kUsage << "\n";
    return 2;
}

// A whole argument as a double; false for anything else.
bool parseNumber(const std::string& text, double& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && errno == 0;
}

// Reads FILE; on failure reports FILE:LINE: reason on standard error.
bool readSurfaceFile(const std::string& path, SurfaceFileReader& reader) {
    if (reader.read(path)) {
        return true;
    }
    std::string reason = reader.error();
    if (reader.errorLine() > 0) {
        const std::string prefix = "line " + std::to_string(reader.errorLine()) + ": ";
        if (reason.compare(0, prefix.size(), prefix) == 0) {
            reason.erase(0, prefix.size());
        }
        std::cerr << path << ":" << reader.errorLine() << ": " << reason << "\n";
    } else {
        std::cerr << path << ": " << reason << "\n";
    }
    return false;
}

// As the editor's Open: reset, free every display object, build, assign and update.
void openSurface(BSplineSurface& surface, const SurfaceFileData& data) {
    surface.reset();
    freeAllDisplayObjects();
    surface = BSplineSurface(data);
    surface.update();
}

json point(const Point3& p) {
    return json::array({p.x, p.y, p.z});
}

json points(const std::vector<Point3>& ps) {
    json result = json::array();
    for (const Point3& p : ps) {
        result.push_back(point(p));
    }
    return result;
}

void print(const json& object) {
    std::cout << object.dump() << "\n";
}

int check(const std::string& path) {
    SurfaceFileReader reader;
    if (!readSurfaceFile(path, reader)) {
        return 1;
    }
    std::cout << "ok\n";
    return 0;
}

int info(const std::string& path) {
    SurfaceFileReader reader;
    if (!readSurfaceFile(path, reader)) {
        return 1;
    }
    const BSplineSurface surface(reader.data);
    const ControlGrid grid = surface.getGrid();
    const std::vector<double> ranges = surface.getParamRanges();
    json out;
    out["orderU"] = surface.getOrders().first;
    out["orderV"] = surface.getOrders().second;
    out["knotsU"] = surface.getKnotsU();
    out["knotsV"] = surface.getKnotsV();
    out["rows"] = grid.size();
    out["columns"] = grid.empty() ? 0 : grid[0].size();
    out["uRange"] = json::array({ranges[0], ranges[1]});
    out["vRange"] = json::array({ranges[2], ranges[3]});
    out["usable"] = surface.isUsable();
    print(out);
    return 0;
}

int evalError(const std::string& message) {
    print(json{{"error", message}});
    return 1;
}

int eval(const std::string& path, double u, double v) {
    SurfaceFileReader reader;
    if (!readSurfaceFile(path, reader)) {
        return 1;
    }
    // Owned through a pointer so that its display objects are freed before the table is gone.
    auto surface = std::make_unique<BSplineSurface>();
    openSurface(*surface, reader.data);
    if (!surface->isUsable()) {
        return evalError("the surface is not usable");
    }
    surface->setEvalPoint({u, v});
    const ParamPoint at = surface->getEvalPoint();
    try {
        surface->pointAt(at.u, at.v);
        surface->refreshFrame();
    } catch (const std::exception&) {
        return evalError("the surface cannot be evaluated at (" + json(at.u).dump() + ", " +
                         json(at.v).dump() + ")");
    }
    const FrameCurvature c = surface->getFrameCurvature();
    json out;
    out["u"] = at.u;
    out["v"] = at.v;
    out["point"] = point(surface->getSurfacePoint());
    out["Su"] = point(surface->getDerivU());
    out["Sv"] = point(surface->getDerivV());
    if (c.computed) {
        out["Suu"] = point(c.suu);
        out["Svv"] = point(c.svv);
        out["Suv"] = point(c.suv);
    } else {
        out["Suu"] = point(surface->partialDerivative(DerivativeKind::Duu, at.u, at.v));
        out["Svv"] = point(surface->partialDerivative(DerivativeKind::Dvv, at.u, at.v));
        out["Suv"] = point(surface->partialDerivative(DerivativeKind::Duv, at.u, at.v));
    }
    // Without a tangent plane there is no normal and no curvature.
    out["normal"] = surface->getNormalId() != 0 ? point(surface->getUnitNormal()) : json();
    out["k1"] = c.computed ? json(c.k1) : json();
    out["k2"] = c.computed ? json(c.k2) : json();
    out["d1"] = c.computed ? point(c.d1) : json();
    out["d2"] = c.computed ? point(c.d2) : json();
    out["circles"] =
        (surface->getCircle1Id() != 0 ? 1 : 0) + (surface->getCircle2Id() != 0 ? 1 : 0);
    print(out);
    return 0;
}

int curves(const std::string& path) {
    SurfaceFileReader reader;
    if (!readSurfaceFile(path, reader)) {
        return 1;
    }
    auto surface = std::make_unique<BSplineSurface>();
    openSurface(*surface, reader.data);
    json constantU = json::array();
    json constantV = json::array();
    for (DisplayId id : surface->getIsocurveIds()) {
        const std::vector<ParamPoint>& params = surface->getSampleParamsByCurve().at(id);
        std::vector<Point3> vertices(displayObjectPointCount(id));
        copyDisplayObjectPoints(id, vertices.data());
        const DisplayObject* object = displayObjectTable().find(id);
        // The curves at constant u are the yellow ones.
        const bool atU = object != nullptr && object->color[2] == 0;
        json curve;
        curve["t"] = atU ? params.front().u : params.front().v;
        curve["points"] = points(vertices);
        (atU ? constantU : constantV).push_back(curve);
    }
    json out;
    out["controlPoints"] = surface->getControlPointIds().size();
    out["constantU"] = constantU;
    out["constantV"] = constantV;
    print(out);
    return 0;
}

int insertKnot(const std::string& path, ParamDirection direction, double value,
               const std::string& outPath) {
    SurfaceFileReader reader;
    if (!readSurfaceFile(path, reader)) {
        return 1;
    }
    BSplineSurface surface(reader.data);
    if (!surface.insertSurfaceKnot(direction, value)) {
        std::cerr << "Could not insert knot.\n";
        return 1;
    }
    const std::string text = surface.toFileText();
    if (outPath.empty()) {
        std::cout << text;
        return std::cout.good() ? 0 : 1;
    }
    std::string error;
    if (!writeFileReplacing(outPath, text, error)) {
        std::cerr << outPath << ": " << error << "\n";
        return 1;
    }
    return 0;
}

int run(const std::vector<std::string>& args) {
    if (args.empty()) {
        return usageError();
    }
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kHelp;
        return 0;
    }
    if (command == "check" && args.size() == 2) {
        return check(args[1]);
    }
    if (command == "info" && args.size() == 2) {
        return info(args[1]);
    }
    if (command == "curves" && args.size() == 2) {
        return curves(args[1]);
    }
    double u = 0.0;
    double v = 0.0;
    if (command == "eval" && args.size() == 4 && parseNumber(args[2], u) &&
        parseNumber(args[3], v)) {
        return eval(args[1], u, v);
    }
    if (command == "insert-knot" && (args.size() == 4 || (args.size() == 6 && args[4] == "-o"))) {
        double value = 0.0;
        if ((args[2] != "U" && args[2] != "V") || !parseNumber(args[3], value)) {
            return usageError();
        }
        const ParamDirection direction = args[2] == "U" ? ParamDirection::U : ParamDirection::V;
        return insertKnot(args[1], direction, value, args.size() == 6 ? args[5] : std::string());
    }
    return usageError();
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return run(args);
    } catch (const std::exception& e) {
        std::cerr << "velorin-tool: " << e.what() << "\n";
        return 1;
    }
}

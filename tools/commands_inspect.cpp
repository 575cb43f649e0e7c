// velorin-tool's commands that read a surface and report on it: check, info, eval, curves.
#include "tools/tool_support.h"

#include "render/display_table.h"

#include <exception>
#include <iostream>
#include <memory>

namespace tool {
namespace {

// Each way to fail has its own exit code: kFailed when the file does not read, kUndrawable when it
// reads but undrawableReason gives a reason. Standard output carries nothing but "ok", since the
// reason goes to standard error.
int check(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return usageError();
    }
    SurfaceFileReader reader;
    if (!readSurfaceFile(args[0], reader)) {
        return kFailed;
    }
    const BSplineSurface surface(std::move(reader.data));
    if (const std::string why = undrawableReason(surface); !why.empty()) {
        std::cerr << args[0] << ": reads, but cannot be drawn: " << why << "\n";
        return kUndrawable;
    }
    std::cout << "ok\n";
    return kOk;
}

// A surface that cannot be drawn is a normal answer here, not a failure: usable becomes false,
// reason is added and the exit code stays kOk. Use check for a verdict by exit code.
int info(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return usageError();
    }
    SurfaceFileReader reader;
    if (!readSurfaceFile(args[0], reader)) {
        return kFailed;
    }
    // The sizes have to be taken before reader.data is moved into the surface below, because the
    // grid may be empty afterwards.
    const std::size_t rows = reader.data.grid.size();
    // With no rows there is no grid[0] to ask, so the column count is then 0. Otherwise the first
    // row's length stands for every row.
    const std::size_t columns = rows == 0 ? 0 : reader.data.grid[0].size();
    const BSplineSurface surface(std::move(reader.data));
    // The four numbers are the U range at indices 0 and 1, then the V range at 2 and 3.
    const std::vector<double> ranges = surface.getParamRanges();
    json out;
    out["orderU"] = surface.getOrders().first;
    out["orderV"] = surface.getOrders().second;
    out["knotsU"] = surface.getKnotsU();
    out["knotsV"] = surface.getKnotsV();
    out["rows"] = rows;
    out["columns"] = columns;
    out["uRange"] = json::array({ranges[0], ranges[1]});
    out["vRange"] = json::array({ranges[2], ranges[3]});
    out["rational"] = surface.isRational();
    const std::string why = undrawableReason(surface);
    out["usable"] = why.empty();
    if (!why.empty()) {
        out["reason"] = why;
    }
    print(out);
    return kOk;
}

// Reports a failed evaluation through the same print as a result, so a caller parsing the output
// gets a JSON object either way. It returns kFailed so that eval can end with it directly.
int evalError(const std::string& message) {
    print(json{{"error", message}});
    return kFailed;
}

int eval(const std::vector<std::string>& args) {
    double u = 0.0;
    double v = 0.0;
    if (args.size() != 3 || !parseNumber(args[1], "U", u) || !parseNumber(args[2], "V", v)) {
        return usageError();
    }
    SurfaceFileReader reader;
    if (!readSurfaceFile(args[0], reader)) {
        return kFailed;
    }
    // Owned through a pointer so that its display objects are freed before the table is gone.
    // The update builds nothing for a surface that cannot be drawn, so the refusal is at once.
    auto surface = std::make_unique<BSplineSurface>();
    openSurface(*surface, std::move(reader.data));
    if (const std::string why = undrawableReason(*surface); !why.empty()) {
        return evalError("the surface cannot be drawn: " + why);
    }
    // The point is read back because setEvalPoint may clamp it. Everything below uses the point in
    // "at", so the printed u and v are the ones evaluated, not necessarily the ones typed.
    surface->setEvalPoint({u, v});
    const ParamPoint at = surface->getEvalPoint();
    // The value of pointAt is dropped; the call matters for its exception, which becomes the JSON
    // error just as one from refreshFrame does. The frame update has to come before the getters
    // below, which read the frame's results.
    try {
        surface->pointAt(at.u, at.v);
        surface->refreshFrame();
    } catch (const std::exception&) {
        // Dumping through json keeps the digits of the coordinates, where std::to_string would
        // round 0.1234567 to 0.123457.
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
    // Second derivatives do not depend on a tangent plane, so when the frame has no curvature they
    // are asked of the surface directly. These three keys are therefore filled either way, while
    // the curvatures below turn null.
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
    // An empty json() prints as null, so the keys are present in every result. With k1 = 0.5 and
    // k2 = -0.25, K is -0.125, H is 0.125, r1 is 2 and r2 is -4.
    out["k1"] = c.computed ? json(c.k1) : json();
    out["k2"] = c.computed ? json(c.k2) : json();
    // Adding +0 shows a product or sum that is -0 as 0.
    out["K"] = c.computed ? json(c.k1 * c.k2 + 0.0) : json();
    out["H"] = c.computed ? json(0.5 * (c.k1 + c.k2) + 0.0) : json();
    // The principal radii; none for a curvature of 0.
    out["r1"] = c.computed && c.k1 != 0.0 ? json(1.0 / c.k1) : json();
    out["r2"] = c.computed && c.k2 != 0.0 ? json(1.0 / c.k2) : json();
    Point3 e1;
    Point3 e2;
    const bool directions = surface->unitPrincipalDirections(e1, e2);
    out["d1"] = directions ? point(e1) : json();
    out["d2"] = directions ? point(e2) : json();
    // An id of 0 means that no circle exists, so this gives 0, 1 or 2.
    out["circles"] =
        (surface->getCircle1Id() != 0 ? 1 : 0) + (surface->getCircle2Id() != 0 ? 1 : 0);
    print(out);
    return kOk;
}

// Does not ask undrawableReason, so the exit code is kOk whatever the picture holds.
int curves(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return usageError();
    }
    SurfaceFileReader reader;
    if (!readSurfaceFile(args[0], reader)) {
        return kFailed;
    }
    auto surface = std::make_unique<BSplineSurface>();
    openSurface(*surface, std::move(reader.data));
    json constantU = json::array();
    json constantV = json::array();
    for (DisplayId id : surface->getIsocurveIds()) {
        // Each isocurve id must have an entry with at least one sample: at() throws for a missing
        // id, and front() below needs a first element.
        const std::vector<ParamPoint>& params = surface->getSampleParamsByCurve().at(id);
        // The buffer gets its full size first, because the copy writes through a bare pointer that
        // carries no length.
        std::vector<Point3> vertices(displayObjectPointCount(id));
        copyDisplayObjectPoints(id, vertices.data());
        // Colour is all that tells the two families apart here, so a change to the isocurve
        // colours must keep blue at 0 for constant u and above 0 for constant v. An id not found
        // in the table counts as constant v.
        const DisplayObject* object = displayObjectTable().find(id);
        // The curves at constant u are the yellow ones.
        const bool atU = object != nullptr && object->color[2] == 0;
        json curve;
        // Samples of one curve share the fixed parameter, so the first is enough: (0.5, 0) and
        // (0.5, 0.1) both give t = 0.5.
        curve["t"] = atU ? params.front().u : params.front().v;
        curve["points"] = points(vertices);
        (atU ? constantU : constantV).push_back(curve);
    }
    json out;
    out["controlPoints"] = surface->getControlPointIds().size();
    out["constantU"] = constantU;
    out["constantV"] = constantV;
    print(out);
    return kOk;
}

} // namespace

std::vector<Command> inspectCommands() {
    return {
        {"check", "check FILE",
         "      Prints \"ok\" when FILE is a valid surface file that can be drawn. A file that "
         "does\n"
         "      not read prints FILE:LINE: reason on standard error and exits 1; one that reads "
         "but\n"
         "      cannot be drawn prints FILE: reads, but cannot be drawn: reason, and exits 3.\n",
         check},
        {"info", "info FILE",
         "      One JSON object: orderU, orderV, knotsU, knotsV (as the surface holds them, "
         "default\n"
         "      knots included), rows, columns, uRange, vRange, rational (some weight is not 1),\n"
         "      usable and, when it is false, reason.\n",
         info},
        {"eval", "eval FILE U V",
         "      Sets the evaluation point to (U, V), clamped into the ranges, runs the frame "
         "update\n"
         "      and prints one JSON object: u, v, point, Su, Sv, Suu, Svv, Suv, normal, k1, k2, "
         "K,\n"
         "      H, r1 and r2 (null where k is 0), the unit principal directions d1 and d2, and\n"
         "      circles (how many curvature circles are drawn). The closing edges u = uMax and\n"
         "      v = vMax are evaluated too. When the surface cannot be evaluated there, prints a\n"
         "      JSON object with \"error\" and exits 1.\n",
         eval},
        {"curves", "curves FILE",
         "      The picture of the full update as JSON: controlPoints (their count), constantU "
         "and\n"
         "      constantV, each a list of {\"t\": parameter, \"points\": [[x, y, z], ...]} in\n"
         "      creation order.\n",
         curves},
    };
}

} // namespace tool

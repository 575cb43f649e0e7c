// A trimmed face's boundary on the surface it came with.
#include "surface/trim_boundary.h"

#include "surface/bspline_surface.h"

#include <algorithm>
#include <exception>

void TrimBoundary::set(std::vector<ParameterLoop> given, const BSplineSurface& surface) {
    loops = std::move(given);
    // The knots and counts are copied so that fits() can notice a later change; control points and
    // weights are not recorded.
    knotsU = surface.getKnotsU();
    knotsV = surface.getKnotsV();
    counts = surface.getControlPointCounts();
}

void TrimBoundary::clear() {
    loops.clear();
    knotsU.clear();
    knotsV.clear();
    counts = {};
}

bool TrimBoundary::fits(const BSplineSurface& surface) const {
    // The knots are compared exactly, so even a change of rounding size makes the boundary unfit.
    return surface.getControlPointCounts() == counts && surface.getKnotsU() == knotsU &&
           surface.getKnotsV() == knotsV;
}

std::vector<std::vector<Point3>> TrimBoundary::polylines(const BSplineSurface& surface) {
    std::vector<std::vector<Point3>> lines;
    if (loops.empty() || !surface.isUsable()) {
        return lines;
    }
    // Clearing is final: restoring the old knots later does not bring the loops back. An unusable
    // surface returns earlier and keeps them.
    if (!fits(surface)) {
        clear();
        return lines;
    }
    const std::vector<double> r = surface.getParamRanges();
    try {
        for (const ParameterLoop& loop : loops) {
            std::vector<Point3> line;
            line.reserve(loop.size());
            for (const auto& [u, v] : loop) {
                // Clamping keeps a loop point slightly past an edge evaluable: on [0, 1], u =
                // 1.0001 is taken as 1.
                line.push_back(
                    surface.pointAt(std::clamp(u, r[0], r[1]), std::clamp(v, r[2], r[3])));
            }
            lines.push_back(std::move(line));
        }
    } catch (const std::exception&) {
        // A surface that cannot be evaluated shows no boundary.
        lines.clear();
    }
    return lines;
}

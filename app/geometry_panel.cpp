// The geometry panel's text, from the frame the surface keeps at its evaluation point.
#include "app/geometry_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Turns the surface's state at its evaluation point into panel text, one padded line a quantity.
// geometryPanelText() first checks that a surface exists, can be drawn and has a tangent there,
// and ends with a message at the first check that fails. Coordinates and curvatures pass through
// shown(), which flattens rounding noise to 0, before they are formatted.
std::string panelNumber(double value) {
    char text[32];
    // Adding +0 turns -0 into +0 and leaves every other value as it is.
    std::snprintf(text, sizeof text, "%.6g", value + 0.0);
    return text;
}

// The test is exact because geometryPanelText() has already cut tiny curvatures to 0 with shown().
// k = -0.25 gives "-4": the radius keeps the sign.
std::string panelRadius(double k) {
    return k == 0.0 ? std::string("\u221e") : panelNumber(1.0 / k);
}

namespace {

// Pads the name to 8 columns so that the values line up; a longer name would be cut.
std::string line(const char* name, const std::string& value) {
    std::string text = name;
    text.resize(8, ' ');
    return text + value + "\n";
}

double shown(double value, double noise) {
    return std::fabs(value) < noise ? 0.0 : value;
}

std::string vector(const Point3& p, double noise) {
    return panelNumber(shown(p.x, noise)) + "  " + panelNumber(shown(p.y, noise)) + "  " +
           panelNumber(shown(p.z, noise));
}

// The diagonal of the control points' bounding box; 1 for a single point.
double sizeOf(const ControlGrid& grid) {
    Point3 low(HUGE_VAL, HUGE_VAL, HUGE_VAL);
    Point3 high(-HUGE_VAL, -HUGE_VAL, -HUGE_VAL);
    for (const std::vector<Point3>& row : grid) {
        for (const Point3& p : row) {
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
    }
    // Coincident points give 0 and an empty grid an infinite diagonal; both fall back to 1, since
    // the caller divides by the size.
    const double size = length(high - low);
    return size > 0.0 && std::isfinite(size) ? size : 1.0;
}

} // namespace

std::string geometryPanelText(const BSplineSurface& surface) {
    if (!surface.isDefined() || surface.controlGrid().empty()) {
        return "No surface.\nCreate one with File, New, or open a surface file.\n";
    }
    if (!surface.isUsable()) {
        return "The surface cannot be drawn: " + surface.unusableReason() +
               ".\nChange the orders or knots under Surfaces, Surface Attributes.\n";
    }
    const ParamPoint at = surface.getEvalPoint();
    std::string text = line("u", panelNumber(at.u)) + line("v", panelNumber(at.v));
    const Point3 su = surface.getDerivU();
    const Point3 sv = surface.getDerivV();
    if (length(su) == 0.0 && length(sv) == 0.0) {
        return text + "\nThe surface cannot be evaluated here.\n";
    }
    const double size = sizeOf(surface.controlGrid());
    text += line("point", vector(surface.getSurfacePoint(), 1e-12 * size));
    const FrameCurvature c = surface.getFrameCurvature();
    if (!surface.frameHasNormal() || !c.computed) {
        return text + "\nThe tangents are parallel or zero here: no normal and no curvature.\n";
    }
    text += line("normal", vector(surface.getUnitNormal(), 1e-12));
    // Curvature goes as 1 / length, so its threshold does too: at size 10, anything below 1e-10
    // counts as flat. With k1 = 0.5 and k2 = -0.25 the panel shows K = -0.125, H = 0.125, r1 = 2
    // and r2 = -4.
    const double k1 = shown(c.k1, 1e-9 / size);
    const double k2 = shown(c.k2, 1e-9 / size);
    text += line("k1", panelNumber(k1)) + line("k2", panelNumber(k2));
    text += line("K", panelNumber(k1 * k2)) + line("H", panelNumber(0.5 * (k1 + k2)));
    text += line("r1", panelRadius(k1)) + line("r2", panelRadius(k2));
    return text;
}

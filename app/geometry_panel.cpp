// The geometry panel's text, from the frame the surface keeps at its evaluation point.
#include "app/geometry_panel.h"

#include <cstdio>

std::string panelNumber(double value) {
    char text[32];
    // Adding +0 turns -0 into +0 and leaves every other value as it is.
    std::snprintf(text, sizeof text, "%.6g", value + 0.0);
    return text;
}

std::string panelRadius(double k) {
    return k == 0.0 ? std::string("\u221e") : panelNumber(1.0 / k);
}

namespace {

std::string line(const char* name, const std::string& value) {
    std::string text = name;
    text.resize(8, ' ');
    return text + value + "\n";
}

std::string vector(const Point3& p) {
    return panelNumber(p.x) + "  " + panelNumber(p.y) + "  " + panelNumber(p.z);
}

} // namespace

std::string geometryPanelText(const BSplineSurface& surface) {
    if (!surface.isDefined() || surface.controlGrid().empty()) {
        return "No surface.\nCreate one with File, New, or open a surface file.\n";
    }
    if (!surface.isUsable()) {
        return "The surface cannot be drawn: its orders and knot vectors do not suit its control "
               "grid.\nChange them under Surfaces, Surface Attributes.\n";
    }
    const ParamPoint at = surface.getEvalPoint();
    std::string text = line("u", panelNumber(at.u)) + line("v", panelNumber(at.v));
    const Point3 su = surface.getDerivU();
    const Point3 sv = surface.getDerivV();
    if (length(su) == 0.0 && length(sv) == 0.0) {
        return text + "\nThe surface cannot be evaluated here.\n";
    }
    text += line("point", vector(surface.getSurfacePoint()));
    const FrameCurvature c = surface.getFrameCurvature();
    if (!surface.frameHasNormal() || !c.computed) {
        return text + "\nThe tangents are parallel or zero here: no normal and no curvature.\n";
    }
    text += line("normal", vector(surface.getUnitNormal()));
    text += line("k1", panelNumber(c.k1)) + line("k2", panelNumber(c.k2));
    text += line("K", panelNumber(c.k1 * c.k2)) + line("H", panelNumber(0.5 * (c.k1 + c.k2)));
    text += line("r1", panelRadius(c.k1)) + line("r2", panelRadius(c.k2));
    return text;
}

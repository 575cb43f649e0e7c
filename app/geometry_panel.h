// The text of the geometry panel: the local geometry at the surface's evaluation point.
#pragma once

#include "surface/bspline_surface.h"

#include <string>

// value with 6 significant digits in the shortest of fixed and exponent notation ("0.5",
// "-12.5", "1.23457e+06"); -0 shows as 0.
std::string panelNumber(double value);
// The radius 1 / k of a principal curvature, or "∞" where k = 0.
std::string panelRadius(double k);

// u and v, the point, the unit normal, k1, k2, K, H and the principal radii at the evaluation
// point as the last frame update left them, one quantity a line; where the surface shows
// nothing there, the reason instead. What is only rounding shows as 0: a coordinate below
// 1e-12 of the surface's size (of 1 for the normal), a curvature whose radius would exceed
// 1e9 times the size; K and H are formed from the principal curvatures as shown.
std::string geometryPanelText(const BSplineSurface& surface);

// The point of a surface under a window position: which (u, v) a click on the drawn surface
// means.
#pragma once

#include "kernel/point3.h"
#include "surface/bspline_surface.h"
#include "surface/surface_samples.h"

#include <optional>

// An affine map from the world to the window, as an orthographic camera gives one: x to the
// right and y downward in pixels, and a depth that grows away from the eye.
struct WindowMap {
    double rows[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

    Point3 apply(const Point3& p) const {
        const auto row = [&](int r) {
            return rows[r][0] * p.x + rows[r][1] * p.y + rows[r][2] * p.z + rows[r][3];
        };
        return {row(0), row(1), row(2)};
    }
};

// The parameters of the surface point shown at window position (x, y): among the samples of
// the lattice (the shading lattice of the surface's whole domain) the front-most of those
// nearest the cursor, then Newton's method on the window position until the step is below
// 1e-12 of the domain. Nothing when the cursor is off the surface: no sample within reach, or
// Newton ends more than half a pixel away from it.
std::optional<ParamPoint> surfaceParamsAt(const BSplineSurface& surface,
                                          const LatticeSamples& samples, const WindowMap& map,
                                          double x, double y);

// What a surface tells of its isoparametric curves as it draws them, for work that is best done
// with a curve at hand (its control points are reduced from the grid once, for its polyline).
#pragma once

#include "kernel/knot_vector.h"
#include "kernel/point3.h"
#include "render/display_table.h"

#include <cstdint>
#include <vector>

// One curve just drawn.
struct DrawnIsocurve {
    DisplayId id = 0;
    // A curve of constant u (running along v), or of constant v.
    bool atU = true;
    // Its fixed parameter.
    double t = 0.0;
    // The curve as a B-spline of its own: count control points (the surface reduced at t), of
    // this degree over these knots; null where the surface drew it another way (a rational or
    // unusual surface).
    const Point3* controlPoints = nullptr;
    int count = 0;
    int degree = 0;
    const KnotVector* knots = nullptr;
    // The parameter of each vertex of its polyline.
    const std::vector<double>* params = nullptr;
};

class IsocurveObserver {
public:
    virtual ~IsocurveObserver() = default;
    // The curves are about to be drawn: all of them anew (all), or some redrawn in place of
    // those they replace, the others kept. The display's revision goes from previous to stamp.
    virtual void curvesStarting(bool all, std::uint64_t previous, std::uint64_t stamp) = 0;
    virtual void curveDrawn(const DrawnIsocurve& curve) = 0;
};

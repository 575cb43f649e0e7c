// Internal helpers that load a surface's data into the one-dimensional curves it is reduced to.
#pragma once

#include "io/surface_file_data.h"
#include "kernel/bspline.h"
#include "kernel/knot_vector.h"

#include <cstddef>
#include <exception>
#include <limits>

// The curve degree of an order; throws std::exception for an order below 1, which no curve has.
inline unsigned degreeForOrder(int order) {
    if (order < 1) {
        throw std::exception();
    }
    return static_cast<unsigned>(order - 1);
}

// True when knots can give the range of the order: knots[order - 1] and knots[K - order] exist.
inline bool knotsHoldRange(const KnotVector& knots, int order) {
    return order >= 1 && knots.size() >= static_cast<std::size_t>(order);
}

// knots[K - order] - knots[order - 1], or NaN when knots cannot give the range.
inline double knotRangeWidth(const KnotVector& knots, int order) {
    if (!knotsHoldRange(knots, order)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return knots[knots.size() - order] - knots[order - 1];
}

// Gives outer, as control points, each line of lines evaluated by inner at t. Throws like
// BSpline::evaluate.
inline void loadIsocurvePoints(BSpline& inner, BSpline& outer, const ControlGrid& lines, double t) {
    std::vector<Point3> points;
    points.reserve(lines.size());
    for (const std::vector<Point3>& line : lines) {
        inner.setControlPoints(line);
        points.push_back(inner.evaluate(t));
    }
    outer.setControlPoints(points);
}

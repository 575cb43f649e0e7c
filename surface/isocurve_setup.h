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

// The point of curve c at t as the surface takes it: where evaluate refuses because every basis
// value is 0 at the closing end of the range, the last span's polynomial, derivative(t, 0), as
// the curve's sampling does. Throws like BSpline::evaluate anywhere else.
inline Point3 pointToClosingEnd(const BSpline& c, double t) {
    try {
        return c.evaluate(t);
    } catch (const std::exception&) {
        const std::size_t p = c.getDegree();
        const KnotVector knots = c.getKnots();
        if (knots.size() < 2 * p + 1 || t != knots[knots.size() - p - 1] || !c.isValid() ||
            c.getControlPoints().size() < p + 1) {
            throw;
        }
        return c.derivative(t, 0);
    }
}

// Gives outer, as control points, each line of lines evaluated by inner at t. Throws like
// pointToClosingEnd.
inline void loadIsocurvePoints(BSpline& inner, BSpline& outer, const ControlGrid& lines, double t) {
    std::vector<Point3> points;
    points.reserve(lines.size());
    for (const std::vector<Point3>& line : lines) {
        inner.setControlPoints(line);
        points.push_back(pointToClosingEnd(inner, t));
    }
    outer.setControlPoints(points);
}

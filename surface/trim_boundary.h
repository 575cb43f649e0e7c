// The boundary of a trimmed CAD face, kept beside the whole surface it came with: closed loops
// in the surface's parameter plane, drawn on the surface as polylines. It belongs to that
// surface alone: once the knots or the grid's size differ, it no longer says where the face is.
#pragma once

#include "kernel/knot_vector.h"
#include "kernel/point3.h"

#include <utility>
#include <vector>

class BSplineSurface;

// (u, v) pairs, the last repeating the first.
using ParameterLoop = std::vector<std::pair<double, double>>;

class TrimBoundary {
public:
    // Keeps loops for surface as it is now; empty loops clear the boundary.
    void set(std::vector<ParameterLoop> loops, const BSplineSurface& surface);
    void clear();
    bool empty() const { return loops.empty(); }

    // The loops on surface, each point clamped to its parameter ranges. Once surface's knots or
    // control-point counts differ from those the boundary came with, it is cleared and none are
    // given. A moved control point keeps it: the loops follow the surface.
    std::vector<std::vector<Point3>> polylines(const BSplineSurface& surface);

private:
    bool fits(const BSplineSurface& surface) const;

    std::vector<ParameterLoop> loops;
    KnotVector knotsU;
    KnotVector knotsV;
    std::pair<int, int> counts;
};

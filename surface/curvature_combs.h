// Curvature combs of the drawn isoparametric curves: at samples of each curve, a spike along
// the curve's own principal normal, away from its centre of curvature, as long as the
// curvature times a scale, and the line through the spikes' tips.
#pragma once

#include "kernel/point3.h"
#include "surface/bspline_surface.h"

#include <cstddef>
#include <vector>

// The comb of one curve, before scaling.
struct CurvatureComb {
    // U: a curve of constant u (running along V); V: of constant v.
    ParamDirection family = ParamDirection::U;
    // The curve's points at the comb's samples, and at each the curvature vector pointing away
    // from the centre of curvature (curvature times the unit vector; zero where the curve is
    // straight or has no tangent).
    std::vector<Point3> bases;
    std::vector<Point3> spikes;
    // The largest curvature along the comb.
    double largest = 0.0;
};

// The combs of every drawn isoparametric curve of a usable surface, at every `every`-th
// vertex (1 or more) of each curve, its last one included; none for a surface that is not
// usable or has no curves.
std::vector<CurvatureComb> curvatureCombs(const BSplineSurface& surface, int every);
// The same into combs, reusing the storage of what they held (a comb redrawn on every move of a
// drag allocates nothing then).
void curvatureCombsInto(const BSplineSurface& surface, int every,
                        std::vector<CurvatureComb>& combs);

// The largest curvature over combs; 0 for none.
double largestCombCurvature(const std::vector<CurvatureComb>& combs);

// The vertex arrays a comb is drawn from at this scale: spike segments as pairs (base, tip),
// spikes of length 0 left out, and the tips in order. Nothing at all for a comb without a
// spike of any length.
struct CombLines {
    std::vector<Point3> spikeSegments;
    std::vector<Point3> tips;
};
CombLines combLines(const CurvatureComb& comb, double scale);

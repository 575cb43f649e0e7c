// The combs from the curve's first and second derivatives at each sample, evaluated on the
// surface: C' and C'' are Sv and Svv along a U curve, Su and Suu along a V curve.
#include "surface/curvature_combs.h"

#include "surface/arcs.h"
#include "surface/local_evaluation.h"

#include <algorithm>
#include <cmath>

namespace {

// The curvature vector of a curve with these derivatives pointing away from the centre of
// curvature: -(C' x C'') x C' / |C'|^4, whose length is the curvature. Zero without a tangent.
Point3 awayFromCentre(const Point3& d1, const Point3& d2) {
    const double speed2 = dot(d1, d1);
    if (!(speed2 > 0.0) || !std::isfinite(speed2)) {
        return Point3();
    }
    // The part of C'' across the tangent, over |C'|^2, is the curvature vector toward the
    // centre.
    const Point3 across = d2 - d1 * (dot(d2, d1) / speed2);
    const Point3 toward = across / speed2;
    return isFinitePoint(toward) ? toward * -1.0 : Point3();
}

} // namespace

std::vector<CurvatureComb> curvatureCombs(const BSplineSurface& surface, int every) {
    std::vector<CurvatureComb> combs;
    const LocalEvaluator evaluator(surface);
    if (!evaluator.usable()) {
        return combs;
    }
    every = std::max(every, 1);
    const auto& params = surface.getSampleParamsByCurve();
    for (DisplayId id : surface.getIsocurveIds()) {
        const auto found = params.find(id);
        if (found == params.end() || found->second.size() < 2) {
            continue;
        }
        const std::vector<ParamPoint>& at = found->second;
        CurvatureComb comb;
        // A curve of constant u has the same u at both ends.
        comb.family = at.front().u == at.back().u ? ParamDirection::U : ParamDirection::V;
        const bool alongV = comb.family == ParamDirection::U;
        const std::size_t n = at.size();
        const std::size_t step = static_cast<std::size_t>(every);
        for (std::size_t k = 0; k < n; k = k + step < n || k == n - 1 ? k + step : n - 1) {
            // The last vertex closes the comb, however the stride falls.
            LocalDerivatives d;
            if (evaluator.at(at[k].u, at[k].v, d)) {
                const Point3 spike =
                    alongV ? awayFromCentre(d.sv, d.svv) : awayFromCentre(d.su, d.suu);
                comb.bases.push_back(d.point);
                comb.spikes.push_back(spike);
                comb.largest = std::max(comb.largest, length(spike));
            }
        }
        combs.push_back(std::move(comb));
    }
    return combs;
}

double largestCombCurvature(const std::vector<CurvatureComb>& combs) {
    double largest = 0.0;
    for (const CurvatureComb& c : combs) {
        largest = std::max(largest, c.largest);
    }
    return largest;
}

CombLines combLines(const CurvatureComb& comb, double scale) {
    CombLines lines;
    if (!(comb.largest > 0.0) || !(scale > 0.0)) {
        return lines;
    }
    lines.tips.reserve(comb.bases.size());
    lines.spikeSegments.reserve(2 * comb.bases.size());
    for (std::size_t k = 0; k < comb.bases.size(); ++k) {
        const Point3 tip = comb.bases[k] + comb.spikes[k] * scale;
        if (length(comb.spikes[k]) > 0.0) {
            lines.spikeSegments.push_back(comb.bases[k]);
            lines.spikeSegments.push_back(tip);
        }
        lines.tips.push_back(tip);
    }
    return lines;
}

// The combs from the curve's first and second derivatives at each sample, evaluated on the
// surface: C' and C'' are Sv and Svv along a U curve, Su and Suu along a V curve.
#include "surface/curvature_combs.h"

#include "surface/arcs.h"
#include "surface/local_evaluation.h"
#include "surface/window_basis.h"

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

// The vertex indices a comb takes: every `every`-th and the last.
std::vector<std::size_t> combIndices(std::size_t n, int every) {
    std::vector<std::size_t> indices;
    const std::size_t step = static_cast<std::size_t>(every);
    for (std::size_t k = 0; k < n; k = k + step < n || k == n - 1 ? k + step : n - 1) {
        indices.push_back(k);
    }
    return indices;
}

// The basis along the curves of one family at the comb's parameters, computed once and shared
// by every curve that samples the same parameters.
struct SharedBasis {
    std::vector<double> ts;
    std::vector<int> start;
    std::vector<double> values; // 3 (p + 1) per parameter
    std::vector<char> valid;
};

// The combs of a polynomial surface: each curve's control points reduced from the grid at its
// fixed parameter, then the curve and its two derivatives from the shared basis.
bool polynomialCombs(const BSplineSurface& surface, int every, std::vector<CurvatureComb>& combs) {
    // The entries of an earlier call are refilled, their storage kept.
    std::size_t used = 0;
    const auto next = [&combs, &used]() -> CurvatureComb& {
        if (used == combs.size()) {
            combs.emplace_back();
        }
        CurvatureComb& c = combs[used++];
        c.bases.clear();
        c.spikes.clear();
        c.largest = 0.0;
        return c;
    };
    const ControlGrid& grid = surface.controlGrid();
    const auto [orderU, orderV] = surface.getOrders();
    const KnotVector knotsU = surface.getKnotsU();
    const KnotVector knotsV = surface.getKnotsV();
    const int columns = static_cast<int>(grid[0].size());
    const int rows = static_cast<int>(grid.size());
    const auto& params = surface.getSampleParamsByCurve();
    SharedBasis shared[2];
    BasisWorkspace ws;
    std::vector<double> fixedBasis;
    std::vector<double> line;
    std::vector<double> ts;
    for (DisplayId id : surface.getIsocurveIds()) {
        const auto found = params.find(id);
        if (found == params.end() || found->second.size() < 2) {
            continue;
        }
        const std::vector<ParamPoint>& at = found->second;
        CurvatureComb& comb = next();
        comb.family = at.front().u == at.back().u ? ParamDirection::U : ParamDirection::V;
        const bool alongV = comb.family == ParamDirection::U;
        // Along V the curve runs over the rows, its fixed u picking columns; along U the other
        // way round.
        const KnotVector& fixedKnots = alongV ? knotsU : knotsV;
        const KnotVector& runKnots = alongV ? knotsV : knotsU;
        const int fixedP = (alongV ? orderU : orderV) - 1;
        const int runP = (alongV ? orderV : orderU) - 1;
        const int fixedCount = alongV ? columns : rows;
        const int runCount = alongV ? rows : columns;
        fixedBasis.resize(static_cast<std::size_t>(3 * (fixedP + 1)));
        int fixedStart = 0;
        const double fixedT = alongV ? at.front().u : at.front().v;
        if (!windowBasis(fixedKnots, fixedP, fixedCount, fixedT, 0, ws, fixedStart,
                         fixedBasis.data())) {
            continue;
        }
        // The curve's control points as x, y, z triples: the sums below run on plain doubles.
        line.assign(3 * static_cast<std::size_t>(runCount), 0.0);
        for (int r = 0; r < runCount; ++r) {
            double x = 0.0, y = 0.0, z = 0.0;
            for (int o = 0; o <= fixedP; ++o) {
                const Point3& c = alongV ? grid[r][fixedStart + o] : grid[fixedStart + o][r];
                x += c.x * fixedBasis[o];
                y += c.y * fixedBasis[o];
                z += c.z * fixedBasis[o];
            }
            line[3 * r] = x;
            line[3 * r + 1] = y;
            line[3 * r + 2] = z;
        }
        const std::vector<std::size_t> indices = combIndices(at.size(), every);
        ts.clear();
        for (std::size_t k : indices) {
            ts.push_back(alongV ? at[k].v : at[k].u);
        }
        SharedBasis& b = shared[alongV ? 1 : 0];
        const std::size_t width = static_cast<std::size_t>(runP) + 1;
        if (b.ts != ts) {
            b.ts = ts;
            b.start.assign(ts.size(), 0);
            b.values.assign(3 * width * ts.size(), 0.0);
            b.valid.assign(ts.size(), 0);
            for (std::size_t k = 0; k < ts.size(); ++k) {
                b.valid[k] = windowBasis(runKnots, runP, runCount, ts[k], 2, ws, b.start[k],
                                         b.values.data() + 3 * width * k);
            }
        }
        comb.bases.reserve(ts.size());
        comb.spikes.reserve(ts.size());
        for (std::size_t k = 0; k < ts.size(); ++k) {
            if (!b.valid[k]) {
                continue;
            }
            const double* R = b.values.data() + 3 * width * k;
            const double* q = line.data() + 3 * static_cast<std::size_t>(b.start[k]);
            double c0[3] = {0, 0, 0}, c1[3] = {0, 0, 0}, c2[3] = {0, 0, 0};
            for (std::size_t o = 0; o < width; ++o) {
                for (int a = 0; a < 3; ++a) {
                    const double qa = q[3 * o + a];
                    c0[a] += qa * R[o];
                    c1[a] += qa * R[width + o];
                    c2[a] += qa * R[2 * width + o];
                }
            }
            const Point3 c(c0[0], c0[1], c0[2]);
            const Point3 d1(c1[0], c1[1], c1[2]);
            const Point3 d2(c2[0], c2[1], c2[2]);
            if (!isFinitePoint(c)) {
                continue;
            }
            const Point3 spike = awayFromCentre(d1, d2);
            comb.bases.push_back(c);
            comb.spikes.push_back(spike);
            comb.largest = std::max(comb.largest, length(spike));
        }
    }
    combs.resize(used);
    return true;
}

} // namespace

std::vector<CurvatureComb> curvatureCombs(const BSplineSurface& surface, int every) {
    std::vector<CurvatureComb> combs;
    curvatureCombsInto(surface, every, combs);
    return combs;
}

void curvatureCombsInto(const BSplineSurface& surface, int every,
                        std::vector<CurvatureComb>& combs) {
    every = std::max(every, 1);
    if (surface.isUsable() && !surface.isRational() && polynomialCombs(surface, every, combs)) {
        return;
    }
    combs.clear();
    const LocalEvaluator evaluator(surface);
    if (!evaluator.usable()) {
        return;
    }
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
        for (std::size_t k : combIndices(n, every)) {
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

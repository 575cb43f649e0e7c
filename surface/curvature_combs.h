// Curvature combs of the drawn isoparametric curves: at samples of each curve, a spike along
// the curve's own principal normal, away from its centre of curvature, as long as the
// curvature times a scale, and the line through the spikes' tips.
#pragma once

#include "kernel/point3.h"
#include "surface/bspline_surface.h"
#include "surface/isocurve_observer.h"

#include <cstddef>
#include <cstdint>
#include <utility>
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

// The comb of one curve as the surface draws it, at every `every`-th vertex of its polyline and
// its last, from the curve's own control points: the same as curvatureCombs gives for it.
// False, with comb untouched, for a curve drawn without its control points.
bool combOfDrawnCurve(const DrawnIsocurve& curve, int every, CurvatureComb& comb);

// The combs of a surface's drawn curves, computed with the curves while it is observed: a
// rebuild computes each comb as its curve is drawn, from the control points the curve was
// drawn from, and a redraw during a drag only those of the curves redrawn. Where that does not
// cover the display (a new stride, a surface drawn another way, or not observed), update
// computes them all.
class IsocurveCombs : public IsocurveObserver {
public:
    IsocurveCombs() = default;
    ~IsocurveCombs() override;
    IsocurveCombs(const IsocurveCombs&) = delete;
    IsocurveCombs& operator=(const IsocurveCombs&) = delete;

    // Observes surface from now on (null: none); the surface must outlive the observation.
    void observe(BSplineSurface* surface);
    // Brings the combs up to date for the surface's displayed curves at this stride (1 or
    // more); true when they changed since the last call.
    bool update(const BSplineSurface& surface, int every);
    // One per displayed curve, in the surface's order of its curves.
    const std::vector<CurvatureComb>& combs() const { return list; }
    // How often update found them all to compute.
    std::size_t fullComputations() const { return full; }

    void curvesStarting(bool all, std::uint64_t previous, std::uint64_t stamp) override;
    void curveDrawn(const DrawnIsocurve& curve) override;

private:
    BSplineSurface* observed = nullptr;
    // The first `used` entries are the combs; those past it keep their storage for a rebuild.
    std::vector<CurvatureComb> list;
    std::size_t used = 0;
    // The curve of each comb: its family (true: constant u) and parameter.
    std::vector<std::pair<bool, double>> curveOf;
    // The display revision the combs are complete for; 0 for none.
    std::uint64_t stamp = 0;
    std::uint64_t reported = 0;
    int every = 0;
    // A rebuild is drawing its curves.
    bool building = false;
    // The shared basis of each family (0: constant v) was checked against the knots since the
    // drawing started.
    bool knotsKnown[2] = {false, false};
    // The sample parameters the shared basis of each family was checked against since then.
    const std::vector<double>* paramsKnown[2] = {nullptr, nullptr};
    std::size_t full = 0;
};

// Curvature combs: constant spikes pointing outward on circles, none on straight lines.
#include "surface/curvature_combs.h"

#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

TEST(CurvatureCombs, CirclesHaveConstantOutwardSpikesAndLinesNone) {
    // The quarter cylinder of radius 50 about the y axis: circles across, lines along.
    BSplineSurface s(example("quarter_cylinder.dat"));
    s.setIsocurveCounts(5, 4);
    s.update();
    const std::vector<CurvatureComb> combs = curvatureCombs(s, 7);
    ASSERT_EQ(combs.size(), s.getIsocurveIds().size());
    int circles = 0;
    int lines = 0;
    for (const CurvatureComb& comb : combs) {
        ASSERT_GE(comb.bases.size(), 2u);
        const CombLines drawn = combLines(comb, 1000.0);
        if (comb.largest == 0.0) {
            ++lines;
            EXPECT_TRUE(drawn.spikeSegments.empty());
            EXPECT_TRUE(drawn.tips.empty()) << "a straight comb draws nothing";
            continue;
        }
        ++circles;
        EXPECT_NEAR(comb.largest, 1 / 50.0, 1e-14);
        for (std::size_t k = 0; k < comb.bases.size(); ++k) {
            const Point3& p = comb.bases[k];
            const Point3 outward = normalized(Point3(p.x, 0, p.z));
            EXPECT_NEAR(length(comb.spikes[k]), 1 / 50.0, 1e-14) << k;
            EXPECT_NEAR(dot(normalized(comb.spikes[k]), outward), 1.0, 1e-12) << k;
        }
        // The tips lie on the circle of radius 50 + 1000 / 50 = 70.
        ASSERT_EQ(drawn.tips.size(), comb.bases.size());
        ASSERT_EQ(drawn.spikeSegments.size(), 2 * comb.bases.size());
        for (const Point3& t : drawn.tips) {
            EXPECT_NEAR(std::hypot(t.x, t.z), 70.0, 1e-10);
        }
    }
    EXPECT_GT(circles, 0);
    EXPECT_GT(lines, 0);
    // Every seventh of the 301 vertices, 0 to 294, and the last one.
    for (const CurvatureComb& comb : combs) {
        EXPECT_EQ(comb.bases.size(), 300u / 7 + 2);
    }

    // A plane: no spike anywhere, nothing to draw and nothing divided by zero.
    BSplineSurface plane(flatData());
    plane.update();
    const std::vector<CurvatureComb> flat = curvatureCombs(plane, 1);
    ASSERT_FALSE(flat.empty());
    EXPECT_EQ(largestCombCurvature(flat), 0.0);
    for (const CurvatureComb& comb : flat) {
        EXPECT_TRUE(combLines(comb, 1.0).tips.empty());
    }
    s.releaseDisplayObjects();
    plane.releaseDisplayObjects();
    EXPECT_TRUE(curvatureCombs(BSplineSurface(), 1).empty());
}

TEST(CurvatureCombs, PolynomialCombsMatchTheSurfacesDerivatives) {
    BSplineSurface s(makeData(4, 3, {}, {}, makeGrid(6, 7, [](int i, int j) {
                                  return std::sin(0.8 * i) * std::cos(0.6 * j) + 0.05 * i * j;
                              })));
    s.setIsocurveCounts(4, 3);
    s.update();
    const int every = 5;
    const std::vector<CurvatureComb> combs = curvatureCombs(s, every);
    ASSERT_EQ(combs.size(), s.getIsocurveIds().size());
    int checked = 0;
    for (std::size_t c = 0; c < combs.size(); ++c) {
        const CurvatureComb& comb = combs[c];
        const std::vector<ParamPoint>& at = s.getSampleParamsByCurve().at(s.getIsocurveIds()[c]);
        const bool alongV = comb.family == ParamDirection::U;
        EXPECT_EQ(at.front().u == at.back().u, alongV);
        std::size_t k = 0;
        for (std::size_t b = 0; b < comb.bases.size();
             ++b, k = std::min(k + every, at.size() - 1)) {
            const ParamPoint p = at[k];
            const Point3 d1 =
                s.partialDerivative(alongV ? DerivativeKind::Dv : DerivativeKind::Du, p.u, p.v);
            const Point3 d2 =
                s.partialDerivative(alongV ? DerivativeKind::Dvv : DerivativeKind::Duu, p.u, p.v);
            const double speed2 = dot(d1, d1);
            const Point3 expected = (d2 - d1 * (dot(d1, d2) / speed2)) / speed2 * -1.0;
            EXPECT_LT(length(comb.bases[b] - s.pointAt(p.u, p.v)), 1e-12);
            EXPECT_LT(length(comb.spikes[b] - expected), 1e-10 * (1 + length(expected)))
                << c << " " << b;
            ++checked;
        }
        EXPECT_EQ(k, at.size() - 1) << "the comb ends at the curve's end";
    }
    EXPECT_GT(checked, 100);
    s.releaseDisplayObjects();
}

// A curve given by its own control points and no polyline: the bases are its own points. The
// parabola through (-1, 1), (0, 0), (1, 1) has curvature 2 at its vertex, its centre above.
TEST(CurvatureCombs, ACurveOfItsOwnControlPointsWithoutAPolyline) {
    const Point3 points[3] = {Point3(-1, 1, 0), Point3(0, -1, 0), Point3(1, 1, 0)};
    const KnotVector knots = {0, 0, 0, 1, 1, 1};
    const std::vector<double> params = {0.0, 0.25, 0.5, 0.75, 1.0};
    DrawnIsocurve curve;
    curve.controlPoints = points;
    curve.count = 3;
    curve.degree = 2;
    curve.knots = &knots;
    curve.params = &params;
    CurvatureComb comb;
    ASSERT_TRUE(combOfDrawnCurve(curve, 2, comb));
    ASSERT_EQ(comb.bases.size(), 3u);
    EXPECT_LT(length(comb.bases[1]), 1e-15);
    EXPECT_LT(length(comb.spikes[1] - Point3(0, -2, 0)), 1e-12);
    EXPECT_NEAR(length(comb.bases[2] - Point3(1, 1, 0)), 0.0, 1e-15);
    EXPECT_NEAR(comb.largest, 2.0, 1e-12);

    // Without a tangent at its start (a repeated control point) the spike there is zero, the
    // others as they are.
    const Point3 stopped[4] = {Point3(0, 0, 0), Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0)};
    const KnotVector cubicKnots = {0, 0, 0, 0, 1, 1, 1, 1};
    curve.controlPoints = stopped;
    curve.count = 4;
    curve.degree = 3;
    curve.knots = &cubicKnots;
    ASSERT_TRUE(combOfDrawnCurve(curve, 2, comb));
    ASSERT_EQ(comb.spikes.size(), 3u);
    EXPECT_EQ(length(comb.spikes[0]), 0.0);
    for (std::size_t k = 1; k < 3; ++k) {
        EXPECT_GT(length(comb.spikes[k]), 0.0) << k;
        EXPECT_TRUE(std::isfinite(length(comb.spikes[k]))) << k;
    }

    curve.controlPoints = nullptr;
    EXPECT_FALSE(combOfDrawnCurve(curve, 2, comb)) << "a curve drawn another way";
}

// The combs an observer computes with the curves (a full update, then a redraw of the curves
// a moved point reaches) are those computed anew from the surface.
TEST(CurvatureCombs, CombsComputedWithTheCurvesMatchThoseComputedAnew) {
    BSplineSurface s(makeData(4, 4, {}, {}, makeGrid(9, 8, [](int i, int j) {
                                  return std::sin(0.9 * i) * std::cos(0.7 * j) + 0.03 * i * j;
                              })));
    s.setIsocurveCounts(5, 4);
    IsocurveCombs observer;
    observer.observe(&s);
    s.update();
    const int every = 3;
    const auto expectAsAnew = [&](const char* when) {
        const std::vector<CurvatureComb> anew = curvatureCombs(s, every);
        const std::vector<CurvatureComb>& kept = observer.combs();
        ASSERT_EQ(kept.size(), anew.size()) << when;
        for (std::size_t c = 0; c < anew.size(); ++c) {
            EXPECT_EQ(kept[c].family, anew[c].family) << when << " " << c;
            ASSERT_EQ(kept[c].bases.size(), anew[c].bases.size()) << when << " " << c;
            EXPECT_NEAR(kept[c].largest, anew[c].largest, 1e-12 * (1 + anew[c].largest));
            for (std::size_t k = 0; k < anew[c].bases.size(); ++k) {
                EXPECT_EQ(length(kept[c].bases[k] - anew[c].bases[k]), 0.0) << when << " " << c;
                EXPECT_LT(length(kept[c].spikes[k] - anew[c].spikes[k]),
                          1e-12 * (1 + length(anew[c].spikes[k])))
                    << when << " " << c << " " << k;
            }
        }
    };
    // The first combs are computed anew; the next update's with its curves.
    EXPECT_TRUE(observer.update(s, every));
    EXPECT_FALSE(observer.update(s, every)) << "nothing changed";
    s.update();
    EXPECT_TRUE(observer.update(s, every));
    EXPECT_EQ(observer.fullComputations(), 1u);
    expectAsAnew("after an update");

    // A moved point: only the curves it reaches are redrawn, and their combs.
    const std::vector<CurvatureComb> before = observer.combs();
    Point3 p = s.getGrid()[4][3];
    p.z += 0.8;
    s.setControlPoint(4, 3, p);
    s.followPointChange(4, 3);
    EXPECT_TRUE(observer.update(s, every));
    EXPECT_EQ(observer.fullComputations(), 1u);
    expectAsAnew("after a move");
    std::size_t changed = 0;
    for (std::size_t c = 0; c < before.size(); ++c) {
        double moved = 0.0;
        for (std::size_t k = 0; k < before[c].spikes.size(); ++k) {
            moved = std::max(moved, length(before[c].spikes[k] - observer.combs()[c].spikes[k]));
        }
        changed += moved > 0.0 ? 1 : 0;
    }
    EXPECT_GT(changed, 0u);
    EXPECT_LT(changed, before.size()) << "curves the point does not reach keep their combs";

    // Another stride computes them all anew; so does a surface no longer observed.
    EXPECT_TRUE(observer.update(s, every + 1));
    EXPECT_EQ(observer.fullComputations(), 2u);
    observer.observe(nullptr);
    EXPECT_EQ(s.isocurveObserver(), nullptr);
    s.update();
    EXPECT_TRUE(observer.update(s, every + 1));
    EXPECT_EQ(observer.fullComputations(), 3u);
    s.releaseDisplayObjects();
}

} // namespace

// The probe's plain tensor-product sums against the surface's own evaluation.
#include "surface/surface_probe.h"
#include "surface_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

// A bicubic with a double and a triple interior knot, and a domain away from 0.
SurfaceFileData creasedData() {
    // The first direction has order 4 with 9 + 4 = 13 knots over [1, 5], the second order 3 with 5
    // + 3 = 8 over [0, 2]. The triple knot at 3 and the double one at 0.5 each leave the surface
    // continuous but free to crease.
    return makeData(4, 3, {1, 1, 1, 1, 2, 2, 3, 3, 3, 5, 5, 5, 5}, {0, 0, 0, 0.5, 0.5, 2, 2, 2},
                    makeGrid(5, 9, [](int i, int j) { return std::sin(i * 0.9) * (j - 2.0); }));
}

TEST(SurfaceProbe, PlainSumsGiveThePointsToRounding) {
    const std::pair<std::string, SurfaceFileData> cases[] = {
        {"wave", example("wave.dat")},
        {"saddle", example("saddle.dat")},
        {"shifted", example("shifted_domain.dat")},
        {"bent", example("bent_sheet.dat")},
        {"creased", creasedData()},
        {"paraboloid", paraboloidData()},
    };
    std::mt19937 random(5);
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        const BSplineSurface surface{SurfaceFileData(data)};
        const SurfaceProbe probe(surface);
        ASSERT_TRUE(probe.valid());
        // Without this the comparison could be empty: where plain sums do not apply, sumPoint
        // falls back on the surface's own evaluation.
        ASSERT_TRUE(probe.plainSums());
        std::uniform_real_distribution<double> u(probe.uMin(), probe.uMax());
        std::uniform_real_distribution<double> v(probe.vMin(), probe.vMax());
        std::vector<std::pair<double, double>> at = {{probe.uMin(), probe.vMin()},
                                                     {probe.uMax(), probe.vMax()},
                                                     {probe.uMin(), probe.vMax()},
                                                     {probe.uMax(), probe.vMin()}};
        // Every interior knot, where the spans meet.
        for (double k : surface.getKnotsU()) {
            // The strict bounds leave out the repeated end knots. An interior knot is added once
            // for each repetition, each time with another random v, so the creased case gets five
            // such points here and two from the v knots.
            if (k > probe.uMin() && k < probe.uMax()) {
                at.push_back({k, v(random)});
            }
        }
        for (double k : surface.getKnotsV()) {
            if (k > probe.vMin() && k < probe.vMax()) {
                at.push_back({u(random), k});
            }
        }
        for (int k = 0; k < 200; ++k) {
            at.push_back({u(random), v(random)});
        }
        for (const auto& [a, b] : at) {
            const Point3 expected = probe.point(a, b);
            const Point3 sum = probe.sumPoint(a, b);
            // The bound is absolute near the origin and relative far from it: a point at distance
            // 9 may differ by 1e-13.
            EXPECT_LE(distance(sum, expected), 1e-14 * (1.0 + length(expected)))
                << "at (" << a << ", " << b << ")";
        }
    }
}

TEST(SurfaceProbe, RationalSurfacesAndShortKnotsTakeTheSurfacesOwnEvaluation) {
    const BSplineSurface sphere(example("sphere_octant.dat"));
    const SurfaceProbe rational(sphere);
    EXPECT_FALSE(rational.plainSums());
    const Point3 p = rational.sumPoint(0.3, 0.6);
    // Exact equality is meant, since both sides must come from the same evaluation.
    EXPECT_EQ(p.x, sphere.pointAt(0.3, 0.6).x);
    SurfaceFileData shortKnots = saddleData();
    // Two columns of order 2 need four knots, and this leaves three.
    shortKnots.knotsU.pop_back();
    const BSplineSurface saddle{SurfaceFileData(shortKnots)};
    // The surface may refuse such knots itself; only if it accepts them must the probe decline the
    // plain sums.
    if (saddle.isUsable()) {
        EXPECT_FALSE(SurfaceProbe(saddle).plainSums());
    }
}

} // namespace

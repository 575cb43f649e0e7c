// Closest points and the deviation between surfaces: a surface from itself, from a translated
// copy, from a refined copy with other knots, and the samples that find no closest point.
#include "surface/deviation.h"

#include "surface/bspline_surface.h"
#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using D = ParamDirection;

SurfaceFileData translated(SurfaceFileData data, const Point3& t) {
    for (auto& row : data.grid) {
        for (Point3& p : row) {
            p = p + t;
        }
    }
    return data;
}

// A bicubic height field with curvature of both signs.
SurfaceFileData wavy() {
    SurfaceFileData data = makeData(4, 4, {}, {}, makeGrid(7, 6, [](int i, int j) {
                                        return std::sin(0.9 * i) * std::cos(0.7 * j) + 0.1 * i;
                                    }));
    return data;
}

TEST(Deviation, SelfTranslatedAndRefinedCopies) {
    const struct {
        const char* name;
        SurfaceFileData data;
    } table[] = {{"wavy bicubic", wavy()},
                 {"sphere octant", example("sphere_octant.dat")},
                 {"quarter cylinder", example("quarter_cylinder.dat")}};
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        const BSplineSurface surface(c.data);
        ASSERT_TRUE(surface.isUsable());

        const DeviationSummary self = surfaceDeviation(surface, surface, 41);
        EXPECT_EQ(self.unmatched, 0u);
        EXPECT_EQ(self.samples, 41u * 41u);
        EXPECT_LE(self.max, 1e-12);

        // Other knots and orders, the same surface.
        BSplineSurface refined(c.data);
        std::string reason;
        ASSERT_TRUE(refined.refine(D::U, 3, reason)) << reason;
        ASSERT_TRUE(refined.elevateDegree(D::V, 1, reason)) << reason;
        ASSERT_TRUE(refined.insertSurfaceKnot(D::V, 0.37));
        for (const DeviationSummary& d :
             {surfaceDeviation(surface, refined, 41), surfaceDeviation(refined, surface, 41)}) {
            EXPECT_EQ(d.unmatched, 0u);
            EXPECT_LE(d.max, 1e-12);
        }

        // Moved along a direction: never farther than the move, which the samples at the
        // normal's direction reach.
        const Point3 t(0.3, -0.2, 0.4);
        const BSplineSurface moved(translated(c.data, t));
        const DeviationSummary m = surfaceDeviation(moved, surface, 41);
        EXPECT_EQ(m.unmatched, 0u);
        EXPECT_LE(m.max, length(t) * (1 + 1e-12));
        EXPECT_GT(m.max, 0.1 * length(t));
    }
}

TEST(Deviation, PlaneMovedAlongItsNormalIsSignedAndExact) {
    const BSplineSurface plane(flatData());
    for (double h : {3.0, -0.25}) {
        const BSplineSurface moved(translated(flatData(), {0, 0, h}));
        const DeviationSummary d = surfaceDeviation(moved, plane, 11);
        EXPECT_EQ(d.unmatched, 0u);
        EXPECT_NEAR(d.max, std::fabs(h), 1e-12);
        EXPECT_NEAR(d.rms, std::fabs(h), 1e-12);
        // Above the plane (its normal Su x Sv points up) is positive.
        EXPECT_NEAR(d.mean, h, 1e-12);
    }
    // A point beyond the edge finds the edge, the distance to it.
    const SurfaceProjector projector(plane);
    const ClosestPoint c = projector.closest({8, 1, 4}, {0.5, 0.5});
    ASSERT_TRUE(c.found);
    EXPECT_NEAR(c.at.u, 1.0, 1e-14);
    EXPECT_NEAR(c.at.v, 0.6, 1e-12);
    EXPECT_NEAR(c.distance, 5.0, 1e-12);
}

TEST(Deviation, FarStartsAndUnusableSurfaces) {
    // From the wrong side of a bent surface, Newton's method alone goes astray; the coarse
    // search brings it back.
    const BSplineSurface surface(wavy());
    const SurfaceProjector projector(surface);
    const Point3 target = surface.pointAt(0.8, 0.2);
    const ClosestPoint c = projector.closest(target, {0.0, 1.0});
    ASSERT_TRUE(c.found);
    EXPECT_LT(std::fabs(c.distance), 1e-12);
    EXPECT_NEAR(c.at.u, 0.8, 1e-9);
    EXPECT_NEAR(c.at.v, 0.2, 1e-9);

    // A reference that cannot be drawn matches nothing.
    SurfaceFileData broken = wavy();
    broken.orderU = 9;
    const BSplineSurface unusable(broken);
    ASSERT_FALSE(unusable.isUsable());
    EXPECT_FALSE(SurfaceProjector(unusable).closest({0, 0, 0}, {0.5, 0.5}).found);
    const DeviationSummary d = surfaceDeviation(surface, unusable, 5);
    EXPECT_EQ(d.unmatched, 25u);
    EXPECT_EQ(d.samples, 0u);
}

TEST(Deviation, SummaryCountsUnmatchedAndFindsTheLargest) {
    const double nan = std::nan("");
    const DeviationSummary s =
        summarizeDeviations({1.0, -3.0, nan, 2.0}, {{0, 0}, {0.5, 0.25}, {1, 1}, {0.2, 0.2}});
    EXPECT_EQ(s.samples, 3u);
    EXPECT_EQ(s.unmatched, 1u);
    EXPECT_DOUBLE_EQ(s.max, 3.0);
    EXPECT_DOUBLE_EQ(s.at.u, 0.5);
    EXPECT_DOUBLE_EQ(s.at.v, 0.25);
    EXPECT_DOUBLE_EQ(s.mean, 0.0);
    EXPECT_DOUBLE_EQ(s.rms, std::sqrt(14.0 / 3));
}

} // namespace

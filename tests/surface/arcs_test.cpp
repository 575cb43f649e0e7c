// Circles and arcs as polylines.
#include "surface/arcs.h"

#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Builds circles, arcs and spiral arcs as display objects, reads their vertices back through
// displayPoints and compares them with the geometry asked for. The objects go into one shared
// table, so the fixture empties it before and after each test; the check that degenerate input
// leaves nothing live depends on that.
class Arcs : public ::testing::Test {
protected:
    void SetUp() override { freeAllDisplayObjects(); }
    void TearDown() override { freeAllDisplayObjects(); }
};

TEST_F(Arcs, FullCircleCloses) {
    const DisplayId id = makeCircle({1, 2, 3}, {0, 0, 2}, {0, 1, 0}, 2, 360);
    const std::vector<Point3> points = displayPoints(id);
    // 360 segments have 361 vertices because the closing one is stored again.
    ASSERT_EQ(points.size(), 361u);
    EXPECT_LT(distance(points.front(), points.back()), 1e-12);
    // Angle 0 lies along the axis; the circle lies in the plane normal to planeNormal.
    EXPECT_LT(distance(points.front(), {1, 2, 5}), 1e-12);
    for (const Point3& p : points) {
        EXPECT_NEAR(p.y, 2, 1e-12);
        EXPECT_NEAR(distance(p, {1, 2, 3}), 2, 1e-12);
    }
}

TEST_F(Arcs, ReversedAnglesRunUpwards) {
    // The angles are given as 1 and then 0, yet the first vertex must lie at angle 0 and the last
    // at angle 1.
    const std::vector<Point3> points =
        displayPoints(makeArc({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 1, 1, 0, 10));
    ASSERT_GE(points.size(), 10u);
    EXPECT_LT(distance(points.front(), {1, 0, 0}), 1e-12);
    EXPECT_NEAR(std::atan2(points.back().y, points.back().x), 1, 1e-9);
}

TEST_F(Arcs, SpiralRadiusFollowsTheAngle) {
    const std::vector<Point3> points =
        displayPoints(makeSpiralArc({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 2, 1, 3, 0, 30));
    // Reversed: the radius at the lower angle is the end radius.
    EXPECT_NEAR(length(points.front()), 1, 1e-12);
    ASSERT_GE(points.size(), 30u);
    for (std::size_t k = 0; k < points.size(); ++k) {
        // The 30 segments span the angles 0 to 3 while the radius grows from 1 to 2, so vertex 15
        // has angle 1.5 and radius 1.5. Staying below pi lets atan2 return the angle itself.
        EXPECT_NEAR(length(points[k]), 1 + k / 30.0, 1e-9);
        EXPECT_NEAR(std::atan2(points[k].y, points[k].x), k / 10.0, 1e-9);
    }
}

TEST_F(Arcs, DegenerateInputCreatesNothing) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        Point3 axis, planeNormal;
        double startAngle, endAngle;
        int segments;
    };
    const Case cases[] = {
        {"no segments", {1, 0, 0}, {0, 0, 1}, 0, 1, 0},
        {"negative segments", {1, 0, 0}, {0, 0, 1}, 0, 1, -5},
        {"equal angles", {1, 0, 0}, {0, 0, 1}, 0.5, 0.5, 10},
        {"infinite angle", {1, 0, 0}, {0, 0, 1}, 0, inf, 10},
        {"zero axis", {0, 0, 0}, {0, 0, 1}, 0, 1, 10},
        {"plane normal along the axis", {1, 0, 0}, {2, 0, 0}, 0, 1, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(makeSpiralArc({0, 0, 0}, c.axis, c.planeNormal, 1, 1, c.startAngle, c.endAngle,
                                c.segments),
                  0u)
            << c.what;
    }
    // A returned 0 would not reveal an object that was created and then abandoned, so the table is
    // checked as well.
    EXPECT_EQ(displayObjectTable().liveCount(), 0u);
}

} // namespace

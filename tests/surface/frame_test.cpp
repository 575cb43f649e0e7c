// The frame at the evaluation point: segments, normal, principal curvatures and circles.
#include "surface/bspline_surface.h"

#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The display object table is shared by the tests, so SetUp() empties it first and TearDown()
// empties it again. The ids and live counts seen in one test then do not depend on the tests that
// ran before it.
class SurfaceFrame : public ::testing::Test {
protected:
    void SetUp() override { freeAllDisplayObjects(); }
    void TearDown() override {
        // This has to come before the freeing, which would leave no points to look at.
        EXPECT_TRUE(allDisplayPointsFinite());
        freeAllDisplayObjects();
    }
};

void expectNear(const Point3& actual, const Point3& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The order counts as well as the positions: the segment starts at `from`. The size is asserted
// because the next lines index the points; a failure there leaves this helper but not the test
// that called it.
void expectSegment(DisplayId id, const Point3& from, const Point3& to) {
    const std::vector<Point3> points = displayPoints(id);
    ASSERT_EQ(points.size(), 2u);
    expectNear(points[0], from, 1e-12);
    expectNear(points[1], to, 1e-12);
}

TEST_F(SurfaceFrame, FlatSurfaceHasSegmentsAndNoCircles) {
    BSplineSurface s(flatData());
    s.update();
    expectSegment(s.getTangentUId(), {0, 0, 0}, {1, 0, 0});
    expectSegment(s.getTangentVId(), {0, 0, 0}, {0, 1, 0});
    expectSegment(s.getNormalId(), {0, 0, 0}, {0, 0, 1});
    // Id 0 stands for no object. A curvature of 0 has no finite radius, so there is no circle to
    // draw.
    EXPECT_EQ(s.getCircle1Id(), 0u);
    EXPECT_EQ(s.getCircle2Id(), 0u);
    EXPECT_EQ(s.getFrameCurvature().k1, 0);
    EXPECT_EQ(s.getFrameCurvature().k2, 0);
    const DisplayObject* u = displayObjectTable().find(s.getTangentUId());
    const DisplayObject* n = displayObjectTable().find(s.getNormalId());
    EXPECT_EQ(u->color[0], 255);
    EXPECT_EQ(n->color[1], 128);
}

TEST_F(SurfaceFrame, BentSurfaceShowsOneCircle) {
    BSplineSurface s(bentAlongVData());
    s.update();
    expectNear(s.getSurfacePoint(), {0, 0, 1}, 1e-12);
    const FrameCurvature c = s.getFrameCurvature();
    ASSERT_TRUE(c.computed);
    // Sv = (0, 10, 0) and Svv = (0, 0, -8) at the middle, so k1 = N / G = -8 / 100.
    EXPECT_NEAR(c.k1, -0.08, 1e-12);
    EXPECT_NEAR(c.k2, 0, 1e-12);
    // d1 is a combination of Su and Sv that is not scaled to length 1. The row (L - kE, M - kF) =
    // (8, 0) leads to (du, dv) = (0, -1), hence -Sv with its length of 10.
    expectNear(c.d1, {0, -10, 0}, 1e-12);
    ASSERT_NE(s.getCircle1Id(), 0u);
    EXPECT_EQ(s.getCircle2Id(), 0u);
    const DisplayObject* circle = displayObjectTable().find(s.getCircle1Id());
    EXPECT_EQ(circle->color[0], 1);
    ASSERT_EQ(circle->pointCount, 361u);
    // The centre lies at the distance 1 / k1 along the normal: z = 1 + 1 / -0.08 = 1 - 12.5 =
    // -11.5. A negative curvature puts it on the side the normal points away from.
    const Point3 centre(0, 0, -11.5);
    bool throughPoint = false;
    for (const Point3& p : circle->points) {
        EXPECT_NEAR(p.x, 0, 1e-12);
        EXPECT_NEAR(distance(p, centre), 12.5, 1e-9);
        throughPoint = throughPoint || distance(p, {0, 0, 1}) < 1e-9;
    }
    EXPECT_TRUE(throughPoint);
}

TEST_F(SurfaceFrame, SaddleShowsTwoCircles) {
    BSplineSurface s(saddleData());
    s.update();
    const FrameCurvature c = s.getFrameCurvature();
    // E = G = 4, F = 0 and only Suv has a normal part, M = 4, so the curvatures are -M / E and M /
    // E.
    EXPECT_NEAR(c.k1, -1, 1e-12);
    EXPECT_NEAR(c.k2, 1, 1e-12);
    expectNear(c.suv, {0, 0, 4}, 1e-12);
    EXPECT_NEAR(dot(c.d1, c.d2), 0, 1e-12);
    // The directions run diagonally: du and dv are both 1 / sqrt(2) in size, and Su = (2, 0, 0)
    // turns that into sqrt(2). Either sign is a valid direction, hence the fabs().
    EXPECT_NEAR(std::fabs(c.d1.x), std::sqrt(2.0), 1e-12);
    ASSERT_NE(s.getCircle1Id(), 0u);
    ASSERT_NE(s.getCircle2Id(), 0u);
    // Unit radius, centres one unit below and above the saddle point.
    EXPECT_NEAR(distance(displayPoints(s.getCircle1Id())[0], {0, 0, -1}), 1, 1e-9);
    EXPECT_NEAR(distance(displayPoints(s.getCircle2Id())[0], {0, 0, 1}), 1, 1e-9);
}

TEST_F(SurfaceFrame, UmbilicGivesEqualCurvaturesAndFinitePoints) {
    BSplineSurface s(paraboloidData());
    // A shift of 0 hits the umbilic itself. The tiny ones leave a discriminant that is almost 0,
    // where rounding could push it below 0 and its square root would be NaN. That root also
    // magnifies rounding, which is why the bound is as wide as 1e-6.
    for (const double shift : {0.0, 1e-9, 3e-8}) {
        s.setEvalPoint({0.5 + shift, 0.5 - shift});
        s.update();
        EXPECT_NEAR(s.getFrameCurvature().k1, 2, 1e-6);
        EXPECT_NEAR(s.getFrameCurvature().k2, 2, 1e-6);
        EXPECT_TRUE(allDisplayPointsFinite());
    }
}

TEST_F(SurfaceFrame, ClosingEdgesAndCornerAreEvaluatedFromTheLastSpan) {
    // S(u, v) = (10u - 5, 10v - 5, 4v (1 - v)): dS/du = (10, 0, 0), dS/dv = (0, 10, 4 - 8v) and
    // d2S/dv2 = (0, 0, -8). With L = M = F = 0 the curvatures are 0 and N / G.
    BSplineSurface s(bentAlongVData());
    s.update();
    struct Case {
        double u, v;
        Point3 point, sv;
        double k1;
    };
    // At v = 1: Sv = (0, 10, -4), G = 116, n = (0, 40, 100) / sqrt(11600), N = -800 / sqrt(11600).
    const double kEnd = -800.0 / (116.0 * std::sqrt(11600.0));
    const Case cases[] = {
        {1, 0.5, {5, 0, 1}, {0, 10, 0}, -0.08},
        {0.5, 1, {0, 5, 0}, {0, 10, -4}, kEnd},
        {1, 1, {5, 5, 0}, {0, 10, -4}, kEnd},
    };
    // One update() has drawn the surface; from here refreshFrame() alone must carry a new
    // evaluation point through to the point, the derivatives, the curvatures and the drawn frame.
    for (const Case& c : cases) {
        s.setEvalPoint({c.u, c.v});
        s.refreshFrame();
        expectNear(s.pointAt(c.u, c.v), c.point, 1e-12);
        expectNear(s.getSurfacePoint(), c.point, 1e-12);
        expectNear(s.getDerivU(), {10, 0, 0}, 1e-12);
        expectNear(s.getDerivV(), c.sv, 1e-12);
        EXPECT_NE(s.getTangentUId(), 0u);
        EXPECT_NE(s.getNormalId(), 0u);
        ASSERT_TRUE(s.getFrameCurvature().computed);
        EXPECT_NEAR(s.getFrameCurvature().k1, c.k1, 1e-12);
        EXPECT_NE(s.getCircle1Id(), 0u);
    }
}

TEST_F(SurfaceFrame, UmbilicHasDirectionsAlongSuAndNormalCrossSu) {
    // At the paraboloid's centre every direction is principal with k = 2.
    BSplineSurface s(paraboloidData());
    s.update();
    const FrameCurvature c = s.getFrameCurvature();
    const Point3 su = s.getDerivU();
    // principalDirection() gives the zero vector at an umbilic, so these directions have to come
    // from elsewhere. The tolerance of 0 asks for exactly Su and n x Su, neither scaled to length
    // 1.
    expectNear(c.d1, su, 0);
    expectNear(c.d2, cross(s.getUnitNormal(), su), 0);
    EXPECT_NE(s.getCircle1Id(), 0u);
    EXPECT_NE(s.getCircle2Id(), 0u);
}

TEST_F(SurfaceFrame, ParallelTangentsGiveNoNormal) {
    // S(u, v) = (u + v, 0, 0): both tangents along x.
    BSplineSurface s(makeData(2, 2, {}, {}, {{{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {2, 0, 0}}}));
    s.update();
    EXPECT_NE(s.getTangentUId(), 0u);
    EXPECT_EQ(s.getNormalId(), 0u);
    EXPECT_EQ(s.getCircle1Id(), 0u);
    // Su = Sv = (1, 0, 0) has a zero cross product, and without a normal there are no L, M and N
    // to get curvatures from.
    EXPECT_FALSE(s.getFrameCurvature().computed);
}

TEST_F(SurfaceFrame, CollapsedEdgeDrawsNoSegmentThatIsNotANumber) {
    // Row 0 collapsed to one point: dS/du vanishes along v = 0.
    BSplineSurface s(makeData(2, 2, {}, {}, {{{0, 0, 0}, {0, 0, 0}}, {{-1, 1, 0}, {1, 1, 0}}}));
    s.setEvalPoint({0.5, 0});
    s.update();
    EXPECT_EQ(s.getTangentUId(), 0u);
    // At (0.5, 0) the other tangent is still there: Sv = (0, 1, 0).
    EXPECT_NE(s.getTangentVId(), 0u);
    EXPECT_EQ(s.getNormalId(), 0u);
}

TEST_F(SurfaceFrame, MovingTheEvalPointReplacesTheFrameObjects) {
    BSplineSurface s(saddleData());
    s.update();
    // A refresh that left its old objects behind would raise this count. The comparison needs a
    // surface that shows the same set of objects at each point tried, as the saddle does with its
    // two circles.
    const std::uint32_t live = displayObjectTable().liveCount();
    for (int i = 1; i < 10; ++i) {
        s.setEvalPoint({i / 10.0, 0.3});
        s.refreshFrame();
        EXPECT_EQ(displayObjectTable().liveCount(), live);
    }
}

TEST(PrincipalDirection, TakesTheBetterConditionedRow) {
    // Su = (2, 0, 0), Sv = (0, 2, 0): E = G = 4, F = 0.
    BSplineSurface s(saddleData());
    // The result is du Su + dv Sv with the tangents of the current frame, so the frame must be
    // computed before principalDirection() is called.
    s.update();
    struct Case {
        const char* what;
        double L, M, N, k;
        Point3 expected;
    };
    // A row (a, b) gives (du, dv) = (b, -a) / length, which fixes the expected signs: (0, -8)
    // gives (-1, 0) and so -Su, (-8, 0) gives (0, 1) and so Sv. In the flat case the rows
    // (-0.0002, 4) and (4, -0.0002) are far from 0, so the zero vector there comes from the
    // tolerance on |k| alone.
    const Case cases[] = {
        // L - kE = M - kF = 0: only the second row, (N - kG) dv = 0 with N - kG = -8, gives du.
        {"bent along u, k = L / E", 8, 0, 0, 2, {-2, 0, 0}},
        // The first row alone gives it: (L - kE) du = 0 with L - kE = -8.
        {"bent along v, k = N / G", 0, 0, 8, 2, {0, 2, 0}},
        // Rows (-2, 2) and (2, -2): equally long, the first decides, du = dv.
        {"diagonal", 2, 2, 2, 1, {std::sqrt(2.0), std::sqrt(2.0), 0}},
        {"flat: |k| below the tolerance", 0, 4, 0, 0.00005, {0, 0, 0}},
        {"umbilic: both rows vanish", 8, 0, 8, 2, {0, 0, 0}},
        {"k not a number", 0, 4, 0, NAN, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Point3 d = s.principalDirection(4, 0, 4, c.L, c.M, c.N, c.k);
        EXPECT_NEAR(d.x, c.expected.x, 1e-12) << c.what;
        EXPECT_NEAR(d.y, c.expected.y, 1e-12) << c.what;
        EXPECT_NEAR(d.z, c.expected.z, 1e-12) << c.what;
    }
}

} // namespace

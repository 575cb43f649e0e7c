// Surface points, first, second and mixed derivatives against known values.
#include "surface/bspline_surface.h"

#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <exception>

namespace {

// Checks a spline surface against answers worked out by hand. The tests build surfaces from small
// fixture data, evaluate points and derivatives, and compare them coordinate by coordinate through
// this helper, where a tolerance of zero asks for exact equality. The dense grid has no closed
// formula here, so its mixed derivative is held against a difference quotient of first derivatives
// instead. Parameters outside the knot range must throw rather than return a value.
void expectNear(const Point3& actual, const Point3& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(SurfaceEvaluation, FlatSurface) {
    const BSplineSurface s(flatData());
    expectNear(s.pointAt(0.5, 0.5), {0, 0, 0}, 1e-12);
    // The plane follows x = 10u - 5 and y = 10v - 5, so (0.25, 0.75) gives (-2.5, 2.5). The factor
    // 10 is also the length of both first derivatives below.
    expectNear(s.pointAt(0.25, 0.75), {-2.5, 2.5, 0}, 1e-12);
    expectNear(s.firstDerivative(ParamDirection::U, 0.5, 0.5), {10, 0, 0}, 1e-12);
    expectNear(s.firstDerivative(ParamDirection::V, 0.5, 0.5), {0, 10, 0}, 1e-12);
    for (DerivativeKind kind : {DerivativeKind::Duu, DerivativeKind::Dvv, DerivativeKind::Duv}) {
        expectNear(s.partialDerivative(kind, 0.5, 0.5), {0, 0, 0}, 1e-12);
    }
    // A direction that is neither U nor V yields an exact zero vector and does not throw.
    expectNear(s.firstDerivative(static_cast<ParamDirection>(2), 0.5, 0.5), {0, 0, 0}, 0);
}

TEST(SurfaceEvaluation, SaddleDerivatives) {
    const BSplineSurface s(saddleData());
    const double u = 0.3, v = 0.8;
    // At u = 0.3, v = 0.8 this gives x = -0.4, y = 0.6 and z = -0.24. Since z = (2u - 1)(2v - 1),
    // Du has z slope 2y = 1.2, Dv has 2x = -0.8, and Duv is 4 everywhere.
    const double x = 2 * u - 1, y = 2 * v - 1;
    expectNear(s.pointAt(u, v), {x, y, x * y}, 1e-12);
    expectNear(s.partialDerivative(DerivativeKind::Du, u, v), {2, 0, 2 * y}, 1e-12);
    expectNear(s.partialDerivative(DerivativeKind::Dv, u, v), {0, 2, 2 * x}, 1e-12);
    expectNear(s.partialDerivative(DerivativeKind::Duv, u, v), {0, 0, 4}, 1e-12);

    // The raised-corner plane of the flat example: Duv = (0, 0, 1).
    SurfaceFileData raised = flatData();
    // Lifting one corner of the bilinear patch makes z = uv, while x and y stay linear, so only
    // the z part of Duv becomes non-zero.
    raised.grid[1][1].z = 1;
    expectNear(BSplineSurface(raised).partialDerivative(DerivativeKind::Duv, 0.5, 0.5), {0, 0, 1},
               1e-12);
}

TEST(SurfaceEvaluation, BentSurfaceSecondDerivatives) {
    const BSplineSurface s(bentAlongVData());
    // z(v) = 4 v (1 - v) at every u.
    expectNear(s.pointAt(0.5, 0.25), {0, -2.5, 0.75}, 1e-12);
    // Differentiating 4v - 4v^2 twice gives -8 at any v, and nothing depends on u, so Duu
    // vanishes.
    expectNear(s.partialDerivative(DerivativeKind::Dvv, 0.5, 0.25), {0, 0, -8}, 1e-12);
    expectNear(s.partialDerivative(DerivativeKind::Duu, 0.5, 0.25), {0, 0, 0}, 1e-12);
}

TEST(SurfaceEvaluation, DomainEnds) {
    const BSplineSurface s(makeData(2, 2, {2, 2, 5, 5}, {0, 0, 3, 3},
                                    {{{0, 0, 0}, {3, 0, 0}}, {{0, 3, 0}, {3, 3, 6}}}));
    expectNear(s.pointAt(2, 0), {0, 0, 0}, 0);
    // The middle of both ranges has s = t = 0.5, hence z = 6 * 0.25 = 1.5.
    expectNear(s.pointAt(3.5, 1.5), {1.5, 1.5, 1.5}, 1e-12);
    // The closing edges, from the last span: S = (3s, 3t, 6st) with s = (u - 2) / 3, t = v / 3.
    expectNear(s.pointAt(5, 1), {3, 1, 2}, 1e-12);
    expectNear(s.pointAt(3, 3), {1, 3, 2}, 1e-12);
    expectNear(s.pointAt(5, 3), {3, 3, 6}, 1e-12);
    EXPECT_THROW(s.pointAt(5.001, 1), std::exception);
    EXPECT_THROW(s.pointAt(1.9, 1), std::exception);
    // NaN compares false with both limits, so a check that only asks whether a value lies below or
    // above the range would let it through.
    EXPECT_THROW(s.pointAt(NAN, 1), std::exception);
    expectNear(s.pointAt(5 - 0.001, 3 - 0.001), {3, 3, 6}, 0.01);
}

TEST(SurfaceEvaluation, RepeatedInteriorKnotInterpolatesTheRow) {
    // Multiplicity 2 at 0.5 for degree 2: the surface passes through row 2 at v = 0.5.
    const ControlGrid grid = makeGrid(5, 3, [](int i, int j) { return i * i + 3.0 * j * j; });
    const BSplineSurface s(makeData(2, 3, {}, {0, 0, 0, 0.5, 0.5, 1, 1, 1}, grid));
    ASSERT_TRUE(s.isUsable());
    // Order 2 makes the surface linear in u, so at the knots 0 and 0.5 it meets columns 0 and 1
    // exactly.
    for (double u : {0.0, 0.5}) {
        const Point3 p = s.pointAt(u, 0.5);
        const Point3 expected = u == 0.0 ? grid[2][0] : grid[2][1];
        expectNear(p, expected, 1e-12);
    }
}

TEST(SurfaceEvaluation, IsocurveShape) {
    const BSplineSurface s(makeData(3, 3, {}, {}, makeGrid(4, 5, [](int, int) { return 0.0; })));
    // Fixing u leaves a curve that runs in v: one control point for each of the 4 rows, degree 2
    // from order 3, and the knots of v. Fixing v gives 5 points and the knots of u.
    const BSpline atU = s.isocurve(ParamDirection::U, 0.3);
    EXPECT_EQ(atU.getControlPoints().size(), 4u);
    EXPECT_EQ(atU.getDegree(), 2u);
    EXPECT_EQ(atU.getKnots(), s.getKnotsV());
    const BSpline atV = s.isocurve(ParamDirection::V, 0.3);
    EXPECT_EQ(atV.getControlPoints().size(), 5u);
    EXPECT_EQ(atV.getKnots(), s.getKnotsU());
}

// A 50 x 50 bicubic surface whose heights alternate, so that its knots lie about 0.02 apart
// and the mixed derivative changes within a knot span.
SurfaceFileData denseBicubic() {
    return makeData(4, 4, {}, {},
                    makeGrid(50, 50, [](int i, int j) { return ((i * 7 + j * 13) % 5) - 2.0; }));
}

TEST(SurfaceEvaluation, MixedDerivativeIsExactOnCloseKnots) {
    const BSplineSurface s(denseBicubic());
    const double h = 1e-6;
    for (const ParamPoint p :
         {ParamPoint{0.31, 0.47}, ParamPoint{0.5, 0.013}, ParamPoint{0.7, 0.99}}) {
        const Point3 exact = s.partialDerivative(DerivativeKind::Duv, p.u, p.v);
        // A central difference of Du in v. The step of 1e-6 is tiny beside a knot span of 1/47, so
        // v - h and v + h stay in the same polynomial piece, even at 0.013 in the first span and
        // 0.99 in the last.
        const Point3 quotient = (s.partialDerivative(DerivativeKind::Du, p.u, p.v + h) -
                                 s.partialDerivative(DerivativeKind::Du, p.u, p.v - h)) /
                                (2 * h);
        EXPECT_NEAR(exact.z, quotient.z, 1e-4 * (1 + std::fabs(quotient.z))) << p.u << ", " << p.v;
    }
}

TEST(SurfaceEvaluation, MixedDerivativeAtTheEndsOfTheRange) {
    const BSplineSurface s(saddleData());
    // v + 0.01 lands on vMax, and vMax itself: both defined.
    expectNear(s.partialDerivative(DerivativeKind::Duv, 0.5, 0.99), {0, 0, 4}, 1e-12);
    expectNear(s.partialDerivative(DerivativeKind::Duv, 1, 1), {0, 0, 4}, 1e-12);
    EXPECT_THROW(s.partialDerivative(DerivativeKind::Duv, 0.5, 1.5), std::exception);
}

} // namespace

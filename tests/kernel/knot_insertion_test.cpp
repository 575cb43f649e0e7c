// Tests of single-knot insertion: the shape is kept, refusals change nothing.
#include "kernel/bspline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const Point3 P0(0, 0, 0);
const Point3 P1(1, 2, 0);
const Point3 P2(2, 0, 0);

BSpline makeCurve(unsigned degree, const std::vector<WeightedPoint>& points, const KnotVector& U) {
    BSpline c;
    c.setDegree(degree);
    for (const WeightedPoint& wp : points) {
        EXPECT_TRUE(c.addControlPoint(wp.point, wp.weight, -1));
    }
    EXPECT_TRUE(c.setKnots(U));
    return c;
}

BSpline clampedQuadratic() {
    return makeCurve(2, {{P0, 1}, {P1, 1}, {P2, 1}}, {0, 0, 0, 1, 1, 1});
}

// Both curves describe the same point set over the same domain, the upper end included.
void expectSameShape(const BSpline& a, const BSpline& b, double eps = 1e-12) {
    const KnotVector U = a.getKnots();
    const double low = U[a.getDegree()];
    const double high = U[U.size() - a.getDegree() - 1];
    for (int j = 0; j <= 64; ++j) {
        const double u = low + (high - low) * j / 64.0;
        const Point3 pa = a.derivative(u, 0);
        const Point3 pb = b.derivative(u, 0);
        EXPECT_NEAR(pa.x, pb.x, eps) << "u = " << u;
        EXPECT_NEAR(pa.y, pb.y, eps) << "u = " << u;
        EXPECT_NEAR(pa.z, pb.z, eps) << "u = " << u;
    }
}

void expectUnchanged(const BSpline& c, const BSpline& before) {
    EXPECT_EQ(c.getKnots(), before.getKnots());
    const auto now = c.getControlPoints();
    const auto was = before.getControlPoints();
    ASSERT_EQ(now.size(), was.size());
    for (std::size_t i = 0; i < now.size(); ++i) {
        EXPECT_EQ(now[i].point.x, was[i].point.x);
        EXPECT_EQ(now[i].point.y, was[i].point.y);
        EXPECT_EQ(now[i].weight, was[i].weight);
    }
}

} // namespace

TEST(InsertKnot, MidpointOfTheClampedQuadratic) {
    BSpline c = clampedQuadratic();
    const BSpline before = c;
    ASSERT_TRUE(c.insertKnot(0.5));
    EXPECT_EQ(c.getKnots(), (KnotVector{0, 0, 0, 0.5, 1, 1, 1}));
    const auto Q = c.getControlPoints();
    ASSERT_EQ(Q.size(), 4u);
    const Point3 expected[] = {P0, (P0 + P1) / 2.0, (P1 + P2) / 2.0, P2};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(Q[i].point.x, expected[i].x) << i;
        EXPECT_DOUBLE_EQ(Q[i].point.y, expected[i].y) << i;
        EXPECT_DOUBLE_EQ(Q[i].weight, 1.0) << i;
    }
    expectSameShape(c, before);
    EXPECT_TRUE(c.isValid());
}

TEST(InsertKnot, KeepsTheShapeOfAnUnevenCubic) {
    const BSpline original = makeCurve(3,
                                       {{{0, 0, 0}, 1},
                                        {{1, 3, 0}, 1},
                                        {{3, 4, 0}, 1},
                                        {{5, 1, 0}, 1},
                                        {{6, -2, 0}, 1},
                                        {{8, 0, 0}, 1}},
                                       {0, 0, 0, 0, 0.3, 0.55, 1, 1, 1, 1});
    for (double u : {0.1, 0.3, 0.42, 0.55, 0.8, 0.0}) {
        BSpline c = original;
        ASSERT_TRUE(c.insertKnot(u)) << u;
        EXPECT_EQ(c.getControlPoints().size(), 7u);
        EXPECT_EQ(c.getKnots().size(), 11u);
        expectSameShape(c, original);
    }
    // Repeated insertion, up to and beyond full multiplicity, still keeps the shape.
    BSpline c = original;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(c.insertKnot(0.42));
    }
    EXPECT_EQ(c.getControlPoints().size(), 10u);
    expectSameShape(c, original);
}

TEST(InsertKnot, RefusesParametersOutsideThePolygonAndChangesNothing) {
    for (double u : {1.0, 1.5, -0.5, std::numeric_limits<double>::quiet_NaN()}) {
        BSpline c = clampedQuadratic();
        const BSpline before = c;
        EXPECT_FALSE(c.insertKnot(u)) << u;
        expectUnchanged(c, before);
    }
    BSpline atStart = clampedQuadratic();
    ASSERT_TRUE(atStart.insertKnot(0.0));
    EXPECT_EQ(atStart.getKnots(), (KnotVector{0, 0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(atStart.getControlPoints().size(), 4u);
}

TEST(InsertKnot, RefusesKnotsTooShortForThePolygon) {
    // Five points of degree 2 on five knots: the blend would need knots past the end.
    BSpline c;
    c.setDegree(2);
    c.setControlPoints({P0, P1, P2, P1, P0});
    ASSERT_TRUE(c.setKnots({0, 0, 0, 1, 1}));
    const BSpline before = c;
    EXPECT_FALSE(c.insertKnot(0.5));
    expectUnchanged(c, before);

    BSpline empty;
    EXPECT_FALSE(empty.insertKnot(0.5));
    EXPECT_TRUE(empty.getKnots().empty());
}

TEST(InsertKnot, CoefficientsBelowTheToleranceDropTheirTerm) {
    // u = 0.00005 above the triple zero: alpha at i = 1 is 0.00005, below the tolerance, so
    // Q1 takes only beta * P0 with weight beta; at i = 2 alpha is as small, so P1 loses that
    // share of its weight too.
    BSpline c = clampedQuadratic();
    ASSERT_TRUE(c.insertKnot(0.00005));
    const auto Q = c.getControlPoints();
    ASSERT_EQ(Q.size(), 4u);
    EXPECT_DOUBLE_EQ(Q[1].weight, 1.0 - 0.00005);
    EXPECT_EQ(Q[1].point.x, 0.0);
    EXPECT_EQ(Q[1].point.y, 0.0);
    EXPECT_DOUBLE_EQ(Q[2].weight, 1.0 - 0.00005);
    EXPECT_DOUBLE_EQ(Q[2].point.y, 2 * (1.0 - 0.00005));
    EXPECT_EQ(Q[3].point.x, P2.x);
}

TEST(InsertKnot, KnotsWithinToleranceGiveAZeroPointOfWeightZero) {
    // 0.99995 just below the clamped end: V[i + p + 1] - V[i] at i = 3 is 0.00005.
    BSpline c = clampedQuadratic();
    ASSERT_TRUE(c.insertKnot(0.99995));
    EXPECT_EQ(c.getKnots(), (KnotVector{0, 0, 0, 0.99995, 1, 1, 1}));
    const auto Q = c.getControlPoints();
    ASSERT_EQ(Q.size(), 4u);
    EXPECT_EQ(Q[3].weight, 0.0);
    EXPECT_EQ(Q[3].point.x, 0.0);
    EXPECT_EQ(Q[3].point.y, 0.0);
}

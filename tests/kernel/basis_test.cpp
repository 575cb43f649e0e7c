// Tests of the span search, the basis functions and their derivatives, and curve derivatives.
#include "kernel/basis.h"
#include "kernel/bspline.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// Each ordered comparison with NaN is false, so it can slip past range checks written as
// comparisons; the tests pass it on purpose.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// EXPECT is used because the function returns a value; knots that are refused fail the test here,
// but the curve is still returned.
BSpline curveWithKnots(const KnotVector& U) {
    BSpline c;
    EXPECT_TRUE(c.setKnots(U));
    return c;
}

// The tolerance is absolute and applies to each coordinate; 0 asks for equal values.
void expectNear(const Point3& a, const Point3& b, double eps = 1e-12) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

} // namespace

TEST(FindSpan, FindsTheHalfOpenSpanAndTheLastSpanAtTheUpperEnd) {
    const KnotVector single = {0, 0, 0, 0.5, 1, 1, 1};
    const KnotVector doubled = {0, 0, 0, 0.5, 0.5, 1, 1, 1};
    struct Case {
        const KnotVector* U;
        // Index of the last control point, not their number. With degree 2 the knots number n + 2
        // + 2: 7 for n = 3 and 8 for n = 4.
        int n;
        double u;
        int span;
    };
    // A knot belongs to the span it opens, so 0.5 gives 3 in the single vector. Where 0.5 is
    // doubled, span 3 is empty and 0.5 gives 4, while 0.4999 still lies in span 2. At 1.0 no
    // half-open span contains u, and the last one, n = 3, is returned.
    for (const Case& c :
         {Case{&single, 3, 0.0, 2}, Case{&single, 3, 0.25, 2}, Case{&single, 3, 0.5, 3},
          Case{&single, 3, 0.99995, 3}, Case{&single, 3, 1.0, 3}, Case{&doubled, 4, 0.5, 4},
          Case{&doubled, 4, 0.4999, 2}}) {
        EXPECT_EQ(findSpan(c.n, 2, c.u, *c.U), c.span) << "u = " << c.u;
    }
}

TEST(FindSpan, TerminatesInsideTheKnotsForAnyInput) {
    const KnotVector U = {0, 0, 0, 0.5, 1, 1, 1};
    // Parameters outside the domain go to the nearest end span: the degree, 2, below it and n, 3,
    // above it.
    EXPECT_EQ(findSpan(3, 2, -7.0, U), 2);
    EXPECT_EQ(findSpan(3, 2, 9.0, U), 3);
    // No span is right for NaN, so the test asks only for one that is safe to index with.
    const int nanSpan = findSpan(3, 2, kNaN, U);
    EXPECT_GE(nanSpan, 2);
    EXPECT_LE(nanSpan, 3);
    // Knots out of order must not trap the bisection.
    const KnotVector unordered = {5, 4, 3, 2, 1, 0, -1};
    const int s = findSpan(3, 2, 0.5, unordered);
    EXPECT_GE(s, 2);
    EXPECT_LE(s, 3);

    // No span can exist: fewer control points than the degree needs, knots too short,
    // negative degree or index.
    EXPECT_EQ(findSpan(0, 2, 0.5, U), -1);
    // Index 6 and degree 2 would need 6 + 2 + 2 = 10 knots, and U has 7.
    EXPECT_EQ(findSpan(6, 2, 0.5, U), -1);
    EXPECT_EQ(findSpan(3, -1, 0.5, U), -1);
    EXPECT_EQ(findSpan(-5, 0, 0.5, U), -1);
    EXPECT_EQ(findSpan(3, 2, 0.5, KnotVector{}), -1);
    EXPECT_EQ(findSpan(3, 2, kNaN, KnotVector{0, 1}), -1);
}

TEST(BasisFunction, ClampedEndsAndOutOfRangeIndices) {
    const BSpline c = curveWithKnots({0, 0, 0, 0.5, 1, 1, 1});
    // Seven knots and degree 2 give the functions 0 to 3, so -1, 4 and 5 are out of range and must
    // give 0. At u = 1 even function 3 is 0, because the recursion works on half-open spans.
    for (int i = -1; i <= 5; ++i) {
        EXPECT_EQ(c.basisFunction(1.0, i, 2), 0.0) << i;
        EXPECT_EQ(c.basisFunction(0.0, i, 2), i == 0 ? 1.0 : 0.0) << i;
    }
    // Degrees the knots cannot carry, negative degrees and NaN stay inside the knots.
    EXPECT_EQ(c.basisFunction(0.5, 0, 7), 0.0);
    EXPECT_EQ(c.basisFunction(0.5, 0, -1), 0.0);
    EXPECT_EQ(BSpline().basisFunction(0.5, 0, 0), 0.0);
    EXPECT_EQ(c.basisFunction(kNaN, 0, 0), 0.0);
}

TEST(BasisFunction, PartitionOfUnityInsideTheDomain) {
    const BSpline c = curveWithKnots({0, 0, 0, 0, 0.2, 0.45, 0.7, 1, 1, 1, 1});
    // The list ends at 0.9999 instead of 1, since at the upper end the functions are 0 and their
    // sum would be too.
    for (double u : {0.0, 0.1, 0.2, 0.33, 0.45, 0.6, 0.9, 0.9999}) {
        double sum = 0.0;
        // 11 knots and degree 3 give 11 - 3 - 1 = 7 functions.
        for (int i = 0; i < 7; ++i) {
            sum += c.basisFunction(u, i, 3);
        }
        EXPECT_NEAR(sum, 1.0, 1e-14) << "u = " << u;
    }
}

TEST(BasisFunction, KnotsWithinToleranceCountAsEqual) {
    // The second and third knots differ by 0.00005: the term dividing by that difference is
    // dropped, so N(1, 1) rises from 0 on [0.5, 0.50005) instead of jumping to 1.
    const BSpline near = curveWithKnots({0, 0.5, 0.50005, 1});
    EXPECT_EQ(near.basisFunction(0.50002, 1, 1), 0.0);
    EXPECT_GT(near.basisFunction(0.75, 1, 1), 0.0);
    const BSpline far = curveWithKnots({0, 0.5, 0.5002, 1});
    // These knots are 0.0002 apart, which counts as different, so the rising term stays: (0.5001 -
    // 0.5) / 0.0002 = 0.5.
    EXPECT_NEAR(far.basisFunction(0.5001, 1, 1), 0.5, 1e-9);
}

TEST(BasisDerivatives, MatchTheBernsteinCubic) {
    const KnotVector U = {0, 0, 0, 0, 1, 1, 1, 1};
    const double u = 0.3;
    const double v = 1 - u;
    // Row k holds the k-th derivatives of the four cubic Bernstein polynomials at u. Their sum is
    // constant, so the rows after the first add up to 0, as in -6 + 18 - 18 + 6.
    const std::vector<std::vector<double>> expected = {
        {v * v * v, 3 * u * v * v, 3 * u * u * v, u * u * u},
        {-3 * v * v, 3 * v * v - 6 * u * v, 6 * u * v - 3 * u * u, 3 * u * u},
        {6 * v, 18 * u - 12, 6 - 18 * u, 6 * u},
        {-6, 18, -18, 6},
    };
    const auto ders = basisDerivatives(3, u, 3, 3, U);
    ASSERT_EQ(ders.size(), 4u);
    for (int k = 0; k <= 3; ++k) {
        ASSERT_EQ(ders[k].size(), 4u);
        for (int j = 0; j <= 3; ++j) {
            EXPECT_NEAR(ders[k][j], expected[k][j], 1e-12) << "k = " << k << ", j = " << j;
        }
    }
}

TEST(BasisDerivatives, RowZeroEqualsTheRecursionOnUnevenKnots) {
    const KnotVector U = {0, 0, 0, 0.3, 0.35, 0.8, 1, 1, 1};
    const BSpline c = curveWithKnots(U);
    for (double u : {0.1, 0.31, 0.5, 0.95}) {
        // Nine knots and degree 2 make 5 the last function index. For u = 0.31 the span is 3, from
        // 0.3 to 0.35.
        const int span = findSpan(5, 2, u, U);
        const auto ders = basisDerivatives(span, u, 2, 1, U);
        for (int j = 0; j <= 2; ++j) {
            // Column j of the table belongs to function span - 2 + j, the first of the three that
            // can differ from 0 in this span; for span 3 these are the functions 1, 2 and 3.
            EXPECT_NEAR(ders[0][j], c.basisFunction(u, span - 2 + j, 2), 1e-14);
        }
    }
}

TEST(BasisDerivatives, StaysInsideTheKnotsForInvalidInput) {
    const KnotVector U = {0, 0, 0, 1, 1, 1};
    // Orders above the degree are zero rows.
    const auto high = basisDerivatives(2, 0.5, 2, 4, U);
    ASSERT_EQ(high.size(), 5u);
    // The second derivative of a quadratic is not 0, which shows that the zero rows start above
    // the degree and not earlier.
    EXPECT_NE(high[2][0], 0.0);
    for (int k = 3; k <= 4; ++k) {
        for (double d : high[k]) {
            EXPECT_EQ(d, 0.0);
        }
    }
    // Spans whose support leaves the knots give a zero table of the asked size.
    for (int span : {-3, 1, 4, 40}) {
        // Span 1 would begin at function 1 - 2 = -1, and span 4 would need knot 4 + 2 = 6 where
        // the last index is 5. The full-size table lets callers index the result without a check.
        const auto t = basisDerivatives(span, 0.5, 2, 1, U);
        ASSERT_EQ(t.size(), 2u);
        for (const auto& row : t) {
            ASSERT_EQ(row.size(), 3u);
            for (double d : row) {
                EXPECT_EQ(d, 0.0);
            }
        }
    }
    // A negative degree or order leaves no table size to fill, so the result is empty.
    EXPECT_TRUE(basisDerivatives(2, 0.5, -1, 1, U).empty());
    EXPECT_TRUE(basisDerivatives(2, 0.5, 2, -1, U).empty());
}

TEST(Binomial, Table) {
    struct Case {
        int n, k, expected;
    };
    // A k outside 0 to n gives 0. 33 over 16 still fits an int, whereas 40 over 20 is 137846528820
    // and is held at INT_MAX instead of wrapping.
    for (const Case& c : {Case{3, 2, 3}, Case{4, 3, 4}, Case{4, 2, 6}, Case{5, 5, 1}, Case{5, 0, 1},
                          Case{2, 3, 0}, Case{-1, -2, 0}, Case{3, -1, 0}, Case{0, 0, 1},
                          Case{33, 16, 1166803110}, Case{40, 20, INT_MAX}}) {
        EXPECT_EQ(binomial(c.n, c.k), c.expected) << c.n << " over " << c.k;
    }
}

TEST(CurveDerivatives, CubicBezierAndOrdersAboveTheDegree) {
    const KnotVector U = {0, 0, 0, 0, 1, 1, 1, 1};
    const std::vector<Point3> P = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}};
    const double u = 0.25;
    const auto C = curveDerivatives(3, 3, U, P, u, 5);
    // Order 5 asks for the point and five derivatives, six entries, although the degree is 3.
    ASSERT_EQ(C.size(), 6u);
    const double v = 1 - u;
    expectNear(C[0],
               v * v * v * P[0] + 3 * u * v * v * P[1] + 3 * u * u * v * P[2] + u * u * u * P[3]);
    // The first derivative is 3 times a quadratic Bézier curve over the differences of
    // neighbouring points.
    expectNear(C[1],
               3 * v * v * (P[1] - P[0]) + 6 * u * v * (P[2] - P[1]) + 3 * u * u * (P[3] - P[2]));
    // The third derivative is constant: 3! = 6 times the third difference of the points.
    expectNear(C[3], 6.0 * (P[3] - 3.0 * P[2] + 3.0 * P[1] - P[0]));
    for (int k = 4; k <= 5; ++k) {
        expectNear(C[k], Point3());
    }
}

TEST(CurveDerivatives, ZeroPointsWhenTheInputCannotMakeACurve) {
    const KnotVector U = {0, 0, 0, 1, 1, 1};
    // The points are evenly spaced, so each coordinate follows 1 + 2u; this gives the 5 expected
    // at u = 2 in the last check.
    const std::vector<Point3> P = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    struct Case {
        int n, p;
        KnotVector U;
        std::vector<Point3> P;
    };
    // Each case breaks one requirement or more: the first has two points where n = 2 needs three,
    // the second 4 knots instead of 2 + 2 + 2 = 6, the third fewer points than degree 2 needs.
    for (const Case& c :
         {Case{2, 2, U, {P[0], P[1]}}, Case{2, 2, {0, 0, 1, 1}, P}, Case{1, 2, U, P},
          Case{2, -1, U, P}, Case{-1, 0, U, {}}, Case{2, 2, {}, P}}) {
        // The zero result has to hold for any parameter, NaN and values outside the domain
        // included, and keep its size of three.
        for (double u : {0.5, kNaN, -3.0}) {
            const auto C = curveDerivatives(c.n, c.p, c.U, c.P, u, 2);
            ASSERT_EQ(C.size(), 3u);
            for (const Point3& d : C) {
                EXPECT_EQ(d.x, 0.0);
                EXPECT_EQ(d.y, 0.0);
                EXPECT_EQ(d.z, 0.0);
            }
        }
    }
    EXPECT_TRUE(curveDerivatives(2, 2, U, P, 0.5, -1).empty());
    // Outside the domain the end span's polynomial is extended.
    expectNear(curveDerivatives(2, 2, U, P, 2.0, 0)[0], Point3(5, 5, 5));
}

TEST(RationalDerivatives, UnitWeightsAndAKnownQuotient) {
    const std::vector<Point3> A = {{1, 2, 3}, {4, 5, 6}, {-1, 0, 2}};
    // A weight of 1 with zero derivatives leaves the quotient equal to A, and the tolerance 0
    // below asks for exactly that.
    const auto same = rationalDerivatives(A, {1, 0, 0}, 2);
    ASSERT_EQ(same.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        expectNear(same[k], A[k], 0.0);
    }
    // C(u) = u / (1 + u) at u = 1: A = (u, 0, 0), w = 1 + u.
    const auto C = rationalDerivatives({{1, 0, 0}, {1, 0, 0}, {0, 0, 0}}, {2, 1, 0}, 2);
    EXPECT_DOUBLE_EQ(C[0].x, 0.5);
    // The quotient rule takes the lower order off first: (1 - 1 * 0.5) / 2 = 0.25.
    EXPECT_DOUBLE_EQ(C[1].x, 0.25);
    // The next order uses both results before it: (0 - 2 * 1 * 0.25 - 0 * 0.5) / 2 = -0.25.
    EXPECT_DOUBLE_EQ(C[2].x, -0.25);
}

TEST(RationalDerivatives, OrdersTheInputsDoNotReachAreZero) {
    // A has order 0 alone, and the orders it lacks count as 0: the point is 2 / 2 = 1, and with
    // zero weight derivatives nothing is left for the higher orders.
    const auto C = rationalDerivatives({{2, 0, 0}}, {2, 0, 0}, 2);
    ASSERT_EQ(C.size(), 3u);
    EXPECT_EQ(C[0].x, 1.0);
    EXPECT_EQ(C[1].x, 0.0);
    EXPECT_EQ(C[2].x, 0.0);
    // With no weight there is nothing to divide by, so zero points are returned in the number
    // asked for.
    const auto none = rationalDerivatives({}, {}, 1);
    ASSERT_EQ(none.size(), 2u);
    EXPECT_EQ(none[0].x, 0.0);
    EXPECT_TRUE(rationalDerivatives({}, {}, -1).empty());
}

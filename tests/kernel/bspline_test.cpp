// Tests of the B-spline curve: validity, evaluation, sampling, derivatives and polygon edits.
#include "kernel/bspline.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <exception>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const Point3 P0(0, 0, 0);
const Point3 P1(1, 2, 0);
const Point3 P2(2, 0, 0);

// The clamped quadratic of three points over (0, 0, 0, 1, 1, 1).
BSpline clampedQuadratic() {
    BSpline c;
    // Three points of degree 2 need 3 + 2 + 1 = 6 knots, which is the length set here. The tests
    // that want a curve they cannot evaluate start from this one and shorten the knots or raise
    // the degree.
    c.setDegree(2);
    c.setControlPoints({P0, P1, P2});
    EXPECT_TRUE(c.setKnots({0, 0, 0, 1, 1, 1}));
    return c;
}

// Exact comparison, for results that must come out without rounding. A NaN coordinate fails it,
// since NaN equals nothing.
void expectSame(const Point3& a, const Point3& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

// The tolerance is absolute and holds per coordinate, not for the distance.
void expectNear(const Point3& a, const Point3& b, double eps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

bool finite(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

TEST(BSpline, StartsEmptyAndInvalid) {
    BSpline c;
    // With degree 1 and no points, validity already asks for three knots, so the fresh curve fails
    // it. The id 0 stands for no display object, and the refused call leaves no samples behind.
    EXPECT_EQ(c.getDegree(), 1u);
    EXPECT_EQ(c.getStep(), 0.01);
    EXPECT_TRUE(c.getKnots().empty());
    EXPECT_TRUE(c.getControlPoints().empty());
    EXPECT_FALSE(c.isValid());
    EXPECT_EQ(c.makeDisplayObject(), 0u);
    EXPECT_TRUE(c.samples.empty());
}

TEST(BSpline, ValidityNeedsCountPlusOrderKnotsAndTwoDegreesPlusOne) {
    struct Case {
        unsigned degree;
        std::size_t points, knots;
        bool valid;
    };
    // Validity needs knots >= points + degree + 1 and knots >= 2 * degree + 1. Four points of
    // degree 2 need 7, so 6 fails. One point of degree 2 needs only 4 by the first rule but 5 by
    // the second. Degree 0 without points gets by with a single knot. At UINT_MAX the sum degree +
    // 1 would wrap to 0 in unsigned arithmetic, and the huge degree must still be refused.
    for (const Case& c :
         {Case{2, 4, 7, true}, Case{2, 4, 6, false}, Case{2, 1, 5, true}, Case{2, 1, 4, false},
          Case{1, 0, 0, false}, Case{0, 0, 1, true}, Case{UINT_MAX, 1, 8, false}}) {
        BSpline b;
        b.setDegree(c.degree);
        b.setControlPoints(std::vector<Point3>(c.points));
        // Equal knots count as non-decreasing, so a vector of zeros is accepted and only the
        // counts decide validity.
        ASSERT_TRUE(b.setKnots(KnotVector(c.knots, 0.0)));
        EXPECT_EQ(b.isValid(), c.valid)
            << "degree " << c.degree << ", " << c.points << " points, " << c.knots << " knots";
    }
}

TEST(BSpline, SetKnotsRefusesADecreasingPairAndClearsAutoKnots) {
    BSpline c = clampedQuadratic();
    // The pair 1, 0.5 decreases. The call returns false and the earlier six knots stay in place.
    EXPECT_FALSE(c.setKnots({0, 1, 0.5}));
    EXPECT_EQ(c.getKnots(), (KnotVector{0, 0, 0, 1, 1, 1}));
    // Vectors of no or one knot hold no pair that could decrease, so both are accepted whatever
    // the degree and points ask for.
    EXPECT_TRUE(c.setKnots({}));
    EXPECT_TRUE(c.setKnots({0.5}));
    EXPECT_EQ(c.getKnots(), (KnotVector{0.5}));

    // Once knots were set, adding a point leaves them alone.
    BSpline d;
    ASSERT_TRUE(d.setKnots({0, 0, 1, 1}));
    ASSERT_TRUE(d.addControlPoint(P1, 1.0, -1));
    EXPECT_EQ(d.getKnots(), (KnotVector{0, 0, 1, 1}));
}

TEST(BSpline, EvaluatesTheClampedQuadratic) {
    const BSpline c = clampedQuadratic();
    expectSame(c.evaluate(0.0), P0);
    // The basis values at 0.5 are 1/4, 1/2 and 1/4, which gives the point (1, 1, 0).
    expectNear(c.evaluate(0.5), (P0 + 2.0 * P1 + P2) / 4.0, 1e-15);
    // Just below the end the point is about (1.9998, 0.0004, 0), so 1e-3 leaves room for the
    // distance still to go.
    expectNear(c.evaluate(0.9999), P2, 1e-3);
    // The basis intervals are half-open: every basis function vanishes at the closing end.
    EXPECT_THROW(c.evaluate(1.0), std::exception);
    for (double u : {-0.1, 1.1, kNaN, kInf}) {
        EXPECT_THROW(c.evaluate(u), std::exception) << u;
    }
    BSpline empty;
    // The knots span the parameter here, but there is no point to blend, so evaluation throws. The
    // next curve is the reverse: three points with four knots instead of six.
    empty.setDegree(2);
    ASSERT_TRUE(empty.setKnots({0, 0, 0, 1, 1, 1}));
    EXPECT_THROW(empty.evaluate(0.5), std::exception);
    BSpline shortKnots = clampedQuadratic();
    ASSERT_TRUE(shortKnots.setKnots({0, 0, 1, 1}));
    EXPECT_THROW(shortKnots.evaluate(0.5), std::exception);
}

TEST(BSpline, DerivativeIsDefinedAtTheUpperEnd) {
    const BSpline c = clampedQuadratic();
    // evaluate throws at 1.0, while derivative accepts the closing end, and its order 0 is the
    // curve point itself. Other tests use this to reach the upper end.
    expectSame(c.derivative(1.0, 0), P2);
    // At a clamped end the first derivative is the degree over the knot span times the last
    // polygon leg: 2 * (1, -2, 0) = (2, -4, 0).
    expectNear(c.derivative(1.0, 1), 2.0 * (P2 - P1), 1e-14);
    expectNear(c.derivative(0.0, 1), 2.0 * (P1 - P0), 1e-14);
    // The second derivative of a single quadratic piece is constant, here (0, -8, 0), so the
    // parameter 0.3 is arbitrary.
    expectNear(c.derivative(0.3, 2), 2.0 * (P2 - 2.0 * P1 + P0), 1e-13);
    expectNear(c.derivative(0.4, 0), c.evaluate(0.4), 1e-15);
}

TEST(BSpline, RationalQuarterCircle) {
    // Weights (1, sqrt(2)/2, 1) on the corner polygon give an exact quarter of the unit circle.
    BSpline c;
    c.setDegree(2);
    ASSERT_TRUE(c.addControlPoint({1, 0, 0}, 1.0, -1));
    ASSERT_TRUE(c.addControlPoint({1, 1, 0}, std::sqrt(0.5), -1));
    ASSERT_TRUE(c.addControlPoint({0, 1, 0}, 1.0, -1));
    // Set after the points, because addControlPoint generates knots of its own until knots have
    // been set.
    ASSERT_TRUE(c.setKnots({0, 0, 0, 1, 1, 1}));
    for (double u : {0.0, 0.2, 0.5, 0.77, 0.99}) {
        const Point3 p = c.evaluate(u);
        // At u = 0.5 the weighted sum is 0.60355 in x and y and the weight sum is 0.85355. Their
        // quotient is 0.70711 in both, a point at distance 1. Without the division by the weight
        // sum the length would be off.
        EXPECT_NEAR(length(p), 1.0, 1e-14) << u;
        expectNear(c.derivative(u, 0), p, 1e-14);
        // The tangent of a circle is orthogonal to the radius.
        EXPECT_NEAR(dot(c.derivative(u, 1), p), 0.0, 1e-13) << u;
    }
    EXPECT_NEAR(length(c.derivative(1.0, 0)), 1.0, 1e-14);
}

TEST(BSpline, DerivativeIsZeroOnCurvesItCannotEvaluate) {
    BSpline fewPoints;
    fewPoints.setDegree(2);
    // One point and five knots satisfy both count rules, yet a quadratic span blends three points.
    // A valid curve may therefore still have nothing to evaluate, and derivative has to notice
    // that itself.
    fewPoints.setControlPoints({P1});
    ASSERT_TRUE(fewPoints.setKnots({0, 0, 0, 1, 1}));
    ASSERT_TRUE(fewPoints.isValid());

    BSpline shortKnots = clampedQuadratic();
    ASSERT_TRUE(shortKnots.setKnots({0, 0, 0, 1, 1}));

    BSpline hugeDegree = clampedQuadratic();
    hugeDegree.setDegree(UINT_MAX);

    // Each curve gives the exact zero point at each parameter. For NaN too the result is zero and
    // not NaN, since expectSame would fail otherwise.
    for (const BSpline* c : {&fewPoints, &shortKnots, &hugeDegree}) {
        for (double u : {0.5, 1.0, kNaN, -2.0}) {
            expectSame(c->derivative(u, 1), Point3());
        }
    }
    expectSame(clampedQuadratic().derivative(0.5, -1), Point3());
    // Out of the domain or NaN: some point, computed within the sequences.
    const BSpline c = clampedQuadratic();
    EXPECT_TRUE(finite(c.derivative(-3.0, 1)));
    EXPECT_TRUE(finite(c.derivative(7.0, 2)));
    EXPECT_TRUE(std::isnan(c.derivative(kNaN, 0).x));
    expectNear(c.derivative(0.5, 3), Point3(), 1e-12);
}

TEST(BSpline, SampleCountsFollowTheAccumulatedParameter) {
    struct Case {
        double step;
        std::size_t count;
        double last;
    };
    // The parameter is summed step by step, so rounding decides whether the end is reached. 0.25
    // and 0.5 are exact in binary and land on 1. A hundred additions of 0.01 pass 1 slightly, so
    // the last sample is at 0.99. With 1/300 the sum stays just below 1 and gives sample 301.
    for (const Case& k : {Case{1.0 / 300, 301, 1.0 - 4e-15}, Case{0.01, 100, 0.99},
                          Case{0.25, 5, 1.0}, Case{0.5, 3, 1.0}}) {
        BSpline c = clampedQuadratic();
        c.setStep(k.step);
        c.sample();
        const std::vector<double> params = c.getSampleParams();
        ASSERT_EQ(params.size(), k.count) << "step " << k.step;
        ASSERT_EQ(c.samples.size(), k.count);
        EXPECT_EQ(params.front(), 0.0);
        EXPECT_NEAR(params.back(), k.last, 1e-14);
        // Inside the domain a sample is exactly the evaluated point at its parameter.
        for (std::size_t j = 0; j + 1 < params.size(); ++j) {
            expectSame(c.samples[j], c.evaluate(params[j]));
        }
    }
}

TEST(BSpline, SampleOnAClampedClosingEndIsTheEndPoint) {
    BSpline c = clampedQuadratic();
    c.setStep(0.25);
    c.sample();
    ASSERT_EQ(c.samples.size(), 5u);
    EXPECT_EQ(c.getSampleParams().back(), 1.0);
    expectSame(c.samples.back(), P2);
    for (const Point3& s : c.samples) {
        EXPECT_TRUE(finite(s));
    }
}

TEST(BSpline, SampleEndsForStepsAndDomainsThatCannotProgress) {
    // None of these steps can lead from 0 to 1 in finite advances, so the samples and their
    // parameters both stay empty.
    for (double step : {0.0, -0.25, kNaN, kInf}) {
        BSpline c = clampedQuadratic();
        c.setStep(step);
        c.sample();
        EXPECT_TRUE(c.samples.empty()) << step;
        EXPECT_TRUE(c.getSampleParams().empty());
    }
    // A step too small to change the parameter gives the one sample at the start.
    BSpline big = clampedQuadratic();
    // Neighbouring doubles near 1e20 are 16384 apart, so adding 1 returns the same value. Sampling
    // must stop there instead of looping forever.
    ASSERT_TRUE(big.setKnots({1e20, 1e20, 1e20, 2e20, 2e20, 2e20}));
    big.setStep(1.0);
    big.sample();
    EXPECT_EQ(big.samples.size(), 1u);

    BSpline unbounded = clampedQuadratic();
    // Infinite knots are in order and pass setKnots, so sample itself has to turn down the
    // unbounded domain.
    ASSERT_TRUE(unbounded.setKnots({0, 0, 0, kInf, kInf, kInf}));
    unbounded.sample();
    EXPECT_TRUE(unbounded.samples.empty());

    BSpline shortKnots = clampedQuadratic();
    ASSERT_TRUE(shortKnots.setKnots({0, 0, 1, 1}));
    shortKnots.sample();
    EXPECT_TRUE(shortKnots.samples.empty());

    BSpline hugeDegree = clampedQuadratic();
    hugeDegree.setDegree(UINT_MAX);
    hugeDegree.sample();
    EXPECT_TRUE(hugeDegree.samples.empty());
    EXPECT_THROW(hugeDegree.evaluate(0.5), std::exception);
}

TEST(BSpline, MakeDisplayObjectRegistersTheSamples) {
    BSpline c = clampedQuadratic();
    c.setStep(0.25);
    const DisplayId id = c.makeDisplayObject();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(displayObjectType(id), static_cast<std::uint32_t>(DisplayPolyline));
    ASSERT_EQ(displayObjectPointCount(id), 5u);
    // copyDisplayObjectPoints gets a bare pointer without a length, so the buffer must hold all
    // five points. The assertion on the count above secures that.
    std::vector<Point3> drawn(5);
    ASSERT_TRUE(copyDisplayObjectPoints(id, drawn.data()));
    expectSame(drawn.back(), P2);
    freeDisplayObject(id);

    BSpline invalid = clampedQuadratic();
    ASSERT_TRUE(invalid.setKnots({0, 0, 0, 1, 1}));
    EXPECT_EQ(invalid.makeDisplayObject(), 0u);
}

TEST(BSpline, MakeUniformKnotsFromTheAccumulatedStep) {
    // a = 6: seven knots ending at 1 within rounding. a = 9: the ninth step passes 1.
    BSpline linear;
    // Here a is points + degree + 1, so 4 + 1 + 1 = 6 with a step of 1/6. The count of generated
    // knots can be a or a + 1, depending on how the sum rounds near 1.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(linear.addControlPoint({double(i), 0, 0}, 1.0, -1));
    }
    const KnotVector six = linear.getKnots();
    ASSERT_EQ(six.size(), 7u);
    EXPECT_EQ(six.front(), 0.0);
    EXPECT_NEAR(six[1], 1.0 / 6, 1e-15);
    EXPECT_NEAR(six.back(), 1.0, 1e-15);

    BSpline quadratic;
    quadratic.setDegree(2);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(quadratic.addControlPoint({double(i), 0, 0}, 1.0, -1));
    }
    const KnotVector nine = quadratic.getKnots();
    ASSERT_EQ(nine.size(), 9u);
    EXPECT_NEAR(nine.back(), 8.0 / 9, 1e-15);
}

TEST(BSpline, AddControlPointFlattensAndChecksTheIndex) {
    BSpline c;
    // The z coordinate is dropped and the weight is kept.
    ASSERT_TRUE(c.addControlPoint({1, 2, 3}, 0.5, 42)); // an empty polygon appends anyway
    auto points = c.getControlPoints();
    ASSERT_EQ(points.size(), 1u);
    expectSame(points[0].point, Point3(1, 2, 0));
    EXPECT_EQ(points[0].weight, 0.5);

    ASSERT_TRUE(c.addControlPoint({5, 5, 5}, 1.0, 0));
    // An index equal to the size appends. The x values go from 5, 1 to 5, 1, 9, and the -1 below
    // appends 7.
    ASSERT_TRUE(c.addControlPoint({9, 9, 9}, 1.0, 2));
    ASSERT_TRUE(c.addControlPoint({7, 7, 7}, 1.0, -1));
    // Below -1 and beyond the size the call is refused, and the polygon keeps its four points.
    EXPECT_FALSE(c.addControlPoint({0, 0, 0}, 1.0, -2));
    EXPECT_FALSE(c.addControlPoint({0, 0, 0}, 1.0, 5));
    points = c.getControlPoints();
    ASSERT_EQ(points.size(), 4u);
    const double xs[] = {5, 1, 9, 7};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(points[i].point.x, xs[i]);
        EXPECT_EQ(points[i].point.z, 0.0);
    }
    EXPECT_EQ(c.getKnots().size(), 7u); // regenerated for 4 points, degree 1
}

TEST(BSpline, RemoveControlPointKeepsTheOrderAndIgnoresBadIndices) {
    BSpline c = clampedQuadratic();
    // -1 means append when adding but is no position to remove, and 3 is one past the last of
    // three points. Both calls leave the polygon alone.
    c.removeControlPoint(-1);
    c.removeControlPoint(3);
    ASSERT_EQ(c.getControlPoints().size(), 3u);
    c.removeControlPoint(1);
    const auto points = c.getControlPoints();
    ASSERT_EQ(points.size(), 2u);
    expectSame(points[0].point, P0);
    expectSame(points[1].point, P2);
}

// Tests of degree elevation, refinement, removal and mirroring on rows of control points, over
// a table of curves: the curve is kept, the counts and knots are the standard ones.
#include "kernel/bspline.h"
#include "kernel/knot_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A case holds no points. The tests derive their number from countOf and take them from pointsFor.
struct CurveCase {
    const char* name;
    int degree;
    KnotVector knots;
};

// Degrees 0 to 5; clamped, unclamped and half-clamped ends; repeated knots up to a break.
const std::vector<CurveCase>& curveCases() {
    // The table is built once and handed out by reference. RunOnHomogeneousPoints picks the entry
    // at index 3 by position, so new cases belong at the end.
    static const std::vector<CurveCase> cases = {
        {"constant pieces", 0, {0, 0.3, 0.6, 1}},
        {"linear", 1, {0, 0, 0.3, 0.5, 1, 1}},
        {"quadratic uniform", 2, {0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1}},
        {"cubic with a double knot", 3, {0, 0, 0, 0, 0.2, 0.45, 0.45, 0.7, 1, 1, 1, 1}},
        {"cubic unclamped", 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"quartic with a triple knot", 4, {0, 0, 0, 0, 0, 0.3, 0.6, 0.6, 0.6, 0.8, 1, 1, 1, 1, 1}},
        {"quintic unclamped",
         5,
         {-1.5, -1, -0.6, -0.3, -0.1, 0, 0.4, 0.5, 1, 1.2, 1.7, 2.1, 2.2, 2.6, 3.1}},
        {"cubic with a break", 3, {0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1, 1, 1}},
        {"quadratic half clamped", 2, {0, 0, 0, 0.4, 1, 1.3, 1.9}},
    };
    return cases;
}

std::size_t countOf(const CurveCase& c) {
    // This inverts knots = points + degree + 1: the cubic with a double knot has 12 - 3 - 1 = 8
    // points. The knots must outnumber the degree, or the unsigned difference wraps.
    return c.knots.size() - c.degree - 1;
}

// The points follow from their index alone, so every run and every test gets the same ones. They
// are uneven and leave the plane, so an error in any coordinate shows and no knot is redundant by
// chance.
std::vector<Point3> pointsFor(std::size_t count) {
    std::vector<Point3> points;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i);
        points.emplace_back(t, 2 * std::sin(1.7 * t), std::cos(0.9 * t) - 0.5 * t);
    }
    return points;
}

// The diagonal of the bounding box, used to scale the tolerances to the extent of the points. It
// reads the first point, so the row must not be empty.
double sizeOf(const std::vector<Point3>& points) {
    Point3 low = points[0], high = points[0];
    for (const Point3& p : points) {
        low = Point3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Point3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    return length(high - low);
}

BSpline curve(int degree, const KnotVector& knots, const std::vector<Point3>& points) {
    BSpline c;
    c.setDegree(static_cast<unsigned>(degree));
    // Points set as a whole row keep their z, unlike those given to addControlPoint, which
    // flattens them.
    c.setControlPoints(points);
    EXPECT_TRUE(c.setKnots(knots));
    return c;
}

// The largest distance between the two curves over a lattice of their common domain, both
// ends included.
double largestGap(const BSpline& a, const BSpline& b) {
    // Only the domain of the first curve is read, so both curves must share it. Order 0 of
    // derivative is used in place of evaluate, which throws at the closing end.
    const KnotVector U = a.getKnots();
    const double low = U[a.getDegree()];
    const double high = U[U.size() - a.getDegree() - 1];
    double gap = 0.0;
    for (int j = 0; j <= 200; ++j) {
        const double u = low + (high - low) * j / 200.0;
        gap = std::max(gap, length(a.derivative(u, 0) - b.derivative(u, 0)));
    }
    return gap;
}

// Domain ends of a degree-p knot vector.
std::pair<double, double> domainOf(int p, const KnotVector& U) {
    // For degree 3 over the knots 0 to 9 this is U[3] = 3 and U[6] = 6. The knots outside only
    // shape the basis near the ends.
    return {U[p], U[U.size() - p - 1]};
}

TEST(DegreeElevation, KeepsEveryCurveOfTheTableWithTheStandardCounts) {
    for (const CurveCase& c : curveCases()) {
        const std::vector<Point3> points = pointsFor(countOf(c));
        const auto [a, b] = domainOf(c.degree, c.knots);
        std::vector<double> distinct;
        for (double k : c.knots) {
            // The knots are sorted, so comparing with the last value kept is enough to drop
            // repeats.
            if (k >= a && k <= b && (distinct.empty() || distinct.back() != k)) {
                distinct.push_back(k);
            }
        }
        for (int by : {1, 2, 3}) {
            SCOPED_TRACE(std::string(c.name) + " by " + std::to_string(by));
            DegreeElevation elevation;
            ASSERT_TRUE(elevation.plan(c.degree, c.knots, points.size(), by));
            const KnotVector& knots = elevation.newKnots();
            std::vector<Point3> elevated;
            elevation.apply(points, elevated);
            // Each distinct value of the domain gains `by` copies, the others none.
            EXPECT_EQ(elevated.size(), points.size() + by * (distinct.size() - 1));
            for (double k : c.knots) {
                // Knots beyond the domain of an unclamped curve keep their multiplicity. This is
                // what leaves the domain ends in place when read with the higher degree below.
                const bool inside = k >= a && k <= b;
                EXPECT_EQ(knotMultiplicity(knots, k),
                          knotMultiplicity(c.knots, k) + (inside ? by : 0))
                    << k;
            }
            EXPECT_EQ(domainOf(c.degree + by, knots), domainOf(c.degree, c.knots));
            EXPECT_LT(
                largestGap(curve(c.degree, c.knots, points), curve(c.degree + by, knots, elevated)),
                1e-12 * sizeOf(points));
        }
    }
}

TEST(DegreeElevation, HandCheckedCases) {
    // A quadratic Bezier curve raised to cubic: P0, (P0 + 2 P1) / 3, (2 P1 + P2) / 3, P2.
    const std::vector<Point3> P = {{0, 0, 0}, {3, 6, 0}, {6, 0, 3}};
    DegreeElevation elevation;
    // plan works on knots and counts alone, and apply then maps a row of points. The same object
    // can be planned again, as the following cases do.
    ASSERT_TRUE(elevation.plan(2, {0, 0, 0, 1, 1, 1}, 3, 1));
    EXPECT_EQ(elevation.newKnots(), (KnotVector{0, 0, 0, 0, 1, 1, 1, 1}));
    std::vector<Point3> Q;
    elevation.apply(P, Q);
    // From P1 = (3, 6, 0) and P2 = (6, 0, 3): 2 P1 / 3 = (2, 4, 0) and (2 P1 + P2) / 3 = (4, 4,
    // 1).
    const std::vector<Point3> expected = {{0, 0, 0}, {2, 4, 0}, {4, 4, 1}, {6, 0, 3}};
    ASSERT_EQ(Q.size(), expected.size());
    for (std::size_t i = 0; i < Q.size(); ++i) {
        EXPECT_LT(length(Q[i] - expected[i]), 1e-14) << i;
    }

    // Clamped cubic with one interior knot: 5 points become 7.
    ASSERT_TRUE(elevation.plan(3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 5, 1));
    EXPECT_EQ(elevation.newKnots(), (KnotVector{0, 0, 0, 0, 0, 0.5, 0.5, 1, 1, 1, 1, 1}));
    // Twelve knots of degree 4 leave 12 - 4 - 1 = 7 points.
    EXPECT_EQ(elevation.outputCount(), 7u);

    // Unclamped uniform cubic over [3, 6]: the outer knots stay, the domain's gain two each.
    ASSERT_TRUE(elevation.plan(3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 6, 2));
    EXPECT_EQ(elevation.newKnots(),
              (KnotVector{0, 1, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 8, 9}));
    EXPECT_EQ(elevation.outputCount(), 12u);
}

TEST(DegreeElevation, RefusesWhatItCannotElevate) {
    DegreeElevation elevation;
    const KnotVector U = {0, 0, 0, 0.5, 1, 1, 1};
    // Raising by zero counts as a refusal, not as a plan that copies the points.
    EXPECT_FALSE(elevation.plan(2, U, 4, 0));
    EXPECT_FALSE(elevation.plan(2, U, 5, 1));                           // knot count
    EXPECT_FALSE(elevation.plan(2, {0, 0, 0, 1, 0.5, 1, 1}, 4, 1));     // order
    EXPECT_FALSE(elevation.plan(1, {0, 0, 0.5, 0.5, 0.5, 1, 1}, 5, 1)); // above the order
    EXPECT_FALSE(elevation.plan(1, {0, 0, 0, 1}, 2, 1));                // empty domain
}

TEST(KnotRefinement, InsertsManyKnotsKeepingEveryCurve) {
    for (const CurveCase& c : curveCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<Point3> points = pointsFor(countOf(c));
        for (int parts : {2, 3, 5}) {
            // The divisions lie strictly inside the spans and come in ascending order, the order
            // plan insists on.
            const std::vector<double> values = spanDivisions(c.degree, c.knots, parts);
            KnotRefinement refinement;
            ASSERT_TRUE(refinement.plan(c.degree, c.knots, points.size(), values));
            std::vector<Point3> refined;
            refinement.apply(points, refined);
            ASSERT_EQ(refined.size(), points.size() + values.size());
            // Refinement must give the merged, sorted union of old and new knots, with repeats
            // kept and no value altered by rounding. Hence the exact comparison.
            KnotVector expected = c.knots;
            expected.insert(expected.end(), values.begin(), values.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(refinement.newKnots(), expected);
            EXPECT_LT(largestGap(curve(c.degree, c.knots, points),
                                 curve(c.degree, refinement.newKnots(), refined)),
                      1e-12 * sizeOf(points));
        }
    }
}

TEST(KnotRefinement, EqualsRepeatedSingleInsertion) {
    // Values that repeat each other and existing knots, and one at the domain's start.
    const KnotVector U = {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1};
    const std::vector<Point3> P = pointsFor(6);
    // 0.3 joins a knot already there and 0.45 comes in three times. Together the 8 values turn 6
    // points into 14.
    const std::vector<double> values = {0, 0.1, 0.3, 0.3, 0.45, 0.45, 0.45, 0.9};
    KnotRefinement refinement;
    ASSERT_TRUE(refinement.plan(3, U, P.size(), values));
    std::vector<Point3> refined;
    refinement.apply(P, refined);

    BSpline one = curve(3, U, P);
    // insertKnot takes the values one at a time, each on the result of the one before, which gives
    // an independent route to the same polygon.
    for (double v : values) {
        ASSERT_TRUE(one.insertKnot(v));
    }
    EXPECT_EQ(refinement.newKnots(), one.getKnots());
    const std::vector<WeightedPoint> single = one.getControlPoints();
    ASSERT_EQ(refined.size(), single.size());
    for (std::size_t i = 0; i < refined.size(); ++i) {
        EXPECT_LT(length(refined[i] - single[i].point), 1e-13) << i;
    }
}

TEST(KnotRefinement, RefusesValuesOutsideTheDomainOrOutOfOrder) {
    const KnotVector U = {0, 0, 0, 0.5, 1, 1, 1};
    KnotRefinement refinement;
    // The closing end of the domain is refused, although its start is accepted in the test above.
    // The other refusals are a value below the domain, a descending list and a point count that
    // does not fit the seven knots.
    EXPECT_FALSE(refinement.plan(2, U, 4, {1}));
    EXPECT_FALSE(refinement.plan(2, U, 4, {-0.1}));
    EXPECT_FALSE(refinement.plan(2, U, 4, {0.6, 0.2}));
    EXPECT_FALSE(refinement.plan(2, U, 3, {0.2}));
    // An empty list is a valid plan that leaves the knots as they are.
    EXPECT_TRUE(refinement.plan(2, U, 4, {}));
    EXPECT_EQ(refinement.newKnots(), U);
}

TEST(KnotRefinement, SpanDivisionsSkipEmptySpansAndTheOutside) {
    // For degree 2 the domain runs from U[2] = 0 to U[5] = 1. Its spans of positive length are 0
    // to 0.5 and 0.5 to 1, and halving them gives 0.25 and 0.75.
    EXPECT_EQ(spanDivisions(2, {-1, 0, 0, 0.5, 0.5, 1, 2, 3}, 2),
              (std::vector<double>{0.25, 0.75}));
    EXPECT_EQ(spanDivisions(1, {0, 0, 1, 1}, 4), (std::vector<double>{0.25, 0.5, 0.75}));
    EXPECT_TRUE(spanDivisions(1, {0, 0, 1, 1}, 1).empty());
}

TEST(KnotRemoval, UndoesAnInsertionOnEveryCurve) {
    for (const CurveCase& c : curveCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<Point3> points = pointsFor(countOf(c));
        const auto [a, b] = domainOf(c.degree, c.knots);
        // A new knot, and one raising an existing interior knot's multiplicity.
        std::vector<double> values = {a + (b - a) * 0.37};
        for (double k : interiorKnots(c.degree, c.knots)) {
            // A knot of multiplicity degree + 1 has no room for another copy, so the break at 0.5
            // in the cubic is passed over. For degree 0 no interior knot qualifies and only the
            // new value is tried.
            if (knotMultiplicity(c.knots, k) <= c.degree) {
                values.push_back(k);
                break;
            }
        }
        for (double value : values) {
            // Twice, or as often as the degree allows.
            const int times = std::min(2, c.degree + 1 - knotMultiplicity(c.knots, value));
            BSpline inserted = curve(c.degree, c.knots, points);
            for (int t = 0; t < times; ++t) {
                ASSERT_TRUE(inserted.insertKnot(value));
            }
            std::vector<Point3> row;
            // removeKnot works on a plain row of points, so they are lifted out of the weighted
            // ones.
            for (const WeightedPoint& wp : inserted.getControlPoints()) {
                row.push_back(wp.point);
            }
            KnotVector knots;
            std::vector<Point3> removed;
            double deviation = -1;
            ASSERT_TRUE(removeKnot(c.degree, inserted.getKnots(), value, times, row, knots, removed,
                                   deviation));
            // The knots must match exactly, while the points only match up to rounding that grows
            // with their extent.
            EXPECT_EQ(knots, c.knots);
            EXPECT_LT(deviation, 1e-12 * sizeOf(points));
            ASSERT_EQ(removed.size(), points.size());
            for (std::size_t i = 0; i < points.size(); ++i) {
                EXPECT_LT(length(removed[i] - points[i]), 1e-12 * sizeOf(points)) << i;
            }
        }
    }
}

TEST(KnotRemoval, TheDeviationBoundsHowFarTheCurveMoves) {
    for (const CurveCase& c : curveCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<Point3> points = pointsFor(countOf(c));
        for (double value : interiorKnots(c.degree, c.knots)) {
            // All copies go at once, so the value disappears from the knots and the pieces on both
            // sides become one.
            const int times = knotMultiplicity(c.knots, value);
            KnotVector knots;
            std::vector<Point3> removed;
            double deviation = -1;
            ASSERT_TRUE(
                removeKnot(c.degree, c.knots, value, times, points, knots, removed, deviation));
            EXPECT_EQ(knots.size(), c.knots.size() - times);
            EXPECT_EQ(knotMultiplicity(knots, value), 0);
            // These points make no curve whose knots can go without a trace.
            EXPECT_GT(deviation, 1e-3) << value;
            const double gap =
                largestGap(curve(c.degree, c.knots, points), curve(c.degree, knots, removed));
            // The reported deviation has to be an upper bound for the measured gap. The factor
            // only allows for rounding in the comparison itself.
            EXPECT_LE(gap, deviation * (1 + 1e-12)) << value;
        }
    }
}

TEST(KnotRemoval, RefusesWhatIsNotAnInteriorKnot) {
    const KnotVector U = {0, 0, 0, 0.5, 1, 1, 1};
    const std::vector<Point3> P = pointsFor(4);
    // Recognisable starting values for the outputs. The checks at the end show that a refused call
    // writes to none of them.
    KnotVector knots = {7};
    std::vector<Point3> removed;
    double deviation = -1;
    // In order: a value that is no knot, the two domain ends, more copies than the knot has, and
    // zero copies.
    for (const auto& [value, times] :
         std::vector<std::pair<double, int>>{{0.4, 1}, {0, 1}, {1, 1}, {0.5, 2}, {0.5, 0}}) {
        EXPECT_FALSE(removeKnot(2, U, value, times, P, knots, removed, deviation)) << value;
    }
    EXPECT_FALSE(removeKnot(2, U, 0.5, 1, pointsFor(5), knots, removed, deviation));
    EXPECT_EQ(knots, KnotVector{7});
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(deviation, -1);
}

TEST(MirroredKnots, KeepTheDomainEndsExactly) {
    // 0.1 + 0.7 rounds, yet the ends come back exactly and the order survives.
    const KnotVector U = {-0.2, 0.1, 0.1, 0.30000000000000004, 0.7, 0.9};
    // Each knot k goes to 0.1 + 0.7 - k and the order is reversed, so 0.9 becomes -0.1 at the
    // front and -0.2 becomes 1 at the back. The domain ends U[1] and U[4] trade places and must
    // not pick up the rounding of that sum.
    const KnotVector M = mirroredKnots(1, U);
    ASSERT_EQ(M.size(), U.size());
    EXPECT_EQ(M[1], 0.1);
    EXPECT_EQ(M[4], 0.7);
    EXPECT_TRUE(std::is_sorted(M.begin(), M.end()));
    EXPECT_NEAR(M[0], -0.1, 1e-15);
    EXPECT_NEAR(M[5], 1.0, 1e-15);
    EXPECT_NEAR(M[2], 0.5, 1e-15);
}

// A homogeneous point: the operations run on it as on Point3, the weight as a fourth
// coordinate.
struct Point4 {
    // All coordinates start at zero, so a default Point4 can serve as the start of a sum.
    double x = 0, y = 0, z = 0, w = 0;
    Point4& operator+=(const Point4& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        w += o.w;
        return *this;
    }
};
Point4 operator+(const Point4& a, const Point4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
Point4 operator-(const Point4& a, const Point4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
Point4 operator*(const Point4& a, double s) {
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}
double length(const Point4& a) {
    // The weight counts in the length too, so a wrong weight fails the comparison at the end of
    // the test below.
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z + a.w * a.w);
}

TEST(KnotOperations, RunOnHomogeneousPoints) {
    const CurveCase& c = curveCases()[3];
    const std::vector<Point3> P = pointsFor(countOf(c));
    std::vector<Point4> H;
    for (std::size_t i = 0; i < P.size(); ++i) {
        const double w = 1.0 + 0.25 * static_cast<double>(i % 3);
        // The coordinates are multiplied by the weight, so a linear map of the four numbers is
        // right for the rational curve. The weights cycle through 1, 1.25 and 1.5.
        H.push_back({P[i].x * w, P[i].y * w, P[i].z * w, w});
    }
    DegreeElevation elevation;
    ASSERT_TRUE(elevation.plan(c.degree, c.knots, P.size(), 2));
    std::vector<Point3> elevated3;
    std::vector<Point4> elevated4;
    // One plan serves both rows, because it depends on the knots and the count and not on the type
    // of point.
    elevation.apply(P, elevated3);
    elevation.apply(H, elevated4);
    ASSERT_EQ(elevated4.size(), elevated3.size());
    // The same map for every coordinate; the weights of 1 + ... stay positive.
    for (std::size_t i = 0; i < elevated3.size(); ++i) {
        // Elevated points are weighted averages of the old ones, so their weights stay between 1
        // and 1.5, and 0.9 leaves a margin.
        EXPECT_GT(elevated4[i].w, 0.9) << i;
    }

    KnotVector knots;

    KnotRefinement refinement;
    // 0.1 is a new knot, and 0.45 raises the double knot to a triple one. Removing one copy of
    // each must lead back to the starting knots and points.
    ASSERT_TRUE(refinement.plan(c.degree, c.knots, P.size(), {0.1, 0.45}));
    std::vector<Point4> refined;
    refinement.apply(H, refined);
    std::vector<Point4> back;
    double deviation = -1;
    ASSERT_TRUE(
        removeKnot(c.degree, refinement.newKnots(), 0.1, 1, refined, knots, back, deviation));
    // The outputs of the first removal are both input and output here, so removeKnot must finish
    // reading them before it overwrites them.
    ASSERT_TRUE(removeKnot(c.degree, knots, 0.45, 1, back, knots, back, deviation));
    EXPECT_EQ(knots, c.knots);
    ASSERT_EQ(back.size(), H.size());
    for (std::size_t i = 0; i < H.size(); ++i) {
        EXPECT_LT(length(back[i] - H[i]), 1e-12) << i;
    }
}

} // namespace

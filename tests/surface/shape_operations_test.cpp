// Shape operations on the surface over a table of surfaces: elevation, refinement, reverse and
// swap keep the surface; removal gives back what insertion added; refusals change nothing.
#include "surface/bspline_surface.h"

#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using D = ParamDirection;

// Knot counts must fit the grid: columns + orderU knots in U and rows + orderV in V. The double
// knot case has 6 columns of order 3 and so 9 knots in U.
struct SurfaceCase {
    const char* name;
    int orderU;
    int orderV;
    KnotVector knotsU; // empty: the default clamped uniform knots
    KnotVector knotsV;
    // Rows run along V and columns along U, so a grid is indexed [row][column], the V index first.
    int rows; // along V
    int columns;
};

// Orders 2 to 6, clamped and unclamped knots, repeated knots, no square grid.
const std::vector<SurfaceCase>& surfaceCases() {
    // Built once and kept for the whole run, so references into the table stay valid. Two tests
    // below take entry 1 by position and rely on its knots 0.3, 0.3 and 0.7, so new cases belong
    // at the end.
    static const std::vector<SurfaceCase> cases = {
        {"bilinear", 2, 2, {}, {}, 3, 5},
        {"biquadratic with a double knot", 3, 3, {0, 0, 0, 0.3, 0.3, 0.7, 1, 1, 1}, {}, 4, 6},
        {"bicubic unclamped",
         4,
         4,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4},
         5,
         7},
        {"quintic by quadratic, triple knot and unclamped",
         5,
         3,
         {0, 0, 0, 0, 0, 0.4, 0.4, 0.4, 0.8, 1, 1, 1, 1, 1},
         {-1, -0.5, 0, 0.3, 1, 1.2, 1.9},
         4,
         9},
        {"sextic by linear with a repeated knot",
         6,
         2,
         {0, 0, 0, 0, 0, 0, 0.2, 0.55, 1, 1, 1, 1, 1, 1},
         {0, 0, 0.5, 0.5, 1, 1},
         4,
         8},
    };
    return cases;
}

// The height function gets the column as i and the row as j. The frequencies 0.8 and 0.6 differ,
// so mixing up the two directions changes the heights instead of passing unnoticed.
SurfaceFileData dataFor(const SurfaceCase& c) {
    return makeData(c.orderU, c.orderV, c.knotsU, c.knotsV,
                    makeGrid(c.rows, c.columns, [](int i, int j) {
                        return std::sin(0.8 * i) * std::cos(0.6 * j) + 0.1 * i * j;
                    }));
}

// Takes the default tolerance as 1e-9 times a length that grows with the surface, and divides to
// get that length back. A limit of 1e-12 * sizeOf(s) is thus a thousandth of the default removal
// tolerance; if the factor in defaultRemovalTolerance changes, this one must follow.
double sizeOf(const BSplineSurface& s) {
    return s.defaultRemovalTolerance() / 1e-9;
}

// The largest distance between after(u, v) and before at map(u, v) over a lattice of the
// domain, its edges moved inwards by a hair: a point at the closing end of a clamped range is
// refused, as the curve's evaluation refuses it. No lattice line meets the break at 0.5, where
// a surface and its reverse take opposite sides.
double largestGap(
    const BSplineSurface& before, const BSplineSurface& after,
    const std::function<ParamPoint(ParamPoint)>& map = [](ParamPoint p) { return p; }) {
    // The order is u low, u high, v low, v high. The lattice is laid over the domain of after,
    // which matters once a swap has exchanged the two ranges.
    const std::vector<double> r = after.getParamRanges();
    double gap = 0.0;
    // Over [0, 1], k = 0 gives 1e-9, k = 25 gives 1 - 1e-9, and k = 12 and 13 give about 0.48 and
    // 0.52, on either side of 0.5. An even number of steps would put a line on 0.5.
    auto at = [](double low, double high, int k) {
        return low + (high - low) * (1e-9 + (1 - 2e-9) * k / 25.0);
    };
    for (int i = 0; i <= 25; ++i) {
        for (int j = 0; j <= 25; ++j) {
            const ParamPoint p{at(r[0], r[1], i), at(r[2], r[3], j)};
            // The map goes from the parameters of after back to those of before, so a caller
            // passes the inverse of the change it made.
            const ParamPoint q = map(p);
            gap = std::max(gap, distance(after.pointAt(p.u, p.v), before.pointAt(q.u, q.v)));
        }
    }
    return gap;
}

// Reads the length of the first row as the count along U, so the grid needs at least one row and
// rows of equal length.
std::size_t countAlong(const BSplineSurface& s, D d) {
    return d == D::U ? s.getGrid()[0].size() : s.getGrid().size();
}

// Non-empty spans of the domain of one direction.
std::size_t spansOf(const BSplineSurface& s, D d) {
    const KnotVector k = d == D::U ? s.getKnotsU() : s.getKnotsV();
    const int order = d == D::U ? s.getOrders().first : s.getOrders().second;
    std::size_t spans = 0;
    // The domain runs from k[order - 1] to k[size - order]. For knots 0 to 10 of order 4, i goes
    // from 3 to 6, which gives the four spans between 3 and 7; the outer knots do not count.
    // Adding order to i, rather than subtracting it from the unsigned size, avoids a wrap on a
    // short vector.
    for (std::size_t i = order - 1; i + order < k.size(); ++i) {
        // A repeated knot makes a span of zero width, which is left out: 0, 0, 0, 0.3, 0.3, 0.7,
        // 1, 1, 1 of order 3 has three spans, not four.
        spans += k[i] < k[i + 1] ? 1 : 0;
    }
    return spans;
}

// Orders, knots and ranges are compared exactly, with no tolerance, since a refused operation has
// no reason to recompute them.
void expectUnchanged(const BSplineSurface& s, const BSplineSurface& before) {
    EXPECT_EQ(s.getOrders(), before.getOrders());
    EXPECT_EQ(s.getKnotsU(), before.getKnotsU());
    EXPECT_EQ(s.getKnotsV(), before.getKnotsV());
    EXPECT_TRUE(sameGrid(s.getGrid(), before.getGrid()));
    EXPECT_EQ(s.getParamRanges(), before.getParamRanges());
}

TEST(ShapeOperations, ElevationKeepsEverySurfaceWithTheStandardCounts) {
    for (const SurfaceCase& c : surfaceCases()) {
        for (D d : {D::U, D::V}) {
            for (int by : {1, 2}) {
                // The loops run the same assertions many times, so the trace is what tells which
                // case, direction and amount failed.
                SCOPED_TRACE(std::string(c.name) + (d == D::U ? " U by " : " V by ") +
                             std::to_string(by));
                const BSplineSurface before(dataFor(c));
                ASSERT_TRUE(before.isUsable());
                BSplineSurface s(dataFor(c));
                // Starts with text so that the check after the call shows that success clears the
                // reason, and not merely that nothing was written to it.
                std::string reason = "unchanged";
                ASSERT_TRUE(s.elevateDegree(d, by, reason));
                EXPECT_EQ(reason, "");
                const auto [ou, ov] = before.getOrders();
                EXPECT_EQ(s.getOrders(),
                          d == D::U ? std::make_pair(ou + by, ov) : std::make_pair(ou, ov + by));
                // Each non-empty span gains one control point per degree raised. The double knot
                // case has 6 points and 3 spans in U, so raising it by 2 gives 6 + 2 * 3 = 12.
                EXPECT_EQ(countAlong(s, d), countAlong(before, d) + by * spansOf(before, d));
                const D other = d == D::U ? D::V : D::U;
                EXPECT_EQ(countAlong(s, other), countAlong(before, other));
                EXPECT_EQ(s.getParamRanges(), before.getParamRanges());
                EXPECT_TRUE(s.isUsable());
                EXPECT_LT(largestGap(before, s), 1e-12 * sizeOf(before));
            }
        }
    }
}

TEST(ShapeOperations, ElevationOfAHandCheckedSurface) {
    // 4 x 4 biquadratic, knots 0 0 0 0.5 1 1 1: raised to cubic in U, each knot once more.
    const SurfaceFileData data =
        makeData(3, 3, {}, {}, makeGrid(4, 4, [](int i, int j) { return (i % 3) * (j + 1.0); }));
    BSplineSurface s(data);
    std::string reason;
    ASSERT_TRUE(s.elevateDegree(D::U, 1, reason));
    EXPECT_EQ(s.getOrders(), std::make_pair(4, 3));
    // The ends go from three copies to four and 0.5 from one to two. That makes 10 knots, which at
    // order 4 leaves 6 control points: the old 4 plus one for each of the two spans.
    EXPECT_EQ(s.getKnotsU(), (KnotVector{0, 0, 0, 0, 0.5, 0.5, 1, 1, 1, 1}));
    EXPECT_EQ(s.getKnotsV(), (KnotVector{0, 0, 0, 0.5, 1, 1, 1}));
    const ControlGrid g = s.getGrid();
    ASSERT_EQ(g.size(), 4u);
    ASSERT_EQ(g[0].size(), 6u);
    // Row 1 of the old grid: (0, 1, z0), (1, 1, z1), ... with z = 0, 2, 4, 0. The ends stay,
    // the second point is a third of the way along the first leg: (2/3, 1, 4/3).
    EXPECT_LT(distance(g[1][0], data.grid[1][0]), 1e-15);
    // The last point of the row moves from column 3 to column 5, because two points were added
    // before it.
    EXPECT_LT(distance(g[1][5], data.grid[1][3]), 1e-15);
    // Going from degree 2 to 3, the second point is 1/3 of the old first point plus 2/3 of the old
    // second one: x = 2/3 * 1 and z = 2/3 * 2 = 4/3, with y the same along the row.
    EXPECT_LT(distance(g[1][1], Point3(2.0 / 3.0, 1, 4.0 / 3.0)), 1e-15);
}

TEST(ShapeOperations, RefinementKeepsEverySurface) {
    for (const SurfaceCase& c : surfaceCases()) {
        for (D d : {D::U, D::V}) {
            for (int parts : {2, 3}) {
                SCOPED_TRACE(std::string(c.name) + (d == D::U ? " U into " : " V into ") +
                             std::to_string(parts));
                const BSplineSurface before(dataFor(c));
                BSplineSurface s(dataFor(c));
                std::string reason;
                ASSERT_TRUE(s.refine(d, parts, reason)) << reason;
                // Cutting a span into parts takes parts - 1 new knots, and each new knot adds one
                // control point. With 6 points and 3 spans, 3 parts give 6 + 2 * 3 = 12 points and
                // 9 spans.
                EXPECT_EQ(countAlong(s, d),
                          countAlong(before, d) + (parts - 1) * spansOf(before, d));
                EXPECT_EQ(spansOf(s, d), parts * spansOf(before, d));
                EXPECT_EQ(s.getParamRanges(), before.getParamRanges());
                EXPECT_LT(largestGap(before, s), 1e-12 * sizeOf(before));
            }
        }
    }
}

TEST(ShapeOperations, ReverseAndSwapKeepThePointSet) {
    for (const SurfaceCase& c : surfaceCases()) {
        SCOPED_TRACE(c.name);
        const BSplineSurface before(dataFor(c));
        const std::vector<double> r = before.getParamRanges();
        std::string reason;
        for (D d : {D::U, D::V}) {
            BSplineSurface s(dataFor(c));
            ASSERT_TRUE(s.reverse(d, reason)) << reason;
            EXPECT_EQ(s.getParamRanges(), r);
            // The range stays, so a parameter is mirrored within it: over [3, 7], the reversed
            // surface at u = 3.5 must meet the old one at 3 + 7 - 3.5 = 6.5.
            EXPECT_LT(largestGap(before, s,
                                 [&](ParamPoint p) {
                                     return d == D::U ? ParamPoint{r[0] + r[1] - p.u, p.v}
                                                      : ParamPoint{p.u, r[2] + r[3] - p.v};
                                 }),
                      1e-12 * sizeOf(before));
            // Twice gives the surface back.
            ASSERT_TRUE(s.reverse(d, reason));
            EXPECT_LT(largestGap(before, s), 1e-12 * sizeOf(before));
        }
        BSplineSurface s(dataFor(c));
        // The values of each pair differ, so a swap that forgot to exchange them would show up
        // below.
        s.setSamplesPerCurve(30, 70);
        s.setIsocurveCounts(4, 9);
        // The low end of U goes with the high end of V, and these differ in every case of the
        // table. The point is only read back here, not evaluated, so lying on the closing end of V
        // does no harm.
        s.setEvalPoint({r[0], r[3]});
        ASSERT_TRUE(s.swapDirections(reason));
        EXPECT_EQ(s.getOrders(), std::make_pair(c.orderV, c.orderU));
        EXPECT_EQ(s.getKnotsU(), before.getKnotsV());
        EXPECT_EQ(s.getKnotsV(), before.getKnotsU());
        EXPECT_EQ(s.getParamRanges(), (std::vector<double>{r[2], r[3], r[0], r[1]}));
        EXPECT_EQ(s.getSamplesPerCurve(), std::make_pair(70, 30));
        EXPECT_EQ(s.getIsocurveCounts(), std::make_pair(9, 4));
        EXPECT_EQ(s.getEvalPoint().u, r[3]);
        EXPECT_EQ(s.getEvalPoint().v, r[0]);
        // After the swap p.u runs over the old V range and p.v over the old U range, so they trade
        // places before the old surface is evaluated.
        EXPECT_LT(largestGap(before, s,
                             [](ParamPoint p) {
                                 return ParamPoint{p.v, p.u};
                             }),
                  1e-12 * sizeOf(before));
    }
}

TEST(ShapeOperations, ReverseMovesTheEvaluationPointWithTheSurface) {
    BSplineSurface s(dataFor(surfaceCases()[1]));
    s.setEvalPoint({0.2, 0.9});
    // Taken before the reversal, as the point in space that the moved parameters must still reach.
    const Point3 at = s.pointAt(0.2, 0.9);
    std::string reason;
    ASSERT_TRUE(s.reverse(D::V, reason));
    EXPECT_EQ(s.getEvalPoint().u, 0.2);
    // In the range [0, 1], v = 0.9 becomes 1 - 0.9, which is not exactly 0.1 in floating point;
    // hence the small allowance, while the untouched u is compared exactly.
    EXPECT_NEAR(s.getEvalPoint().v, 0.1, 1e-15);
    EXPECT_LT(distance(s.pointAt(s.getEvalPoint().u, s.getEvalPoint().v), at), 1e-12);
}

TEST(ShapeOperations, RemovalGivesBackWhatInsertionAdded) {
    for (const SurfaceCase& c : surfaceCases()) {
        for (D d : {D::U, D::V}) {
            SCOPED_TRACE(std::string(c.name) + (d == D::U ? " U" : " V"));
            const BSplineSurface before(dataFor(c));
            BSplineSurface s(dataFor(c));
            const std::vector<double> r = s.getParamRanges();
            // At 0.37 of the range the value meets no knot of the table, so exactly the two
            // inserted copies are there to remove. Over [3, 7], for example, it is 4.48, between
            // the knots 4 and 5.
            const double value =
                d == D::U ? r[0] + 0.37 * (r[1] - r[0]) : r[2] + 0.37 * (r[3] - r[2]);
            ASSERT_TRUE(s.insertSurfaceKnot(d, value));
            // The second copy brings the knot up to the full order in the linear directions, the
            // highest multiplicity an order 2 allows.
            ASSERT_TRUE(s.insertSurfaceKnot(d, value));
            std::string reason;
            ASSERT_TRUE(s.removeKnot(d, value, 2, s.defaultRemovalTolerance(), reason)) << reason;
            // The knots must come back exactly, as removal only takes out the added values. The
            // control points are computed twice over and so are compared with a tolerance below.
            EXPECT_EQ(s.getKnotsU(), before.getKnotsU());
            EXPECT_EQ(s.getKnotsV(), before.getKnotsV());
            const ControlGrid g = s.getGrid();
            const ControlGrid b = before.getGrid();
            // Must stop the test on a mismatch, because the loops index both grids with the sizes
            // of one.
            ASSERT_EQ(g.size(), b.size());
            for (std::size_t j = 0; j < g.size(); ++j) {
                ASSERT_EQ(g[j].size(), b[j].size());
                for (std::size_t i = 0; i < g[j].size(); ++i) {
                    EXPECT_LT(distance(g[j][i], b[j][i]), 1e-12 * sizeOf(before)) << j << " " << i;
                }
            }
        }
    }
}

TEST(ShapeOperations, RemovalBeyondTheToleranceIsRefusedAndChangesNothing) {
    const SurfaceCase& c = surfaceCases()[1];
    BSplineSurface s(dataFor(c));
    std::string reason;
    EXPECT_FALSE(s.removeKnot(D::U, 0.7, 1, 1e-9, reason));
    const std::string start = "Removing 0.7 from U would move the surface by ";
    const std::string end = ", more than the tolerance 1e-09.";
    ASSERT_EQ(reason.compare(0, start.size(), start), 0) << reason;
    // The check of the start comes first for a reason: once it has passed, the text is at least 46
    // characters long, so subtracting the 32 of the end cannot wrap below zero.
    ASSERT_EQ(reason.compare(reason.size() - end.size(), end.size(), end), 0) << reason;
    // std::stod stops at the comma after the number, so the rest of the sentence does no harm.
    const double moved = std::stod(reason.substr(start.size()));
    // Shows that the refusal comes from a real change of shape and not from rounding.
    EXPECT_GT(moved, 1e-3);
    expectUnchanged(s, BSplineSurface(dataFor(c)));

    // With a tolerance above what it reported, it is removed, and the surface moves by no more.
    EXPECT_FALSE(s.removeKnot(D::U, 0.3, 2, 1e-9, reason));
    EXPECT_NE(reason.find("Removing 0.3 from U twice would move the surface by "),
              std::string::npos)
        << reason;
    // The number was read from a message and may have been rounded there, so one percent is added
    // to keep the tolerance from falling just below the true distance.
    ASSERT_TRUE(s.removeKnot(D::U, 0.7, 1, moved * 1.01, reason)) << reason;
    // One knot fewer, 8 instead of 9, and both copies of 0.3 are still there, so the refused
    // removal above left them alone.
    EXPECT_EQ(s.getKnotsU(), (KnotVector{0, 0, 0, 0.3, 0.3, 1, 1, 1}));
    EXPECT_LE(largestGap(BSplineSurface(dataFor(c)), s), moved * 1.01);
}

TEST(ShapeOperations, RefusalsSayWhyAndChangeNothing) {
    // Valid data with 6 columns and 9 knots in U: one single interior knot, 0.25, and one double,
    // 0.5. V has order 2 and two rows, which leaves it no interior knot. The variants below each
    // break one thing.
    const SurfaceFileData quadratic =
        makeData(3, 2, {0, 0, 0, 0.25, 0.5, 0.5, 1, 1, 1}, {},
                 makeGrid(2, 6, [](int i, int j) { return i * 0.5 + j * j; }));
    SurfaceFileData badKnots = quadratic;
    badKnots.knotsU = {0, 0, 0, 0.5, 1, 1, 1};
    SurfaceFileData ragged = quadratic;
    ragged.grid[1].pop_back();
    SurfaceFileData narrow = quadratic;
    // Still 9 knots, but the span from 0.25 to 0.25015 is 0.00015 wide, so halving it gives the
    // 7.5e-05 named in the message.
    narrow.knotsU = {0, 0, 0, 0.25, 0.25015, 0.5, 1, 1, 1};
    SurfaceFileData overfull = quadratic;
    // The count stays at 9, so it is the four copies of 0.5 against order 3 that get reported, not
    // the number of knots.
    overfull.knotsU = {0, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1};

    using Operation = std::function<bool(BSplineSurface&, std::string&)>;
    const struct {
        SurfaceFileData data;
        // Each operation breaks a single rule, so the expected reason is clear. The removals
        // mostly pass a tolerance of 1, so that the knot itself is the ground for refusal.
        // Refining into 1 << 30 parts would need 6 + 3 * (2^30 - 1) = 3221225475 points along U,
        // more than a signed 32-bit integer holds.
        Operation operation;
        std::string reason;
    } cases[] = {
        {quadratic, [](BSplineSurface& s, std::string& r) { return s.elevateDegree(D::U, 0, r); },
         "The order can only be raised by 1 or more."},
        {quadratic, [](BSplineSurface& s, std::string& r) { return s.elevateDegree(D::V, 25, r); },
         "Raising the order in V by 25 would give 27, above the largest order 26."},
        {quadratic,
         [](BSplineSurface& s, std::string& r) { return s.removeKnot(D::U, 0.3, 1, 1, r); },
         "0.3 is not a knot of U; the interior knots near it are 0.25 and 0.5."},
        {quadratic,
         [](BSplineSurface& s, std::string& r) { return s.removeKnot(D::U, 0.7, 1, 1, r); },
         "0.7 is not a knot of U; the nearest interior knot is 0.5."},
        {quadratic,
         [](BSplineSurface& s, std::string& r) { return s.removeKnot(D::U, 1, 1, 1, r); },
         "1 is an end of the domain [0, 1] of U; only interior knots can be removed."},
        {quadratic,
         [](BSplineSurface& s, std::string& r) { return s.removeKnot(D::U, 2, 1, 1, r); },
         "2 lies outside the domain [0, 1] of U; only interior knots can be removed."},
        {quadratic,
         [](BSplineSurface& s, std::string& r) { return s.removeKnot(D::V, 0.5, 1, 1, r); },
         "0.5 is not a knot of V, which has no interior knots."},
        {quadratic,
         [](BSplineSurface& s, std::string& r) { return s.removeKnot(D::U, 0.5, 3, 1, r); },
         "0.5 occurs twice in U; it cannot be removed 3 times."},
        {quadratic,
         [](BSplineSurface& s, std::string& r) { return s.removeKnot(D::U, 0.5, 0, 1, r); },
         "A knot is removed once or more."},
        {quadratic,
         [](BSplineSurface& s, std::string& r) { return s.removeKnot(D::U, 0.5, 1, NAN, r); },
         "The tolerance must be a number of 0 or more."},
        {quadratic, [](BSplineSurface& s, std::string& r) { return s.refine(D::U, 1, r); },
         "Refining needs 2 or more parts per span."},
        {quadratic, [](BSplineSurface& s, std::string& r) { return s.refine(D::U, 1 << 30, r); },
         "Refining U into 1073741824 parts would give more control points than a surface can "
         "hold."},
        {narrow, [](BSplineSurface& s, std::string& r) { return s.refine(D::U, 2, r); },
         "Refining U into 2 parts would make spans of 7.5e-05, not wider than 0.0001, which "
         "evaluation takes for one knot."},
        {badKnots, [](BSplineSurface& s, std::string& r) { return s.reverse(D::U, r); },
         "U has 7 knots, but 6 control points of order 3 need 9."},
        {overfull, [](BSplineSurface& s, std::string& r) { return s.elevateDegree(D::U, 1, r); },
         "The knot 0.5 occurs 4 times in U, more often than its order 3."},
        {ragged, [](BSplineSurface& s, std::string& r) { return s.swapDirections(r); },
         "The rows of control points differ in length."},
        {ragged, [](BSplineSurface& s, std::string& r) { return s.refine(D::V, 2, r); },
         "The rows of control points differ in length."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // Building a surface from faulty data does not fail here; the operation is what must
        // notice the fault and name it.
        BSplineSurface s(c.data);
        // A second surface from the same data serves as the reference, so even faulty knots and
        // ragged rows must come through a refusal as they were.
        const BSplineSurface before(c.data);
        std::string reason;
        EXPECT_FALSE(c.operation(s, reason));
        EXPECT_EQ(reason, c.reason);
        expectUnchanged(s, before);
    }
}

} // namespace

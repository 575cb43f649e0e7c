// Construction, default knots, ranges, usability, assignment and reset of the surface.
#include "surface/bspline_surface.h"

#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks what a surface stores and reports: default knots, parameter ranges, the evaluation point,
// the reason it cannot be drawn, and what reset and assignment keep. The tests build their data
// with makeData, often over the flat grid made here, and read it back through getters; some also
// call update() to see whether anything is built. Columns of a grid run along U and rows along V,
// so flatGrid(2, 26) has 26 points in U. Objects built by update() go into a table shared by all
// surfaces.
ControlGrid flatGrid(int rows, int columns) {
    return makeGrid(rows, columns, [](int, int) { return 0.0; });
}

TEST(SurfaceConstruction, DefaultKnotsRangesAndEvalPoint) {
    struct Case {
        int orderU, orderV, rows, columns;
        KnotVector knotsU, knotsV;
        bool usable;
    };
    // Default knots repeat each end as often as the order and space the interior evenly: order 2
    // over 5 columns gives 5 + 2 = 7 knots with 0.25, 0.5 and 0.75 inside. In the second case
    // order 4 exceeds the 3 points; the ends still get four knots each, 8 in all, and the surface
    // is not usable.
    const Case cases[] = {
        {3, 3, 4, 4, {0, 0, 0, 0.5, 1, 1, 1}, {0, 0, 0, 0.5, 1, 1, 1}, true},
        {4, 4, 3, 3, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1}, false},
        {2, 3, 4, 5, {0, 0, 0.25, 0.5, 0.75, 1, 1}, {0, 0, 0, 0.5, 1, 1, 1}, true},
    };
    for (const Case& c : cases) {
        const BSplineSurface s(makeData(c.orderU, c.orderV, {}, {}, flatGrid(c.rows, c.columns)));
        EXPECT_EQ(s.getKnotsU(), c.knotsU);
        EXPECT_EQ(s.getKnotsV(), c.knotsV);
        EXPECT_EQ(s.getParamRanges(), (std::vector<double>{0, 1, 0, 1}));
        EXPECT_EQ(s.getEvalPoint().u, 0.5);
        EXPECT_EQ(s.getEvalPoint().v, 0.5);
        EXPECT_EQ(s.isUsable(), c.usable);
        EXPECT_EQ(s.getSamplesPerCurve(), std::make_pair(300, 300));
        EXPECT_EQ(s.getIsocurveCounts(), std::make_pair(40, 40));
    }
}

TEST(SurfaceConstruction, RangeFromKnotsAndClampedEvalPoint) {
    BSplineSurface s(makeData(3, 2, {0, 0, 0, 1, 2, 3, 3, 3}, {}, flatGrid(2, 5)));
    EXPECT_EQ(s.getParamRanges(), (std::vector<double>{0, 3, 0, 1}));
    s.setEvalPoint({-1, 0.5});
    EXPECT_EQ(s.getEvalPoint().u, 0);
    s.setEvalPoint({7, 0.5});
    EXPECT_EQ(s.getEvalPoint().u, 3);

    // On [2, 5] x [0, 3] the evaluation point starts at the lower corner of u, not mid-range.
    const BSplineSurface shifted(makeData(2, 2, {2, 2, 5, 5}, {0, 0, 3, 3}, flatGrid(2, 2)));
    // Both values are what clamping 0.5 into the range gives: 2 for [2, 5], and 0.5 itself for [0,
    // 3], whose middle would be 1.5.
    EXPECT_EQ(shifted.getEvalPoint().u, 2);
    EXPECT_EQ(shifted.getEvalPoint().v, 0.5);
}

TEST(SurfaceConstruction, SettersFollowTheOrderAndGridAtTheTimeOfTheCall) {
    BSplineSurface s(makeData(3, 3, {}, {}, flatGrid(4, 5)));
    s.setOrders(2, 3);
    // setOrders alone keeps the range of the old order.
    EXPECT_EQ(s.getParamRanges()[1], 1);
    // An empty vector asks for default knots, made from the order in force now: order 2 over 5
    // columns gives 7 values.
    s.setKnotsU({});
    EXPECT_EQ(s.getKnotsU(), (KnotVector{0, 0, 0.25, 0.5, 0.75, 1, 1}));
    // The range follows the given knots at once, although these 5 are fewer than the 5 + 2 of the
    // default vector.
    s.setKnotsU({0, 0, 1, 2, 2});
    EXPECT_EQ(s.getParamRanges()[1], 2);
}

TEST(SurfaceConstruction, UnusableDataAndItsReason) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        SurfaceFileData data;
        std::string reason;
    };
    // Where the data breaks several rules, the expected text also fixes which one is reported:
    // order 1000 over 3 points exceeds both the largest order and the number of points, and the
    // reason names the largest order.
    const Case cases[] = {
        {"empty grid", makeData(2, 2, {}, {}, {}), "it has no control points"},
        {"order 0", makeData(0, 2, {}, {}, flatGrid(3, 3)),
         "the order in U is 0; it must be at least 1"},
        {"negative order", makeData(2, -3, {}, {}, flatGrid(3, 3)),
         "the order in V is -3; it must be at least 1"},
        {"knots shorter than the order", makeData(3, 2, {0, 1}, {}, flatGrid(3, 3)),
         "the knot vector in U holds 2 knots, fewer than the order 3"},
        {"empty range", makeData(2, 2, {0, 0, 0, 0, 0}, {}, flatGrid(3, 3)),
         "the knots in U give the empty range [0, 0]"},
        {"point not a number",
         makeData(2, 2, {}, {},
                  makeGrid(3, 3, [nan](int i, int j) { return i == 1 && j == 1 ? nan : 0.0; })),
         "a control point has a coordinate that is not a finite number"},
        {"ragged grid", makeData(2, 2, {}, {}, {{{0, 0, 0}, {1, 0, 0}}, {{0, 1, 0}}}),
         "the rows of control points differ in length"},
        {"knots decreasing inside the range",
         makeData(2, 2, {0, 0, 0.7, 0.3, 1}, {}, flatGrid(3, 3)),
         "the knots in U decrease (0.7 before 0.3)"},
        {"knot not a number", makeData(2, 2, {}, {0, 0, nan, 1, 1}, flatGrid(3, 3)),
         "the knot vector in V holds a value that is not a finite number"},
        {"order 1000 with 3 points", makeData(1000, 2, {}, {}, flatGrid(3, 3)),
         "the order in U is 1000, above the largest order 26"},
        // Default knots for this order would take 32 GB.
        {"order of two billion", makeData(2000000000, 2, {}, {}, flatGrid(3, 3)),
         "the order in U is 2000000000, above the largest order 26"},
    };
    for (const Case& c : cases) {
        BSplineSurface s(c.data);
        EXPECT_FALSE(s.isUsable()) << c.what;
        EXPECT_EQ(s.unusableReason(), c.reason) << c.what;
        // Nothing of an unusable surface is built, and nothing reads outside its data.
        s.update();
        EXPECT_TRUE(s.getControlPointIds().empty()) << c.what;
        EXPECT_TRUE(s.getIsocurveIds().empty()) << c.what;
        EXPECT_EQ(s.getTangentUId(), 0u) << c.what;
    }
    EXPECT_EQ(BSplineSurface().unusableReason(), "there is no surface");
    BSplineSurface reset(flatData());
    // The data is usable in itself, so the reason after this call can only come from the reset.
    reset.reset();
    EXPECT_EQ(reset.unusableReason(), "the surface has been reset");
    EXPECT_EQ(BSplineSurface(flatData()).unusableReason(), "");
}

// Orders and interior knot multiplicities at and just beyond what the surface draws. The data
// is kept either way; the reason names the direction and the order or knot.
struct LimitCase {
    // Becomes the last part of the test's name through the lambda at the end of the suite below.
    // GoogleTest needs it to be unique within the list and made of ASCII letters and digits.
    const char* name;
    SurfaceFileData data;
    std::string reason; // empty: usable
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// LimitCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class OrdersAndMultiplicities : public testing::TestWithParam<LimitCase> {};

TEST_P(OrdersAndMultiplicities, DrawnUpToTheLimitAndExplainedBeyond) {
    const LimitCase& c = GetParam();
    BSplineSurface s(c.data);
    EXPECT_EQ(s.unusableReason(), c.reason);
    EXPECT_EQ(s.isUsable(), c.reason.empty());
    EXPECT_EQ(s.getOrders(), std::make_pair(c.data.orderU, c.data.orderV));
    s.update();
    // A surface accepted as usable must also yield at least one curve, and a refused one none, so
    // the limits are tested against real drawing and not only against the message.
    EXPECT_EQ(s.getIsocurveIds().empty(), !c.reason.empty());
    // No fixture empties the shared table for this suite, so the test frees what its update()
    // created.
    freeAllDisplayObjects();
}

// Each case keeps clear of the other limits, so that only one rule is at stake. Orders 26 and 27
// come with as many points as the order, and every explicit knot vector has points plus order
// knots, such as 9 for order 3 over 6 columns. Inside the range a knot may appear as often as the
// order; the last case shows that end knots may appear more often, three times for order 2.
INSTANTIATE_TEST_SUITE_P(
    Limits, OrdersAndMultiplicities,
    testing::Values(
        LimitCase{"Order26", makeData(26, 2, {}, {}, flatGrid(2, 26)), ""},
        LimitCase{"Order27", makeData(27, 2, {}, {}, flatGrid(2, 27)),
                  "the order in U is 27, above the largest order 26"},
        LimitCase{"Order5000InV", makeData(2, 5000, {}, {}, flatGrid(5000, 2)),
                  "the order in V is 5000, above the largest order 26"},
        LimitCase{"OrderAboveThePointsInV", makeData(2, 4, {}, {}, flatGrid(3, 3)),
                  "the order in V is 4, above the number of control points in V (3)"},
        LimitCase{"InteriorKnotAsOftenAsTheOrder",
                  makeData(3, 2, {0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1}, {}, flatGrid(2, 6)), ""},
        LimitCase{"InteriorKnotMoreOftenThanTheOrderInU",
                  makeData(3, 2, {0, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1, 1}, {}, flatGrid(2, 7)),
                  "the knot 0.5 appears 4 times in U, more often than the order 3 allows"},
        LimitCase{"InteriorKnotMoreOftenThanTheOrderInV",
                  makeData(2, 2, {}, {0, 0, 0.25, 0.25, 0.25, 1, 1}, flatGrid(5, 2)),
                  "the knot 0.25 appears 3 times in V, more often than the order 2 allows"},
        LimitCase{"EndKnotsMoreOftenThanTheOrder",
                  makeData(2, 2, {0, 0, 0, 1, 1, 1}, {}, flatGrid(2, 4)), ""}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST(SurfaceState, ResetKeepsTheModelButHidesIt) {
    BSplineSurface s(flatData());
    ASSERT_TRUE(s.isUsable());
    // Orders, knots and grid must still answer after this; only the surface's being usable, and
    // with it what update() builds, changes.
    s.reset();
    EXPECT_FALSE(s.isUsable());
    EXPECT_EQ(s.getOrders(), std::make_pair(2, 2));
    EXPECT_EQ(s.getKnotsU(), (KnotVector{0, 0, 1, 1}));
    EXPECT_EQ(s.getGrid().size(), 2u);
    s.update();
    EXPECT_TRUE(s.getControlPointIds().empty());
}

TEST(SurfaceState, AssignmentTakesTheModelAndKeepsTheFrameVectors) {
    freeAllDisplayObjects();
    BSplineSurface view;
    view = BSplineSurface(bentAlongVData());
    view.update();
    const Point3 oldDerivU = view.getDerivU();
    // Makes sure the first surface really set the vector, so that the comparison after the
    // assignment cannot pass on one that was never computed.
    ASSERT_GT(length(oldDerivU), 1.0);

    freeAllDisplayObjects();
    view.reset();
    view = BSplineSurface(makeData(3, 3, {}, {0, 0, 0, 2, 2, 2}, flatGrid(3, 4)));
    EXPECT_TRUE(view.isUsable());
    EXPECT_EQ(view.getOrders(), std::make_pair(3, 3));
    // Index 3 is the upper end of V. It comes from the assigned knots, which end at 2, and not
    // from the earlier surface.
    EXPECT_EQ(view.getParamRanges()[3], 2);
    EXPECT_EQ(view.getSelectedId(), 0u);
    EXPECT_TRUE(view.getIsocurveIds().empty());
    EXPECT_TRUE(view.getSampleParamsByCurve().empty());
    EXPECT_TRUE(view.getNextPickSetsStart());
    // Until the next update the old frame values remain.
    EXPECT_EQ(view.getDerivU().x, oldDerivU.x);

    BSplineSurface& same = view;
    // Self-assignment must not lose the model, as a copy that cleared its target before reading
    // the source would.
    view = same;
    EXPECT_EQ(view.getOrders(), std::make_pair(3, 3));
}

TEST(TransposeGrid, ExchangesRowsAndColumns) {
    // The heights 10 * j + i differ at all six places, so a wrong index cannot hit an equal value
    // by chance.
    const ControlGrid g = makeGrid(2, 3, [](int i, int j) { return 10.0 * j + i; });
    const ControlGrid t = transposeGrid(g);
    ASSERT_EQ(t.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(t[i].size(), 2u);
        for (int j = 0; j < 2; ++j) {
            EXPECT_EQ(t[i][j].z, g[j][i].z);
        }
    }
    EXPECT_TRUE(transposeGrid({}).empty());
}

} // namespace

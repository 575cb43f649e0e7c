// Knot insertion on the surface: accepted and refused values, and the shape kept.
#include "surface/bspline_surface.h"

#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A 4 x 4 biquadratic surface with a bump: knots 0 0 0 0.5 1 1 1 in each direction.
SurfaceFileData bump() {
    // Order 3 with 4 points takes 7 knots; the empty arguments leave them to makeData(). The
    // heights run 0, 1, 2, 0 along i and grow with j, so a wrong blend in either direction shows.
    return makeData(3, 3, {}, {}, makeGrid(4, 4, [](int i, int j) { return (i % 3) * (j + 1.0); }));
}

// Both surfaces agree at a lattice of parameters inside the range.
void expectSameShape(const BSplineSurface& a, const BSplineSurface& b) {
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j) {
            // The offsets keep the lattice inside the half-open range and u away from the knots. v
            // does reach a knot: j = 2 gives 0.25, the value inserted in V.
            const double u = i / 10.0 + 0.03, v = j / 10.0 + 0.05;
            EXPECT_LT(distance(a.pointAt(u, v), b.pointAt(u, v)), 1e-12) << u << ", " << v;
        }
    }
}

TEST(SurfaceKnotInsertion, InsertsInUAndKeepsTheShape) {
    const BSplineSurface before(bump());
    BSplineSurface s(bump());
    ASSERT_TRUE(s.insertSurfaceKnot(ParamDirection::U, 0.25));
    EXPECT_EQ(s.getKnotsU(), (KnotVector{0, 0, 0, 0.25, 0.5, 1, 1, 1}));
    EXPECT_EQ(s.getKnotsV(), before.getKnotsV());
    // A knot in U adds one control point to each row and leaves the number of rows alone.
    ASSERT_EQ(s.getGrid().size(), 4u);
    for (const std::vector<Point3>& row : s.getGrid()) {
        EXPECT_EQ(row.size(), 5u);
    }
    EXPECT_EQ(s.getParamRanges(), (std::vector<double>{0, 1, 0, 1}));
    EXPECT_TRUE(s.isUsable());
    expectSameShape(before, s);

    // An existing knot is inserted again.
    ASSERT_TRUE(s.insertSurfaceKnot(ParamDirection::U, 0.5));
    EXPECT_EQ(s.getKnotsU(), (KnotVector{0, 0, 0, 0.25, 0.5, 0.5, 1, 1, 1}));
    // The comparison is with the surface before both insertions, so errors of the two add up here.
    expectSameShape(before, s);
}

TEST(SurfaceKnotInsertion, InsertsInVAsARow) {
    const BSplineSurface before(bump());
    BSplineSurface s(bump());
    ASSERT_TRUE(s.insertSurfaceKnot(ParamDirection::V, 0.25));
    EXPECT_EQ(s.getKnotsV(), (KnotVector{0, 0, 0, 0.25, 0.5, 1, 1, 1}));
    ASSERT_EQ(s.getGrid().size(), 5u);
    EXPECT_EQ(s.getGrid()[0].size(), 4u);
    expectSameShape(before, s);
}

// Each refusal says why, and changes nothing.
struct Refusal {
    const char* name;
    SurfaceFileData data;
    ParamDirection direction;
    double value;
    std::string reason;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Refusal.
// Without it a failure would print the raw bytes of the parameter.
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

class SurfaceKnotRefusal : public testing::TestWithParam<Refusal> {};

// A second surface from the same data serves as the reference. Both overloads are called, with and
// without a reason, before the knots and the grid are compared.
TEST_P(SurfaceKnotRefusal, GivesTheReasonAndChangesNothing) {
    const Refusal& r = GetParam();
    BSplineSurface s(r.data);
    const BSplineSurface before(r.data);
    std::string reason;
    EXPECT_FALSE(s.insertSurfaceKnot(r.direction, r.value, reason));
    EXPECT_EQ(reason, r.reason);
    EXPECT_FALSE(s.insertSurfaceKnot(r.direction, r.value));
    EXPECT_EQ(s.getKnotsU(), before.getKnotsU());
    EXPECT_EQ(s.getKnotsV(), before.getKnotsV());
    EXPECT_TRUE(sameGrid(s.getGrid(), before.getGrid()));
}

// Order 3 and 6 columns take 9 knots. The value 0.5 is there three times, as often as the order,
// so one more would be too many.
SurfaceFileData brokenAtHalf() {
    return makeData(3, 2, {0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1}, {},
                    makeGrid(2, 6, [](int i, int) { return i * 0.5; }));
}

// The range is checked before the multiplicity: 1.0 is in bump() three times already, yet the
// range message is expected. The start of the range is inside it, so 0.0 gets the message about
// its three copies instead. NaN counts as outside. The names become parts of test names, so they
// must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Reasons, SurfaceKnotRefusal,
    testing::Values(
        Refusal{"EndOfTheRangeInU", bump(), ParamDirection::U, 1.0,
                "The value must lie in [0, 1)."},
        Refusal{"BelowTheRangeInV", bump(), ParamDirection::V, -0.1,
                "The value must lie in [0, 1)."},
        Refusal{"BeyondTheRange", bump(), ParamDirection::U, 1.5, "The value must lie in [0, 1)."},
        Refusal{"NotANumber", bump(), ParamDirection::V, std::nan(""),
                "The value must lie in [0, 1)."},
        Refusal{"OutsideAShiftedRange",
                makeData(2, 2, {2, 2, 3, 5, 5}, {},
                         makeGrid(2, 3, [](int i, int j) { return i + j * 1.0; })),
                ParamDirection::U, 5.0, "The value must lie in [2, 5)."},
        Refusal{"InteriorKnotAsOftenAsTheOrder", brokenAtHalf(), ParamDirection::U, 0.5,
                "The knot 0.5 already appears 3 times, as often as the order allows."},
        Refusal{"ClampedStart", bump(), ParamDirection::U, 0.0,
                "The knot 0 already appears 3 times, as often as the order allows."},
        Refusal{"OrderZero",
                makeData(0, 0, {0, 1}, {0, 1}, makeGrid(2, 2, [](int, int) { return 0.0; })),
                ParamDirection::U, 0.5, "The order in U is below 1, so no knot can be inserted."}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(SurfaceKnotInsertion, EmptyGridAcceptsAndKeepsEverything) {
    BSplineSurface s(makeData(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1}, {}));
    // True means that the value was not refused, not that a knot went in: without control points
    // the knots stay as they were.
    EXPECT_TRUE(s.insertSurfaceKnot(ParamDirection::U, 0.3));
    EXPECT_EQ(s.getKnotsU(), (KnotVector{0, 0, 1, 1}));
    EXPECT_TRUE(s.getGrid().empty());
}

} // namespace

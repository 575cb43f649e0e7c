// Knot insertion on the surface: accepted and refused values, and the shape kept.
#include "surface/bspline_surface.h"

#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

namespace {

// A 4 x 4 biquadratic surface with a bump: knots 0 0 0 0.5 1 1 1 in each direction.
SurfaceFileData bump() {
    return makeData(3, 3, {}, {}, makeGrid(4, 4, [](int i, int j) { return (i % 3) * (j + 1.0); }));
}

// Both surfaces agree at a lattice of parameters inside the range.
void expectSameShape(const BSplineSurface& a, const BSplineSurface& b) {
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j) {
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

TEST(SurfaceKnotInsertion, RefusedValuesChangeNothing) {
    for (const double value : {1.0, -0.1, 1.5}) {
        for (const ParamDirection d : {ParamDirection::U, ParamDirection::V}) {
            BSplineSurface s(bump());
            EXPECT_FALSE(s.insertSurfaceKnot(d, value)) << value;
            EXPECT_EQ(s.getKnotsU(), (KnotVector{0, 0, 0, 0.5, 1, 1, 1}));
            EXPECT_EQ(s.getKnotsV(), (KnotVector{0, 0, 0, 0.5, 1, 1, 1}));
            EXPECT_TRUE(sameGrid(s.getGrid(), BSplineSurface(bump()).getGrid()));
        }
    }
    BSplineSurface noOrder(
        makeData(0, 0, {0, 1}, {0, 1}, makeGrid(2, 2, [](int, int) { return 0.0; })));
    EXPECT_FALSE(noOrder.insertSurfaceKnot(ParamDirection::U, 0.5));
}

TEST(SurfaceKnotInsertion, EmptyGridAcceptsAndKeepsEverything) {
    BSplineSurface s(makeData(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1}, {}));
    EXPECT_TRUE(s.insertSurfaceKnot(ParamDirection::U, 0.3));
    EXPECT_EQ(s.getKnotsU(), (KnotVector{0, 0, 1, 1}));
    EXPECT_TRUE(s.getGrid().empty());
}

} // namespace

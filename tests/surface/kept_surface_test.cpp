// A kept state of the surface (the Deviation map's reference) shares the grid instead of
// copying it, and gives back exactly the state it was kept at whatever the surface does next.
#include "surface/bspline_surface.h"
#include "surface/point_selection.h"
#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

class KeptSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override { freeAllDisplayObjects(); }
    void TearDown() override { freeAllDisplayObjects(); }

    static SurfaceFileData data() {
        return makeData(3, 4, {}, {}, makeGrid(6, 7, [](int i, int j) { return (i * j) % 5; }));
    }
    static std::string textOf(const SurfaceFileData& d) { return BSplineSurface(d).toFileText(); }
};

TEST_F(KeptSurfaceTest, PointEditsLeaveTheKeptStateAndCopyNoGrid) {
    BSplineSurface s(data());
    s.update();
    const std::string atKeep = s.toFileText();
    const std::shared_ptr<KeptSurface> kept = s.keep();
    const ControlGrid* shared = &s.controlGrid();

    // Several points at once while every point shows plainly from the grid (the quick path).
    const GridIndex plain[] = {{4, 4}, {0, 6}};
    const Point3 moved[] = {{2, 2, 2}, {3, 3, 3}};
    ASSERT_TRUE(s.setControlPoints(plain, moved, 2));
    EXPECT_EQ(kept->changedPoints(), 2u);
    EXPECT_EQ(textOf(kept->data()), atKeep);

    // One point moved twice, then a drag, then several points at once.
    s.setControlPoint(2, 3, {9, 9, 9});
    s.setControlPoint(2, 3, {8, 8, 8});
    s.selectControlPoint(s.getControlPointIds().idAt(0, 1));
    s.dragSelectedPoint({0.5, -1, 2});
    s.followDrag();
    s.finishDrag();
    const GridIndex places[] = {{1, 1}, {5, 6}, {2, 3}};
    const Point3 points[] = {{1, 2, 3}, {4, 5, 6}, {7, 7, 7}};
    ASSERT_TRUE(s.setControlPoints(places, points, 3));

    EXPECT_EQ(&s.controlGrid(), shared) << "the grid changed in place";
    EXPECT_EQ(kept->changedPoints(), 6u);
    EXPECT_EQ(textOf(kept->data()), atKeep);
    EXPECT_NE(s.toFileText(), atKeep);

    // A second keeper of a later state: both stay right while the surface goes on.
    const std::string atSecond = s.toFileText();
    const std::shared_ptr<KeptSurface> later = s.keep();
    s.setControlPoint(1, 1, {0, 0, 0});
    s.setControlPoint(4, 4, {3, 3, 3});
    EXPECT_EQ(&s.controlGrid(), shared);
    EXPECT_EQ(textOf(kept->data()), atKeep);
    EXPECT_EQ(textOf(later->data()), atSecond);
}

// Once a quarter of the grid would be noted, the keeper copies the grid instead: a drag of
// many points then neither notes them on every move nor holds more than a copy would.
TEST_F(KeptSurfaceTest, AKeeperOfManyMovedPointsTakesAGridOfItsOwn) {
    BSplineSurface s(data());
    s.update();
    const std::string atKeep = s.toFileText();
    const std::shared_ptr<KeptSurface> kept = s.keep();
    const GridIndex few[] = {{0, 0}, {1, 1}};
    const Point3 there[] = {{7, 7, 7}, {8, 8, 8}};
    ASSERT_TRUE(s.setControlPoints(few, there, 2));
    EXPECT_EQ(kept->changedPoints(), 2u);

    std::vector<GridIndex> places;
    std::vector<Point3> points;
    for (int column = 0; column < 7; ++column) {
        for (int row = 2; row < 4; ++row) {
            places.push_back({row, column});
            points.push_back({double(row), double(column), -1.0});
        }
    }
    ASSERT_TRUE(s.setControlPoints(places.data(), points.data(), places.size()));
    EXPECT_EQ(kept->changedPoints(), 0u) << "the keeper still notes points";
    EXPECT_EQ(textOf(kept->data()), atKeep);
    s.setControlPoint(0, 0, {1, 2, 3});
    s.setControlPoint(5, 6, {4, 5, 6});
    EXPECT_EQ(textOf(kept->data()), atKeep);
}

// A snapshot (the recovery copy being written) makes the next edit copy the grid: the keeper
// follows the copy, and the grid the snapshot held is let go with it.
TEST_F(KeptSurfaceTest, UnderASnapshotTheKeeperFollowsTheCopy) {
    BSplineSurface s(data());
    s.update();
    const std::string atKeep = s.toFileText();
    const std::shared_ptr<KeptSurface> kept = s.keep();
    s.setControlPoint(0, 0, {5, 5, 5});
    std::optional<SurfaceSnapshot> snapshot = s.snapshot();
    const std::string atSnapshot = s.toFileText();
    const std::weak_ptr<const ControlGrid> held = snapshot->grid;
    s.setControlPoint(3, 3, {6, 6, 6});
    EXPECT_EQ(snapshot->text(), atSnapshot);
    EXPECT_EQ(textOf(kept->data()), atKeep);
    snapshot.reset();
    EXPECT_TRUE(held.expired()) << "the keeper still holds the grid the snapshot held";
    const ControlGrid* copy = &s.controlGrid();
    s.setControlPoint(1, 2, {7, 7, 7});
    EXPECT_EQ(&s.controlGrid(), copy);
    EXPECT_EQ(textOf(kept->data()), atKeep);
}

// Operations that build a new grid (a knot, an order, a swap of directions, a move of the whole
// surface into another) leave the kept grid to the keeper alone.
TEST_F(KeptSurfaceTest, NewGridsAndMovedSurfacesKeepTheState) {
    BSplineSurface s(data());
    s.update();
    const std::string atKeep = s.toFileText();
    const std::shared_ptr<KeptSurface> kept = s.keep();
    s.setControlPoint(2, 2, {1, 1, 1});
    ASSERT_TRUE(s.insertSurfaceKnot(ParamDirection::U, 0.37));
    s.setControlPoint(2, 2, {2, 2, 2});
    EXPECT_EQ(textOf(kept->data()), atKeep);

    BSplineSurface moved;
    moved = std::move(s);
    moved.setControlPoint(1, 1, {3, 3, 3});
    EXPECT_EQ(textOf(kept->data()), atKeep);

    BSplineSurface t(data());
    const std::shared_ptr<KeptSurface> keptT = t.keep();
    BSplineSurface u;
    u = std::move(t);
    u.setControlPoint(1, 1, {3, 3, 3});
    u.setControlPoint(0, 4, {4, 4, 4});
    EXPECT_EQ(keptT->changedPoints(), 2u) << "the keeper followed the grid into the other surface";
    EXPECT_EQ(textOf(keptT->data()), textOf(data()));
    BSplineSurface copied;
    copied = u;
    copied.setControlPoint(2, 2, {5, 5, 5});
    EXPECT_EQ(keptT->changedPoints(), 2u) << "a copy has a grid of its own";
    EXPECT_EQ(textOf(keptT->data()), textOf(data()));
}

} // namespace

// The control-point selection, moves with constraints and falloff, normals, drags along a line
// and typed transforms, each against positions worked out by hand.
#include "surface/point_move.h"

#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The selection drawn as text, one row a line: 'x' selected, '.' not.
std::string picture(const PointSelection& s) {
    // Rows are joined top to bottom with a newline after each, the last included, so two
    // selections of different sizes give different texts even when both are empty of points.
    std::string text;
    for (int row = 0; row < s.rows(); ++row) {
        for (int column = 0; column < s.columns(); ++column) {
            text += s.contains(row, column) ? 'x' : '.';
        }
        text += '\n';
    }
    return text;
}

// The size comes from the number of strings and the length of the first one, so the list must not
// be empty and no later row may be shorter than the first. Every cell is set explicitly, selected
// or not.
PointSelection fromPicture(const std::vector<std::string>& rows) {
    PointSelection s(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
    for (int row = 0; row < s.rows(); ++row) {
        for (int column = 0; column < s.columns(); ++column) {
            s.set(row, column, rows[row][column] == 'x');
        }
    }
    return s;
}

// Each case holds a pointer to a member function, so one loop runs all the operations. A new
// operation without arguments needs only a new row in the table.
TEST(PointSelection, EditMenuOperationsOverATableOfSelections) {
    struct Case {
        const char* name;
        std::vector<std::string> before;
        void (PointSelection::*operation)();
        std::vector<std::string> after;
    };
    // The pictures fix the neighbour rule: growing (1, 1) adds the four points beside it, not the
    // diagonal ones. Shrinking drops a point that has an unselected neighbour inside the grid,
    // while the outside does not count. In "shrink a block" column 2 goes because column 3 is
    // unselected, but column 0 and the top and bottom rows stay.
    const std::vector<Case> cases = {
        {"all", {"x...", "...."}, &PointSelection::selectAll, {"xxxx", "xxxx"}},
        {"none", {"x..x", ".x.."}, &PointSelection::clear, {"....", "...."}},
        {"invert", {"x..x", ".x.."}, &PointSelection::invert, {".xx.", "x.xx"}},
        {"rows", {"....", ".x..", "...."}, &PointSelection::selectRows, {"....", "xxxx", "...."}},
        {"columns",
         {"....", ".x..", "...x"},
         &PointSelection::selectColumns,
         {".x.x", ".x.x", ".x.x"}},
        {"grow in the middle",
         {"....", ".x..", "...."},
         &PointSelection::grow,
         {".x..", "xxx.", ".x.."}},
        {"grow at a corner",
         {"x...", "....", "...."},
         &PointSelection::grow,
         {"xx..", "x...", "...."}},
        {"shrink a block",
         {"xxx.", "xxx.", "xxx."},
         &PointSelection::shrink,
         {"xx..", "xx..", "xx.."}},
        {"shrink keeps the border", {"xxxx", "xxxx"}, &PointSelection::shrink, {"xxxx", "xxxx"}},
        {"shrink a lone point",
         {"....", ".x..", "...."},
         &PointSelection::shrink,
         {"....", "....", "...."}},
        {"reverse columns", {"x...", "..x."}, &PointSelection::reverseColumns, {"...x", ".x.."}},
        {"reverse rows",
         {"x...", "..x.", "...."},
         &PointSelection::reverseRows,
         {"....", "..x.", "x..."}},
        {"transpose", {"x..", "..x"}, &PointSelection::transpose, {"x.", "..", ".x"}},
    };
    for (const Case& c : cases) {
        PointSelection s = fromPicture(c.before);
        (s.*c.operation)();
        const PointSelection expected = fromPicture(c.after);
        EXPECT_EQ(picture(s), picture(expected)) << c.name;
        // The picture reads only contains(), so the count is compared on its own to show that the
        // operation kept it in step with the points.
        EXPECT_EQ(s.count(), expected.count()) << c.name;
    }
}

TEST(PointSelection, ClickToggleAndGridChanges) {
    PointSelection s(3, 4);
    // Starts from (1, 2) alone, then the first toggle adds (0, 0) and the second takes (1, 2) away
    // again, which leaves the one point at the top left.
    s.selectOnly(1, 2);
    s.toggle(0, 0);
    s.toggle(1, 2);
    EXPECT_EQ(picture(s), "x...\n....\n....\n");
    // Outside the grid nothing is selected or changed.
    s.set(3, 0, true);
    // Valid rows are 0 to 2 here, so row 3 is just past the end and row -1 just before the start.
    // The count must still be the 1 left by the toggles.
    s.toggle(-1, 2);
    EXPECT_EQ(s.count(), 1u);
    EXPECT_FALSE(s.contains(7, 7));
    // The same grid size keeps it; any other clears it.
    s.fitGrid(3, 4);
    EXPECT_EQ(s.count(), 1u);
    // One more row is enough to clear the selection, and the new size is taken over even though
    // nothing stays selected.
    s.fitGrid(4, 4);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.rows(), 4);
    EXPECT_EQ(s.indices().size(), 0u);
}

// A camera looking down -z with the box [-10, 10]^3 in a 200 x 100 window: window x = 10 (x +
// 10), y = 100 - 5 (y + 10).
WindowProjection orthographicView() {
    WindowProjection view;
    view.modelview = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The scale of 0.1 maps -10..10 to -1..1, which the viewport stretches to 200 by 100. Window y
    // runs downwards, so (1, 1, 0) lands at x = 10 * 11 = 110 and y = 100 - 5 * 11 = 45.
    view.projection = {0.1, 0, 0, 0, 0, 0.1, 0, 0, 0, 0, -0.1, 0, 0, 0, 0, 1};
    view.viewportWidth = 200;
    view.viewportHeight = 100;
    return view;
}

TEST(PointSelection, RubberBandTakesThePointsInsideItsRectangle) {
    // x = column - 2, y = row - 2, points behind others (z) count alike.
    ControlGrid grid = makeGrid(5, 5, [](int i, int j) { return i == 2 && j == 2 ? -9.0 : 3.0; });
    for (auto& row : grid) {
        for (Point3& p : row) {
            p.x -= 2;
            p.y -= 2;
        }
    }
    const WindowProjection view = orthographicView();
    double x = 0;
    double y = 0;
    ASSERT_TRUE(view.toWindow({1, 1, 0}, x, y));
    EXPECT_DOUBLE_EQ(x, 110);
    EXPECT_DOUBLE_EQ(y, 45);
    // Around (-1, 1) to (1, -1), the corners given either way round.
    const std::vector<GridIndex> found = pointsInWindowRect(grid, view, 111, 56, 89, 44);
    // The rectangle covers window x 89 to 111 and y 44 to 56, which is world x within 1.1 and y
    // within 1.2 of the origin. That takes rows and columns 1 to 3, nine points listed row by row,
    // so index 4 is the centre, the point whose z differs from the rest.
    ASSERT_EQ(found.size(), 9u);
    EXPECT_EQ(found.front(), (GridIndex{1, 1}));
    EXPECT_EQ(found[4], (GridIndex{2, 2}));
    EXPECT_EQ(found.back(), (GridIndex{3, 3}));
    EXPECT_TRUE(pointsInWindowRect(grid, view, 0, 0, 5, 5).empty());
}

TEST(PointSelection, ColoursBlendFromRedToGreen) {
    using C = std::array<std::uint8_t, 3>;
    EXPECT_EQ(controlPointColour(1.0), (C{0, 255, 0}));
    EXPECT_EQ(controlPointColour(0.0), (C{255, 20, 20}));
    // Halfway between (255, 20, 20) and (0, 255, 0) is (127.5, 137.5, 10), and the halves round
    // up. A weight that is not a number gets the colour of weight 0.
    EXPECT_EQ(controlPointColour(0.5), (C{128, 138, 10}));
    EXPECT_EQ(controlPointColour(NAN), (C{255, 20, 20}));
}

TEST(Falloff, WeightsOfEachShape) {
    EXPECT_DOUBLE_EQ(falloffWeight(FalloffShape::Linear, 1.0, 4.0), 0.75);
    // The smooth shape is (1 - (d / r)^2)^2: for d = 2 and r = 4 that is 0.75^2 = 0.5625. The
    // linear one is 1 - d / r, so 1 - 1 / 4 = 0.75.
    EXPECT_DOUBLE_EQ(falloffWeight(FalloffShape::Smooth, 2.0, 4.0), 0.5625);
    EXPECT_DOUBLE_EQ(falloffWeight(FalloffShape::Constant, 3.9, 4.0), 1.0);
    for (FalloffShape shape :
         {FalloffShape::Linear, FalloffShape::Smooth, FalloffShape::Constant}) {
        // The radius itself is already out of reach for every shape, the constant one too, which
        // is why 3.9 of 4 still gives 1 above and 4 of 4 gives 0.
        EXPECT_EQ(falloffWeight(shape, 4.0, 4.0), 0.0);
        // A radius of 0 gives weight 0 even at distance 0, where distance over radius would be 0 /
        // 0.
        EXPECT_EQ(falloffWeight(shape, 0.0, 0.0), 0.0);
        EXPECT_EQ(falloffWeight(shape, 0.0, 2.0), 1.0);
    }
}

// A flat 5 x 6 bicubic-by-quadratic grid, x = column, y = row, z = 0.
BSplineSurface flatGrid() {
    return BSplineSurface(makeData(4, 3, {}, {}, makeGrid(5, 6, [](int, int) { return 0.0; })));
}

// Returns the position by value, so a caller can keep it and compare it after the surface has
// moved on. In flatGrid() the column is x and the row is y.
Point3 at(const BSplineSurface& s, int row, int column) {
    return s.controlGrid()[row][column];
}

TEST(PointMove, FalloffTakesTheNeighboursAlongAtCornersAndEdges) {
    struct Case {
        const char* name;
        GridIndex selected;
        Falloff falloff;
        GridIndex probe;
        double share; // of the displacement that the probe takes
    };
    // Grid spacing is 1, so the distances are easy to follow. From (0, 0) to (1, 1) is sqrt 2, and
    // the smooth weight at radius 2 is (1 - 2 / 4)^2 = 0.25. From (4, 3) to (2, 1) is 2.83, within
    // 3 and so a full share, while (4, 0) is exactly 3 away and gets none.
    const std::vector<Case> cases = {
        {"no falloff", {0, 0}, {0.0, FalloffShape::Linear}, {0, 1}, 0.0},
        {"corner, linear", {0, 0}, {2.0, FalloffShape::Linear}, {0, 1}, 0.5},
        {"corner, diagonal beyond reach", {0, 0}, {2.0, FalloffShape::Linear}, {2, 2}, 0.0},
        {"corner, smooth, diagonal", {0, 0}, {2.0, FalloffShape::Smooth}, {1, 1}, 0.25},
        {"edge, constant", {4, 3}, {3.0, FalloffShape::Constant}, {2, 1}, 1.0},
        {"edge, constant at the radius", {4, 3}, {3.0, FalloffShape::Constant}, {4, 0}, 0.0},
        {"the selected point", {2, 2}, {3.0, FalloffShape::Smooth}, {2, 2}, 1.0},
    };
    for (const Case& c : cases) {
        BSplineSurface s = flatGrid();
        PointSelection selection(5, 6);
        selection.set(c.selected.row, c.selected.column, true);
        // The move must be built before anything is displaced: restore() below puts back the
        // positions the points had at this moment.
        const PointMove move(s, selection, c.falloff, false);
        std::string reason;
        ASSERT_TRUE(move.moveBy(s, {0, 0, 2}, reason)) << c.name;
        const Point3 p = at(s, c.probe.row, c.probe.column);
        EXPECT_DOUBLE_EQ(p.z, 2.0 * c.share) << c.name;
        EXPECT_EQ(p.x, c.probe.column) << c.name;
        // Escape: everything back.
        move.restore(s);
        EXPECT_EQ(at(s, c.probe.row, c.probe.column).z, 0.0) << c.name;
    }
}

TEST(PointMove, TheNearestSelectedPointDecidesAndChangesRecordBothPositions) {
    BSplineSurface s = flatGrid();
    PointSelection selection(5, 6);
    selection.set(0, 0, true);
    selection.set(0, 4, true);
    // With radius 4 the weights at (0, 3) are 0.25 from (0, 0) and 0.75 from (0, 4). The larger
    // one alone counts, giving x = 3.75; adding them would give 4.
    const PointMove move(s, selection, {4.0, FalloffShape::Linear}, false);
    std::string reason;
    ASSERT_TRUE(move.moveBy(s, {1, 0, 0}, reason));
    // (0, 3) is 3 from the first and 1 from the second.
    EXPECT_DOUBLE_EQ(at(s, 0, 3).x, 3.75);
    // The record pairs the start positions with those the surface has now, so it is taken after
    // moveBy().
    const std::vector<PointChange> changes = move.changes(s);
    // The box reads first row, last row, first column, last column. Row 4 is 4 away from the
    // selected row, exactly the radius, so it is left out; column 5 is 1 from (0, 4) and belongs
    // to it.
    EXPECT_EQ(move.indexBox(), (std::array<int, 4>{0, 3, 0, 5}));
    bool found = false;
    for (const PointChange& c : changes) {
        if (c.row == 0 && c.column == 3) {
            found = true;
            EXPECT_EQ(c.from[0], 3.0);
            EXPECT_EQ(c.to[0], 3.75);
        }
        // Points that take no share of the move must not appear in the record at all.
        EXPECT_NE(c.from[0], c.to[0]);
    }
    EXPECT_TRUE(found);
    // Undo and redo of the record.
    applyChanges(s, changes, true);
    EXPECT_EQ(at(s, 0, 3).x, 3.0);
    applyChanges(s, changes);
    EXPECT_EQ(at(s, 0, 3).x, 3.75);
}

TEST(PointMove, ANonFiniteResultIsRefusedAndNothingMoves) {
    BSplineSurface s = flatGrid();
    PointSelection selection(5, 6);
    selection.selectAll();
    std::string reason;
    const PointMove none(s, PointSelection(5, 6), {}, false);
    EXPECT_TRUE(none.empty());
    BSplineSurface big = flatGrid();
    // Doubling 1.7e308 exceeds the largest double, about 1.8e308, so this one point overflows. The
    // others would stay finite, and (1, 1) still at x = 1 shows that the whole move is refused
    // rather than carried out in part.
    big.setControlPoint(0, 0, {1.7e308, 0, 0});
    const PointMove all(big, selection, {}, false);
    EXPECT_FALSE(all.moveBy(big, {1.7e308, 0, 0}, reason));
    EXPECT_NE(reason.find("finite"), std::string::npos);
    EXPECT_EQ(at(big, 0, 0).x, 1.7e308);
    EXPECT_EQ(at(big, 1, 1).x, 1.0);
}

TEST(PointMove, ConstraintsLetThroughTheirComponent) {
    const Point3 d{1, 2, 3};
    EXPECT_EQ(constrainDisplacement(d, MoveConstraint::ViewPlane).y, 2.0);
    const Point3 x = constrainDisplacement(d, MoveConstraint::AxisX);
    const Point3 z = constrainDisplacement(d, MoveConstraint::AxisZ);
    EXPECT_EQ(x.x, 1.0);
    EXPECT_EQ(x.y + x.z, 0.0);
    EXPECT_EQ(z.z, 3.0);
    EXPECT_EQ(z.x + z.y, 0.0);
    EXPECT_EQ(constrainDisplacement(d, MoveConstraint::AxisY).y, 2.0);
}

TEST(PointMove, DragAlongALineFollowsTheRayAndNotWhenSeenEndOn) {
    // Rays straight down -z (an orthographic top view) at x = 1 and then x = 3.
    const Point3 start[2] = {{1, 0, 10}, {1, 0, -10}};
    const Point3 current[2] = {{3, 0.5, 10}, {3, 0.5, -10}};
    // Starts at a value no case expects, so a call that left it unwritten would show.
    double amount = 99;
    EXPECT_TRUE(dragAlongLine({1, 0, 0}, {1, 0, 0}, start, current, amount));
    EXPECT_DOUBLE_EQ(amount, 2.0);
    // Along y the cursor moved 0.5; the direction's length does not matter.
    EXPECT_TRUE(dragAlongLine({1, 0, 0}, {0, 4, 0}, start, current, amount));
    // The direction has length 4 here; an amount measured in multiples of it would be 0.125
    // instead of 0.5.
    EXPECT_DOUBLE_EQ(amount, 0.5);
    // The z axis seen end-on: no move.
    EXPECT_FALSE(dragAlongLine({1, 0, 0}, {0, 0, 1}, start, current, amount));
    // A refused drag also sets the amount to 0, replacing the 0.5 of the call before, so a caller
    // that uses it anyway moves nothing.
    EXPECT_EQ(amount, 0.0);
    // A slanted axis seen from the side: the nearest point to the ray.
    const Point3 side0[2] = {{0, -10, 0}, {0, 10, 0}};
    const Point3 side1[2] = {{0, -10, 2}, {0, 10, 2}};
    EXPECT_TRUE(dragAlongLine({0, 0, 0}, {1, 0, 1}, side0, side1, amount));
    // The current ray passes through x = 0, z = 2. Projected on the unit direction (1, 0, 1) /
    // sqrt 2 that is 2 / sqrt 2 = sqrt 2, and the start ray gives 0.
    EXPECT_NEAR(amount, std::sqrt(2.0) * 1.0, 1e-12);
}

TEST(PointMove, NormalsAtGrevilleParameters) {
    // The arguments after the knots are the order and the index. For order 3 and index 1 the
    // result is the mean of knots 2 and 3, (0 + 0.5) / 2 = 0.25; for order 2 it is the single knot
    // 2.
    EXPECT_DOUBLE_EQ(grevilleParameter({0, 0, 0, 0.5, 1, 1, 1}, 3, 1), 0.25);
    EXPECT_DOUBLE_EQ(grevilleParameter({0, 0, 1, 1}, 2, 1), 1.0);
    // The paraboloid z = x^2 + y^2 has its Greville points at x, y in {-1, 0, 1}.
    BSplineSurface s(paraboloidData());
    Point3 n;
    ASSERT_TRUE(normalAtControlPoint(s, 1, 1, n));
    EXPECT_NEAR(n.z, 1.0, 1e-12);
    ASSERT_TRUE(normalAtControlPoint(s, 1, 2, n));
    // At (1, 0): S = (1, 0, 1), Su = (2, 0, 4), Sv = (0, 2, 0): n = (-2, 0, 1) / sqrt 5.
    EXPECT_NEAR(n.x, -2 / std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(n.z, 1 / std::sqrt(5.0), 1e-12);
    // Rows run from 0 to 2, so row 3 has no control point and the call must report failure rather
    // than a normal.
    EXPECT_FALSE(normalAtControlPoint(s, 3, 0, n));
}

TEST(PointMove, AlongTheNormalsOfARationalSurface) {
    // A quarter cylinder of radius 2 about the y axis: circular across (u), straight along (v).
    const double w = std::sqrt(0.5);
    SurfaceFileData data =
        makeData(3, 2, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1},
                 {{{2, 0, 0}, {2, 0, 2}, {0, 0, 2}}, {{2, 4, 0}, {2, 4, 2}, {0, 4, 2}}});
    // The middle weight is the cosine of half the 90 degree arc, which makes the rational
    // quadratic an exact circle. With all weights 1 the curve would be a parabola between the same
    // ends.
    data.weights = {{1, w, 1}, {1, w, 1}};
    BSplineSurface s(data);
    ASSERT_TRUE(s.isRational());
    PointSelection selection(2, 3);
    // With nothing selected yet there is no row to extend, so this adds nothing. The two targets
    // asserted below are just the ends of the arc set next.
    selection.selectRows();
    selection.set(0, 0, true);
    selection.set(0, 2, true);
    // The last argument is true because moveAlongNormals() is used on this move; the cases that
    // only call moveBy() pass false.
    const PointMove move(s, selection, {}, true);
    ASSERT_EQ(move.targets().size(), 2u);
    std::string reason;
    ASSERT_TRUE(move.moveAlongNormals(s, 1.0, reason));
    // The ends of the arc lie on the x and z axes, the normal radial (up to its sign).
    EXPECT_NEAR(std::fabs(at(s, 0, 0).x - 2.0), 1.0, 1e-12);
    EXPECT_NEAR(at(s, 0, 0).z, 0.0, 1e-12);
    EXPECT_NEAR(std::fabs(at(s, 0, 2).z - 2.0), 1.0, 1e-12);
    EXPECT_NEAR(at(s, 0, 2).x, 0.0, 1e-12);
    // Both the same way: outward or inward together.
    EXPECT_EQ(at(s, 0, 0).x > 2.0, at(s, 0, 2).z > 2.0);
}

TEST(PointTransform, MoveScaleAndRotateAboutTheCentroid) {
    struct Case {
        const char* name;
        PointTransform transform;
        Point3 corner; // where point (0, 0) goes; the selection is the 2 x 2 block at (0, 0)
    };
    using K = PointTransform::Kind;
    // The fields are the kind, the vector of the move or the scale factors, the axis (0 to 2 for x
    // to z) and the angle in degrees. About (0.5, 0.5, 0) the corner's offset is (-0.5, -0.5, 0):
    // scaled by 3 and 2 it becomes (-1.5, -1, 0), so the corner goes to (-1, -0.5, 0). Turned by
    // 90 degrees about z it becomes (0.5, -0.5, 0), so the corner goes to (1, 0, 0).
    const std::vector<Case> cases = {
        {"move", {K::Move, {1, -2, 0.5}, 2, 0}, {1, -2, 0.5}},
        // centroid (0.5, 0.5, 0)
        {"scale", {K::Scale, {3, 2, 5}, 2, 0}, {-1, -0.5, 0}},
        {"rotate about z by 90", {K::Rotate, {}, 2, 90}, {1, 0, 0}},
        {"rotate about x by 180", {K::Rotate, {}, 0, 180}, {0, 1, 0}},
        {"rotate about y by -90", {K::Rotate, {}, 1, -90}, {0.5, 0, -0.5}},
    };
    for (const Case& c : cases) {
        BSplineSurface s = flatGrid();
        std::vector<PointChange> changes;
        std::string reason;
        ASSERT_TRUE(
            transformPoints(s, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, c.transform, changes, reason))
            << c.name << ": " << reason;
        const Point3 p = at(s, 0, 0);
        EXPECT_NEAR(p.x, c.corner.x, 1e-12) << c.name;
        EXPECT_NEAR(p.y, c.corner.y, 1e-12) << c.name;
        EXPECT_NEAR(p.z, c.corner.z, 1e-12) << c.name;
        // Point (2, 2) lies outside the block of four and must stay where it was.
        EXPECT_EQ(at(s, 2, 2).x, 2.0) << c.name;
        applyChanges(s, changes, true);
        // Comparing the text of the whole surface after the undo also covers the points that are
        // not probed above.
        EXPECT_EQ(s.toFileText(), flatGrid().toFileText()) << c.name;
    }
    // No points given: all of them, about the centroid of the whole grid (2.5, 2).
    BSplineSurface s = flatGrid();
    std::vector<PointChange> changes;
    std::string reason;
    ASSERT_TRUE(transformPoints(s, {}, {K::Scale, {2, 2, 2}, 2, 0}, changes, reason));
    // x goes from 0 to 2.5 + 2 * (0 - 2.5) = -2.5, and y of the last row from 4 to 2 + 2 * (4 - 2)
    // = 6.
    EXPECT_EQ(at(s, 0, 0).x, -2.5);
    EXPECT_EQ(at(s, 4, 5).y, 6.0);
    // No column lies at x = 2.5, so every one of the 5 x 6 points really moves and is recorded.
    EXPECT_EQ(changes.size(), 30u);
}

TEST(PointTransform, RefusalsChangeNothing) {
    using K = PointTransform::Kind;
    const std::vector<std::pair<PointTransform, std::string>> cases = {
        {{K::Scale, {1, 0, 1}, 2, 0}, "scale factor of 0"},
        {{K::Scale, {1, NAN, 1}, 2, 0}, "finite"},
        {{K::Rotate, {}, 2, INFINITY}, "angle"},
        {{K::Move, {1e308, 0, 0}, 2, 0}, "not a finite number"},
        {{K::Move, {0, INFINITY, 0}, 2, 0}, "finite"},
    };
    for (const auto& [transform, words] : cases) {
        BSplineSurface s = flatGrid();
        // The large x makes the move by 1e308 overflow to infinity although the displacement
        // itself is finite. For the scale by 0 the single point is its own centroid and would not
        // move, so that refusal has to come from the factor.
        s.setControlPoint(0, 0, {1e308, 0, 0});
        const std::string before = s.toFileText();
        std::vector<PointChange> changes;
        std::string reason;
        EXPECT_FALSE(transformPoints(s, {{0, 0}}, transform, changes, reason)) << words;
        // The words differ between kinds of refusal, so a transform turned down for another reason
        // fails here.
        EXPECT_NE(reason.find(words), std::string::npos) << reason;
        EXPECT_EQ(s.toFileText(), before);
        EXPECT_TRUE(changes.empty());
    }
    BSplineSurface s = flatGrid();
    std::vector<PointChange> changes;
    std::string reason;
    EXPECT_FALSE(transformPoints(s, {{5, 0}}, {K::Move, {1, 0, 0}, 2, 0}, changes, reason));
}

TEST(PointMove, NudgeStepIsAHundredthOfTheDiagonal) {
    // Five columns and four rows span 4 by 3, a diagonal of 5, and a hundredth of that is 0.05. A
    // single point or an empty grid has no extent, and the step falls back to 0.01 so that a nudge
    // still moves something.
    EXPECT_DOUBLE_EQ(nudgeStep(makeGrid(4, 5, [](int, int) { return 0.0; })), 0.05);
    EXPECT_DOUBLE_EQ(nudgeStep({{Point3{1, 1, 1}}}), 0.01);
    EXPECT_DOUBLE_EQ(nudgeStep({}), 0.01);
}

} // namespace

namespace {

// A turned perspective camera (gluPerspective-like) over a wavy 70 x 90 grid: the block test
// must give exactly what the point-by-point test gives, for bands inside, across and around it.
TEST(PointSelection, BlockedRubberBandAgreesWithThePointByPointOne) {
    const ControlGrid grid =
        makeGrid(70, 90, [](int i, int j) { return std::sin(i * 0.3) * j * 0.05; });
    // Both matrices are written column by column as OpenGL stores them, so the last four numbers
    // of the modelview are the translation (-40, -30, -120).
    WindowProjection view;
    const double a = 0.5;
    const double b = -0.8;
    // Rotation about x by a, then y by b, then pushed back 120 along -z.
    view.modelview = {std::cos(b),
                      std::sin(a) * std::sin(b),
                      -std::cos(a) * std::sin(b),
                      0,
                      0,
                      std::cos(a),
                      std::sin(a),
                      0,
                      std::sin(b),
                      -std::sin(a) * std::cos(b),
                      std::cos(a) * std::cos(b),
                      0,
                      -40,
                      -30,
                      -120,
                      1};
    // This is the cotangent of half the view angle, 0.5 radians. Dividing it by 1.5 for x matches
    // the 600 x 400 window.
    const double f = 1.0 / std::tan(0.5);
    view.projection = {f / 1.5, 0, 0, 0, 0, f, 0, 0, 0, 0, -1.01, -1, 0, 0, -2, 0};
    view.viewportWidth = 600;
    view.viewportHeight = 400;
    const GridBlocks blocks(grid, 8);
    const double rects[][4] = {{-10, -10, 700, 500},
                               {100, 80, 420, 300},
                               {300, 10, 310, 390},
                               {0, 0, 5, 5},
                               {250, 150, 251, 151}};
    for (const auto& r : rects) {
        PointSelection fast(70, 90);
        selectInWindowRect(fast, grid, blocks, view, r[0], r[1], r[2], r[3]);
        // The point-by-point result is the reference; it is gathered into a selection of the same
        // size so that the two can be compared directly.
        PointSelection plain(70, 90);
        for (const GridIndex& g : pointsInWindowRect(grid, view, r[0], r[1], r[2], r[3])) {
            plain.set(g.row, g.column, true);
        }
        EXPECT_EQ(fast, plain) << r[0] << " " << r[1] << " " << r[2] << " " << r[3];
        EXPECT_EQ(fast.count(), plain.count());
    }
    PointSelection all(70, 90);
    selectInWindowRect(all, grid, blocks, view, -1e4, -1e4, 1e4, 1e4);
    // The view does not limit the choice: row 0, column 89 projects to a window y of about 547,
    // below the 400 high window, and still has to be taken by a rectangle this large.
    EXPECT_EQ(all.count(), 70u * 90u);
}

} // namespace

namespace {

TEST(PointMove, ManyPointsMoveInPlaceWhereTheObjectsShowTheGrid) {
    // The display objects live in a table shared by all surfaces and this test has no fixture to
    // clear it, so it is emptied on entry and again at the end.
    freeAllDisplayObjects();
    BSplineSurface s(makeData(3, 3, {}, {}, makeGrid(4, 5, [](int, int) { return 0.0; })));
    s.update();
    const PointStretch stretch = s.getControlPointIds().stretches().front();
    // The rest of the test means something only if the point objects read their positions straight
    // from the grid rows, so this is asserted first.
    ASSERT_TRUE(displayObjectTable().showsFromRows(stretch, &s.controlGrid()));
    // One point held apart (moved alone) still follows.
    ASSERT_TRUE(s.setControlPoint(0, 0, {0, 0, 1}));
    const GridIndex places[] = {{0, 0}, {1, 2}, {3, 4}};
    const Point3 points[] = {{0, 0, 5}, {2, 1, 6}, {4, 3, 7}};
    // The batch mixes the point held apart with two that show from the grid, so both ways of
    // storing a shown position have to be brought up to date.
    ASSERT_TRUE(s.setControlPoints(places, points, 3));
    for (int k = 0; k < 3; ++k) {
        const DisplayId id = s.getControlPointIds().idAt(places[k].row, places[k].column);
        Point3 shown;
        ASSERT_TRUE(copyDisplayObjectPoints(id, &shown));
        EXPECT_EQ(shown.z, points[k].z);
        EXPECT_EQ(s.controlGrid()[places[k].row][places[k].column].z, points[k].z);
    }
    // After the batch (1, 2) must still read from the grid; moving several points may not split
    // them off one by one.
    EXPECT_TRUE(
        displayObjectTable().showsFromRows(s.getControlPointIds().idAt(1, 2), &s.controlGrid()));
    // Outside the grid: refused, nothing moved.
    const GridIndex outside[] = {{1, 1}, {4, 0}};
    // Rows run from 0 to 3, so only the second place is invalid. The valid (1, 1) comes first and
    // must stay at z = 0 all the same, so the places have to be checked before any point is
    // written.
    EXPECT_FALSE(s.setControlPoints(outside, points, 2));
    EXPECT_EQ(s.controlGrid()[1][1].z, 0.0);
    // What the curves show after an update is the moved grid.
    s.update();
    // At the end of both parameter ranges the surface passes through its last control point, (3,
    // 4), which the batch moved to z = 7.
    EXPECT_DOUBLE_EQ(s.pointAt(1, 1).z, 7.0);
    freeAllDisplayObjects();
}

} // namespace

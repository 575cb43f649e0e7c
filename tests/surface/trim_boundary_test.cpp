// A trimmed face's boundary: on the surface it came with, following its points, gone once the
// knots or the grid's size change.
#include "surface/trim_boundary.h"

#include "surface_fixtures.h"

#include <gtest/gtest.h>

TEST(TrimBoundary, FollowsTheSurfaceUntilItsKnotsOrGridChange) {
    BSplineSurface surface(bentAlongVData());
    surface.update();
    TrimBoundary boundary;
    // A square in the parameter plane; its last corner pokes out of the domain and is clamped.
    boundary.set({{{0.25, 0.25}, {0.75, 0.25}, {1.5, 0.75}, {0.25, 0.75}, {0.25, 0.25}}}, surface);
    std::vector<std::vector<Point3>> lines = boundary.polylines(surface);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 5u);
    EXPECT_LT(distance(lines[0][1], surface.pointAt(0.75, 0.25)), 1e-12);
    EXPECT_LT(distance(lines[0][2], surface.pointAt(1.0, 0.75)), 1e-12);

    // A moved point keeps the boundary on the surface.
    ControlGrid grid = surface.getGrid();
    grid[1][0].z += 3;
    surface.setGrid(grid);
    surface.update();
    lines = boundary.polylines(surface);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_LT(distance(lines[0][0], surface.pointAt(0.25, 0.25)), 1e-12);

    // A knot inserted: the parameter plane is no longer the face's, and the boundary is gone.
    ASSERT_TRUE(surface.insertSurfaceKnot(ParamDirection::U, 0.5));
    EXPECT_TRUE(boundary.polylines(surface).empty());
    EXPECT_TRUE(boundary.empty());
}

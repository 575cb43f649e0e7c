// Picking on the surface under an offscreen OpenGL context: selection, path ends and dragging.
#include "surface/bspline_surface.h"

#include "render/picking.h"
#include "tests/support/offscreen_gl.h"
#include "tests/surface/surface_fixtures.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

namespace {

// A 200 x 200 view of [-10, 10]^2: world (x, y) lies at mouse ((x + 10) * 10, (10 - y) * 10).
class SurfacePicking : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        setViewportRect(0, 0, 200, 200);
        glViewport(0, 0, 200, 200);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-10, 10, -10, 10, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        freeAllDisplayObjects();
    }
    void TearDown() override { freeAllDisplayObjects(); }

    static int mouseX(double x) { return static_cast<int>((x + 10) * 10); }
    static int mouseY(double y) { return static_cast<int>((10 - y) * 10); }

    // The flat 4 x 4 surface over [-5, 5]^2 with curves at u, v = 0, 0.5, 0.975 and five
    // vertices per curve (parameters 0, 0.25, ..., 1).
    static SurfaceFileData flat4x4() {
        ControlGrid grid = makeGrid(4, 4, [](int, int) { return 0.0; });
        for (auto& row : grid) {
            for (Point3& p : row) {
                p = Point3(p.x * 10 / 3 - 5, p.y * 10 / 3 - 5, 0);
            }
        }
        return makeData(2, 2, {}, {}, grid);
    }
    static void show(BSplineSurface& s) {
        s.setIsocurveCounts(1, 1);
        s.setSamplesPerCurve(4, 4);
        s.update();
    }

    OffscreenGL gl{200, 200};
};

TEST_F(SurfacePicking, ControlPointIsSelectedDraggedAndRebuilt) {
    BSplineSurface s(flat4x4());
    show(s);
    // The corner (-5, -5) also lies on two curves; the control point wins.
    s.pickSurfaceAt(mouseX(-5), mouseY(-5));
    const DisplayId id = s.getSelectedId();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(s.getControlPointIds().at(id), std::make_pair(0, 0));
    EXPECT_EQ(s.getSelectedPosition().x, -5);

    s.dragSelectedPoint({1, 0, 2});
    EXPECT_EQ(s.getGrid()[0][0].z, 2);
    EXPECT_EQ(displayPoints(id)[0].x, -4);
    EXPECT_EQ(displayObjectTable().find(id)->color[1], 255);
    // Until the release nothing else changes: the curves still show the old grid.
    EXPECT_EQ(s.getNextPickSetsStart(), true);

    s.finishDrag();
    EXPECT_EQ(s.getSelectedId(), 0u);
    const auto& ids = s.getControlPointIds();
    const auto corner = std::find_if(
        ids.begin(), ids.end(), [](const auto& e) { return e.second == std::make_pair(0, 0); });
    ASSERT_NE(corner, ids.end());
    EXPECT_EQ(displayPoints(corner->first)[0].z, 2);
    EXPECT_EQ(displayObjectTable().find(corner->first)->color[1], 20);

    // A click on empty space clears the selection.
    s.pickSurfaceAt(mouseX(-4), mouseY(-5));
    ASSERT_NE(s.getSelectedId(), 0u);
    s.pickSurfaceAt(mouseX(8), mouseY(8));
    EXPECT_EQ(s.getSelectedId(), 0u);
    const ControlGrid before = s.getGrid();
    s.dragSelectedPoint({1, 1, 1});
    EXPECT_TRUE(sameGrid(s.getGrid(), before));
}

TEST_F(SurfacePicking, CurvePicksAlternatePathEndsWithTheVertexParameters) {
    BSplineSurface view;
    view = BSplineSurface(flat4x4());
    show(view);
    // (-5, 2.5) and its mirror (-5, -2.5) are equally far from the origin; the click takes the
    // parameters of the vertex it is on.
    view.pickSurfaceAt(mouseX(-5), mouseY(2.5));
    EXPECT_EQ(view.getSelectedId(), 0u);
    EXPECT_EQ(view.getPathStart().u, 0);
    EXPECT_EQ(view.getPathStart().v, 0.75);
    EXPECT_FALSE(view.getNextPickSetsStart());

    view.pickSurfaceAt(mouseX(0), mouseY(-2.4));
    EXPECT_EQ(view.getPathEnd().u, 0.5);
    EXPECT_EQ(view.getPathEnd().v, 0.25);

    // A new surface keeps the path and the alternation.
    view.reset();
    freeAllDisplayObjects();
    view = BSplineSurface(flat4x4());
    show(view);
    EXPECT_TRUE(view.getNextPickSetsStart());
    EXPECT_EQ(view.getPathEnd().v, 0.25);
    view.pickSurfaceAt(mouseX(-2.4), mouseY(0));
    EXPECT_EQ(view.getPathStart().u, 0.25);
    EXPECT_EQ(view.getPathStart().v, 0.5);
}

TEST_F(SurfacePicking, OnlyPointsOfThisSurfaceAreSelectedOrDragged) {
    BSplineSurface s(flat4x4());
    show(s);
    s.selectControlPoint(s.getIsocurveIds().front());
    EXPECT_EQ(s.getSelectedId(), 0u);
    // A point object that is not one of its control points is selected but never moves the grid.
    const DisplayId other = createPointObject({9, 9, 9});
    s.selectControlPoint(other);
    EXPECT_EQ(s.getSelectedId(), other);
    const ControlGrid before = s.getGrid();
    s.dragSelectedPoint({1, 0, 0});
    EXPECT_TRUE(sameGrid(s.getGrid(), before));
}

} // namespace

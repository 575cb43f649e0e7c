// Navigation in the running editor: its View items and their settings, the pivot of a turn,
// perspective with picking, dragging, shading and the legend, and the axis triad.
#include "editor_fixture.h"

#include "app/about_dlg.h"
#include "app/view_shading.h"

#include <cmath>

namespace {

const std::string kSaddle = "examples/saddle.dat";

// Pixels within 40 of a colour in the bottom rows of the picture, from column fromX on.
int countIn(const Picture& p, int r, int g, int b, int rows, int fromX = 0, int toX = -1) {
    int n = 0;
    const int end = toX < 0 ? p.width : toX;
    for (int y = p.height - rows; y < p.height; ++y) {
        for (int x = fromX; x < end; ++x) {
            const std::uint8_t* c = p.at(x, y);
            n += std::abs(c[0] - r) <= 40 && std::abs(c[1] - g) <= 40 && std::abs(c[2] - b) <= 40;
        }
    }
    return n;
}

} // namespace

TEST_F(EditorTest, NavigationItemsAreCheckedAndKeptInTheSettings) {
    start({sourcePath(kSaddle)});
    struct Item {
        platform::CommandId command;
        const char* setting;
        bool initially;
    };
    const Item items[] = {
        {ids::kViewZoomAtCursor, CVelorinView::kZoomAtCursorSetting, true},
        {ids::kViewOrbitAtCursor, CVelorinView::kOrbitAtCursorSetting, true},
        {ids::kViewPerspective, CVelorinView::kPerspectiveSetting, false},
        {ids::kViewAxes, CVelorinView::kAxesSetting, true},
    };
    for (const Item& item : items) {
        EXPECT_EQ(view().commandState(item.command).checked, std::optional(item.initially));
        run(item.command);
        EXPECT_EQ(view().commandState(item.command).checked, std::optional(!item.initially));
        EXPECT_EQ(platform::storedFlag(item.setting, item.initially), !item.initially);
    }
    const platform::CommandId styles[] = {ids::kMouseStyleVelorin, ids::kMouseStyleMiddle,
                                          ids::kMouseStyleRight};
    EXPECT_EQ(view().mouseStyle(), MouseStyle::Velorin);
    run(ids::kMouseStyleRight);
    for (const platform::CommandId style : styles) {
        EXPECT_EQ(view().commandState(style).checked,
                  std::optional(style == ids::kMouseStyleRight));
    }

    // The next start reads them all.
    start({sourcePath(kSaddle)});
    EXPECT_FALSE(view().zoomAtCursor());
    EXPECT_FALSE(view().orbitAtCursor());
    EXPECT_TRUE(view().perspective());
    EXPECT_FALSE(view().axesShown());
    EXPECT_EQ(view().mouseStyle(), MouseStyle::RightButton);
    // The About box shows the chosen style's controls.
    bool named = false;
    for (const platform::ControlTemplate& control :
         aboutDialogTemplate(view().mouseStyle()).controls) {
        named = named || control.text.find("Right Button") != std::string::npos;
    }
    EXPECT_TRUE(named);
    for (const Item& item : items) {
        run(item.command);
    }
    run(ids::kMouseStyleVelorin);
}

TEST_F(EditorTest, TurnPivotsAboutWhatIsUnderTheCursorElseTheMiddle) {
    start({sourcePath(kSaddle)});
    picture();
    const ControlGrid& grid = view().surface().getGrid();
    // The middle of the control points' box; the saddle's lies on its axis.
    Point3 low = grid[0][0], high = grid[0][0];
    for (const auto& row : grid) {
        for (const Point3& p : row) {
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
    }
    const Point3 middle = 0.5 * (low + high);
    // Nothing under the cursor: a window corner, a place off the window.
    for (const auto& [x, y] : {std::pair{9, 9}, std::pair{-5, 40}, std::pair{100000, 3}}) {
        const Point3 pivot = view().pivotAt(x, y);
        EXPECT_LT(length(pivot - middle), 1e-12) << x << "," << y;
    }
    // On a corner control point: that point, to the depth buffer's resolution.
    int x = 0, y = 0;
    windowPosition(grid[4][4], x, y);
    EXPECT_LT(length(view().pivotAt(x, y) - grid[4][4]), 0.05 * length(high - low));
    // Beside it, off the surface on some side: still that point, the nearest drawn there.
    for (const auto& [dx, dy] : {std::pair{3, 3}, std::pair{3, -3}, std::pair{-3, 3}}) {
        EXPECT_LT(length(view().pivotAt(x + dx, y + dy) - grid[4][4]), 0.05 * length(high - low))
            << dx << "," << dy;
    }

    // A Ctrl + drag from it keeps it where it shows; with Orbit at Cursor off it swings away.
    for (const bool orbit : {true, false}) {
        if (view().orbitAtCursor() != orbit) {
            run(ids::kViewOrbitAtCursor);
        }
        run(ids::kViewFit);
        picture();
        windowPosition(grid[4][4], x, y);
        const Point3 before = shownAt(grid[4][4]);
        held = {platform::Key::Control};
        window().sendButtonDown(platform::MouseButton::Left, x, y);
        window().sendMouseMove(x + 30, y + 20);
        EXPECT_EQ(view().pivot().has_value(), orbit);
        window().sendButtonUp(platform::MouseButton::Left, x + 30, y + 20);
        held.clear();
        const Point3 after = shownAt(grid[4][4]);
        const double moved = std::hypot(after.x - before.x, after.y - before.y);
        if (orbit) {
            EXPECT_LT(moved, 1.5);
        } else {
            EXPECT_GT(moved, 10.0);
        }
    }
}

TEST_F(EditorTest, PerspectivePicksDragsShadesAndFits) {
    start({sourcePath(kSaddle)});
    run(ids::kViewFront);
    run(ids::kViewPerspective);
    run(ids::kViewFit);
    ASSERT_TRUE(view().perspective());
    // A point dragged stays under the cursor, moving parallel to the screen.
    const Point3 start = view().surface().getGrid()[0][4];
    int x = 0, y = 0;
    windowPosition(start, x, y);
    const double depth = shownAt(start).z;
    window().sendButtonDown(platform::MouseButton::Left, x, y);
    ASSERT_NE(view().surface().getSelectedId(), 0u) << "picked in perspective";
    window().sendMouseMove(x + 15, y - 10);
    window().sendMouseMove(x + 40, y - 25);
    window().sendButtonUp(platform::MouseButton::Left, x + 40, y - 25);
    const Point3 moved = view().surface().getGrid()[0][4];
    const Point3 shown = shownAt(moved);
    EXPECT_NEAR(shown.x, x + 40, 1.0);
    EXPECT_NEAR(shown.y, y - 25, 1.0);
    EXPECT_NEAR(view().camera().toWindow(moved).z, view().camera().toWindow(start).z, 1e-9)
        << "parallel to the screen, at depth " << depth;
    run(ids::kEditUndo);

    // Shaded with a map and its legend, all inside the window.
    run(ids::kViewTop);
    run(ids::kMapGaussian);
    const Picture mapped = picture();
    EXPECT_LT(mapped.count(191, 191, 191, 1), mapped.width * mapped.height * 7 / 10) << "shaded";
    const Legend* legend = view().shading().legend();
    ASSERT_NE(legend, nullptr);
    const Rgb top = legend->bar.back();
    EXPECT_GT(mapped.count(top.r, top.g, top.b, 3), 10) << "the legend";
    for (const auto& row : view().surface().getGrid()) {
        for (const Point3& p : row) {
            const Point3 w = view().camera().toWindow(p);
            EXPECT_TRUE(w.x >= 0 && w.x <= mapped.width && w.y >= 0 && w.y <= mapped.height);
        }
    }
    // Back to orthographic: the same size about the middle.
    run(ids::kViewPerspective);
    EXPECT_FALSE(view().perspective());
}

TEST_F(EditorTest, AxisTriadTurnsWithTheCameraAndKeepsClearOfTheLegend) {
    start({sourcePath(kSaddle)});
    const int side = static_cast<int>(std::lround(72 * window().pixelRatio()));
    const Picture first = picture();
    // The first look: X to the right and Y up in the plane of the screen, Z toward the eye.
    const int red = countIn(first, 220, 0, 0, side, 0, side);
    EXPECT_GT(red, 30);
    EXPECT_GT(countIn(first, 0, 160, 0, side, 0, side), 30);
    // Turned a quarter about the vertical, X points at the eye and Z to the side.
    view().rotateCamera(0, 90);
    const Picture turned = picture();
    EXPECT_LT(countIn(turned, 220, 0, 0, side, 0, side), red / 3);
    EXPECT_GT(countIn(turned, 0, 0, 230, side, 0, side), 30);
    // With a legend in a narrow window the triad stays left of it.
    run(ids::kMapGaussian);
    for (const int width : {320, 240}) {
        view().onResize(width, 300);
        const Picture narrow = picture();
        const double ratio = window().pixelRatio();
        const LegendPicture legend = legendPicture(*view().shading().legend(), width, 300, ratio,
                                                   platform::overlayLineHeight(ratio));
        ASSERT_FALSE(legend.texts.empty()) << width;
        EXPECT_EQ(countIn(narrow, 0, 0, 230, side, legend.layout.boxX), 0) << width;
    }
    view().onResize(window().width(), window().height());
    // Axes off: nothing in the corner.
    run(ids::kMapNone);
    run(ids::kViewAxes);
    const Picture off = picture();
    EXPECT_EQ(countIn(off, 0, 0, 230, side, 0, side), 0);
    EXPECT_EQ(countIn(off, 220, 0, 0, side, 0, side), 0);
    run(ids::kViewAxes);
}

TEST_F(EditorTest, DoubleClickInPerspectiveFindsTheSurfacePointUnderTheCursor) {
    start({sourcePath("examples/wave.dat")});
    run(ids::kViewShaded);
    view().rotateCamera(-40, 25);
    run(ids::kViewPerspective);
    run(ids::kViewFit);
    picture();
    const ParamPoint target{0.3, 0.62};
    const Point3 shown = view().camera().toWindow(view().surface().pointAt(target.u, target.v));
    const int x = static_cast<int>(std::floor(shown.x));
    const int y = static_cast<int>(std::floor(shown.y));
    window().sendDoubleClick(platform::MouseButton::Left, x, y);
    const ParamPoint at = view().surface().getEvalPoint();
    const Point3 now = view().camera().toWindow(view().surface().pointAt(at.u, at.v));
    EXPECT_NEAR(now.x, x + 0.5, 0.05);
    EXPECT_NEAR(now.y, y + 0.5, 0.05);
    EXPECT_NEAR(at.u, target.u, 0.01);
    EXPECT_NEAR(at.v, target.v, 0.01);
    run(ids::kViewPerspective);
}

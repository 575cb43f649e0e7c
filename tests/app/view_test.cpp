// The editor window: start-up, the picture, mouse editing, camera, wheel, menus, projection.
#include "editor_fixture.h"

#include "app/about_dlg.h"
#include "render/display_table.h"
#include "render/picking.h"

#include <GL/gl.h>

#include <cctype>
#include <cmath>
#include <numbers>

namespace {

// The tests count on the grid of this surface being 5 by 5: they read the corner `[4][4]` and
// expect 25 control point ids.
const std::string kSaddle = "examples/saddle.dat";

// The display id of the control point at (row, column), or 0.
DisplayId controlPointId(const BSplineSurface& surface, int row, int column) {
    // A linear scan of the id-to-position pairs. 0 serves as the "not found" value, so callers
    // assert that the result is not 0 before they use it.
    for (const auto& [id, position] : surface.getControlPointIds()) {
        if (position == std::pair{row, column}) {
            return id;
        }
    }
    return 0;
}

// Returns a copy, so a list taken before a drag keeps its old values while the table changes. An
// unknown id gives an empty list instead of a null access.
std::vector<Point3> polylinePoints(DisplayId id) {
    const DisplayObject* object = displayObjectTable().find(id);
    return object ? object->points : std::vector<Point3>{};
}

// Compares exactly, with no tolerance. The size check comes first because the loop indexes both
// lists by the length of `a`. Two empty lists count as equal.
bool samePoints(const std::vector<Point3>& a, const std::vector<Point3>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) {
            return false;
        }
    }
    return true;
}

} // namespace

// Holds the drag scenario in one place so that the normal and the scaled pass run the same steps.
// The fatal assertions inside it leave only the helper, so a test that adds steps after the call
// would still run them.
class MouseTest : public EditorTest {
protected:
    // Presses on a control point, drags it and releases, checking each stage under the cursor.
    void dragControlPointUnderCursor() {
        start({sourcePath(kSaddle)});
        // From the first look, not the fitted view that Open gives.
        run(ids::kViewDefault);
        // In the default view the surface is so small that a wide pick window covers all of it.
        // Enlarging it first spreads the points, so the press can hit exactly the one wanted.
        view().scaleCamera(4);
        const DisplayId id = controlPointId(view().surface(), 0, 0);
        ASSERT_NE(id, 0u);
        int x = 0, y = 0;
        windowPosition(view().surface().getGrid()[0][0], x, y);

        window().sendButtonDown(platform::MouseButton::Left, x, y);
        // The press alone must pick the point, before any movement.
        ASSERT_EQ(view().surface().getSelectedId(), id);

        const std::vector<Point3> curveBefore =
            polylinePoints(view().surface().getIsocurveIds().front());
        // Two moves, to offsets (12, 8) and then (24, 16), both counted from the press. An error
        // that adds up from move to move would show in the final position.
        const int dx = 24, dy = 16;
        window().sendMouseMove(x + dx / 2, y + dy / 2);
        window().sendMouseMove(x + dx, y + dy);

        // A copy of the point in scene coordinates. It is projected back to the window here and
        // compared with the rebuilt point after the release.
        const Point3 moved = view().surface().getGrid()[0][0];
        int mx = 0, my = 0;
        windowPosition(moved, mx, my);
        // The projected position is stored in whole pixels, so one pixel of rounding is allowed.
        EXPECT_NEAR(mx, x + dx, 1);
        EXPECT_NEAR(my, y + dy, 1);
        const DisplayObject* dragged = displayObjectTable().find(id);
        ASSERT_NE(dragged, nullptr);
        // Only the first three colour components are compared. Wrapping them in vectors lets a
        // failure print all three values.
        EXPECT_EQ(std::vector<int>(dragged->color, dragged->color + 3),
                  (std::vector<int>{0, 255, 0}));
        const Picture shown = picture();
        // Reads the drawn pixel under the cursor, so the green point must be visible there and not
        // only be stored in the display table.
        const std::uint8_t* pixel = shown.at(x + dx, y + dy);
        EXPECT_EQ(std::vector<int>(pixel, pixel + 3), (std::vector<int>{0, 255, 0}));
        // The curves follow the point on every move, not only at the release.
        const std::vector<Point3> curveDuring =
            polylinePoints(view().surface().getIsocurveIds().front());
        // If the curve were missing from the table both times, the two empty lists would compare
        // equal and this check would fail too.
        EXPECT_FALSE(samePoints(curveDuring, curveBefore))
            << "the curves did not follow the point during the drag";

        // Released where the last move ended, so the release itself adds no movement.
        window().sendButtonUp(platform::MouseButton::Left, x + dx, y + dy);
        // Two states are kept apart: the id being dragged goes back to 0 on release, while the
        // selection checked below still holds the point.
        EXPECT_EQ(view().surface().getSelectedId(), 0u);
        // Looks the id up again by grid position instead of reusing `id`, because the release
        // rebuilds the display objects.
        const DisplayId rebuilt = controlPointId(view().surface(), 0, 0);
        const DisplayObject* point = displayObjectTable().find(rebuilt);
        ASSERT_NE(point, nullptr);
        // The point stays selected, and green, until the selection changes.
        EXPECT_EQ(view().selection().count(), 1u);
        EXPECT_TRUE(view().selection().contains(0, 0));
        EXPECT_EQ(std::vector<int>(point->color, point->color + 3), (std::vector<int>{0, 255, 0}));
        // The neighbour at (0, 1) must keep the plain red, which shows that the green marks only
        // the selected point.
        const DisplayObject* other =
            displayObjectTable().find(controlPointId(view().surface(), 0, 1));
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(std::vector<int>(other->color, other->color + 3),
                  (std::vector<int>{255, 20, 20}));
        // Exact equality is meant: the rebuilt display point must carry the very coordinates that
        // the last move put in the grid.
        EXPECT_EQ(point->points.front().x, moved.x);
        EXPECT_EQ(point->points.front().y, moved.y);
        const DisplayId firstCurve = view().surface().getIsocurveIds().front();
        EXPECT_TRUE(samePoints(polylinePoints(firstCurve), curveDuring))
            << "the release shows the curves of the last move";
    }
};

// Run by the scaled pass only, with QT_SCALE_FACTOR=2.
using ScaledScreen = MouseTest;

// With no file given, every pixel must be within 1 of the grey (191, 191, 191), so nothing at all
// is drawn. The panes hold a bare "0.0" until an evaluation point is shown in the "U: ..." form.
TEST_F(EditorTest, StartsGreyWithReadyPanesAndTitle) {
    start();
    const Picture p = picture();
    EXPECT_EQ(p.count(191, 191, 191, 1), p.width * p.height);
    EXPECT_EQ(frame().paneText(ids::kMessagePane), "Ready");
    EXPECT_EQ(frame().paneText(ids::kPaneU), "0.0");
    EXPECT_EQ(frame().paneText(ids::kPaneV), "0.0");
    EXPECT_FALSE(view().surface().isUsable());
    EXPECT_TRUE(messages.empty());
}

// Each kind of object is found by its own colour. The patch colour comes from additive blending:
// 191 + 128 * 100 / 255 is about 241 for red and blue, while green gets nothing and stays 191. The
// last argument, 3, leaves room for rounding.
TEST_F(EditorTest, LoadedExampleShowsPointsCurvesAndTangentPatch) {
    // Fit on Open makes the small surface fill the view.
    start({sourcePath(kSaddle)});
    const Picture p = picture();
    EXPECT_GT(p.count(255, 20, 20), 0) << "red control points";
    EXPECT_GT(p.count(255, 255, 0), 0) << "yellow curves at constant u";
    EXPECT_GT(p.count(0, 255, 255), 0) << "cyan curves at constant v";
    // The patch adds (128, 0, 128) at alpha 100/255 to the grey background.
    EXPECT_GT(p.count(241, 191, 241, 3), 0) << "purple tangent patch";
}

TEST_F(MouseTest, DragMovesControlPointUnderCursorAndReleaseRebuilds) {
    dragControlPointUnderCursor();
}

// The alias gives this test a suite name of its own, so a filter can run it apart from the others.
// The first start only makes a window whose pixel ratio can be read; a wrong ratio ends the test
// before the drag, which then starts the editor again with the surface.
TEST_F(ScaledScreen, DragMovesControlPointUnderCursor) {
    start();
    ASSERT_EQ(window().pixelRatio(), 2.0) << "run this suite with QT_SCALE_FACTOR=2";
    dragControlPointUnderCursor();
}

TEST_F(MouseTest, ClickOnEmptyBackgroundSelectsNothingAndChangesNothing) {
    start({sourcePath(kSaddle)});
    // Taken by value, so the later comparison is against the old grid and not against the live
    // one.
    const ControlGrid before = view().surface().getGrid();
    window().sendButtonDown(platform::MouseButton::Left, 5, 5);
    // Moves with the button down, so a press that had wrongly picked a point would drag it and
    // change the grid.
    window().sendMouseMove(40, 40);
    window().sendButtonUp(platform::MouseButton::Left, 40, 40);
    EXPECT_EQ(view().surface().getSelectedId(), 0u);
    EXPECT_TRUE(sameGrid(view().surface().getGrid(), before));
}

TEST_F(MouseTest, CtrlDragRotatesWithoutSelecting) {
    start({sourcePath(kSaddle)});
    // The expected matrix below is a pure rotation, which needs a start without the scale that
    // fitting on Open applies.
    run(ids::kViewDefault);
    int x = 0, y = 0;
    windowPosition(view().surface().getGrid()[0][0], x, y);
    // The keys must be set before the press, since the press decides between picking and turning.
    // The cursor is right on a control point, so only Ctrl can be what prevents the pick.
    held = {platform::Key::Control};
    window().sendButtonDown(platform::MouseButton::Left, x, y);
    EXPECT_EQ(view().surface().getSelectedId(), 0u);
    window().sendMouseMove(x + 10, y);
    window().sendButtonUp(platform::MouseButton::Left, x + 10, y);

    // 10 pixels right with sensitivity 0.5: 5 degrees about the vertical axis.
    const double a = 5.0 * std::numbers::pi / 180.0;
    // The matrix is stored by columns. A turn about the vertical axis puts the cosine in `m[0]`,
    // the sine in `m[8]` and its negative in `m[2]`, and leaves `m[5]` at 1. For 5 degrees the
    // cosine is about 0.9962 and the sine about 0.0872.
    const auto& m = view().modelMatrix();
    // OpenGL keeps its matrices in single precision.
    EXPECT_NEAR(m[0], std::cos(a), 1e-7);
    EXPECT_NEAR(m[8], std::sin(a), 1e-7);
    EXPECT_NEAR(m[2], -std::sin(a), 1e-7);
    EXPECT_NEAR(m[5], 1.0, 1e-7);
}

TEST_F(MouseTest, ShiftDragPansAndLeavesTheSelectedPointInPlace) {
    start({sourcePath(kSaddle)});
    int x = 0, y = 0;
    windowPosition(view().surface().getGrid()[0][0], x, y);
    const ControlGrid before = view().surface().getGrid();
    held = {platform::Key::Shift};
    window().sendButtonDown(platform::MouseButton::Left, x, y);
    EXPECT_NE(view().surface().getSelectedId(), 0u) << "Shift does not prevent the pick";
    // The point is picked at this stage, yet the move must go to the camera and not to the point.
    window().sendMouseMove(x + 10, y - 4);
    window().sendButtonUp(platform::MouseButton::Left, x + 10, y - 4);

    const auto& m = view().modelMatrix();
    // Half a scene unit per pixel: 10 pixels right give 5. Window y grows downwards, so 4 pixels
    // up give +2.
    EXPECT_DOUBLE_EQ(m[12], 5.0);
    EXPECT_DOUBLE_EQ(m[13], 2.0);
    EXPECT_TRUE(sameGrid(view().surface().getGrid(), before));
    EXPECT_EQ(view().surface().getSelectedId(), 0u);
}

TEST_F(MouseTest, WheelZoomsByBoundedFactor) {
    start({sourcePath(kSaddle)});
    struct Case {
        bool atCursor;
        std::vector<int> deltas;
        double scale;
    };
    // About the middle the factor is 1 + 0.4 per notch of 120, so -300 (2.5 notches) would give 0
    // and -1200 would give -3; both stop at 0.1. At the cursor it is 1.4 to the power of the
    // notches: 240 gives 1.96, and -1200 would give about 0.035, again held at 0.1.
    const Case cases[] = {
        // About the middle, as first specified.
        {false, {120}, 1.4},
        {false, {-120}, 0.6},
        {false, {120, -120}, 0.84},
        // A burst of notches in one message never flattens or mirrors the scene.
        {false, {-300}, 0.1},
        {false, {-1200}, 0.1},
        // At the cursor a notch back undoes a notch forward.
        {true, {120}, 1.4},
        {true, {-120}, 1 / 1.4},
        {true, {120, -120}, 1.0},
        {true, {240}, 1.96},
        {true, {-1200}, 0.1},
        // The scaling sensitivity sets the forward factor.
        {true, {0}, 1.0},
    };
    for (const Case& c : cases) {
        // The command toggles the mode, so it is run only when the current mode differs from the
        // one the case needs.
        if (view().zoomAtCursor() != c.atCursor) {
            run(ids::kViewZoomAtCursor);
        }
        // Fitting again gives each case a fresh start, so the zoom of one does not carry into the
        // next.
        run(ids::kViewFit);
        const double before = view().modelMatrix()[0];
        for (int delta : c.deltas) {
            window().sendWheel(delta, 100, 100);
        }
        // The ratio to the fitted scale is checked, which keeps the expected values independent of
        // the size of the surface.
        EXPECT_NEAR(view().modelMatrix()[0] / before, c.scale, 1e-6)
            << c.atCursor << " " << c.deltas.front();
    }
    // The last case left zooming at the cursor on, so the notch back below must be the exact
    // inverse of the notch forward.
    run(ids::kScalingMore);
    const double before = view().modelMatrix()[0];
    window().sendWheel(120, 100, 100);
    // One step more sensitivity gives a factor of 1.42 per notch in place of 1.4.
    EXPECT_NEAR(view().modelMatrix()[0] / before, 1 + 0.8 * 0.525, 1e-6);
    window().sendWheel(-120, 100, 100);
    EXPECT_NEAR(view().modelMatrix()[0] / before, 1.0, 1e-12);
}

TEST_F(MouseTest, WheelAtCursorKeepsThePointUnderTheCursorAndIsBounded) {
    start({sourcePath(kSaddle)});
    ASSERT_TRUE(view().zoomAtCursor()) << "on by default";
    // Pass 0 uses the projection the editor starts with, pass 1 the one the perspective command
    // switches to.
    for (const int key : {0, 1}) {
        if (key == 1) {
            run(ids::kViewPerspective);
            run(ids::kViewFit);
        }
        // A corner point: the wheel there keeps it there, however far it zooms.
        const Point3 corner = view().surface().getGrid()[0][0];
        const Point3 at = view().camera().toWindow(corner);
        // The wheel message takes whole pixels, so the fraction is cut off and the cursor may sit
        // slightly beside the corner.
        const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        // For that reason the test follows the scene point at the centre of the cursor's pixel,
        // taken at the corner's depth, and not the corner itself.
        const Point3 under = view().camera().toScene(x + 0.5, y + 0.5, at.z);
        for (int notch = 0; notch < 6; ++notch) {
            window().sendWheel(120, x, y);
            const Point3 now = view().camera().toWindow(under);
            // The tolerance grows with the window: at a width of 1000 it is a millionth of a
            // pixel. Six notches enlarge the scene about 7.5 times, so any drift would be far
            // larger.
            EXPECT_NEAR(now.x, x + 0.5, 1e-9 * view().camera().width()) << key << notch;
            EXPECT_NEAR(now.y, y + 0.5, 1e-9 * view().camera().height()) << key << notch;
        }
        // A hundred notches either way stop at the bounds, and Fit brings the scene back.
        for (const int delta : {120, -120}) {
            for (int notch = 0; notch < 100; ++notch) {
                window().sendWheel(delta, x, y);
            }
            // Without a bound, 100 notches of 1.4 would multiply the scale by about 4e14. The
            // second direction starts from the inner bound and must get all the way to the outer
            // one.
            const double scale = view().camera().zoomScale();
            EXPECT_TRUE(std::isfinite(scale) && scale > 0.0) << key << delta;
            window().sendWheel(delta, x, y);
            // Exact equality shows that the bound has been reached and that one more notch is
            // ignored, not merely made smaller.
            EXPECT_EQ(view().camera().zoomScale(), scale) << "no further";
            const ControlGrid& grid = view().surface().getGrid();
            const Point3 a = view().camera().toWindow(grid[0][0]);
            const Point3 b = view().camera().toWindow(grid[4][4]);
            // The window distance between two opposite corners. Zoomed in, it must stay below
            // 1.28e8 pixels; zoomed out, the surface must still span half a pixel.
            const double shown = std::hypot(a.x - b.x, a.y - b.y);
            if (delta > 0) {
                EXPECT_LT(shown, 1e5 * 1280) << key;
            } else {
                EXPECT_GE(shown, 0.5) << key;
            }
        }
        run(ids::kViewFit);
        // Every control point must lie inside the window again after either extreme.
        for (const auto& row : view().surface().getGrid()) {
            for (const Point3& p : row) {
                const Point3 w = view().camera().toWindow(p);
                EXPECT_TRUE(w.x >= 0 && w.x <= view().camera().width()) << key;
                EXPECT_TRUE(w.y >= 0 && w.y <= view().camera().height()) << key;
            }
        }
    }
    // The command toggles, so this second run returns to the projection the test began with.
    run(ids::kViewPerspective);
}

TEST_F(MouseTest, CtrlAndShiftWheelMoveTheEvaluationPointAndPanes) {
    start({sourcePath(kSaddle)});
    const double scale = view().modelMatrix()[0];
    held = {platform::Key::Control};
    window().sendWheel(120, 100, 100);
    // The point starts at 0.5 and one notch adds 0.024. Ctrl moves u only; the V pane still reads
    // 0.500000.
    EXPECT_NEAR(view().surface().getEvalPoint().u, 0.524, 1e-12);
    EXPECT_EQ(frame().paneText(ids::kPaneU), "U: 0.524000");
    EXPECT_EQ(frame().paneText(ids::kPaneV), "V: 0.500000");
    EXPECT_EQ(view().modelMatrix()[0], scale) << "Ctrl+wheel does not zoom";

    // The point stops a thousandth of the range short of its end.
    for (int notch = 0; notch < 30; ++notch) {
        window().sendWheel(120, 100, 100);
    }
    // Thirty more notches would reach 1.244, so the stop at 0.999 is what is measured here.
    EXPECT_NEAR(view().surface().getEvalPoint().u, 0.999, 1e-12);

    held = {platform::Key::Shift};
    window().sendWheel(-240, 100, 100);
    // Shift moves v: two notches back give 0.5 - 2 * 0.024 = 0.452.
    EXPECT_NEAR(view().surface().getEvalPoint().v, 0.452, 1e-12);
    EXPECT_EQ(frame().paneText(ids::kPaneV), "V: 0.452000");

    // While animating the wheel only repaints.
    run(ids::kStartAnimation);
    const ParamPoint before = view().surface().getEvalPoint();
    window().sendWheel(120, 100, 100);
    // Shift is still held, so without the animation this notch would have moved v to 0.476. Only v
    // is compared, as it is the one the wheel would change.
    EXPECT_EQ(view().surface().getEvalPoint().v, before.v);
    EXPECT_EQ(frame().paneText(ids::kPaneV), "V: 0.452000");
    run(ids::kStopAnimation);
}

TEST_F(MouseTest, CrowdedPickWindowStillSelectsAControlPoint) {
    start({sourcePath(kSaddle)});
    run(ids::kViewDefault);
    run(ids::kFuzzinessMore); // a 32-pixel window over the whole small surface
    int x = 0, y = 0;
    windowPosition(view().surface().getGrid()[2][2], x, y);
    window().sendButtonDown(platform::MouseButton::Left, x, y);
    // Must be read before the release, which sets the selected id back to 0.
    const DisplayId selected = view().surface().getSelectedId();
    window().sendButtonUp(platform::MouseButton::Left, x, y);
    // Puts the pick window back to 4 pixels before the remaining checks, so that the wide one does
    // not stay in force.
    EXPECT_TRUE(run(ids::kFuzzinessLess));
    ASSERT_EQ(pickFuzziness(), 4);
    EXPECT_EQ(view().surface().getControlPointIds().size(), 25u);
    EXPECT_NE(selected, 0u);
}

TEST_F(MouseTest, RightClickShowsTheBackgroundMenu) {
    start();
    window().sendButtonDown(platform::MouseButton::Right, 50, 60);
    window().sendButtonUp(platform::MouseButton::Right, 50, 60);
    // A press and release without movement must open exactly one menu; `popups` records the
    // entries of each one shown.
    ASSERT_EQ(popups.size(), 1u);
    ASSERT_EQ(popups[0].size(), 2u);
    EXPECT_EQ(popups[0][0].text, "New Surface");
    EXPECT_EQ(popups[0][0].command, ids::kNewSurface);
    EXPECT_EQ(popups[0][1].command, ids::kControlPoint);

    // Its item creates a surface like File New.
    popupChoice = ids::kNewSurface;
    dialogScript = [](platform::DialogHandle& dialog) { dialog.click(platform::kIdOk); };
    // The menu choice and the dialog script are both set before this click, because the menu and
    // the dialog it opens are answered while the click is being handled.
    window().sendButtonDown(platform::MouseButton::Right, 300, 200);
    window().sendButtonUp(platform::MouseButton::Right, 300, 200);
    EXPECT_TRUE(view().surface().isUsable());
}

TEST_F(EditorTest, MenusInOrderAndOnlyHandledCommandsEnabled) {
    start();
    EXPECT_EQ(frame().menuTexts(), (std::vector<std::string>{"&File", "&Edit", "&View", "&Options",
                                                             "Splines", "&Help", "Surfaces"}));
    // Entries of the recent-file list (earlier tests fill it) stand where the placeholder is.
    std::vector<std::string> file;
    for (const std::string& text : frame().menuTexts({"&File"})) {
        // A recent entry looks like "&1 name": an ampersand, a digit and a space. The length test
        // comes first and keeps the indexing in range.
        const bool recent = text == "Recent File" || (text.size() > 3 && text[0] == '&' &&
                                                      std::isdigit(text[1]) && text[2] == ' ');
        // Folds a run of recent entries into one placeholder. With "&1 a" and "&2 b", the first is
        // stored as "Recent File" and the second is skipped because the last stored text is
        // already that. The empty check guards `back()`.
        if (!(recent && !file.empty() && file.back() == "Recent File")) {
            file.push_back(recent ? "Recent File" : text);
        }
    }
    EXPECT_EQ(file, (std::vector<std::string>{"&New\tCtrl+N", "&Open...\tCtrl+O", "Save",
                                              "Save &As...\tCtrl+Shift+S", "", "&Import...",
                                              "Import &Points...", "&Export...", "Export I&mage...",
                                              "", "Recent File", "", "E&xit\tCtrl+Q"}));
    // Nothing to take back or make again yet.
    EXPECT_EQ(
        frame().menuTexts({"&Edit"}),
        (std::vector<std::string>{
            "&Undo\tCtrl+Z", "&Redo\tCtrl+Shift+Z", "", "Select &All\tCtrl+A", "Select &None\tEsc",
            "&Invert Selection\tCtrl+I", "Select Ro&ws", "Select &Columns",
            "&Grow Selection\tCtrl+Shift+=", "S&hrink Selection\tCtrl+Shift+-", "", "&Move Along",
            "&Soft Move...", "&Transform...\tCtrl+T"}));
    // Comparing with a filled optional also catches a missing entry: an empty optional equals
    // neither true nor false.
    EXPECT_EQ(frame().menuItemEnabled(ids::kEditUndo), std::optional<bool>(false));
    EXPECT_EQ(frame().menuItemEnabled(ids::kEditRedo), std::optional<bool>(false));
    using namespace ids;
    for (platform::CommandId id :
         {kFileNew,          kFileOpen,      kSaveSurface,       kAppExit,         kFileSaveAs,
          kViewToolbar,      kViewStatusBar, kFuzzinessMore,     kFuzzinessLess,   kReset,
          kRotationMore,     kRotationLess,  kTranslationMore,   kTranslationLess, kScalingMore,
          kScalingLess,      kAppAbout,      kSurfaceAttributes, kInsertKnotU,     kInsertKnotV,
          kStartAnimation,   kStopAnimation, kExportImage,       kViewFit,         kViewFront,
          kViewBack,         kViewRight,     kViewLeft,          kViewTop,         kViewBottom,
          kViewDefault,      kViewFitOnOpen, kViewShaded,        kViewControlNet,  kMapNone,
          kMapGaussian,      kMapMean,       kMapMaximum,        kMapMinimum,      kMapZebra,
          kViewGeometryPanel}) {
        EXPECT_EQ(frame().menuItemEnabled(id), std::optional<bool>(true)) << id;
    }
    // No surface has been loaded here, and this command is expected to be off in that state.
    EXPECT_EQ(frame().menuItemEnabled(kSplineProperties), std::optional<bool>(false));
    // Fitting: Points shows imported points, of which there are none yet.
    EXPECT_EQ(frame().menuItemEnabled(kImportPoints), std::optional<bool>(true));
    EXPECT_EQ(frame().menuItemEnabled(kRebuild), std::optional<bool>(true));
    EXPECT_EQ(frame().menuItemEnabled(kViewPoints), std::optional<bool>(false));
    for (platform::CommandId id : {kFileNew, kFileOpen, kFileSave, kAppAbout}) {
        EXPECT_EQ(frame().toolButtonEnabled(id), std::optional<bool>(true)) << id;
    }
    for (platform::CommandId id : {kEditCut, kEditCopy, kEditPaste, kFilePrint}) {
        EXPECT_EQ(frame().toolButtonEnabled(id), std::optional<bool>(false)) << id;
    }
}

TEST_F(EditorTest, ProjectionFollowsTheWindowShape) {
    start();
    struct Case {
        int width, height;
        double left, right, bottom, top, nearPlane, farPlane;
    };
    // The shorter side always spans -100 to 100 and the longer one grows with the aspect: 800 by
    // 400 gives -200 to 200 across. The depth grows by the same ratio, from 3000 to 6000 at 2 to
    // 1.
    const Case cases[] = {
        {800, 400, -200, 200, -100, 100, -6000, 6000},
        // The depth range is symmetric about the eye plane for every shape.
        {400, 800, -100, 100, -200, 200, -6000, 6000},
        {500, 500, -100, 100, -100, 100, -3000, 3000},
    };
    for (const Case& c : cases) {
        view().onResize(c.width, c.height);
        double m[16];
        // Reads the matrix back from OpenGL itself. For 800 by 400, `m[0]` is 2 / 400 = 0.005 and
        // `m[5]` is 2 / 200 = 0.01; `m[14]` is 0 because near and far are symmetric.
        glGetDoublev(GL_PROJECTION_MATRIX, m);
        EXPECT_NEAR(m[0], 2 / (c.right - c.left), 1e-9) << c.width << "x" << c.height;
        EXPECT_NEAR(m[5], 2 / (c.top - c.bottom), 1e-9) << c.width << "x" << c.height;
        EXPECT_NEAR(m[10], -2 / (c.farPlane - c.nearPlane), 1e-9) << c.width;
        EXPECT_NEAR(m[14], -(c.farPlane + c.nearPlane) / (c.farPlane - c.nearPlane), 1e-6);
        EXPECT_EQ(viewportRect().width, c.width);
        EXPECT_EQ(viewportRect().height, c.height);
    }
    // A minimised window changes nothing.
    view().onResize(0, 0);
    // The values of the last case, 500 by 500 with aspect 1, must survive. A zero height taken as
    // it is would spoil the aspect.
    EXPECT_EQ(viewportRect().width, 500);
    EXPECT_EQ(view().aspect(), 1.0);
    // Brings the view back in line with the real window after the made-up sizes.
    view().onResize(window().width(), window().height());
}

TEST_F(EditorTest, AboutBoxShowsItsTexts) {
    start();
    std::string caption;
    int id = 0;
    // The script runs while the dialog is open, so it stores what it sees for the checks
    // afterwards. It has to click OK for the modal dialog to end.
    dialogScript = [&](platform::DialogHandle& dialog) {
        caption = dialog.caption();
        id = dialog.templateId();
        dialog.click(platform::kIdOk);
    };
    run(ids::kAppAbout);
    EXPECT_EQ(id, 100);
    EXPECT_EQ(caption, "About Velorin");
    bool found = false;
    // The long text is looked up in the dialog template and matched by its beginning only, so its
    // later wording can change freely.
    for (const platform::ControlTemplate& control : aboutDialogTemplate().controls) {
        found = found || control.text.starts_with("Drag points on the surface. Use the Surfaces");
    }
    EXPECT_TRUE(found);
}

// Each case performs one press, two moves and a release under a given style, then checks every
// possible effect. An unwanted turn, zoom, drag or menu therefore fails the case just as a missing
// one does.
TEST_F(MouseTest, EachMouseStyleTurnsPansZoomsDragsAndOpensTheMenuFromItsTable) {
    using platform::Key;
    using platform::MouseButton;
    enum class Effect { Turn, Pan, Zoom, Drag, Menu, Nothing };
    struct Case {
        platform::CommandId style;
        MouseButton button;
        std::set<Key> keys;
        int dx, dy;
        Effect effect;
    };
    const platform::CommandId velorin = ids::kMouseStyleVelorin;
    const platform::CommandId middle = ids::kMouseStyleMiddle;
    const platform::CommandId right = ids::kMouseStyleRight;
    // The travel matters as well as the button: in the right-button style, 12 by -30 pixels turns
    // the scene, while 3 by -2 still counts as a click and opens the menu.
    const Case cases[] = {
        {velorin, MouseButton::Left, {}, 12, -30, Effect::Drag},
        {velorin, MouseButton::Left, {Key::Control}, 12, -30, Effect::Turn},
        {velorin, MouseButton::Left, {Key::Shift}, 12, -30, Effect::Pan},
        {velorin, MouseButton::Middle, {}, 12, -30, Effect::Nothing},
        {velorin, MouseButton::Right, {}, 0, 0, Effect::Menu},
        {middle, MouseButton::Middle, {}, 12, -30, Effect::Turn},
        {middle, MouseButton::Middle, {Key::Shift}, 12, -30, Effect::Pan},
        {middle, MouseButton::Middle, {Key::Control}, 12, -30, Effect::Zoom},
        {middle, MouseButton::Left, {}, 12, -30, Effect::Drag},
        // Selection gestures never move a point.
        {middle, MouseButton::Left, {Key::Control}, 12, -30, Effect::Nothing},
        {middle, MouseButton::Left, {Key::Shift}, 12, -30, Effect::Nothing},
        {middle, MouseButton::Right, {}, 0, 0, Effect::Menu},
        {middle, MouseButton::Middle, {Key::Alt}, 12, -30, Effect::Nothing},
        {right, MouseButton::Right, {}, 12, -30, Effect::Turn},
        {right, MouseButton::Right, {}, 3, -2, Effect::Menu},
        {right, MouseButton::Right, {Key::Shift}, 12, -30, Effect::Pan},
        {right, MouseButton::Right, {Key::Control}, 12, -30, Effect::Zoom},
        {right, MouseButton::Left, {}, 12, -30, Effect::Drag},
        {right, MouseButton::Middle, {}, 12, -30, Effect::Nothing},
    };
    start({sourcePath(kSaddle)});
    for (const Case& c : cases) {
        // The style is chosen before the press, and the fit then restores the view that the
        // previous case may have zoomed or moved.
        run(c.style);
        run(ids::kViewFit);
        // Copies of the matrix, the scale and the grid from before the gesture; references would
        // follow the changes.
        const std::array<double, 16> model = view().modelMatrix();
        const double scale = view().camera().zoomScale();
        const ControlGrid grid = view().surface().getGrid();
        popups.clear();
        int x = 0, y = 0;
        windowPosition(grid[0][0], x, y);
        held = c.keys;
        window().sendButtonDown(c.button, x, y);
        window().sendMouseMove(x + c.dx / 2, y + c.dy / 2);
        window().sendMouseMove(x + c.dx, y + c.dy);
        window().sendButtonUp(c.button, x + c.dx, y + c.dy);
        // Cleared so that the keys of this case do not affect the commands and checks that follow.
        held.clear();
        const std::array<double, 16>& now = view().modelMatrix();
        const double zoom = view().camera().zoomScale() / scale;
        // Dividing by the zoom removes the scale from the entries, so a pure zoom is not mistaken
        // for a turn. The limit is relative to the fitted scale for the same reason.
        const bool turned =
            std::fabs(now[1] / zoom - model[1]) + std::fabs(now[8] / zoom - model[8]) >
            1e-6 * scale;
        const bool moved = std::fabs(now[12] - model[12]) + std::fabs(now[13] - model[13]) > 1e-6;
        const bool dragged = !sameGrid(view().surface().getGrid(), grid);
        const std::string name = std::to_string(c.style) + " button " +
                                 std::to_string(static_cast<int>(c.button)) + " keys " +
                                 std::to_string(c.keys.size());
        EXPECT_EQ(turned, c.effect == Effect::Turn) << name;
        // Checked in both directions: the scale must change for Zoom and must stay the same for
        // every other effect.
        EXPECT_EQ(c.effect == Effect::Zoom, std::fabs(zoom - 1.0) > 1e-9) << name;
        if (c.effect == Effect::Zoom) {
            EXPECT_GT(zoom, 1.0) << "drag up zooms in " << name;
        }
        if (c.effect == Effect::Pan) {
            // Half a unit per pixel again: 12 right gives 6, and 30 up gives 15 because window y
            // points down.
            EXPECT_DOUBLE_EQ(now[12] - model[12], 6.0) << name;
            EXPECT_DOUBLE_EQ(now[13] - model[13], 15.0) << name;
        }
        if (c.effect == Effect::Nothing || c.effect == Effect::Drag || c.effect == Effect::Menu) {
            EXPECT_FALSE(moved) << name;
        }
        EXPECT_EQ(dragged, c.effect == Effect::Drag) << name;
        EXPECT_EQ(popups.size(), c.effect == Effect::Menu ? 1u : 0u) << name;
        if (dragged) {
            // Takes the drag back so that the next case starts from the original surface.
            run(ids::kEditUndo);
        }
        // Whatever the gesture did, the release must give the mouse back; otherwise later input
        // would still go to this window.
        EXPECT_FALSE(window().holdsCapture()) << name;
        EXPECT_FALSE(view().pivot()) << "the marker goes with the turn " << name;
    }
    // Sets the Velorin style again, so the choice of the last case does not outlive the test.
    run(ids::kMouseStyleVelorin);
}

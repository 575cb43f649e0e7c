// The editor's control-point selection and moves, driven as a user would: clicks, the rubber
// band, Ctrl+Shift, the Edit menu, drags with constraint keys and falloff, nudges, Transform.
#include "editor_fixture.h"

#include "app/velorin_doc.h"
#include "dialogs/dialog_templates.h"
#include "dialogs/move_dialogs.h"
#include "render/display_table.h"

#include <cmath>

namespace {

const std::string kSaddle = "examples/saddle.dat";

std::array<int, 3> colourOf(const BSplineSurface& s, int row, int column) {
    const DisplayObject* object = displayObjectTable().find(s.getControlPointIds().idAt(
        static_cast<std::size_t>(row), static_cast<std::size_t>(column)));
    if (object == nullptr) {
        return {-1, -1, -1};
    }
    return {object->color[0], object->color[1], object->color[2]};
}

constexpr std::array<int, 3> kGreen{0, 255, 0};
constexpr std::array<int, 3> kRed{255, 20, 20};

} // namespace

// The 5 x 5 saddle seen from the top, small in the middle of the view, so that there is empty
// background around it: point (row, column) at x = 2.5 column - 5, y = 2.5 row - 5.
class SelectionTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        start({sourcePath(kSaddle)});
        ASSERT_TRUE(view().surface().isUsable());
        run(ids::kViewDefault);
        run(ids::kViewFit);
        view().scaleCamera(0.7);
        original = view().surface().toFileText();
    }

    const BSplineSurface& surface() { return view().surface(); }
    Point3 at(int row, int column) { return surface().getGrid()[row][column]; }
    void where(int row, int column, int& x, int& y) { windowPosition(at(row, column), x, y); }

    void click(int x, int y) {
        window().sendButtonDown(platform::MouseButton::Left, x, y);
        window().sendButtonUp(platform::MouseButton::Left, x, y);
    }
    void clickPoint(int row, int column) {
        int x = 0, y = 0;
        where(row, column, x, y);
        click(x, y);
    }
    // Presses at (x0, y0), moves in steps to (x1, y1); releases unless hold.
    void drag(int x0, int y0, int x1, int y1, bool hold = false) {
        window().sendButtonDown(platform::MouseButton::Left, x0, y0);
        for (int k = 1; k <= 5; ++k) {
            window().sendMouseMove(x0 + (x1 - x0) * k / 5, y0 + (y1 - y0) * k / 5);
        }
        if (!hold) {
            window().sendButtonUp(platform::MouseButton::Left, x1, y1);
        }
    }
    std::string status() { return frame().paneText(platform::kMessagePane); }
    std::optional<bool> enabled(platform::CommandId id) {
        frame().updateCommandStates();
        return frame().menuItemEnabled(id);
    }

    std::string original;
};

TEST_F(SelectionTest, ClicksRubberBandsAndCtrlShiftSelect) {
    int x = 0, y = 0;
    int tx = 0, ty = 0;
    // From beyond the top left corner (row 4, column 0) to just past point (3, 1).
    where(4, 0, x, y);
    where(3, 1, tx, ty);
    drag(x - 20, y - 20, tx + 5, ty + 5);
    EXPECT_EQ(view().selection().indices(),
              (std::vector<GridIndex>{{3, 0}, {3, 1}, {4, 0}, {4, 1}}));
    EXPECT_EQ(status(), "4 points selected");
    EXPECT_EQ(colourOf(surface(), 3, 1), kGreen);
    EXPECT_EQ(colourOf(surface(), 2, 1), kRed);

    // Ctrl+Shift: a click toggles one point, a rectangle adds.
    held = {platform::Key::Control, platform::Key::Shift};
    clickPoint(0, 0);
    clickPoint(3, 0);
    where(0, 4, x, y);
    where(1, 3, tx, ty);
    drag(x + 20, y + 20, tx - 5, ty - 5);
    held.clear();
    EXPECT_EQ(
        view().selection().indices(),
        (std::vector<GridIndex>{{0, 0}, {0, 3}, {0, 4}, {1, 3}, {1, 4}, {3, 1}, {4, 0}, {4, 1}}));
    // A plain rectangle replaces the selection; a plain click selects one point alone.
    clickPoint(2, 2);
    EXPECT_EQ(view().selection().indices(), (std::vector<GridIndex>{{2, 2}}));
    EXPECT_EQ(status(), "1 point selected");
    where(4, 0, x, y);
    click(x - 20, y - 20);
    EXPECT_TRUE(view().selection().empty());
    EXPECT_EQ(status(), "Ready");
    EXPECT_EQ(colourOf(surface(), 2, 2), kRed);
    // None of it is a change of the document.
    EXPECT_EQ(document().history().count(), 0u);
    EXPECT_FALSE(document().isModified());
    EXPECT_EQ(surface().toFileText(), original);
}

TEST_F(SelectionTest, EditMenuCommandsAndWhenTheyAreGreyed) {
    EXPECT_EQ(enabled(ids::kSelectNone), std::optional<bool>(false));
    EXPECT_EQ(enabled(ids::kSelectRows), std::optional<bool>(false));
    EXPECT_EQ(enabled(ids::kSelectAll), std::optional<bool>(true));
    clickPoint(2, 1);
    run(ids::kSelectRows);
    EXPECT_EQ(view().selection().count(), 5u);
    EXPECT_EQ(enabled(ids::kSelectRows), std::optional<bool>(false));
    run(ids::kSelectColumns);
    EXPECT_EQ(view().selection().count(), 25u);
    EXPECT_EQ(enabled(ids::kSelectAll), std::optional<bool>(false));
    EXPECT_EQ(enabled(ids::kGrowSelection), std::optional<bool>(false));
    run(ids::kInvertSelection);
    EXPECT_TRUE(view().selection().empty());
    clickPoint(2, 2);
    run(ids::kGrowSelection);
    EXPECT_EQ(view().selection().count(), 5u);
    // The plus shrinks to its centre, the only point whose neighbours are all selected.
    run(ids::kShrinkSelection);
    EXPECT_EQ(view().selection().indices(), (std::vector<GridIndex>{{2, 2}}));
    run(ids::kSelectAll);
    // Escape in the view selects nothing.
    window().sendKey(platform::ViewKey::Escape);
    EXPECT_TRUE(view().selection().empty());
    EXPECT_EQ(document().history().count(), 0u);
}

TEST_F(SelectionTest, ReverseAndSwapCarryTheSelectionAndAGridChangeClearsIt) {
    clickPoint(0, 1);
    run(ids::kReverseU);
    EXPECT_EQ(view().selection().indices(), (std::vector<GridIndex>{{0, 3}}));
    EXPECT_EQ(colourOf(surface(), 0, 3), kGreen);
    run(ids::kSwapUV);
    EXPECT_EQ(view().selection().indices(), (std::vector<GridIndex>{{3, 0}}));
    // Undo and redo take it along too.
    run(ids::kEditUndo);
    EXPECT_EQ(view().selection().indices(), (std::vector<GridIndex>{{0, 3}}));
    run(ids::kEditRedo);
    EXPECT_EQ(view().selection().indices(), (std::vector<GridIndex>{{3, 0}}));
    // Save keeps it.
    fileAnswers = {scratchFolder() + "/kept.dat"};
    run(ids::kFileSaveAs);
    EXPECT_EQ(view().selection().count(), 1u);
    dialogScript = [](platform::DialogHandle& d) { d.click(platform::kIdOk); };
    run(ids::kRefine);
    EXPECT_NE(surface().getControlPointCounts().first, 5);
    EXPECT_TRUE(view().selection().empty());
}

TEST_F(SelectionTest, ADragMovesTheWholeSelectionAsOneStepAndEscapePutsItBack) {
    run(ids::kSelectRows); // nothing selected: nothing happens
    clickPoint(1, 1);
    run(ids::kSelectRows);
    const Point3 a = at(1, 0);
    const Point3 b = at(1, 4);
    int x = 0, y = 0;
    where(1, 2, x, y);
    drag(x, y, x + 30, y - 20);
    const Point3 d = at(1, 0) - a;
    EXPECT_GT(length(d), 0.5);
    EXPECT_DOUBLE_EQ(at(1, 4).x - b.x, d.x);
    EXPECT_DOUBLE_EQ(at(1, 4).y - b.y, d.y);
    EXPECT_EQ(at(2, 0).x, -5.0);
    ASSERT_EQ(document().history().count(), 1u);
    EXPECT_EQ(document().history().undoName(), "Move Points");
    EXPECT_EQ(view().selection().count(), 5u);
    const std::string moved = surface().toFileText();
    run(ids::kEditUndo);
    EXPECT_EQ(surface().toFileText(), original);
    run(ids::kEditRedo);
    EXPECT_EQ(surface().toFileText(), moved);

    // Escape during a drag: every point back, no step.
    where(1, 2, x, y);
    drag(x, y, x - 40, y + 10, true);
    EXPECT_NE(surface().toFileText(), moved);
    window().sendKey(platform::ViewKey::Escape);
    EXPECT_EQ(surface().toFileText(), moved);
    window().sendButtonUp(platform::MouseButton::Left, x - 40, y + 10);
    EXPECT_EQ(surface().toFileText(), moved);
    EXPECT_EQ(document().history().count(), 1u);
    EXPECT_EQ(view().selection().count(), 5u);
}

TEST_F(SelectionTest, KeysChooseTheConstraintDuringADrag) {
    // From the front, z is up on the screen: along Z the sideways part of the move is lost.
    run(ids::kViewFront);
    clickPoint(2, 0);
    const Point3 start = at(2, 0);
    int x = 0, y = 0;
    where(2, 0, x, y);
    window().sendButtonDown(platform::MouseButton::Left, x, y);
    window().sendMouseMove(x + 5, y - 5);
    window().sendText("z");
    EXPECT_EQ(view().dragConstraint(), MoveConstraint::AxisZ);
    EXPECT_NE(status().find("Moving along the Z axis"), std::string::npos) << status();
    window().sendMouseMove(x + 30, y - 30);
    EXPECT_EQ(at(2, 0).x, start.x);
    EXPECT_EQ(at(2, 0).y, start.y);
    EXPECT_GT(at(2, 0).z, start.z + 0.5);
    EXPECT_NE(status().find("Point 0, 2 at ("), std::string::npos) << status();
    // V: back to the view plane, where x follows too.
    window().sendText("v");
    window().sendMouseMove(x + 30, y - 31);
    EXPECT_GT(at(2, 0).x, start.x + 0.5);
    window().sendButtonUp(platform::MouseButton::Left, x + 30, y - 31);
    EXPECT_EQ(document().history().undoName(), "Move Point");

    // The menu's constraint holds for the next drags; Z seen end-on from the top moves nothing.
    run(ids::kMoveAlongZ);
    frame().updateCommandStates();
    EXPECT_EQ(view().moveAlong(), MoveConstraint::AxisZ);
    run(ids::kViewDefault);
    const std::string before = surface().toFileText();
    where(2, 0, x, y);
    drag(x, y, x + 30, y + 30);
    EXPECT_EQ(surface().toFileText(), before);
    EXPECT_EQ(document().history().count(), 1u);
}

TEST_F(SelectionTest, SoftMoveTakesTheNeighboursAlongAndIsKept) {
    dialogScript = [](platform::DialogHandle& d) {
        d.type(soft_move_ids::kRadius, "-1");
        d.click(platform::kIdOk);
        EXPECT_TRUE(d.isOpen());
        d.type(soft_move_ids::kRadius, "3");
        d.click(soft_move_ids::kLinear);
        d.click(platform::kIdOk);
    };
    run(ids::kSoftMove);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Radius"), std::string::npos);
    EXPECT_EQ(view().falloff().radius, 3.0);
    EXPECT_EQ(view().falloff().shape, FalloffShape::Linear);
    EXPECT_EQ(platform::storedReal("Edit/SoftMoveRadius", 0), 3.0);

    clickPoint(2, 2);
    const Point3 centre = at(2, 2);
    const Point3 near = at(2, 3);
    int x = 0, y = 0;
    where(2, 2, x, y);
    drag(x, y, x + 20, y, true);
    const double moved = at(2, 2).x - centre.x;
    EXPECT_NEAR(at(2, 3).x - near.x, moved * 2 / 3, 1e-9);
    // The points that go along are drawn between red and green while the drag lasts.
    const std::array<int, 3> blend = colourOf(surface(), 2, 3);
    EXPECT_NE(blend, kRed);
    EXPECT_NE(blend, kGreen);
    // '[' shrinks the radius by a step, for this drag and the next.
    window().sendText("[");
    EXPECT_EQ(view().falloff().radius, 2.0);
    EXPECT_NEAR(at(2, 3).x - near.x, moved / 2, 1e-9);
    // The same points, shown in the blend of their new weight.
    EXPECT_NE(colourOf(surface(), 2, 3), blend);
    EXPECT_NE(colourOf(surface(), 2, 3), kRed);
    window().sendButtonUp(platform::MouseButton::Left, x + 20, y);
    EXPECT_EQ(colourOf(surface(), 2, 3), kRed);
    EXPECT_EQ(document().history().undoName(), "Move Points");
    run(ids::kEditUndo);
    EXPECT_EQ(surface().toFileText(), original);
}

TEST_F(SelectionTest, NudgesInARowAreOneStep) {
    window().sendKey(platform::ViewKey::Right); // nothing selected: nothing moves
    EXPECT_EQ(document().history().count(), 0u);
    clickPoint(2, 2);
    // The box of the saddle's points is 10 x 10 x 10: a step of sqrt(300) / 100.
    const double step = std::sqrt(300.0) / 100;
    window().sendKey(platform::ViewKey::Right);
    window().sendKey(platform::ViewKey::Right);
    held = {platform::Key::Shift};
    window().sendKey(platform::ViewKey::Up);
    held.clear();
    EXPECT_NEAR(at(2, 2).x, 2 * step, 1e-9);
    EXPECT_NEAR(at(2, 2).y, 10 * step, 1e-9);
    EXPECT_EQ(document().history().count(), 1u);
    EXPECT_EQ(document().history().undoName(), "Nudge");
    // Page Up: towards the viewer, along z from the top.
    held = {platform::Key::Control};
    window().sendKey(platform::ViewKey::PageUp);
    held.clear();
    EXPECT_NEAR(at(2, 2).z, step / 10, 1e-9);
    EXPECT_EQ(document().history().count(), 1u);
    // A click ends the run.
    clickPoint(2, 2);
    window().sendKey(platform::ViewKey::Left);
    EXPECT_EQ(document().history().count(), 2u);
    run(ids::kEditUndo);
    run(ids::kEditUndo);
    EXPECT_EQ(surface().toFileText(), original);
}

TEST_F(SelectionTest, TransformScalesTheSelectionAboutItsCentroid) {
    clickPoint(0, 0);
    run(ids::kSelectRows); // row 0: y = -5, x from -5 to 5
    std::string appliesTo;
    std::string caption;
    dialogScript = [&](platform::DialogHandle& d) {
        appliesTo = d.text(transform_ids::kAppliesTo);
        caption = d.caption();
        d.type(transform_ids::kScaleX, "two");
        d.click(platform::kIdOk);
        EXPECT_TRUE(d.isOpen());
        d.type(transform_ids::kScaleX, "0.5");
        d.type(transform_ids::kMoveZ, "1");
        d.click(platform::kIdOk);
    };
    run(ids::kTransform);
    EXPECT_EQ(appliesTo, "5 selected points");
    EXPECT_EQ(caption, "Transform Selection");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Scale X: enter a number.");
    EXPECT_EQ(at(0, 4).x, 2.5);
    EXPECT_EQ(at(0, 4).z, -5.0 + 1.0);
    EXPECT_EQ(at(1, 4).x, 5.0);
    EXPECT_EQ(document().history().undoName(), "Transform");
    EXPECT_EQ(document().history().count(), 1u);
    run(ids::kEditUndo);
    EXPECT_EQ(surface().toFileText(), original);

    // Nothing selected: every point, and a scale of 0 is refused.
    run(ids::kSelectNone);
    dialogScript = [&](platform::DialogHandle& d) {
        appliesTo = d.text(transform_ids::kAppliesTo);
        caption = d.caption();
        d.type(transform_ids::kScaleY, "0");
        d.click(platform::kIdOk);
        EXPECT_TRUE(d.isOpen());
        d.click(platform::kIdCancel);
    };
    run(ids::kTransform);
    EXPECT_EQ(appliesTo, "every control point");
    EXPECT_EQ(caption, "Transform All Points");
    EXPECT_NE(messages.back().find("Scale Y"), std::string::npos);
    EXPECT_EQ(surface().toFileText(), original);
}

TEST_F(SelectionTest, TheWeightOfTheControlPointDialogGoesToEverySelectedPoint) {
    run(ids::kSelectAll);
    // A click on a selected point keeps the selection.
    clickPoint(2, 2);
    EXPECT_EQ(view().selection().count(), 25u);
    dialogScript = [](platform::DialogHandle& d) {
        d.type(control_point_ids::kWeight, "2");
        d.click(platform::kIdOk);
    };
    run(ids::kControlPoint);
    EXPECT_EQ(surface().getWeight(0, 0), 2.0);
    EXPECT_EQ(surface().getWeight(4, 4), 2.0);
    EXPECT_EQ(document().history().undoName(), "Set Weight");
    run(ids::kEditUndo);
    EXPECT_EQ(surface().toFileText(), original);
}

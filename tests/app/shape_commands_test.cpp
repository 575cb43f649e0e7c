// The shape operations in the running editor: each is one undo step that gives back the exact
// file text, each refusal a message with the surface unchanged, and Control Point types one
// point's coordinates.
#include "editor_fixture.h"

#include "dialogs/dialog_templates.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Drives the shape commands on a copy of the 5 x 5 saddle through menu commands, scripted dialogs
// and mouse events. A test calls startOnCopy first, then puts an answer in dialogScript before
// running a command whose dialog has to be filled in. Results are read back from the surface and
// the undo history, and refusals from messages. Whole states are compared as file text, so a
// change in anything the file records shows up, not just in the values a test looks at.
class ShapeCommandTest : public EditorTest {
protected:
    // copy_file without options throws if the target exists. The loop over the cases calls this
    // once per case, so scratchFolder() has to give a folder without a saddle.dat each time.
    void startOnCopy() {
        const std::string path = scratchFolder() + "/saddle.dat";
        std::filesystem::copy_file(sourcePath("examples/saddle.dat"), path);
        start({path});
        ASSERT_TRUE(view().surface().isUsable());
        view().scaleCamera(4);
    }
    std::string text() { return view().surface().toFileText(); }
    // Clicks the control point at grid (row, column) without moving it.
    void clickPoint(int row, int column) {
        int x = 0, y = 0;
        windowPosition(view().surface().getGrid()[row][column], x, y);
        window().sendButtonDown(platform::MouseButton::Left, x, y);
        window().sendButtonUp(platform::MouseButton::Left, x, y);
    }
};

TEST_F(ShapeCommandTest, EachOperationIsOneStepThatUndoesToTheExactText) {
    using Script = std::function<void(platform::DialogHandle&)>;
    const auto ok = [](platform::DialogHandle& d) { d.click(platform::kIdOk); };
    struct Case {
        platform::CommandId command;
        const char* step;
        // Empty for the commands that need no particular input; the loop then puts a plain OK in
        // its place.
        Script script;
        // The orders and the grid's shape (rows, columns) after the operation.
        std::pair<int, int> orders;
        std::pair<std::size_t, std::size_t> shape;
    };
    const std::vector<Case> cases = {
        {ids::kElevateDegree,
         "Elevate Degree",
         [](platform::DialogHandle& d) {
             // Choosing V raises the second order from 3 to 3 + 2 = 5 and leaves U alone. Five
             // control points of order 3 make three knot spans, and each gains two rows: 5 + 2 * 3
             // = 11.
             d.click(direction_ids::kChooseV);
             d.type(elevate_ids::kBy, "2");
             d.click(platform::kIdOk);
         },
         {3, 5},
         {5 + 2 * 3, 5}},
        {ids::kRefine,
         "Refine",
         [](platform::DialogHandle& d) {
             // Cutting a span into three parts takes two new knots, so the three spans add six
             // columns: 5 + 2 * 3 = 11. The orders stay as they were.
             d.type(refine_ids::kParts, "3");
             d.click(platform::kIdOk);
         },
         {3, 3},
         {5, 5 + 2 * 3}},
        {ids::kReverseU, "Reverse U", nullptr, {3, 3}, {5, 5}},
        {ids::kReverseV, "Reverse V", nullptr, {3, 3}, {5, 5}},
        {ids::kSwapUV, "Swap U and V", nullptr, {3, 3}, {5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        startOnCopy();
        // The evaluation point off the centre, where reversing and swapping move it.
        held = {platform::Key::Control};
        // The held keys count while the event is sent, so they are set before each turn and
        // cleared before the command runs.
        window().sendWheel(600, 10, 10);
        held = {platform::Key::Shift};
        window().sendWheel(-240, 10, 10);
        held.clear();
        // Taken after the wheel and before the command, as the reference for the operation, its
        // undo and its redo.
        const Point3 at = view().surface().getSurfacePoint();
        const std::string before = text();
        dialogScript = c.script ? c.script : Script(ok);
        run(c.command);
        ASSERT_TRUE(messages.empty()) << messages.front();
        const std::string after = text();
        // Without this, a command that did nothing to the surface could still pass the text
        // comparisons after undo and redo.
        EXPECT_NE(after, before);
        EXPECT_EQ(document().history().count(), 1u);
        EXPECT_EQ(document().history().undoName(), c.step);
        EXPECT_EQ(view().surface().getOrders(), c.orders);
        const ControlGrid grid = view().surface().getGrid();
        EXPECT_EQ(std::make_pair(grid.size(), grid[0].size()), c.shape);
        // The evaluation point stays on the same point of the surface.
        EXPECT_LT(distance(view().surface().getSurfacePoint(), at), 1e-9);

        run(ids::kEditUndo);
        EXPECT_EQ(text(), before);
        EXPECT_FALSE(document().isModified());
        EXPECT_LT(distance(view().surface().getSurfacePoint(), at), 1e-9);
        run(ids::kEditRedo);
        EXPECT_EQ(text(), after);
        EXPECT_LT(distance(view().surface().getSurfacePoint(), at), 1e-9);
    }
}

TEST_F(ShapeCommandTest, RemovingAnInsertedKnotIsAStepAndTooLargeAMoveIsRefused) {
    startOnCopy();
    const std::string original = text();
    const KnotVector knots = view().surface().getKnotsU();
    dialogScript = [](platform::DialogHandle& d) {
        // 0.5 lies inside the middle span, between the interior knots near 1/3 and 2/3, so it is a
        // new knot that can come out again without changing the shape.
        d.type(insert_knot_ids::kNewKnot, "0.5");
        d.click(platform::kIdOk);
    };
    run(ids::kInsertKnotU);
    const std::string inserted = text();
    dialogScript = [](platform::DialogHandle& d) {
        d.type(remove_knot_ids::kValue, "0.5");
        d.click(platform::kIdOk);
    };
    run(ids::kRemoveKnot);
    ASSERT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(document().history().undoName(), "Remove Knot");
    EXPECT_EQ(view().surface().getKnotsU(), knots);
    // Insertion added a sixth column; removal has to bring the row back to five points as well as
    // restore the knots.
    EXPECT_EQ(view().surface().getGrid()[0].size(), 5u);
    run(ids::kEditUndo);
    EXPECT_EQ(text(), inserted);
    run(ids::kEditUndo);
    EXPECT_EQ(text(), original);

    // The saddle's own interior knots carry its shape: removing one would move it. The refusal
    // shows over the dialog, which stays open with the value until Cancel.
    bool stayedOpen = false;
    std::string kept;
    // The script writes to locals captured by reference, and they are checked after the command
    // returns. It reads the dialog's state between OK and Cancel, the only moment that shows
    // whether the refusal left it open.
    dialogScript = [&](platform::DialogHandle& d) {
        d.type(remove_knot_ids::kValue, "0.333333");
        d.click(platform::kIdOk);
        stayedOpen = d.isOpen();
        kept = d.text(remove_knot_ids::kValue);
        d.click(platform::kIdCancel);
    };
    run(ids::kRemoveKnot);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(kept, "0.333333");
    // The successful removal left messages empty, so the single entry belongs to this refusal.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("would move the surface by"), std::string::npos) << messages[0];
    EXPECT_EQ(text(), original);
    // The two undos brought the index to 0. A refused removal that still recorded a step would
    // move it on.
    EXPECT_EQ(document().history().index(), 0u);
}

TEST_F(ShapeCommandTest, ControlPointTypesTheLastClickedPoint) {
    startOnCopy();
    run(ids::kControlPoint);
    ASSERT_EQ(messages.size(), 1u) << "nothing clicked yet";
    // The refusal has to go, or the later checks that messages is empty would fail on it.
    messages.clear();

    clickPoint(1, 3);
    const ControlGrid before = view().surface().getGrid();
    std::string shown;
    dialogScript = [&shown](platform::DialogHandle& d) {
        shown = d.text(control_point_ids::kIndices);
        // Column 3 of the saddle is at x = 2.5 * 3 - 5 = 2.5.
        EXPECT_EQ(d.text(control_point_ids::kX), "2.5");
        d.type(control_point_ids::kZ, "0.1");
        d.click(platform::kIdOk);
    };
    run(ids::kControlPoint);
    ASSERT_TRUE(messages.empty()) << messages.front();
    EXPECT_NE(shown.find('3'), std::string::npos) << shown;
    const ControlGrid after = view().surface().getGrid();
    // Goes over the whole grid, so that an edit reaching a neighbouring point, or changing x while
    // only z was typed, is caught.
    for (std::size_t i = 0; i < after.size(); ++i) {
        for (std::size_t j = 0; j < after[i].size(); ++j) {
            const bool edited = i == 1 && j == 3;
            EXPECT_EQ(after[i][j].z, edited ? 0.1 : before[i][j].z) << i << ", " << j;
            EXPECT_EQ(after[i][j].x, before[i][j].x);
        }
    }
    EXPECT_EQ(document().history().undoName(), "Move Point");
    run(ids::kEditUndo);
    EXPECT_TRUE(sameGrid(view().surface().getGrid(), before));

    // A weight typed there is one step too, and undo gives back the polynomial text.
    const std::string polynomial = text();
    // There is no new click: the dialog must still be on point (1, 3) after the move and its undo.
    // With only the weight changed, the step is named for the weight and not for a move.
    dialogScript = [](platform::DialogHandle& d) {
        EXPECT_EQ(d.text(control_point_ids::kWeight), "1");
        d.type(control_point_ids::kWeight, "0.5");
        d.click(platform::kIdOk);
    };
    run(ids::kControlPoint);
    ASSERT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(view().surface().getWeight(1, 3), 0.5);
    EXPECT_TRUE(view().surface().isRational());
    EXPECT_EQ(document().history().undoName(), "Set Weight");
    EXPECT_NE(text().find("weights[5][5] ="), std::string::npos);
    run(ids::kEditUndo);
    EXPECT_EQ(text(), polynomial);
    EXPECT_FALSE(view().surface().isRational());
    run(ids::kEditRedo);
    EXPECT_EQ(view().surface().getWeight(1, 3), 0.5);
    // Returns the history to index 0 and the surface to its starting state, which the last check
    // relies on.
    run(ids::kEditUndo);

    // The background menu offers it for the point under the right click.
    int x = 0, y = 0;
    windowPosition(view().surface().getGrid()[4][0], x, y);
    popupChoice = ids::kControlPoint;
    // Both the menu choice and the script are set before the right click, since the click itself
    // opens the menu and then the dialog.
    dialogScript = [&shown](platform::DialogHandle& d) {
        shown = d.text(control_point_ids::kX);
        d.click(platform::kIdCancel);
    };
    window().sendButtonDown(platform::MouseButton::Right, x, y);
    window().sendButtonUp(platform::MouseButton::Right, x, y);
    // Point (4, 0) has x = 2.5 * 0 - 5 = -5, while the point clicked earlier has 2.5. The value
    // therefore shows that the right click chose the point.
    EXPECT_EQ(shown, "-5");
    EXPECT_EQ(document().history().index(), 0u);
}

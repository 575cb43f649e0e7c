// Tests of the "Insert Knot" dialog: the read-only knots, the remembered value, refusals.
#include "dialogs/dialog_templates.h"
#include "dialogs/insert_knot_dlg.h"
#include "tests/dialogs/scripted.h"

#include <gtest/gtest.h>

namespace {

using platform::DialogHandle;
using platform::kIdCancel;
using platform::kIdOk;
namespace id = insert_knot_ids;

TEST(InsertKnotDialog, ShowsTheKnotsReadOnlyAndAsksForZeroAtFirst) {
    CInsertKnotDlg dialog;
    // m_newKnot is left at its initial value, which is the "0" expected in the input box.
    dialog.m_knots = {0, 0, 0, 0.5, 1, 1, 1};
    Scripted scripted([](DialogHandle& handle) {
        EXPECT_EQ(handle.caption(), "Insert Knot");
        EXPECT_EQ(handle.text(id::kKnots), "0 0 0 0.5 1 1 1 ");
        EXPECT_TRUE(handle.isReadOnly(id::kKnots));
        EXPECT_EQ(handle.text(id::kNewKnot), "0");
        // The template contains this control, but the dialog must keep it hidden.
        EXPECT_FALSE(handle.isVisible(id::kUnused));
        // Typing starts where a value is wanted, not in the read-only box.
        EXPECT_EQ(handle.focusedId(), id::kNewKnot);
        handle.click(kIdCancel);
    });
    EXPECT_EQ(dialog.runModal(), kIdCancel);
}

// One dialog object is run twice, since the remembered value lives in its m_newKnot member. The
// inner block ends the first script before the second one is installed.
TEST(InsertKnotDialog, RemembersTheConfirmedValueAndKeepsItOnCancel) {
    CInsertKnotDlg dialog;
    dialog.m_knots = {0, 0, 1.0 / 3.0, 1, 1};
    {
        Scripted scripted([](DialogHandle& handle) {
            handle.type(id::kNewKnot, "0.25");
            handle.click(kIdOk);
        });
        ASSERT_EQ(dialog.runModal(), kIdOk);
    }
    EXPECT_EQ(dialog.m_newKnot, 0.25);
    // OK only reports the new value; the knots stay as the caller set them.
    EXPECT_EQ(dialog.m_knots, (KnotVector{0, 0, 1.0 / 3.0, 1, 1}));

    std::string shown;
    Scripted scripted([&](DialogHandle& handle) {
        // Read before typing, so it shows what the dialog itself put in the box.
        shown = handle.text(id::kNewKnot);
        handle.type(id::kNewKnot, "0.75");
        handle.click(kIdCancel);
    });
    EXPECT_EQ(dialog.runModal(), kIdCancel);
    EXPECT_EQ(shown, "0.25");
    // The typed 0.75 is dropped and the 0.25 from the first run stays.
    EXPECT_EQ(dialog.m_newKnot, 0.25);
}

TEST(InsertKnotDialog, ANonNumberKeepsItOpenWithTheMessage) {
    CInsertKnotDlg dialog;
    bool stayedOpen = false;
    int focused = 0;
    Scripted scripted([&](DialogHandle& handle) {
        handle.type(id::kNewKnot, "abc");
        handle.click(kIdOk);
        // Recorded straight after the refused OK, while the dialog is still running.
        stayedOpen = handle.isOpen();
        focused = handle.focusedId();
        // A valid value and a second OK end the modal loop; the result checked below comes from
        // this click.
        handle.type(id::kNewKnot, "0.5");
        handle.click(kIdOk);
    });
    EXPECT_EQ(dialog.runModal(), kIdOk);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(focused, id::kNewKnot);
    // Exactly one message: the second OK must not add another.
    EXPECT_EQ(scripted.messages, std::vector<std::string>{"Please enter a number."});
    EXPECT_EQ(dialog.m_newKnot, 0.5);
}

} // namespace

// Tests of the shape dialogs (Elevate Degree, Remove Knot, Refine, Control Point): what they
// show for each direction, what reaches the members, and the refusals that keep them open.
#include "dialogs/control_point_dlg.h"
#include "dialogs/dialog_templates.h"
#include "dialogs/elevate_degree_dlg.h"
#include "dialogs/refine_dlg.h"
#include "dialogs/remove_knot_dlg.h"
#include "tests/dialogs/scripted.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using platform::DialogHandle;
using platform::kIdCancel;
using platform::kIdOk;
namespace dir = direction_ids;

// Typing `text` into `box` and pressing OK shows `message`, focuses the box, keeps the dialog
// open, and leaves the members as `same` says. `before` runs first (a direction to choose).
struct Refusal {
    // This runs before the text is typed, and the order matters: in the Remove Knot dialog,
    // choosing a direction or stepping to the next knot rewrites the knot box and would replace
    // the typed text. It may be null when the dialog is used as it opens.
    std::function<void(DialogHandle&)> before;
    int box;
    std::string text;
    std::string message;
};

// The same dialog object is shown for each case in turn, so a member changed by one refusal would
// disturb the cases after it. expectRefused() installs its own responders and clears them when it
// returns, so a Scripted object made earlier by the caller no longer answers afterwards; showing a
// dialog after this call needs a new one.
void expectRefusals(platform::Dialog& dialog, const std::vector<Refusal>& refusals,
                    const std::function<void()>& expectMembersKept) {
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.message);
        expectRefused(dialog, r.box, r.text, r.message, r.before);
        expectMembersKept();
    }
}

void chooseV(DialogHandle& handle) {
    handle.click(dir::kChooseV);
}

TEST(ElevateDegreeDialog, ShowsTheOrderOfTheChosenDirection) {
    ElevateDegreeDialog dialog;
    dialog.orderU = 4;
    dialog.orderV = 2;
    Scripted scripted([](DialogHandle& handle) {
        namespace id = elevate_ids;
        EXPECT_EQ(handle.caption(), "Elevate Degree");
        EXPECT_EQ(handle.templateId(), kElevateDegreeDialogId);
        EXPECT_TRUE(handle.isChecked(dir::kChooseU));
        EXPECT_FALSE(handle.isChecked(dir::kChooseV));
        EXPECT_EQ(handle.text(dir::kChooseU), "U");
        EXPECT_EQ(handle.text(dir::kChooseV), "V");
        EXPECT_EQ(handle.text(id::kOrder), "4");
        EXPECT_EQ(handle.text(id::kBy), "1");
        EXPECT_EQ(handle.focusedId(), id::kBy);
        handle.click(dir::kChooseV);
        // One direction at a time: the radio buttons are one group.
        EXPECT_TRUE(handle.isChecked(dir::kChooseV));
        EXPECT_FALSE(handle.isChecked(dir::kChooseU));
        EXPECT_EQ(handle.text(id::kOrder), "2");
        handle.type(id::kBy, " 3 ");
        handle.click(kIdOk);
    });
    ASSERT_EQ(dialog.runModal(), kIdOk);
    EXPECT_EQ(dialog.direction, ParamDirection::V);
    EXPECT_EQ(dialog.by, 3);

    // The direction and the amount persist to the next showing.
    std::string shown;
    Scripted again([&](DialogHandle& handle) {
        shown = std::string(handle.isChecked(dir::kChooseV) ? "V" : "U") + " " +
                handle.text(elevate_ids::kBy);
    });
    dialog.runModal();
    EXPECT_EQ(shown, "V 3");
}

TEST(ElevateDegreeDialog, RefusesWhatCannotBeRaised) {
    ElevateDegreeDialog dialog;
    dialog.orderU = 26;
    dialog.orderV = 4;
    namespace id = elevate_ids;
    // The largest amount is 26 - 4 = 22 in V, so 23 is the first one refused. The last case
    // chooses no direction and expects a message about U, so the V chosen in the cancelled
    // showings before it must not have been kept.
    expectRefusals(dialog,
                   {{chooseV, id::kBy, "x", "Raise by: enter a whole number."},
                    {chooseV, id::kBy, "1.5", "Raise by: enter a whole number."},
                    {chooseV, id::kBy, "0", "Raise by must be at least 1."},
                    {chooseV, id::kBy, "23",
                     "Raise by can be at most 22: the order in V is 4 and the largest order 26."},
                    {nullptr, id::kBy, "1", "The order in U is already the largest, 26."}},
                   [&] { EXPECT_EQ(dialog.by, 1); });
}

// In U, ten knots of order 3 belong to 7 control points. The domain runs from knots[2] = 0 to
// knots[7] = 1, which leaves 0.25, 0.5 twice and 0.8333333333333333 as interior knots. The tests
// below depend on 0.5 being double and 0.25 single. The members value and times keep their initial
// 0 and 1.
struct FilledRemoveKnot : RemoveKnotDialog {
    FilledRemoveKnot() {
        orderU = 3;
        orderV = 2;
        knotsU = {0, 0, 0, 0.25, 0.5, 0.5, 1.0 / 3.0 + 0.5, 1, 1, 1};
        knotsV = {-1, 0, 2, 3, 4};
        tolerance = 1.5e-8;
    }
};

TEST(RemoveKnotDialog, OffersTheInteriorKnotsOfTheChosenDirection) {
    FilledRemoveKnot dialog;
    Scripted scripted([](DialogHandle& handle) {
        namespace id = remove_knot_ids;
        EXPECT_EQ(handle.caption(), "Remove Knot");
        // The list repeats the double knot 0.5, while the step buttons treat it as one stop: 0.25,
        // 0.5, 0.8333333333333333.
        EXPECT_EQ(handle.text(id::kKnots), "0.25 0.5 0.5 0.8333333333333333 ");
        EXPECT_TRUE(handle.isReadOnly(id::kKnots));
        // Not a knot at first (0): the box starts at the first interior knot.
        EXPECT_EQ(handle.text(id::kValue), "0.25");
        EXPECT_EQ(handle.text(id::kTimes), "1");
        EXPECT_EQ(handle.text(id::kTolerance), "1.5e-08");
        EXPECT_EQ(handle.focusedId(), id::kValue);
        // ">" and "<" step through the distinct knots and stop at the ends.
        handle.click(id::kNext);
        EXPECT_EQ(handle.text(id::kValue), "0.5");
        handle.click(id::kNext);
        handle.click(id::kNext);
        EXPECT_EQ(handle.text(id::kValue), "0.8333333333333333");
        // 0.3 is not a knot, so stepping back has to work from the typed number and land on 0.25,
        // the nearest distinct knot below it.
        handle.type(id::kValue, "0.3");
        handle.click(id::kPrevious);
        EXPECT_EQ(handle.text(id::kValue), "0.25");
        handle.click(id::kPrevious);
        EXPECT_EQ(handle.text(id::kValue), "0.25");
        // V (order 2 on -1 0 2 3 4: domain [0, 3]) has the one interior knot 2.
        handle.click(dir::kChooseV);
        EXPECT_EQ(handle.text(id::kKnots), "2 ");
        EXPECT_EQ(handle.text(id::kValue), "2");
        // Returning to U has to bring the box back to 0.25, so that one step gives the 0.5 checked
        // after OK. Removing it twice is allowed because it occurs twice.
        handle.click(dir::kChooseU);
        handle.click(id::kNext);
        handle.type(id::kTimes, "2");
        handle.type(id::kTolerance, "0.001");
        handle.click(kIdOk);
    });
    ASSERT_EQ(dialog.runModal(), kIdOk);
    EXPECT_EQ(dialog.direction, ParamDirection::U);
    EXPECT_EQ(dialog.value, 0.5);
    EXPECT_EQ(dialog.times, 2);
    EXPECT_EQ(dialog.tolerance, 0.001);
}

TEST(RemoveKnotDialog, RefusesValuesTheSurfaceWouldRefuse) {
    FilledRemoveKnot dialog;
    namespace id = remove_knot_ids;
    // This moves the box from the opening knot 0.25 to 0.5, which raises the limit for Times from
    // 1 to 2. The case that uses it therefore needs 3 to be refused, where the case without it is
    // refused at 2.
    auto next = [](DialogHandle& handle) { handle.click(id::kNext); };
    expectRefusals(dialog,
                   {{nullptr, id::kValue, "0.3",
                     "Knot: 0.3 is not a knot of U; the interior knots near it are 0.25 and 0.5."},
                    {nullptr, id::kValue, "1",
                     "Knot: 1 is an end of the domain [0, 1] of U; only interior "
                     "knots can be removed."},
                    {chooseV, id::kValue, "0.5",
                     "Knot: 0.5 is not a knot of V; the nearest interior knot "
                     "is 2."},
                    {nullptr, id::kValue, "a", "Knot: enter a number."},
                    {nullptr, id::kTimes, "0", "Times must be at least 1."},
                    {nullptr, id::kTimes, "2", "Times can be at most 1: 0.25 occurs once in U."},
                    {next, id::kTimes, "3", "Times can be at most 2: 0.5 occurs twice in U."},
                    {nullptr, id::kTolerance, "-1e-9", "Tolerance cannot be negative."},
                    {nullptr, id::kTolerance, "1e-9 2", "Tolerance: enter a number."}},
                   [&] {
                       // The member is still 0 although the box showed 0.25. The first interior
                       // knot is offered in the box and reaches the member through an accepted OK.
                       EXPECT_EQ(dialog.value, 0.0);
                       EXPECT_EQ(dialog.times, 1);
                       EXPECT_EQ(dialog.tolerance, 1.5e-8);
                   });
}

TEST(RefineDialog, ShowsTheSpansAndRefusesTooFewOrTooManyParts) {
    RefineDialog dialog;
    dialog.orderU = 3;
    dialog.orderV = 4;
    dialog.knotsU = {0, 0, 0, 0.5, 0.5, 1, 1, 1}; // 5 points, 2 spans
    dialog.knotsV = {0, 0, 0, 0, 1, 1, 1, 1};     // 4 points, 1 span
    Scripted scripted([](DialogHandle& handle) {
        namespace id = refine_ids;
        EXPECT_EQ(handle.caption(), "Refine");
        EXPECT_EQ(handle.text(id::kSpans), "2");
        EXPECT_EQ(handle.text(id::kParts), "2");
        handle.click(dir::kChooseV);
        EXPECT_EQ(handle.text(id::kSpans), "1");
        handle.type(id::kParts, "4");
        handle.click(kIdOk);
    });
    ASSERT_EQ(dialog.runModal(), kIdOk);
    EXPECT_EQ(dialog.direction, ParamDirection::V);
    EXPECT_EQ(dialog.parts, 4);

    // The accepted OK above stored V as the direction. The refusals below are worked out for U, so
    // it has to be set back.
    dialog.direction = ParamDirection::U;
    // Splitting a span into n parts adds n - 1 control points. U has 5 points and 2 spans, so 499
    // parts give 5 + 2 * 498 = 1001, just over the limit of 1000, while 498 parts would give 999.
    expectRefusals(
        dialog,
        {{nullptr, refine_ids::kParts, "1", "Parts per span must be at least 2."},
         {nullptr, refine_ids::kParts, "two", "Parts per span: enter a whole number."},
         {nullptr, refine_ids::kParts, "499",
          "Parts per span: 499 would give 1001 control points along U, more than 1000."}},
        [&] { EXPECT_EQ(dialog.parts, 4); });
}

TEST(ControlPointDialog, ShowsTheIndicesAndExactCoordinates) {
    ControlPointDialog dialog;
    dialog.column = 2;
    dialog.row = 3;
    // The coordinates need different kinds of text: one third needs sixteen digits, -5 has to
    // appear without decimals, and 1e-20 would turn into zero with a fixed number of decimals.
    dialog.point = Point3(1.0 / 3.0, -5, 1e-20);
    Scripted scripted([](DialogHandle& handle) {
        namespace id = control_point_ids;
        EXPECT_EQ(handle.caption(), "Control Point");
        EXPECT_EQ(handle.text(id::kIndices), "I = 2 along U, J = 3 along V");
        EXPECT_TRUE(handle.isReadOnly(id::kIndices));
        EXPECT_EQ(handle.text(id::kX), "0.3333333333333333");
        EXPECT_EQ(handle.text(id::kY), "-5");
        EXPECT_EQ(handle.text(id::kZ), "1e-20");
        EXPECT_EQ(handle.focusedId(), id::kX);
        handle.click(kIdOk);
    });
    ASSERT_EQ(dialog.runModal(), kIdOk);
    // OK without an edit moves nothing.
    EXPECT_EQ(dialog.point.x, 1.0 / 3.0);
    EXPECT_EQ(dialog.point.y, -5);
    EXPECT_EQ(dialog.point.z, 1e-20);

    Scripted typed([](DialogHandle& handle) {
        // Y is the box that changes, and it takes exponent notation: 2.5e1 is stored as 25.
        handle.type(control_point_ids::kY, "2.5e1");
        handle.click(kIdOk);
    });
    ASSERT_EQ(dialog.runModal(), kIdOk);
    EXPECT_EQ(dialog.point.y, 25);

    // The decimal separator is a point, so "1,5" is refused and not read as 1. An empty box is an
    // error too and does not stand for zero.
    expectRefusals(dialog,
                   {{nullptr, control_point_ids::kX, "", "X: enter a number."},
                    {nullptr, control_point_ids::kY, "1,5", "Y: enter a number."},
                    {nullptr, control_point_ids::kZ, "1e999", "Z: enter a number."}},
                   [&] { EXPECT_EQ(dialog.point.y, 25); });
}

TEST(ControlPointDialog, ShowsAndTakesTheWeight) {
    namespace id = control_point_ids;
    ControlPointDialog dialog;
    // Half the square root of two is irrational, so the box has to show enough digits for the
    // exact comparison after an unedited OK.
    dialog.weight = std::sqrt(2.0) / 2;
    Scripted scripted([](DialogHandle& handle) {
        EXPECT_EQ(handle.text(id::kWeight), "0.7071067811865476");
        handle.click(kIdOk);
    });
    ASSERT_EQ(dialog.runModal(), kIdOk);
    EXPECT_EQ(dialog.weight, std::sqrt(2.0) / 2);

    Scripted typed([](DialogHandle& handle) {
        handle.type(id::kWeight, "0.5");
        handle.click(kIdOk);
    });
    ASSERT_EQ(dialog.runModal(), kIdOk);
    EXPECT_EQ(dialog.weight, 0.5);

    // Two messages are told apart here. Text that is not a finite number, such as "nan", "1e999"
    // or an empty box, gets the plain one. A readable number that is not above 0 gets the one
    // naming the limit, and "-0" belongs there because negative zero compares equal to zero.
    expectRefusals(dialog,
                   {{nullptr, id::kWeight, "0", "Weight: enter a number above 0."},
                    {nullptr, id::kWeight, "-0", "Weight: enter a number above 0."},
                    {nullptr, id::kWeight, "-2", "Weight: enter a number above 0."},
                    {nullptr, id::kWeight, "nan", "Weight: enter a number."},
                    {nullptr, id::kWeight, "1e999", "Weight: enter a number."},
                    {nullptr, id::kWeight, "", "Weight: enter a number."}},
                   [&] { EXPECT_EQ(dialog.weight, 0.5); });
}

} // namespace

// Tests of the new-surface dialog: defaults, refusals, the two imports and the knot fit.
#include "dialogs/dialog_templates.h"
#include "dialogs/new_surface_dlg.h"
#include "io/surface_file_reader.h"
#include "tests/dialogs/scripted.h"

#include <gtest/gtest.h>

namespace {

using platform::DialogHandle;
using platform::kIdCancel;
using platform::kIdOk;
namespace id = new_surface_ids;

// The six boxes in the order counts U, V, orders U, V, knots U, V.
std::vector<std::string> boxes(const DialogHandle& handle) {
    std::vector<std::string> texts;
    for (int box : {id::kCountU, id::kCountV, id::kOrderU, id::kOrderV, id::kKnotsU, id::kKnotsV}) {
        texts.push_back(handle.text(box));
    }
    return texts;
}

// One box of each pair (counts, orders, knots) is changed and its partner keeps its opening text.
// An import that overwrites a box it should leave, or skips one it should fill, therefore shows up
// in the comparison that follows.
void typeUserValues(DialogHandle& handle) {
    handle.type(id::kCountU, "9");
    handle.type(id::kOrderV, "4");
    handle.type(id::kKnotsU, "typed");
}

// This is what boxes() returns once typeUserValues() has run on a fresh dialog: 9, 4 and "typed"
// sit in count U, order V and knots U, beside the opening 3, 3 and the empty knots V. Change it
// together with that function.
const std::vector<std::string> kTyped{"9", "3", "3", "4", "typed", ""};

TEST(NewSurfaceDialog, OpensWithDefaultsAndOkGivesEmptyKnots) {
    CNewSurfaceDlg dialog;
    std::vector<std::string> shown;
    // The script does not run here. It runs inside runModal(), so the Scripted object has to exist
    // before that call, and whatever the script captures by reference has to outlive it.
    Scripted scripted([&](DialogHandle& handle) {
        EXPECT_EQ(handle.caption(), "Dialog");
        EXPECT_EQ(handle.text(id::kImportAll), "Import All\nSurface Data");
        EXPECT_EQ(handle.text(id::kImportKnots), "Import Knots");
        shown = boxes(handle);
        handle.click(kIdOk);
    });
    ASSERT_EQ(dialog.runModal(), kIdOk);
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "3", "3", "3", "", ""}));
    EXPECT_EQ(dialog.m_countU, 3);
    EXPECT_TRUE(dialog.m_knotsU.empty());
    EXPECT_TRUE(dialog.m_knotsV.empty());
}

struct Refusal {
    int box;
    std::string text;
    std::string message;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of Refusal. Without it a failing case would be printed as raw bytes.
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.box << " '" << r.text << "'";
}

class NewSurfaceRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(NewSurfaceRefusal, NamesTheBoxAndStaysOpen) {
    const Refusal& refusal = GetParam();
    CNewSurfaceDlg dialog;
    // The helper also cancels the dialog after the refused OK, so the two checks below see the
    // members as they are once the dialog has closed.
    expectRefused(dialog, refusal.box, refusal.text, refusal.message);
    EXPECT_EQ(dialog.m_countU, 3);
    EXPECT_EQ(dialog.m_orderV, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, NewSurfaceRefusal,
    testing::Values(
        Refusal{id::kCountU, "1", "Number of control points in U must be at least 2."},
        Refusal{id::kCountV, "-4", "Number of control points in V must be at least 2."},
        Refusal{id::kCountU, "100000", "Number of control points in U can be at most 1000."},
        Refusal{id::kOrderU, "0", "BSpline surface order in U must be at least 1."},
        Refusal{id::kOrderU, "27",
                "BSpline surface order in U can be at most 26, the largest order that is drawn."},
        Refusal{id::kOrderV, "5000",
                "BSpline surface order in V can be at most 26, the largest order that is drawn."},
        // Three control points by default: a fourth order would leave the surface undrawn.
        Refusal{id::kOrderU, "4",
                "The order in U can be at most 3, the number of control points in U."},
        Refusal{id::kOrderV, "x", "Please enter an integer."},
        Refusal{id::kKnotsU, "0 0 a 1", "Knot vector U: \"a\" is not a number."},
        Refusal{id::kKnotsV, "0 0 1 1 1e400", "Knot vector V: \"1e400\" is not a number."},
        Refusal{id::kKnotsU, "0 0 0 1 0.5 1",
                "The knots in U must not decrease: 1 is followed by 0.5."},
        Refusal{id::kKnotsV, "0 0 0 1 1 -1",
                "The knots in V must not decrease: 1 is followed by -1."},
        Refusal{id::kKnotsV, "0 0 0 NaN 1 1", "Knot vector V: \"NaN\" is not a number."}));

TEST(NewSurfaceDialog, SmallestCountsAndOrdersAreAccepted) {
    CNewSurfaceDlg dialog;
    Scripted scripted([](DialogHandle& handle) {
        handle.type(id::kCountU, "2");
        handle.type(id::kCountV, "2");
        handle.type(id::kOrderU, "1");
        handle.type(id::kOrderV, "2");
        // Four values fit here, since 2 control points plus order 2 make 4. Knots U is left empty,
        // which OK accepts as well.
        handle.type(id::kKnotsV, "0 0 1 1");
        handle.click(kIdOk);
    });
    ASSERT_EQ(dialog.runModal(), kIdOk);
    EXPECT_EQ(dialog.m_countU, 2);
    EXPECT_EQ(dialog.m_orderU, 1);
    EXPECT_EQ(dialog.m_knotsV, (KnotVector{0, 0, 1, 1}));
    EXPECT_TRUE(scripted.messages.empty());
}

TEST(NewSurfaceDialog, ImportAllFillsEveryBoxFromTheFile) {
    CNewSurfaceDlg dialog;
    std::vector<std::string> shown;
    Scripted scripted([&](DialogHandle& handle) {
        // The boxes are edited first, so the import has to replace typed text as well as defaults.
        typeUserValues(handle);
        handle.click(id::kImportAll);
        shown = boxes(handle);
        handle.click(kIdOk);
    });
    scripted.fileAnswers = {fixturePath("surface_4x3.dat")};
    ASSERT_EQ(dialog.runModal(), kIdOk);
    // The lengths follow from the counts and orders: 4 + 3 = 7 knots in U and 3 + 2 = 5 in V. The
    // text has a space after each knot, the last one included, so the comparison needs the
    // trailing spaces.
    EXPECT_EQ(shown, (std::vector<std::string>{"4", "3", "3", "2", "0 0 0 0.5 1 1 1 ",
                                               "0 0 0.3333333333333333 1 1 "}));
    ASSERT_EQ(scripted.fileDialogs.size(), 1u);
    EXPECT_EQ(scripted.fileDialogs[0].mode(), platform::FileDialogMode::Open);
    EXPECT_EQ(scripted.fileDialogs[0].defaultExtension(), "dat");
    // The knots reach the member through the text of the box when OK is pressed. Exact equality
    // holds because the sixteen digits shown read back as the same double.
    EXPECT_EQ(dialog.m_knotsV, (KnotVector{0, 0, 0.3333333333333333, 1, 1}));
    EXPECT_TRUE(CNewSurfaceDlg::knotsFit(dialog.m_countU, dialog.m_orderU, dialog.m_knotsU));
    EXPECT_TRUE(CNewSurfaceDlg::knotsFit(dialog.m_countV, dialog.m_orderV, dialog.m_knotsV));
    EXPECT_TRUE(scripted.messages.empty());
}

TEST(NewSurfaceDialog, ImportKnotsFillsOnlyTheKnotBoxes) {
    CNewSurfaceDlg dialog;
    std::vector<std::string> shown;
    Scripted scripted([&](DialogHandle& handle) {
        typeUserValues(handle);
        handle.click(id::kImportKnots);
        shown = boxes(handle);
        handle.click(kIdCancel);
    });
    scripted.fileAnswers = {fixturePath("surface_4x3.dat")};
    dialog.runModal();
    // The counts and orders stay as typed even though the imported knots do not fit them: 9
    // control points of order 3 would need 12 knots in U, and the file brings 7.
    EXPECT_EQ(shown, (std::vector<std::string>{"9", "3", "3", "4", "0 0 0 0.5 1 1 1 ",
                                               "0 0 0.3333333333333333 1 1 "}));
}

TEST(NewSurfaceDialog, AFailedOrCancelledImportChangesNoBox) {
    SurfaceFileReader reference;
    // Reading the broken file directly gives the reader's own wording, so the message check below
    // follows that wording if it changes. The assertion stops the test if the fixture turns out to
    // be readable.
    ASSERT_FALSE(reference.read(fixturePath("broken_points.dat")));
    const std::string reason = reference.error();
    ASSERT_FALSE(reason.empty());

    for (const int button : {id::kImportAll, id::kImportKnots}) {
        CNewSurfaceDlg dialog;
        std::vector<std::vector<std::string>> shown;
        Scripted scripted([&](DialogHandle& handle) {
            typeUserValues(handle);
            // The three clicks use up the three file answers in order: the broken file, the
            // missing file, then a cancelled choice.
            for (int attempt = 0; attempt < 3; ++attempt) {
                handle.click(button);
                shown.push_back(boxes(handle));
            }
            handle.click(kIdCancel);
        });
        scripted.fileAnswers = {fixturePath("broken_points.dat"), fixturePath("missing.dat"),
                                std::nullopt};
        dialog.runModal();
        // The boxes are recorded after each click, so a change made by one attempt and undone by a
        // later one would still be seen.
        EXPECT_EQ(shown, (std::vector<std::vector<std::string>>(3, kTyped))) << button;
        // Three attempts give two messages, because cancelling the file choice reports nothing.
        // The assertion has to stop the test on a wrong size, since both entries are indexed next.
        ASSERT_EQ(scripted.messages.size(), 2u) << button;
        EXPECT_EQ(scripted.messages[0],
                  "Could not import " + fixturePath("broken_points.dat") + ": " + reason);
        EXPECT_NE(scripted.messages[1].find(fixturePath("missing.dat")), std::string::npos);
    }
}

struct FitCase {
    int count;
    int order;
    KnotVector knots;
    bool fits;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.count << "/" << c.order;
}

class KnotsFit : public testing::TestWithParam<FitCase> {};

// The third argument of knotsFit() is judged together with the other two: the same knots can fit
// one pair of count and order and not another.
TEST_P(KnotsFit, NeedsCountPlusOrderNonDecreasingValuesOverANonEmptyDomain) {
    const FitCase& c = GetParam();
    EXPECT_EQ(CNewSurfaceDlg::knotsFit(c.count, c.order, c.knots), c.fits);
}

// The number of knots has to be count + order, as in 4 + 3 = 7. The repeated 0.2 is accepted
// because equal neighbours do not decrease. Six zeros have the right number and order, but the
// domain runs from 0 to 0. In the last two cases the number of knots also matches, 0 + 3 and 3 +
// 0, and they still have to be refused for the zero count or order.
INSTANTIATE_TEST_SUITE_P(
    Cases, KnotsFit,
    testing::Values(FitCase{3, 3, {0, 0, 0, 1, 1, 1}, true},
                    FitCase{4, 3, {0, 0, 0, 0.5, 1, 1, 1}, true},
                    FitCase{4, 2, {0, 0, 0.2, 0.2, 1, 1}, true},
                    FitCase{3, 3, {0, 0, 0, 1, 1}, false},       // one short
                    FitCase{3, 3, {0, 0, 0, 1, 1, 1, 1}, false}, // one too many
                    FitCase{3, 3, {}, false},
                    FitCase{3, 3, {0, 0, 1, 0.5, 1, 1}, false}, // decreasing
                    FitCase{3, 3, {0, 0, 0, 0, 0, 0}, false},   // empty domain
                    FitCase{0, 3, {0, 0, 0}, false}, FitCase{3, 0, {0, 0, 1}, false}));

} // namespace

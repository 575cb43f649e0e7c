// Tests of the "Globals" dialog: shown values, exact knots, refusals.
#include "dialogs/dialog_templates.h"
#include "dialogs/globals_dlg.h"
#include "tests/dialogs/scripted.h"

#include <gtest/gtest.h>

namespace {

using platform::DialogHandle;
using platform::kIdCancel;
using platform::kIdOk;
namespace id = globals_ids;

// Filled as the Surface Attributes command fills it, with knots that need every digit.
struct FilledGlobals : CGlobalsDlg {
    FilledGlobals() {
        m_orderU = 3;
        m_orderV = 4;
        m_samplesU = 300;
        m_samplesV = 200;
        m_isoCurvesU = 40;
        m_isoCurvesV = 0;
        m_knotsU = {0, 0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1, 1};
        m_knotsV = {0, 0, 0, 0, 1, 1, 1, 1};
        // 30 points in U lie above the largest order of 26, so typing 27 meets that limit and not
        // the point count. In V the 4 points equal the order, so 4 is still accepted and 5 is
        // refused.
        m_pointsU = 30;
        m_pointsV = 4;
    }
};

TEST(GlobalsDialog, ShowsTheMembersWithKnotsAsText) {
    CGlobalsDlg fresh;
    // A new dialog holds zeros and empty knots; the caller has to fill the members before
    // runModal().
    EXPECT_EQ(fresh.m_orderU, 0);
    EXPECT_TRUE(fresh.m_knotsU.empty());

    FilledGlobals dialog;
    // Short knots replace the thirds so that the expected text stays readable.
    dialog.m_knotsU = {0, 0, 0, 1, 1, 1};
    std::vector<std::string> shown;
    // The script runs inside runModal(), so the Scripted object must be created first and live
    // until the call returns.
    Scripted scripted([&](DialogHandle& handle) {
        EXPECT_EQ(handle.caption(), "Globals");
        // Relies on the box ids being consecutive, in the order orders, samples, curves, knots. A
        // new id in between would change the list compared below.
        for (int box = id::kOrderU; box <= id::kKnotsV; ++box) {
            shown.push_back(handle.text(box));
        }
        handle.click(kIdCancel);
    });
    EXPECT_EQ(dialog.runModal(), kIdCancel);
    // Each knot is followed by a space, the last one too.
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "4", "300", "200", "40", "0", "0 0 0 1 1 1 ",
                                               "0 0 0 0 1 1 1 1 "}));
}

TEST(GlobalsDialog, OkWithoutAnEditGivesBackEveryKnotExactly) {
    FilledGlobals dialog;
    const FilledGlobals before;
    Scripted scripted([](DialogHandle& handle) { handle.click(kIdOk); });
    ASSERT_EQ(dialog.runModal(), kIdOk);
    // Compared without a tolerance: opening the dialog and pressing OK must not move a knot such
    // as 1/3 even by its last bit.
    EXPECT_EQ(dialog.m_knotsU, before.m_knotsU);
    EXPECT_EQ(dialog.m_knotsV, before.m_knotsV);
    EXPECT_EQ(dialog.m_samplesU, 300);
    EXPECT_TRUE(scripted.messages.empty());
}

TEST(GlobalsDialog, EditedValuesReachTheMembers) {
    FilledGlobals dialog;
    Scripted scripted([](DialogHandle& handle) {
        // Order 1, one sample and no curves are the smallest values accepted; one less is refused
        // in the table further down.
        handle.type(id::kOrderU, "1");
        handle.type(id::kSamplesV, "1");
        handle.type(id::kIsoCurvesU, "0");
        // Mixed blanks, a tab and both exponent forms are read as 0, 0, 0.001 and 200.
        handle.type(id::kKnotsU, "  0\t0 1e-3 2E2  ");
        // An empty box is valid and gives an empty knot vector, not a refusal.
        handle.type(id::kKnotsV, "");
        handle.click(kIdOk);
    });
    ASSERT_EQ(dialog.runModal(), kIdOk);
    EXPECT_EQ(dialog.m_orderU, 1);
    EXPECT_EQ(dialog.m_samplesV, 1);
    EXPECT_EQ(dialog.m_isoCurvesU, 0);
    EXPECT_EQ(dialog.m_knotsU, (KnotVector{0, 0, 0.001, 200}));
    EXPECT_TRUE(dialog.m_knotsV.empty());
}

struct Refusal {
    int box;
    std::string text;
    std::string message;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Refusal. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.box << " '" << r.text << "'";
}

class GlobalsRefusal : public testing::TestWithParam<Refusal> {};

// One wrong box must hold back the whole transfer, so members of other boxes are compared along
// with the refused one.
TEST_P(GlobalsRefusal, NamesTheBoxAndStaysOpenWithTheMembersKept) {
    const Refusal& refusal = GetParam();
    FilledGlobals dialog;
    const FilledGlobals before;
    expectRefused(dialog, refusal.box, refusal.text, refusal.message);
    EXPECT_EQ(dialog.m_orderU, before.m_orderU);
    EXPECT_EQ(dialog.m_samplesU, before.m_samplesU);
    EXPECT_EQ(dialog.m_isoCurvesV, before.m_isoCurvesV);
    EXPECT_EQ(dialog.m_knotsU, before.m_knotsU);
    EXPECT_EQ(dialog.m_knotsV, before.m_knotsV);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, GlobalsRefusal,
    testing::Values(
        Refusal{id::kOrderU, "x", "Please enter an integer."},
        Refusal{id::kOrderU, "0", "Order U must be at least 1."},
        Refusal{id::kOrderV, "-3", "Order V must be at least 1."},
        Refusal{id::kOrderU, "27", "Order U can be at most 26, the largest order that is drawn."},
        Refusal{id::kOrderV, "5",
                "The order in V can be at most 4, the number of control points in V."},
        Refusal{id::kSamplesU, "0", "Samples per curve U must be at least 1."},
        Refusal{id::kSamplesV, "-1", "Samples per curve V must be at least 1."},
        Refusal{id::kIsoCurvesU, "-1", "Isoparametric curves U cannot be negative."},
        Refusal{id::kIsoCurvesV, "-2", "Isoparametric curves V cannot be negative."},
        Refusal{id::kSamplesV, "1000000000", "Samples per curve V can be at most 10000."},
        Refusal{id::kIsoCurvesU, "501", "Isoparametric curves U can be at most 500."},
        Refusal{id::kKnotsU, "0 0 0.5x 1", "Knots U: \"0.5x\" is not a number."},
        Refusal{id::kKnotsV, "0, 1", "Knots V: \"0,\" is not a number."},
        // Knots out of order: the surface would vanish and its file would not read back.
        Refusal{id::kKnotsU, "0 0 0 1 0.5 1 1 1",
                "The knots in U must not decrease: 1 is followed by 0.5."},
        Refusal{id::kKnotsV, "1 1 1 1 0 0 0 0",
                "The knots in V must not decrease: 1 is followed by 0."},
        Refusal{id::kKnotsU, "0 0 0 0.25 0.75 0.5 1 1",
                "The knots in U must not decrease: 0.75 is followed by 0.5."},
        Refusal{id::kKnotsV, "0 0 0 nan 1 1 1", "Knots V: \"nan\" is not a number."},
        Refusal{id::kKnotsU, "0 0 0 inf 1 1 1", "Knots U: \"inf\" is not a number."},
        Refusal{id::kKnotsU, "0 0 -inf 1", "Knots U: \"-inf\" is not a number."}));

TEST(GlobalsDialog, OrdersUpToTheControlPointsOrTheLargestOrderAreTaken) {
    // The limits themselves are allowed: order 4 with 4 points, and 26 with 30 points. In the last
    // case 0 points means there is no grid, so 26 is taken although it is larger than the count.
    struct Case {
        int points;
        std::string typed;
        int taken;
    };
    // With no grid only the largest order bounds the box.
    for (const Case& c : {Case{4, "4", 4}, Case{30, "26", 26}, Case{0, "26", 26}}) {
        FilledGlobals dialog;
        dialog.m_pointsU = c.points;
        Scripted scripted([&](DialogHandle& handle) {
            handle.type(id::kOrderU, c.typed);
            handle.click(kIdOk);
        });
        ASSERT_EQ(dialog.runModal(), kIdOk) << c.points;
        EXPECT_EQ(dialog.m_orderU, c.taken);
        EXPECT_TRUE(scripted.messages.empty());
    }
}

TEST(GlobalsDialog, CancelLeavesTheMembersAsTheCommandSetThem) {
    FilledGlobals dialog;
    const FilledGlobals before;
    Scripted scripted([](DialogHandle& handle) {
        // Both typed values would pass the checks, so only Cancel keeps them out of the members.
        handle.type(id::kOrderU, "5");
        handle.type(id::kKnotsU, "0 1");
        handle.click(kIdCancel);
    });
    EXPECT_EQ(dialog.runModal(), kIdCancel);
    EXPECT_EQ(dialog.m_orderU, before.m_orderU);
    EXPECT_EQ(dialog.m_knotsU, before.m_knotsU);
}

} // namespace

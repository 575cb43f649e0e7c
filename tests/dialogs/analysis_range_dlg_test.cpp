// Tests of the "Analysis Range" dialog: automatic and fixed ranges, and what OK refuses.
#include "dialogs/analysis_range_dlg.h"
#include "dialogs/dialog_templates.h"
#include "tests/dialogs/scripted.h"

#include <gtest/gtest.h>

namespace {

using platform::DialogHandle;
using platform::kIdCancel;
using platform::kIdOk;
namespace id = analysis_range_ids;

// One dialog object is run twice, because what is tested is the state its fields carry from one
// run to the next.
TEST(AnalysisRangeDialog, AutomaticTurnsTheBoxesOffAndAFixedRangeIsKept) {
    AnalysisRangeDialog dialog;
    dialog.minimum = -0.5;
    dialog.maximum = 0.5;
    {
        // The script drives the dialog from inside `runModal`. The enclosing block ends its life
        // before the second script is created.
        Scripted scripted([](DialogHandle& handle) {
            EXPECT_EQ(handle.caption(), "Analysis Range");
            EXPECT_TRUE(handle.isChecked(id::kAutomatic));
            EXPECT_FALSE(handle.isEnabled(id::kMinimum));
            // The box is off but still shows the stored value, so the user sees what a fixed range
            // would start from.
            EXPECT_EQ(handle.text(id::kMinimum), "-0.5");
            handle.click(id::kAutomatic);
            EXPECT_FALSE(handle.isChecked(id::kAutomatic));
            EXPECT_TRUE(handle.isEnabled(id::kMinimum));
            EXPECT_TRUE(handle.isEnabled(id::kMaximum));
            handle.type(id::kMinimum, "0.001");
            handle.type(id::kMaximum, "2.5e-2");
            handle.click(kIdOk);
        });
        ASSERT_EQ(dialog.runModal(), kIdOk);
    }
    EXPECT_FALSE(dialog.automatic);
    // Exact comparison works because "2.5e-2" and 0.025 read as the same double.
    EXPECT_EQ(dialog.minimum, 0.001);
    EXPECT_EQ(dialog.maximum, 0.025);

    // Back to automatic: whatever the boxes hold, the fixed values stay for next time.
    Scripted scripted([](DialogHandle& handle) {
        EXPECT_FALSE(handle.isChecked(id::kAutomatic));
        handle.click(id::kAutomatic);
        // Text that is no number must not block OK while automatic is on: no message appears and
        // the minimum stays 0.001.
        handle.type(id::kMinimum, "junk");
        handle.click(kIdOk);
    });
    ASSERT_EQ(dialog.runModal(), kIdOk);
    EXPECT_TRUE(dialog.automatic);
    EXPECT_EQ(dialog.minimum, 0.001);
    EXPECT_TRUE(scripted.messages.empty());
}

// One box at a time is replaced in a valid range of 1 to 2. "1e999" is too large for a double and
// is refused like "inf"; "1" shows that equal ends are refused too.
TEST(AnalysisRangeDialog, RefusesWhatIsNoRangeNamingTheBox) {
    const struct {
        int box;
        const char* text;
        const char* message;
    } cases[] = {
        {id::kMinimum, "nan", "Minimum: enter a number."},
        {id::kMinimum, "", "Minimum: enter a number."},
        {id::kMaximum, "inf", "Maximum: enter a number."},
        {id::kMaximum, "1e999", "Maximum: enter a number."},
        {id::kMaximum, "1", "Maximum must be greater than Minimum."},
        {id::kMaximum, "0.5", "Maximum must be greater than Minimum."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        AnalysisRangeDialog dialog;
        dialog.automatic = false;
        dialog.minimum = 1.0;
        dialog.maximum = 2.0;
        expectRefused(dialog, c.box, c.text, c.message);
        // A refused entry must leave all three fields as they were.
        EXPECT_FALSE(dialog.automatic);
        EXPECT_EQ(dialog.minimum, 1.0);
        EXPECT_EQ(dialog.maximum, 2.0);
    }
}

} // namespace

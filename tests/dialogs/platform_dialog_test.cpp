// Tests of the platform's template dialogs and file dialog: exchange, refusals, buttons.
#include "platform/dialog.h"
#include "platform/file_dialog.h"
#include "tests/dialogs/scripted.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::ControlKind;
using platform::DialogHandle;
using platform::kIdCancel;
using platform::kIdOk;

// The handle's text(), type() and click() address a control by its id alone, so the ids have to
// differ from one another and from those of OK and Cancel.
constexpr int kIntBox = 10;
constexpr int kDoubleBox = 11;
constexpr int kTextBox = 12;
constexpr int kReadOnlyBox = 13;
constexpr int kHiddenBox = 14;
constexpr int kActionButton = 20;

platform::DialogTemplate sampleTemplate() {
    namespace style = platform::style;
    // The first test reads the id 77 and the caption back through the handle. The edit boxes have
    // empty text here; what they show on opening comes from the members, through exchangeData().
    return {77,
            "Sample",
            "MS Shell Dlg",
            8,
            200,
            120,
            {
                {platform::kIdStatic, ControlKind::Label, "Count:", 5, 5, 40, 8, 0},
                {kIntBox, ControlKind::Edit, "", 50, 5, 40, 14, style::kAutoHScroll},
                {kDoubleBox, ControlKind::Edit, "", 50, 25, 40, 14, style::kAutoHScroll},
                {kTextBox, ControlKind::Edit, "", 50, 45, 100, 14, style::kAutoHScroll},
                {kReadOnlyBox, ControlKind::Edit, "", 50, 65, 100, 14, style::kReadOnly},
                {kHiddenBox, ControlKind::Edit, "", 5, 95, 30, 14, style::kHidden},
                {kActionButton, ControlKind::PushButton, "Two\nLines", 140, 5, 50, 23,
                 style::kMultiLine},
                {kIdOk, ControlKind::DefaultPushButton, "OK", 90, 100, 50, 14, 0},
                {kIdCancel, ControlKind::PushButton, "Cancel", 145, 100, 50, 14, 0},
            }};
}

// Members on three boxes; a count of 100 or more is refused by the dialog's own code.
class SampleDialog : public platform::Dialog {
public:
    SampleDialog() : Dialog(sampleTemplate()) {
        // The handler writes to the text box and leaves the member name alone. The new text
        // reaches name when OK runs exchangeData() in the saving direction.
        onClick(kActionButton, [this] {
            ++clicks;
            setControlText(kTextBox, "clicked");
        });
    }
    int count = 7;
    // One third has no finite decimal form, so the text in the box shows how many digits the
    // exchange writes.
    double scale = 1.0 / 3.0;
    std::string name = "first";
    std::string readOnly = "fixed";
    int clicks = 0;
    std::string textSeenByHook;

protected:
    // One method serves both directions: it fills the boxes from the members when the dialog opens
    // and reads them back on OK, with saving() telling the two apart. A new box needs one
    // exchange() line here and no separate load and save code.
    void exchangeData(platform::DataExchange& exchange) override {
        // The number is read into a local first, so that a value which parses but breaks the
        // limit, such as 100, is not yet in count when it is checked.
        int boxed = count;
        exchange.exchange(kIntBox, boxed);
        if (exchange.saving() && boxed >= 100) {
            // The refusal test types "100" and expects count to stay 7, so this relies on fail()
            // leaving the method before the assignment below.
            exchange.fail(kIntBox, "Count must be below 100.");
        }
        count = boxed;
        exchange.exchange(kDoubleBox, scale);
        exchange.exchange(kTextBox, name);
        exchange.exchange(kReadOnlyBox, readOnly);
    }
    bool initialize() override {
        // The base class call has to come first, because it loads the members into the boxes.
        // Reading the text box before it would not give "first", which the load test expects the
        // hook to have seen.
        const bool result = Dialog::initialize();
        textSeenByHook = controlText(kTextBox);
        return result;
    }
};

TEST(TemplateDialog, LoadsMembersIntoBoxesAndSavesThemBackOnOk) {
    SampleDialog dialog;
    std::string shownInt, shownDouble, shownText;
    Scripted scripted([&](DialogHandle& handle) {
        EXPECT_EQ(handle.templateId(), 77);
        EXPECT_EQ(handle.caption(), "Sample");
        shownInt = handle.text(kIntBox);
        shownDouble = handle.text(kDoubleBox);
        shownText = handle.text(kTextBox);
        // The spaces around the number are part of the test: the integer box has to accept them
        // and give -42. Negative counts pass, since exchangeData() sets an upper limit and no
        // lower one.
        handle.type(kIntBox, " -42 ");
        handle.type(kDoubleBox, "2.5e-3");
        handle.type(kTextBox, "second name");
        handle.click(kIdOk);
        // OK has closed the dialog by the time click() returns, so a script can check the outcome
        // on the next line without waiting.
        EXPECT_FALSE(handle.isOpen());
    });
    EXPECT_EQ(dialog.runModal(), kIdOk);
    EXPECT_EQ(shownInt, "7");
    // Every digit a double needs, so an untouched box gives the member back exactly.
    EXPECT_EQ(shownDouble, "0.3333333333333333");
    EXPECT_EQ(shownText, "first");
    EXPECT_EQ(dialog.textSeenByHook, "first");
    EXPECT_EQ(dialog.count, -42);
    EXPECT_EQ(dialog.scale, 2.5e-3);
    EXPECT_EQ(dialog.name, "second name");
    EXPECT_TRUE(scripted.messages.empty());
}

TEST(TemplateDialog, OkWithoutEditGivesTheMembersBackBitForBit) {
    SampleDialog dialog;
    // The sum is 0.30000000000000004, which needs 17 significant digits. Text cut to 16 would come
    // back as 0.3, and the exact comparison below would fail.
    dialog.scale = 0.1 + 0.2;
    Scripted scripted([](DialogHandle& handle) { handle.click(kIdOk); });
    EXPECT_EQ(dialog.runModal(), kIdOk);
    EXPECT_EQ(dialog.scale, 0.1 + 0.2);
    EXPECT_EQ(dialog.count, 7);
}

struct BadEntry {
    int box;
    std::string text;
    std::string message;
};

void PrintTo(const BadEntry& entry, std::ostream* os) {
    *os << entry.box << " '" << entry.text << "'";
}

class RefusedEntry : public testing::TestWithParam<BadEntry> {};

TEST_P(RefusedEntry, KeepsTheDialogOpenWithTheMessageAndTheBoxFocused) {
    const BadEntry& entry = GetParam();
    SampleDialog dialog;
    // Both variables start at values the checks below reject, so a script that did not run cannot
    // pass. They are filled inside the script because the open state and the focus have to be read
    // before Cancel closes the dialog.
    bool openAfterOk = false;
    int focused = 0;
    Scripted scripted([&](DialogHandle& handle) {
        handle.type(entry.box, entry.text);
        handle.click(kIdOk);
        openAfterOk = handle.isOpen();
        focused = handle.focusedId();
        handle.click(kIdCancel);
    });
    EXPECT_EQ(dialog.runModal(), kIdCancel);
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(focused, entry.box);
    // A single message also shows that Cancel does not validate: the refused text is still in the
    // box when Cancel is pressed, and no second message may follow.
    ASSERT_EQ(scripted.messages.size(), 1u);
    EXPECT_EQ(scripted.messages[0], entry.message);
    EXPECT_EQ(dialog.count, 7);
    EXPECT_EQ(dialog.scale, 1.0 / 3.0);
}

// The whole text has to be a number, so "12x" and "0.5x" are refused rather than read up to the
// letter. "99999999999" is beyond a 32-bit int, whose largest value is 2147483647, and "1e400" is
// beyond a double. "nan" is refused although the standard conversion functions can read it. "100"
// is the one case that parses and is then stopped by the dialog's own limit.
INSTANTIATE_TEST_SUITE_P(Boxes, RefusedEntry,
                         testing::Values(BadEntry{kIntBox, "x", "Please enter an integer."},
                                         BadEntry{kIntBox, "12x", "Please enter an integer."},
                                         BadEntry{kIntBox, "", "Please enter an integer."},
                                         BadEntry{kIntBox, "1.5", "Please enter an integer."},
                                         BadEntry{kIntBox, "99999999999",
                                                  "Please enter an integer."},
                                         BadEntry{kIntBox, "100", "Count must be below 100."},
                                         BadEntry{kDoubleBox, "abc", "Please enter a number."},
                                         BadEntry{kDoubleBox, "0.5x", "Please enter a number."},
                                         BadEntry{kDoubleBox, "1e400", "Please enter a number."},
                                         BadEntry{kDoubleBox, "nan", "Please enter a number."}));

TEST(TemplateDialog, CancelAndAnUnansweredDialogLeaveTheMembers) {
    for (const bool pressCancel : {true, false}) {
        SampleDialog dialog;
        Scripted scripted([&](DialogHandle& handle) {
            handle.type(kIntBox, "5");
            handle.type(kTextBox, "typed");
            if (pressCancel) {
                handle.click(kIdCancel);
            }
        });
        // In the second pass the script ends without pressing a button. runModal() must then
        // return as if Cancel had been pressed instead of waiting for input.
        EXPECT_EQ(dialog.runModal(), kIdCancel);
        EXPECT_EQ(dialog.count, 7);
        EXPECT_EQ(dialog.name, "first");
    }
}

TEST(TemplateDialog, ButtonsRunTheirHandlersAndStyledBoxesBehave) {
    SampleDialog dialog;
    Scripted scripted([&](DialogHandle& handle) {
        EXPECT_EQ(handle.text(kActionButton), "Two\nLines");
        // The handler runs inside click(), so its effect on the text box can be checked at once. A
        // plain push button leaves the dialog open.
        handle.click(kActionButton);
        EXPECT_TRUE(handle.isOpen());
        EXPECT_EQ(handle.text(kTextBox), "clicked");

        EXPECT_TRUE(handle.isReadOnly(kReadOnlyBox));
        // Typing into a read-only box has to have no effect, as it would for a user; the text
        // stays "fixed".
        handle.type(kReadOnlyBox, "changed");
        EXPECT_EQ(handle.text(kReadOnlyBox), "fixed");
        EXPECT_FALSE(handle.isVisible(kHiddenBox));
        EXPECT_TRUE(handle.isVisible(kIntBox));
        handle.click(kIdOk);
    });
    EXPECT_EQ(dialog.runModal(), kIdOk);
    EXPECT_EQ(dialog.clicks, 1);
    // This text was put in the box by the button handler and not typed, and OK has to save it all
    // the same.
    EXPECT_EQ(dialog.name, "clicked");
}

TEST(TemplateDialog, ParagraphLabelsWrapInsideTheirRectangle) {
    namespace style = platform::style;
    const std::string paragraph = "A paragraph far longer than its rectangle is wide, which "
                                  "must break its lines inside the dialog instead of running "
                                  "past its right edge.";
    const std::string label = "One line";
    // A plain Dialog is enough here, since no members are exchanged. The three labels cover a
    // short text in a narrow rectangle, a paragraph with the multi-line style, and a paragraph
    // without that style whose text contains a line break. The last two both have to wrap.
    platform::Dialog dialog(
        {78,
         "Paragraphs",
         "MS Shell Dlg",
         8,
         150,
         150,
         {
             {platform::kIdStatic, ControlKind::Label, label, 5, 5, 20, 8, 0},
             {platform::kIdStatic, ControlKind::Label, paragraph, 5, 20, 100, 40,
              style::kMultiLine},
             {platform::kIdStatic, ControlKind::Label, "Lines:\n" + paragraph, 5, 70, 100, 40, 0},
             {kIdOk, ControlKind::DefaultPushButton, "OK", 95, 130, 50, 14, 0},
         }});
    int labels = 0;
    Scripted scripted([&](DialogHandle& handle) {
        QWidget* window = nullptr;
        // The labels share one id, so the handle cannot tell them apart. The test finds the window
        // by its title among Qt's top-level widgets and walks its labels directly.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->windowTitle() == "Paragraphs") {
                window = top;
            }
        }
        // An assertion inside the script returns from the script alone. The test then goes on
        // after runModal(), where the result and the label count fail too.
        ASSERT_NE(window, nullptr);
        for (const QLabel* shown : window->findChildren<QLabel*>()) {
            ++labels;
            const std::string text = shown->text().toStdString();
            // geometry() is relative to the label's parent, so comparing it with the window's own
            // rectangle takes the labels to be direct children of the window.
            EXPECT_TRUE(window->rect().contains(shown->geometry())) << text;
            if (text == label) {
                // A short label keeps one line, widened if the font needs it.
                EXPECT_FALSE(shown->wordWrap());
                EXPECT_GE(shown->width(), shown->fontMetrics().horizontalAdvance(shown->text()));
            } else {
                EXPECT_TRUE(shown->wordWrap()) << text;
                // The text has to need more than two lines at this width. That gives the next
                // check its meaning: the label must be tall enough for a text that really wraps.
                EXPECT_GT(shown->heightForWidth(shown->width()), 2 * shown->fontMetrics().height())
                    << text;
                EXPECT_GE(shown->height(), shown->heightForWidth(shown->width())) << text;
            }
        }
        handle.click(kIdOk);
    });
    EXPECT_EQ(dialog.runModal(), kIdOk);
    // Without this count, a window in which no label was found would pass the loop without a
    // single check.
    EXPECT_EQ(labels, 3);
}

// The first OK stores 12 in count, and the second showing has to load its box from that member,
// not from the template or the initial 7.
TEST(TemplateDialog, OneInstanceOpensAgainWithItsSavedMembers) {
    SampleDialog dialog;
    {
        Scripted scripted([](DialogHandle& handle) {
            handle.type(kIntBox, "12");
            handle.click(kIdOk);
        });
        ASSERT_EQ(dialog.runModal(), kIdOk);
    }
    std::string shown;
    Scripted scripted([&](DialogHandle& handle) {
        shown = handle.text(kIntBox);
        handle.click(kIdCancel);
    });
    dialog.runModal();
    EXPECT_EQ(shown, "12");
}

TEST(TemplateDialog, TimersKeepTickingWhileTheDialogIsOpen) {
    SampleDialog dialog;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    Scripted scripted([&](DialogHandle& handle) {
        // The script runs while the dialog is open, and wait() has to keep the event loop turning
        // for the one-millisecond timer to fire. The number of ticks depends on the machine, so
        // the check below asks for more than none.
        handle.wait(50);
        handle.click(kIdCancel);
    });
    dialog.runModal();
    EXPECT_GT(ticks, 0);
}

TEST(FileDialog, ReadsFilterEntriesAndDefaultExtension) {
    // The filter string is a list of description and pattern pairs split at single bars and closed
    // by a double bar.
    const platform::FileDialog save(platform::FileDialogMode::Save, "dat",
                                    "DAT Files (*.dat)|*.dat||", true);
    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(save.filterEntries(), (Entries{{"DAT Files (*.dat)", "*.dat"}}));
    EXPECT_EQ(save.defaultExtension(), "dat");

    // A leading dot in the default extension is dropped, so ".dat" and "dat" mean the same. An
    // empty filter string gives no entries rather than one empty entry.
    const platform::FileDialog open(platform::FileDialogMode::Open, ".dat", "");
    EXPECT_TRUE(open.filterEntries().empty());
    EXPECT_EQ(open.defaultExtension(), "dat");

    // Bars separate the fields and semicolons do not, so "*.b;*.c" stays together as the pattern
    // of the second entry.
    const platform::FileDialog two(platform::FileDialogMode::Open, "", "A|*.a|B|*.b;*.c||");
    EXPECT_EQ(two.filterEntries(), (Entries{{"A", "*.a"}, {"B", "*.b;*.c"}}));
}

TEST(FileDialog, ResponderChoosesAPathOrCancels) {
    Scripted scripted([](DialogHandle&) {});
    scripted.fileAnswers = {std::string("/some/where/surface"), std::nullopt};
    platform::FileDialog dialog(platform::FileDialogMode::Save, "dat", "DAT Files (*.dat)|*.dat||",
                                true);
    ASSERT_TRUE(dialog.run());
    // The answer is taken as it is: no ".dat" is added, although a default extension is set.
    EXPECT_EQ(dialog.path(), "/some/where/surface");
    EXPECT_FALSE(dialog.run());
    // A cancelled run keeps the path of the run before, so a caller has to look at the result of
    // run() and not at whether path() is empty.
    EXPECT_EQ(dialog.path(), "/some/where/surface");
    ASSERT_EQ(scripted.fileDialogs.size(), 2u);
    EXPECT_EQ(scripted.fileDialogs[0].mode(), platform::FileDialogMode::Save);
    EXPECT_TRUE(scripted.fileDialogs[0].overwritePrompt());
}

TEST(FileDialog, InteractiveSaveAddsTheDefaultExtensionAndKeepsTheFilter) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QStringList filters;
    // run() blocks until the dialog closes, so the steps of the user are queued beforehand. They
    // execute once the dialog's own event loop is turning, which is when it is the active modal
    // widget.
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        filters = shown->nameFilters();
        // Typed into the name box, as a user does.
        auto* nameBox = shown->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(nameBox, nullptr);
        nameBox->setText(folder.filePath("surface"));
        // QFileDialog declares accept() as protected, so it is invoked by name through the
        // meta-object system.
        QMetaObject::invokeMethod(shown, "accept");
    });
    platform::FileDialog dialog(platform::FileDialogMode::Save, ".dat", "DAT Files (*.dat)|*.dat||",
                                true);
    ASSERT_TRUE(dialog.run());
    // "surface" was typed without an extension and comes back as "surface.dat", with a single dot
    // although the extension was given as ".dat". The overwrite prompt is switched on but has
    // nothing to ask about, as the folder is new and empty.
    EXPECT_EQ(dialog.path(), folder.filePath("surface.dat").toStdString());
    EXPECT_EQ(filters, QStringList{"DAT Files (*.dat)"});
}

// Saving over an existing file asks first; declining returns to the dialog, which the
// test then cancels. Without the prompt the existing name is taken at once.
TEST(FileDialog, InteractiveSaveAsksBeforeReplacingAFileOnlyWhenToldTo) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // An empty file is enough, since the prompt depends on the file's existence. The name typed
    // later is "surface", so the prompt has to look for the name with the extension added.
    QFile existing(folder.filePath("surface.dat"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    for (const bool prompt : {true, false}) {
        int prompts = 0;
        bool typed = false;
        QTimer driver;
        driver.setInterval(5);
        // Each tick acts on whichever window is modal at that moment. With the prompt on, one tick
        // types the name and queues the accept, a later one answers No, and the next one that
        // finds the file dialog again rejects it. With the prompt off, the queued accept closes
        // the dialog and no message box appears.
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                ++prompts;
                box->button(QMessageBox::No)->click();
            } else if (auto* shown = qobject_cast<QFileDialog*>(modal)) {
                if (prompts > 0) {
                    QMetaObject::invokeMethod(shown, "reject");
                    return;
                }
                // The timer may tick again before the queued accept has been carried out. Without
                // this guard the name would be typed again and a second accept queued.
                if (typed) {
                    return;
                }
                typed = true;
                shown->findChild<QLineEdit*>("fileNameEdit")->setText(folder.filePath("surface"));
                // Queued: the prompt runs its own loop, which must not sit inside this tick.
                QMetaObject::invokeMethod(shown, "accept", Qt::QueuedConnection);
            }
        });
        driver.start();
        platform::FileDialog dialog(platform::FileDialogMode::Save, "dat",
                                    "DAT Files (*.dat)|*.dat||", prompt);
        const bool chosen = dialog.run();
        driver.stop();
        EXPECT_EQ(prompts, prompt ? 1 : 0);
        // With the prompt, the answer No and the reject that follows make run() return false.
        // Without it, the existing file is chosen and run() returns true.
        EXPECT_EQ(chosen, !prompt);
    }
}

} // namespace

// A person's click on a dialog's button: its command runs once the click has been handled (a
// progress window it shows must get the mouse for its Cancel), and none is lost; a test's
// scripted click runs at once.
#include "platform/dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace {

constexpr int kWork = 100;

class ClickDialog : public platform::Dialog {
public:
    ClickDialog()
        : Dialog({0,
                  "Click",
                  "MS Shell Dlg",
                  8,
                  120,
                  40,
                  {{kWork, platform::ControlKind::PushButton, "Work", 10, 10, 50, 14, 0},
                   {platform::kIdCancel, platform::ControlKind::PushButton, "Cancel", 64, 10, 50,
                    14, 0}}}) {
        onClick(kWork, [this] { ++runs; });
    }
    int runs = 0;
};

QPushButton* buttonNamed(const char* text) {
    QWidget* dialog = QApplication::activeModalWidget();
    for (QPushButton* button :
         dialog ? dialog->findChildren<QPushButton*>() : QList<QPushButton*>{}) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

TEST(DialogClick, APersonsClickRunsTheCommandAfterTheClickAndAScriptedOneAtOnce) {
    ClickDialog dialog;
    int duringClick = -1;
    platform::setDialogResponder([&](platform::DialogHandle& handle) {
        QPushButton* work = buttonNamed("Work");
        ASSERT_NE(work, nullptr);
        QTest::mouseClick(work, Qt::LeftButton);
        duringClick = dialog.runs;
        QCoreApplication::processEvents();
        QTest::mouseClick(work, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.runs, 2) << "no click is lost";
        handle.click(kWork);
        EXPECT_EQ(dialog.runs, 3);
        handle.click(platform::kIdCancel);
    });
    EXPECT_EQ(dialog.runModal(), platform::kIdCancel);
    platform::setDialogResponder({});
    EXPECT_EQ(duringClick, 0);
}

} // namespace

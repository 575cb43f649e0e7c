// Modal message boxes and questions, or the test responders while they are set.
#include "platform/message_box.h"

#include "platform/modal_focus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <utility>

namespace platform {
namespace {

// Shows a modal box and waits for it to close, unless a responder is set, which then answers in
// its place before any widget is made. The two responders live in function-local statics, one for
// messages and one for questions, so setting one leaves the other kind of box unchanged.
MessageResponder& responder() {
    static MessageResponder instance;
    return instance;
}

QuestionResponder& questionResponder() {
    static QuestionResponder instance;
    return instance;
}

} // namespace

void showMessage(const std::string& text) {
    if (responder()) {
        // Copy first: a responder may replace itself while it answers.
        MessageResponder answer = responder();
        answer(text);
        return;
    }
    // Declared before the box, so it notes the focused window before the box opens and gives focus
    // back after the box is destroyed.
    const FocusKeeper keeper;
    QWidget* owner = dialogOwner();
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(),
                    QString::fromStdString(text), QMessageBox::Ok, owner);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

void setMessageResponder(MessageResponder responder_) {
    responder() = std::move(responder_);
}

int ask(const Question& question) {
    if (questionResponder()) {
        QuestionResponder answer = questionResponder();
        return answer(question);
    }
    const FocusKeeper keeper;
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(),
                    QString::fromStdString(question.text), QMessageBox::NoButton, dialogOwner());
    std::vector<QPushButton*> buttons;
    for (const std::string& text : question.buttons) {
        // Every button accepts; which one was clicked is all that matters.
        buttons.push_back(box.addButton(QString::fromStdString(text), QMessageBox::AcceptRole));
    }
    // The sign is tested before the cast, which would turn -1 into a huge index. An index out of
    // range leaves that default or escape button unset.
    const auto valid = [&buttons](int index) {
        return index >= 0 && static_cast<std::size_t>(index) < buttons.size();
    };
    if (valid(question.defaultButton)) {
        box.setDefaultButton(buttons[question.defaultButton]);
    }
    if (valid(question.escapeButton)) {
        box.setEscapeButton(buttons[question.escapeButton]);
    }
    box.exec();
    // The buttons share one role, so the answer is found by comparing pointers; i is also the
    // index in question.buttons.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) {
            return static_cast<int>(i);
        }
    }
    // No listed button was clicked: the answer is escapeButton, or 0 when that is out of range, as
    // 5 is with two buttons.
    return valid(question.escapeButton) ? question.escapeButton : 0;
}

void setQuestionResponder(QuestionResponder responder_) {
    questionResponder() = std::move(responder_);
}

} // namespace platform

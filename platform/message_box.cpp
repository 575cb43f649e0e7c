// Modal OK-only message boxes, or the test responder while one is set.
#include "platform/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <utility>

namespace platform {
namespace {

MessageResponder& responder() {
    static MessageResponder instance;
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
    QWidget* owner = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(),
                    QString::fromStdString(text), QMessageBox::Ok, owner);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

void setMessageResponder(MessageResponder responder_) {
    responder() = std::move(responder_);
}

} // namespace platform

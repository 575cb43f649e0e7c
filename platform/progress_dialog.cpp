// The delayed progress window over QProgressDialog, or the test responder while one is set.
#include "platform/progress_dialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QString>

#include <algorithm>
#include <utility>

namespace platform {
namespace {

// Measures how long the work has run and, in the first update at or past the delay, opens a
// progress window that later updates move forward. A responder, when set, gets the same figures
// instead. Either way a cancel is remembered in Impl, so later updates keep returning false.
ProgressResponder& responder() {
    static ProgressResponder instance;
    return instance;
}

// The bar's resolution: amounts of any size are shown in thousandths.
constexpr int kSteps = 1000;

} // namespace

struct ProgressDialog::Impl {
    std::string label;
    int delay = 0;
    QElapsedTimer clock;
    std::unique_ptr<QProgressDialog> window;
    bool cancelled = false;
};

ProgressDialog::ProgressDialog(std::string label, int delayMilliseconds)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->label = std::move(label);
    m_impl->delay = delayMilliseconds;
    m_impl->clock.start();
}

ProgressDialog::~ProgressDialog() = default;

bool ProgressDialog::shown() const {
    return m_impl->window != nullptr;
}

bool ProgressDialog::update(std::uint64_t done, std::uint64_t total) {
    Impl& d = *m_impl;
    const bool due = d.clock.elapsed() >= d.delay;
    if (responder()) {
        ProgressResponder answer = responder();
        // Once cancelled, the || stops short and the responder isn't asked again.
        d.cancelled = d.cancelled || !answer(ProgressState{d.label, done, total, due});
        return !d.cancelled;
    }
    if (!d.window && due) {
        d.window = std::make_unique<QProgressDialog>(QString::fromStdString(d.label),
                                                     QStringLiteral("Cancel"), 0, kSteps,
                                                     QApplication::activeWindow());
        d.window->setWindowTitle(QApplication::applicationName());
        d.window->setWindowModality(Qt::ApplicationModal);
        // The delay has already passed on our own clock, so Qt's must not add another.
        d.window->setMinimumDuration(0);
        // Otherwise reaching kSteps would reset and hide the window while the caller may still be
        // working.
        d.window->setAutoClose(false);
        d.window->setAutoReset(false);
        d.window->show();
    }
    if (d.window) {
        // Clamping done keeps the bar within range: 3 of 8 gives 375, 12 of 8 gives 1000. A total
        // of 0 skips the division.
        const int value =
            total == 0 ? 0
                       : static_cast<int>(std::min<std::uint64_t>(done, total) * kSteps / total);
        d.window->setValue(value);
        // The work holds the user-interface thread, so a waiting Cancel click is delivered here,
        // before wasCanceled is read.
        QCoreApplication::processEvents();
        d.cancelled = d.cancelled || d.window->wasCanceled();
    }
    return !d.cancelled;
}

void setProgressResponder(ProgressResponder responder_) {
    responder() = std::move(responder_);
}

} // namespace platform

// The window-less timer on a single-shot QTimer.
#include "platform/timer.h"

#include <QTimer>

#include <utility>

namespace platform {

struct Timer::Impl {
    QTimer timer;
    std::function<void()> action;
};

Timer::Timer() : m_impl(std::make_unique<Impl>()) {
    m_impl->timer.setSingleShot(true);
    QObject::connect(&m_impl->timer, &QTimer::timeout, &m_impl->timer, [impl = m_impl.get()] {
        // Copy first: the action may start the timer again with another action.
        const std::function<void()> action = impl->action;
        if (action) {
            action();
        }
    });
}

Timer::~Timer() = default;

void Timer::startOnce(int milliseconds, std::function<void()> action) {
    m_impl->action = std::move(action);
    m_impl->timer.start(milliseconds < 0 ? 0 : milliseconds);
}

void Timer::stop() {
    m_impl->timer.stop();
}

bool Timer::isActive() const {
    return m_impl->timer.isActive();
}

} // namespace platform

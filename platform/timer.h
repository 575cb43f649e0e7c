// A timer that belongs to no window: runs a function once after a delay.
#pragma once

#include <functional>
#include <memory>

namespace platform {

class Timer {
public:
    Timer();
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Runs action once, about milliseconds from now, from the event loop; a timer already
    // running is re-armed with the new delay and action.
    void startOnce(int milliseconds, std::function<void()> action);
    void stop();
    bool isActive() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform

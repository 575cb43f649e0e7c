// A progress window with a Cancel button for long work done on the user-interface thread in
// steps, shown only once the work has taken a while; answerable in-process by tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// Create one when the work starts and call update() after each step. Nothing appears for work
// that ends within delayMilliseconds; after that a modal window shows the label, a bar and
// Cancel, and each update lets it repaint and take a click. The window goes with the object.
class ProgressDialog {
public:
    explicit ProgressDialog(std::string label, int delayMilliseconds = 500);
    ~ProgressDialog();
    ProgressDialog(const ProgressDialog&) = delete;
    ProgressDialog& operator=(const ProgressDialog&) = delete;

    // done of total (total 0: unknown); false once Cancel has been pressed.
    bool update(std::uint64_t done, std::uint64_t total);
    // Whether the window has appeared.
    bool shown() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// What a test sees of one update: the label, the amounts, and whether the window would be
// showing by now.
struct ProgressState {
    std::string label;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool shown = false;
};
// While a responder is set, every update goes to it instead and no window appears; it returns
// false to press Cancel. An empty one restores real windows.
using ProgressResponder = std::function<bool(const ProgressState& state)>;
void setProgressResponder(ProgressResponder responder);

} // namespace platform

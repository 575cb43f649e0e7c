// Modal message boxes with an OK button, answerable in-process by tests.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Shows text in a modal box with only an OK button and returns when it is closed.
// While a responder is set, the text goes to it instead and no window appears.
void showMessage(const std::string& text);

using MessageResponder = std::function<void(const std::string& text)>;
// Tests set a responder to read and answer boxes; an empty one restores real boxes.
void setMessageResponder(MessageResponder responder);

} // namespace platform

// Modal message boxes: an OK-only message, and a question with buttons of its own. Tests answer
// both in-process.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Shows text in a modal box with only an OK button and returns when it is closed.
// While a responder is set, the text goes to it instead and no window appears.
void showMessage(const std::string& text);

using MessageResponder = std::function<void(const std::string& text)>;
// Tests set a responder to read and answer boxes; an empty one restores real boxes.
void setMessageResponder(MessageResponder responder);

// A question with its buttons, left to right. Return chooses defaultButton; Escape and the
// window's close button choose escapeButton.
struct Question {
    std::string text;
    std::vector<std::string> buttons;
    int defaultButton = 0;
    int escapeButton = 0;
};

// Shows the question in a modal box and returns the index of the button chosen. While a
// responder is set, it answers instead and no window appears.
int ask(const Question& question);

using QuestionResponder = std::function<int(const Question& question)>;
// Tests set a responder to answer questions; an empty one restores real boxes.
void setQuestionResponder(QuestionResponder responder);

} // namespace platform

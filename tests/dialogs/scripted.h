// Scripted answers for dialog tests: a dialog script, file choices and captured messages.
#pragma once

#include "platform/dialog.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Installs the responders for one test and removes them when it ends.
class Scripted {
public:
    explicit Scripted(std::function<void(platform::DialogHandle&)> script) {
        platform::setDialogResponder(std::move(script));
        platform::setMessageResponder(
            [this](const std::string& text) { messages.push_back(text); });
        platform::setFileDialogResponder([this](const platform::FileDialog& dialog) {
            fileDialogs.push_back(dialog);
            std::optional<std::string> answer;
            if (!fileAnswers.empty()) {
                answer = fileAnswers.front();
                fileAnswers.erase(fileAnswers.begin());
            }
            return answer;
        });
    }
    ~Scripted() {
        platform::setDialogResponder({});
        platform::setMessageResponder({});
        platform::setFileDialogResponder({});
    }
    Scripted(const Scripted&) = delete;
    Scripted& operator=(const Scripted&) = delete;

    std::vector<std::string> messages;
    // Answers of the next file dialogs in order; nullopt (or none left) cancels.
    std::vector<std::optional<std::string>> fileAnswers;
    // The file dialogs asked, in order.
    std::vector<platform::FileDialog> fileDialogs;
};

// Types text into box (after `before`, when given), presses OK, then Cancel: expects OK to
// have left the dialog open with the box focused, and message to be the only one shown.
inline void expectRefused(platform::Dialog& dialog, int box, const std::string& text,
                          const std::string& message,
                          const std::function<void(platform::DialogHandle&)>& before = {}) {
    bool stayedOpen = false;
    int focused = 0;
    Scripted scripted([&](platform::DialogHandle& handle) {
        if (before) {
            before(handle);
        }
        handle.type(box, text);
        handle.click(platform::kIdOk);
        stayedOpen = handle.isOpen();
        focused = handle.focusedId();
        handle.click(platform::kIdCancel);
    });
    EXPECT_EQ(dialog.runModal(), platform::kIdCancel);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(focused, box);
    EXPECT_EQ(scripted.messages, std::vector<std::string>{message});
}

inline std::string fixturePath(const std::string& name) {
    return std::string(VELORIN_SOURCE_DIR) + "/tests/dialogs/fixtures/" + name;
}

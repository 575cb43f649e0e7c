// A running editor for each test: application, frame and view, with scripted answers.
#pragma once

#include "app/resource_ids.h"
#include "app/velorin_app.h"
#include "platform/application.h"
#include "platform/dialog.h"
#include "platform/file_dialog.h"
#include "platform/gl_window.h"
#include "platform/keys.h"
#include "platform/message_box.h"
#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The one application object of the test run (created by the test main).
platform::Application& testApplication();

// The source tree's files, such as "examples/saddle.dat".
std::string sourcePath(const std::string& relative);
// A fresh folder for this test's files.
std::string scratchFolder();
// A file's whole contents (empty when it cannot be read).
std::string readFile(const std::string& path);

// An RGB picture read back from the view; (x, y) in mouse convention.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    const std::uint8_t* at(int x, int y) const {
        return &rgb[3 * (static_cast<std::size_t>(height - 1 - y) * width + x)];
    }
    // Pixels within tolerance of the colour in every channel.
    int count(int r, int g, int b, int tolerance = 2) const;
    bool operator==(const Picture& other) const = default;
};

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the editor as the command line would, with these arguments after the program name.
    void start(const std::vector<std::string>& arguments = {});

    CVelorinView& view() { return *m_app->view(); }
    CVelorinDoc& document() { return *m_app->document(); }
    CVelorinApp& app() { return *m_app; }
    // Ends the editor as a crash would: nothing is asked and the recovery copy stays.
    void crash();
    platform::GLWindow& window() { return *m_app->view()->window(); }
    platform::MainFrame& frame() { return m_app->mainFrame()->frame(); }
    bool run(platform::CommandId command) { return frame().runCommand(command); }

    // Paints into the back buffer and reads it.
    Picture picture();
    // Where a world point shows, in GL pixels with y downward (the camera as it is now).
    void windowPosition(const Point3& p, int& x, int& y);
    // Lets pending events run (paints, timers) for about milliseconds.
    void pump(int milliseconds = 0);

    // Modifier keys as the view reads them.
    std::set<platform::Key> held;
    // Message boxes shown, in order.
    std::vector<std::string> messages;
    // Questions asked, in order, and the answers to the next ones (button indices); with none
    // left a question gets its escape button (Cancel, Later).
    std::vector<platform::Question> questions;
    std::vector<int> answers;
    // Answers to the next file dialogs; nullopt or none left cancels. The asked dialogs follow.
    std::vector<std::optional<std::string>> fileAnswers;
    std::vector<platform::FileDialog> fileDialogs;
    // Answers each modal dialog; by default cancels.
    std::function<void(platform::DialogHandle&)> dialogScript;
    // The entries of each popup shown, and the command chosen from it (0 for none).
    std::vector<platform::Menu> popups;
    platform::CommandId popupChoice = 0;

private:
    std::unique_ptr<CVelorinApp> m_app;
};

// The editor's recovery folder for this test (XDG_STATE_HOME is set per test).
std::string recoveryFolder();

// The editor fixture: start-up, scripted answers, reading pixels and projecting points.
#include "editor_fixture.h"

#include "platform/application.h"
#include "render/picking.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// Runs a whole editor inside the test process, with test data in place of a user. SetUp() installs
// responders that record what the editor shows and take their replies from the fixture's queues;
// start() builds the application and pumps events until the view's window is ready; picture() and
// windowPosition() then read that view's OpenGL state. The responders capture the fixture, so
// TearDown() clears them, but only after the application is gone, so that calls made while it
// closes still reach them.
std::string sourcePath(const std::string& relative) {
    return std::string(VELORIN_SOURCE_DIR) + "/" + relative;
}

std::string scratchFolder() {
    static std::atomic<int> counter{0};
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("velorin-app-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
         (info ? std::string(info->name()) : std::string("x")));
    // Process ids come round again on a busy machine: a folder of that name left by an ended
    // run (a recovery copy in it) is not this test's.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int Picture::count(int r, int g, int b, int tolerance) const {
    int n = 0;
    // Written as i + 2 < size() because size() - 2 would wrap around for an empty picture.
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        if (std::abs(rgb[i] - r) <= tolerance && std::abs(rgb[i + 1] - g) <= tolerance &&
            std::abs(rgb[i + 2] - b) <= tolerance) {
            ++n;
        }
    }
    return n;
}

std::string recoveryFolder() {
    return RecoveryStore::defaultFolder();
}

void EditorTest::SetUp() {
    // Each test starts with a recovery folder of its own, so no copy of another test is offered.
    setenv("XDG_STATE_HOME", (scratchFolder() + "/state").c_str(), 1);
    // Nor any setting of an earlier test in this process: the window's place and the View
    // items are kept between runs.
    platform::clearSettings();
    // The pictures and the picking are the same either way; a test that wants antialiasing
    // says so.
    platform::storeFlag(CVelorinView::kAntialiasingSetting, false);
    platform::setQuestionResponder([this](const platform::Question& question) {
        questions.push_back(question);
        if (answers.empty()) {
            return question.escapeButton;
        }
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    platform::setKeyStateSource([this](platform::Key key) { return held.count(key) != 0; });
    platform::setMessageResponder([this](const std::string& text) { messages.push_back(text); });
    platform::setFileDialogResponder([this](const platform::FileDialog& dialog) {
        fileDialogs.push_back(dialog);
        std::optional<std::string> answer;
        if (!fileAnswers.empty()) {
            answer = fileAnswers.front();
            fileAnswers.erase(fileAnswers.begin());
        }
        return answer;
    });
    platform::setDialogResponder([this](platform::DialogHandle& handle) {
        if (dialogScript) {
            dialogScript(handle);
        }
    });
    platform::setPopupResponder([this](const platform::Menu& menu) {
        popups.push_back(menu);
        return popupChoice;
    });
}

void EditorTest::TearDown() {
    m_app.reset();
    pump();
    platform::setKeyStateSource({});
    platform::setMessageResponder({});
    platform::setQuestionResponder({});
    platform::setFileDialogResponder({});
    platform::setDialogResponder({});
    platform::setPopupResponder({});
}

void EditorTest::start(const std::vector<std::string>& arguments) {
    std::vector<std::string> commandLine = {"velorin"};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    // Assigning the new application alone would construct it while the old one still lived.
    m_app.reset();
    pump();
    m_app = std::make_unique<CVelorinApp>();
    ASSERT_TRUE(m_app->InitInstance(testApplication(), commandLine));
    // The limit turns a window that never becomes ready into a failure instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(view().window() && window().isReady()) &&
           std::chrono::steady_clock::now() < deadline) {
        pump(10);
    }
    ASSERT_TRUE(view().window() && window().isReady()) << "the view never got its context";
    pump(20);
    frame().updateCommandStates();
}

// Only the application goes: queues and responders stay, so start() can follow in the same test.
void EditorTest::crash() {
    // The store's lock goes with the object, as with a process that dies; its files stay.
    m_app.reset();
    pump();
}

void EditorTest::pump(int milliseconds) {
    platform::processEvents(milliseconds);
}

Picture EditorTest::picture() {
    Picture p;
    p.width = window().width();
    p.height = window().height();
    p.rgb.resize(static_cast<std::size_t>(p.width) * p.height * 3);
    // Drawn right before the read, because a buffer swap leaves the back buffer's contents
    // undefined.
    view().drawScene();
    glReadBuffer(GL_BACK);
    // By default rows are padded to four bytes: a row of 5 pixels would take 16 bytes instead of
    // 15 and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, p.width, p.height, GL_RGB, GL_UNSIGNED_BYTE, p.rgb.data());
    return p;
}

Point3 EditorTest::shownAt(const Point3& p) {
    GLdouble modelview[16];
    GLdouble projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble wx = 0, wy = 0, wz = 0;
    EXPECT_TRUE(gluProject(p.x, p.y, p.z, modelview, projection, viewport, &wx, &wy, &wz));
    return {wx, viewport[3] - wy, wz};
}

void EditorTest::windowPosition(const Point3& p, int& x, int& y) {
    const Point3 q = shownAt(p);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // OpenGL's window y, rounded, then turned downward.
    x = static_cast<int>(std::lround(q.x));
    y = viewport[3] - static_cast<int>(std::lround(viewport[3] - q.y));
}

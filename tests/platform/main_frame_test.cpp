// The main frame under a window system: enabled states, routing, panes, view events, popups.
#include "platform/application.h"
#include "platform/keys.h"
#include "platform/main_frame.h"
#include "platform/message_box.h"
#include "platform/view_window.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QOpenGLContext>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr CommandId kNew = 1001;
constexpr CommandId kOpen = 1002;
constexpr CommandId kDeep = 1003;
constexpr CommandId kContextNew = 1004;
constexpr CommandId kFit = 1005;
// The same number identifies the status pane and its entry in the string table, which is how the
// pane gets its first text.
constexpr unsigned kUPane = 61204;

// The order of the File entries matters. Separators count as positions, so the recent-file
// placeholder sits at index 3, which the recent-files test reads directly; an entry inserted
// before it shifts that index.
Resources tinyResources() {
    Resources r;
    r.menuBar = {
        MenuItem::submenu("&File",
                          {MenuItem::item("&New\tCtrl+N", kNew), MenuItem::item("&Open...", kOpen),
                           MenuItem::separator(),
                           MenuItem::disabledItem("Recent File", commands::kRecentFile),
                           MenuItem::separator(), MenuItem::item("E&xit", commands::kExit)}),
        MenuItem::submenu("&View", {MenuItem::item("&Toolbar", commands::kToggleToolbar),
                                    MenuItem::item("&Status Bar", commands::kToggleStatusBar)}),
        MenuItem::submenu("&Options",
                          {MenuItem::submenu("Deeper", {MenuItem::item("&Deep", kDeep)})}),
    };
    // Four keys without a modifier share kFit, so the dialog test can press each of them and look
    // for one log entry, "app fit", to see whether any got through to the frame.
    r.accelerators = {{"Ctrl+N", kNew}, {"F", kFit}, {"S", kFit}, {"1", kFit}, {"Home", kFit}};
    r.toolbar = {{kNew, "document-new"}, {}, {kOpen, "document-open"}};
    r.strings = {
        {kIdleMessageString, "Ready"}, {kNew, "Create a new document\nNew"}, {kUPane, "0.0"}};
    return r;
}

// Records what the window system delivers; draws a clear colour.
struct RecordingView : ViewHandler {
    // Starts at a failure value, so a view whose onCreate never ran cannot pass the check for
    // Ready.
    GLSetup setup = GLSetup::NoContext;
    int paints = 0;
    int width = 0, height = 0;
    std::vector<std::string> events;
    std::vector<int> timerTicks;
    std::u32string typed;
    bool destroyedWithContext = false;
    int destroyed = 0;
    // Set by the fixture once createView has returned, because the handler has to exist before its
    // window does. onPaint dereferences it, so it must be set before the first paint.
    GLWindow* window = nullptr;
    std::array<unsigned char, 3> readBack{};

    void onCreate(GLSetup result) override {
        setup = result;
        glClearColor(0.75f, 0.75f, 0.75f, 1.0f);
    }
    void onDestroy() override {
        ++destroyed;
        // Sampled inside the callback, since whether GL objects could still be released here
        // cannot be told afterwards.
        destroyedWithContext = QOpenGLContext::currentContext() != nullptr;
    }
    void onPaint() override {
        glClear(GL_COLOR_BUFFER_BIT);
        // The pixel is read before the swap, because the back buffer's contents are undefined
        // after it. The position comes from the last onResize.
        glReadPixels(width / 2, height / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, readBack.data());
        window->swapBuffers();
        // Counted last, so a test that waits for a higher count finds readBack already filled by
        // that paint.
        ++paints;
    }
    void onResize(int w, int h) override {
        width = w;
        height = h;
        glViewport(0, 0, w, h);
    }
    static std::string name(MouseButton b) {
        return b == MouseButton::Left ? "L" : b == MouseButton::Right ? "R" : "M";
    }
    void onButtonDown(MouseButton b, int x, int y) override {
        events.push_back("down " + name(b) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void onButtonUp(MouseButton b, int x, int y) override {
        events.push_back("up " + name(b) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void onMouseMove(int x, int y) override {
        events.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    }
    void onWheel(int delta, int x, int y) override {
        events.push_back("wheel " + std::to_string(delta) + " " + std::to_string(x) + "," +
                         std::to_string(y));
    }
    void onChar(char32_t c) override { typed += c; }
    void onTimer(int id) override { timerTicks.push_back(id); }
};

// A target that handles the listed commands and logs which target ran one.
struct LoggingTarget : CommandTarget {
    LoggingTarget(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
    std::string name;
    // A reference to one log shared by all targets of a round, so the entries show the order
    // across targets; the log must outlive them.
    std::vector<std::string>& log;
    std::vector<CommandId> handled;
    bool handlesCommand(CommandId id) const override {
        return std::find(handled.begin(), handled.end(), id) != handled.end();
    }
    void runCommand(CommandId id) override { log.push_back(name + " " + std::to_string(id)); }
};

// Polls the condition and runs the event loop for 10 ms between polls, so the default allows up to
// 300 rounds. The limit adds up the slices asked for, not measured time. The closing call catches
// a condition met during the last slice, and means that the condition is evaluated again after
// success and must bear repeating.
template <typename Done> bool waitUntil(Done done, int milliseconds = 3000) {
    for (int waited = 0; waited < milliseconds && !done(); waited += 10) {
        processEvents(10);
    }
    return done();
}

class FrameTest : public ::testing::Test {
protected:
    // The steps depend on their order: the view and the command route are in place before the
    // window is shown, and the wait for a first paint means every test starts with a created
    // context and known sizes. The check is an EXPECT because Google Test's fatal assertions
    // cannot be used in a constructor.
    FrameTest() : frame(tinyResources()) {
        viewHandler.window = &frame.createView(viewHandler);
        frame.setStatusPanes({kMessagePane, kUPane});
        app.on(kNew, [this] { log.push_back("app new"); });
        app.on(kFit, [this] { log.push_back("app fit"); });
        // The slots are view, document, frame and application, in that order; a null leaves a slot
        // empty.
        frame.setCommandTargets({nullptr, nullptr, nullptr, &app});
        frame.show(400, 300);
        EXPECT_TRUE(waitUntil([this] { return viewHandler.paints > 0; }));
    }
    // The responders are set through free functions rather than on the frame, so they would carry
    // over into the next test, with lambdas that refer to locals of the finished one.
    ~FrameTest() override {
        setPopupResponder({});
        setMessageResponder({});
    }
    // Valid only while the view exists: frame.view() is null once the frame has closed, so a test
    // that needs the window after an exit must take the reference beforehand.
    GLWindow& view() { return *frame.view(); }
    // The underlying window, needed for QTest events and for sizes in device-independent units.
    ViewWindow& qtWindow() { return GLWindowAccess::window(view()); }

    // Declared before the frame and therefore destroyed after it, so the handler is still there if
    // the frame's teardown calls onDestroy.
    RecordingView viewHandler;
    MainFrame frame;
    CommandMap app;
    std::vector<std::string> log;
};

TEST_F(FrameTest, ItemsAndButtonsAreEnabledExactlyWhenSomethingHandlesThem) {
    EXPECT_EQ(frame.menuItemEnabled(kNew), true);
    EXPECT_EQ(frame.menuItemEnabled(kOpen), false);
    EXPECT_EQ(frame.menuItemEnabled(kDeep), false);
    // Exit is enabled although the fixture registers no handler for it: the frame answers for it
    // itself.
    EXPECT_EQ(frame.menuItemEnabled(commands::kExit), true);
    EXPECT_EQ(frame.menuItemEnabled(commands::kRecentFile), false);
    EXPECT_EQ(frame.toolButtonEnabled(kNew), true);
    EXPECT_EQ(frame.toolButtonEnabled(kOpen), false);
    // A command without a toolbar button gives nullopt, which is distinct from the false of a
    // disabled button.
    EXPECT_EQ(frame.toolButtonEnabled(kDeep), std::nullopt);

    // A handler added later enables its button by the next re-evaluation, with no call.
    app.on(kOpen, [this] { log.push_back("app open"); });
    EXPECT_TRUE(waitUntil([this] { return frame.toolButtonEnabled(kOpen) == true; }));

    app.on(kDeep, [] {});
    // The explicit call brings the states up to date at once, so no waiting is needed here, unlike
    // for the button above. It also reaches an item two submenus deep.
    frame.updateCommandStates();
    EXPECT_EQ(frame.menuItemEnabled(kDeep), true);
}

TEST_F(FrameTest, ChoosingADisabledItemRunsNothing) {
    // The true result says that the item was found, not that its command ran; the log below shows
    // that only kNew did. runCommand, by contrast, returns false for a command nobody handles.
    EXPECT_TRUE(frame.chooseMenuItem(kOpen));
    EXPECT_TRUE(frame.chooseMenuItem(kNew));
    EXPECT_EQ(log, std::vector<std::string>{"app new"});
    EXPECT_FALSE(frame.runCommand(kOpen));
}

TEST_F(FrameTest, CommandsGoToTheFirstTargetOnTheRouteThatHandlesThem) {
    struct Case {
        std::vector<bool> handles; // view, document, frame, application
        std::string runs;
    };
    const std::vector<Case> cases = {
        {{true, true, true, true}, "view"},    {{false, true, true, true}, "document"},
        {{false, false, true, true}, "frame"}, {{false, false, false, true}, "application"},
        {{true, false, false, true}, "view"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ran;
        // New targets and a new log in each round, so no handled command or entry is carried from
        // one case to the next.
        LoggingTarget v("view", ran), d("document", ran), f("frame", ran), a("application", ran);
        const std::array<LoggingTarget*, 4> all{&v, &d, &f, &a};
        for (size_t i = 0; i < all.size(); ++i) {
            if (c.handles[i]) {
                all[i]->handled = {kOpen};
            }
        }
        frame.setCommandTargets({&v, &d, &f, &a});
        EXPECT_TRUE(frame.runCommand(kOpen));
        // Comparing the whole log also proves that no later target ran. In the last case view and
        // application both handle the command, and only the view may log it.
        EXPECT_EQ(ran, std::vector<std::string>{c.runs + " " + std::to_string(kOpen)});
    }
    // The route still points at the last round's targets, which ended with the loop body; emptying
    // it keeps a later re-evaluation of states from reaching them.
    frame.setCommandTargets({});
}

TEST_F(FrameTest, AcceleratorRunsItsCommandFromTheView) {
    qtWindow().requestActivate();
    (void)QTest::qWaitForWindowActive(&qtWindow(),
                                      1000); // no window manager: may not become active
    QTest::keyClick(&qtWindow(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(log, std::vector<std::string>{"app new"});
    EXPECT_TRUE(viewHandler.typed.empty()) << "the accelerator's key must not also be typed";
    // The equals key has no accelerator, so it must arrive as text. This shows that the empty
    // string above came from the accelerator taking the key and not from typing failing
    // altogether.
    QTest::keyClick(&qtWindow(), Qt::Key_Equal);
    EXPECT_EQ(viewHandler.typed, U"=");
}

TEST_F(FrameTest, KeyWithoutModifierRunsOnlyFromTheMainWindow) {
    qtWindow().requestActivate();
    (void)QTest::qWaitForWindowActive(&qtWindow(), 1000);
    QTest::keyClick(&qtWindow(), Qt::Key_F);
    EXPECT_EQ(log, std::vector<std::string>{"app fit"});

    // In a box of a dialog over the main window the keys are text and editing.
    for (const bool modal : {true, false}) {
        // Both kinds are tried because a modal dialog already blocks input to the main window,
        // while beside a modeless one the window's shortcuts could still compete for the keys.
        QDialog dialog(QApplication::activeWindow());
        dialog.setModal(modal);
        auto* box = new QLineEdit(&dialog);
        auto* button = new QPushButton("OK", &dialog);
        button->move(0, 40);
        dialog.show();
        dialog.activateWindow();
        box->setFocus();
        (void)QTest::qWaitForWindowActive(dialog.windowHandle(), 1000);
        QTest::keyClick(dialog.windowHandle(), Qt::Key_F);
        QTest::keyClick(dialog.windowHandle(), Qt::Key_1);
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Home);
        QTest::keyClick(dialog.windowHandle(), Qt::Key_S);
        // The result shows that every key did its editing work: F and 1 give "f1", Home moves the
        // cursor to the start, and S is inserted there. If Home had been taken as an accelerator,
        // the text would be "f1s".
        EXPECT_EQ(box->text().toStdString(), "sf1") << modal;
        // Not even where the key types nothing: the dialog's button has the focus.
        button->setFocus();
        QTest::keyClick(dialog.windowHandle(), Qt::Key_F);
        // The single entry is the one from the key pressed in the main window before the loop, so
        // no key sent to either dialog has run kFit.
        EXPECT_EQ(log, std::vector<std::string>{"app fit"}) << modal;
    }
}

TEST_F(FrameTest, SidePanelShowsSelectableTextOnlyWhenAsked) {
    EXPECT_FALSE(frame.sidePanelVisible());
    frame.setSidePanelTitle("Geometry");
    frame.setSidePanelText("u       0.5\n");
    frame.setSidePanelVisible(true);
    EXPECT_TRUE(frame.sidePanelVisible());
    EXPECT_TRUE(view().sidePanelVisible());
    EXPECT_EQ(frame.sidePanelText(), "u       0.5\n");
    // Frame and view address the same panel: text or visibility set through one is read back
    // through the other, with the trailing newline kept.
    view().setSidePanelText("v       0.25\n");
    EXPECT_EQ(frame.sidePanelText(), "v       0.25\n");
    view().setSidePanelVisible(false);
    EXPECT_FALSE(frame.sidePanelVisible());
}

TEST_F(FrameTest, StatusPanesStartFromTheStringTableAndTakeNewText) {
    EXPECT_EQ(frame.paneText(kMessagePane), "Ready");
    EXPECT_EQ(frame.paneText(kUPane), "0.0");
    view().setStatusText(kUPane, "U: 0.524000");
    // A change of width must leave the text set just before it alone.
    view().setStatusWidth(kUPane, 100);
    EXPECT_EQ(frame.paneText(kUPane), "U: 0.524000");
    // No pane has the id 777; asking for it gives an empty text instead of failing.
    EXPECT_EQ(frame.paneText(777), "");
}

// The fixture's application target handles neither toggle, so the frame does. Both ways in are
// covered, the menu item and runCommand, and a second choice must bring the toolbar back.
TEST_F(FrameTest, ViewMenuTogglesTheBars) {
    EXPECT_TRUE(frame.toolbarVisible());
    EXPECT_TRUE(frame.chooseMenuItem(commands::kToggleToolbar));
    EXPECT_FALSE(frame.toolbarVisible());
    EXPECT_TRUE(frame.chooseMenuItem(commands::kToggleToolbar));
    EXPECT_TRUE(frame.toolbarVisible());
    EXPECT_TRUE(frame.runCommand(commands::kToggleStatusBar));
    EXPECT_FALSE(frame.statusBarVisible());
}

TEST_F(FrameTest, ExitClosesTheFrameAndReleasesTheViewWithItsContextCurrent) {
    EXPECT_TRUE(frame.runCommand(commands::kExit));
    EXPECT_FALSE(frame.isVisible());
    // Checked without running the event loop: the view is already gone when runCommand returns.
    EXPECT_EQ(frame.view(), nullptr);
    EXPECT_EQ(viewHandler.destroyed, 1);
    EXPECT_TRUE(viewHandler.destroyedWithContext);
}

// The popup is opened by a call on the view's window, and the chosen exit closes the frame inside
// that call. The window object must therefore outlast the frame's release of the view, since
// control returns into it.
TEST_F(FrameTest, ExitChosenFromTheViewsOwnPopupLeavesTheViewUsableUntilItReturns) {
    setPopupResponder([](const Menu&) { return commands::kExit; });
    // Taken before the popup, because frame.view() is null afterwards and view() would dereference
    // it.
    GLWindow& window = view();
    EXPECT_EQ(window.showPopupMenu({MenuItem::item("E&xit", commands::kExit)}, 5, 5),
              commands::kExit);
    // The handler has already had its onDestroy at this point, even though the window object can
    // still be called.
    EXPECT_EQ(viewHandler.destroyed, 1);
    window.repaint(); // what a handler does after its popup: must be harmless now
    window.setTimer(1, 10);
    // 30 ms would be enough for a 10 ms timer to tick, so an empty list shows that setTimer had no
    // effect on the closed window.
    processEvents(30);
    EXPECT_TRUE(viewHandler.timerTicks.empty());
    EXPECT_EQ(frame.view(), nullptr);
}

TEST_F(FrameTest, ViewIsCreatedWithTheContextAndPaintsItsClearColour) {
    ASSERT_EQ(viewHandler.setup, GLSetup::Ready);
    EXPECT_TRUE(view().isReady());
    EXPECT_NE(QOpenGLContext::currentContext(), nullptr);
    // The clear colour 0.75 is 191.25 on a scale of 255, which is stored as 191.
    EXPECT_EQ(viewHandler.readBack, (std::array<unsigned char, 3>{191, 191, 191}));

    // Taken before the request, because the new paint may arrive at once or only when the event
    // loop runs.
    const int before = viewHandler.paints;
    view().repaint();
    EXPECT_TRUE(waitUntil([&] { return viewHandler.paints > before; }));
}

TEST_F(FrameTest, SizesAreInGLPixels) {
    const double ratio = view().pixelRatio();
    // At a ratio of 2, a window 300 units wide must report 600 pixels; at a ratio of 1 the two
    // agree.
    EXPECT_EQ(viewHandler.width, static_cast<int>(qtWindow().width() * ratio));
    EXPECT_EQ(viewHandler.height, static_cast<int>(qtWindow().height() * ratio));
    EXPECT_EQ(view().width(), viewHandler.width);
    GLint viewport[4] = {};
    // Reads the viewport back from GL, which holds what onResize set. This needs the view's
    // context to be current outside a paint.
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], viewHandler.width);
}

TEST_F(FrameTest, MousePositionsAgreeWithTheViewport) {
    // A real press in device-independent units at the window's centre arrives at the centre
    // of the GL viewport, whatever the screen's scale.
    const QPoint centre(qtWindow().width() / 2, qtWindow().height() / 2);
    QTest::mousePress(&qtWindow(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseMove(&qtWindow(), centre + QPoint(5, 0));
    QTest::mouseRelease(&qtWindow(), Qt::LeftButton, Qt::NoModifier, centre + QPoint(5, 0));
    // The 5 units moved become 5 * r pixels, 10 at a ratio of 2. The cast drops any fraction, so
    // the expected positions are meant for whole-number ratios.
    const int r = static_cast<int>(view().pixelRatio());
    const int cx = viewHandler.width / 2, cy = viewHandler.height / 2;
    const auto at = [](int x, int y) { return std::to_string(x) + "," + std::to_string(y); };
    // The test library moves the cursor to the press position first.
    auto& events = viewHandler.events;
    // Drops what came before the press. If the expected press is missing, find returns the end,
    // the list is emptied and the comparison below fails.
    events.erase(events.begin(), std::find(events.begin(), events.end(), "down L " + at(cx, cy)));
    EXPECT_EQ(events,
              (std::vector<std::string>{"down L " + at(cx, cy), "move " + at(cx + 5 * r, cy),
                                        "up L " + at(cx + 5 * r, cy)}));
}

// Sent positions must come back unchanged whatever the pixel ratio, unlike the QTest positions
// above, which are scaled. A wheel delta of 360 must arrive as one event, not as three of 120, and
// text arrives one character at a time through onChar.
TEST_F(FrameTest, SentInputArrivesWithItsPositionAndSignedWheelDelta) {
    view().sendButtonDown(MouseButton::Right, 40, 30);
    view().sendMouseMove(42, 36);
    view().sendButtonUp(MouseButton::Right, 42, 36);
    view().sendWheel(-120, 10, 12);
    view().sendWheel(360, 10, 12);
    view().sendText("-a");
    EXPECT_EQ(viewHandler.events,
              (std::vector<std::string>{"down R 40,30", "move 42,36", "up R 42,36",
                                        "wheel -120 10,12", "wheel 360 10,12"}));
    EXPECT_EQ(viewHandler.typed, U"-a");
}

TEST_F(FrameTest, CaptureIsHeldUntilReleased) {
    EXPECT_FALSE(view().holdsCapture());
    view().captureMouse();
    EXPECT_TRUE(view().holdsCapture());
    view().releaseMouse();
    EXPECT_FALSE(view().holdsCapture());
}

TEST_F(FrameTest, TimersTickByIdAndReArmingKeepsOne) {
    view().setTimer(1, 20);
    // Setting id 1 again replaces its 20 ms interval instead of adding a second timer.
    view().setTimer(1, 15);
    view().setTimer(7, 1000);
    EXPECT_TRUE(waitUntil([this] { return viewHandler.timerTicks.size() >= 3; }));
    // Three ticks of a 15 ms timer take about 45 ms, well short of the 1000 ms of timer 7, so all
    // of them should carry id 1.
    EXPECT_EQ(std::count(viewHandler.timerTicks.begin(), viewHandler.timerTicks.end(), 7), 0);
    view().killTimer(1);
    EXPECT_FALSE(view().timerRunning(1));
    EXPECT_TRUE(view().timerRunning(7));
    const size_t ticks = viewHandler.timerTicks.size();
    // Long enough for about five more ticks at 15 ms, so an unchanged count shows that the timer
    // really stopped.
    processEvents(80);
    EXPECT_EQ(viewHandler.timerTicks.size(), ticks);
}

TEST_F(FrameTest, PopupAnsweredByTheResponderRoutesTheChoice) {
    const Menu context = {MenuItem::item("New Surface", kContextNew)};
    CommandMap viewTarget;
    viewTarget.on(kContextNew, [this] { log.push_back("view context new"); });
    frame.setCommandTargets({&viewTarget, nullptr, nullptr, &app});

    std::vector<std::string> shown;
    // Stands in for the menu: it receives the items that would be shown and returns the id to be
    // taken as the choice.
    setPopupResponder([&](const Menu& menu) {
        for (const MenuItem& item : menu) {
            shown.push_back(item.text);
        }
        return kContextNew;
    });
    // The call does two things, running the choice through the command route and returning its id,
    // hence the check of the log below.
    EXPECT_EQ(view().showPopupMenu(context, 50, 60), kContextNew);
    EXPECT_EQ(shown, std::vector<std::string>{"New Surface"});
    EXPECT_EQ(log, std::vector<std::string>{"view context new"});

    // A choice a real menu would not offer (unhandled) or a dismissal runs nothing.
    setPopupResponder([](const Menu&) { return kDeep; });
    // kDeep is in this menu but no target handles it, so the result is 0, the same as for a
    // dismissal.
    EXPECT_EQ(view().showPopupMenu({MenuItem::item("Deep", kDeep)}, 0, 0), 0u);
    setPopupResponder([](const Menu&) { return CommandId{0}; });
    EXPECT_EQ(view().showPopupMenu(context, 0, 0), 0u);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(FrameTest, RealPopupDeliversTheItemChosenWithTheKeyboard) {
    CommandMap viewTarget;
    viewTarget.on(kContextNew, [this] { log.push_back("view context new"); });
    frame.setCommandTargets({&viewTarget, nullptr, nullptr, &app});
    // Armed before the popup opens, because showPopupMenu does not return until a choice is made;
    // the timer fires from the event loop running inside that call. Down selects the first item
    // and Return chooses it.
    QTimer::singleShot(200, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Return);
        }
    });
    EXPECT_EQ(view().showPopupMenu({MenuItem::item("New Surface", kContextNew)}, 20, 20),
              kContextNew);
    EXPECT_EQ(log, std::vector<std::string>{"view context new"});
}

TEST_F(FrameTest, RecentFilesReplaceThePlaceholderAndDeliverTheirPath) {
    RecentFileList recent;
    // The list is kept in the settings and outlives each list object, so entries left by an
    // earlier test are removed first.
    for (const std::string& p : recent.paths()) {
        recent.remove(p);
    }
    frame.updateCommandStates();
    // With no recent files, the disabled placeholder keeps its place at index 3, after New, Open
    // and the separator.
    EXPECT_EQ(frame.menuTexts({"&File"})[3], "Recent File");
    EXPECT_EQ(frame.menuItemEnabled(commands::kRecentFile), false);

    std::vector<std::string> opened;
    frame.setRecentFileHandler([&](const std::string& path) { opened.push_back(path); });
    recent.add("one.dat");
    recent.add("a&b.dat");
    // The frame is never handed this list object; it shows the new entries once its states are
    // updated.
    frame.updateCommandStates();
    const auto texts = frame.menuTexts({"&File"});
    // The newest entry comes first, so "a&b.dat" takes number 1. Its ampersand is doubled because
    // a single one in a menu text marks the mnemonic, as the one before each number does.
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 3, texts.begin() + 5),
              (std::vector<std::string>{"&1 a&&b.dat", "&2 one.dat"}));
    EXPECT_EQ(frame.menuItemEnabled(commands::kRecentFile + 1), true);
    // Offsets from kRecentFile count from zero, so + 1 is the entry labelled 2, and the handler
    // must receive its plain path without number or doubled ampersand.
    EXPECT_TRUE(frame.chooseMenuItem(commands::kRecentFile + 1));
    EXPECT_EQ(opened, std::vector<std::string>{"one.dat"});
    EXPECT_FALSE(frame.chooseMenuItem(commands::kRecentFile + 2)); // only two entries
}

TEST(RecentFileList, KeepsFourNewestFirstWithoutDuplicates) {
    RecentFileList recent;
    for (const std::string& p : recent.paths()) {
        recent.remove(p);
    }
    for (const char* p : {"a", "b", "c", "d", "e"}) {
        recent.add(p);
    }
    // The fifth addition pushes out "a", the oldest.
    EXPECT_EQ(recent.paths(), (std::vector<std::string>{"e", "d", "c", "b"}));
    // Adding a path already listed moves it to the front, from e, d, c, b to c, e, d, b, and
    // pushes nothing out.
    recent.add("c");
    EXPECT_EQ(recent.paths(), (std::vector<std::string>{"c", "e", "d", "b"}));
    // Another list object reads the same settings, as the next session would.
    EXPECT_EQ(RecentFileList().paths(), recent.paths());
    recent.remove("e");
    EXPECT_EQ(recent.paths(), (std::vector<std::string>{"c", "d", "b"}));
}

TEST(MessageBox, ResponderReceivesTheTextInsteadOfABox) {
    std::vector<std::string> seen;
    setMessageResponder([&](const std::string& text) { seen.push_back(text); });
    showMessage("SetupPixelFormat failed.\n");
    // This test has no fixture to reset the responder, which refers to the local list and must not
    // stay installed after it.
    setMessageResponder({});
    EXPECT_EQ(seen, std::vector<std::string>{"SetupPixelFormat failed.\n"});
}

// The accelerator test sends a Ctrl+N click earlier in the same process; a modifier sent that way
// must not still count as held here.
TEST(KeyState, NoModifierIsHeldWhenNoKeyIsPressed) {
    EXPECT_FALSE(keyHeld(Key::Control));
    EXPECT_FALSE(keyHeld(Key::Shift));
}

} // namespace

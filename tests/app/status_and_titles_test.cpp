// What the status bar and the file dialogs' titles tell a user: the evaluation point after
// every command that moves it, the message pane back to "Ready", each dialog named for its
// command.
#include "editor_fixture.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

std::string paneText(const char* name, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%s: %f", name, value);
    return text;
}

} // namespace

class StatusPaneTest : public EditorTest {
protected:
    // The panes show the evaluation point as it is now.
    void expectPanesTrue(const char* after) {
        SCOPED_TRACE(after);
        const ParamPoint p = view().surface().getEvalPoint();
        EXPECT_EQ(frame().paneText(ids::kPaneU), paneText("U", p.u));
        EXPECT_EQ(frame().paneText(ids::kPaneV), paneText("V", p.v));
    }
    // Moves the evaluation point off the centre with the wheel, where Reverse and Swap move it.
    void wheelOffCentre() {
        held = {platform::Key::Control};
        window().sendWheel(600, 10, 10);
        held = {platform::Key::Shift};
        window().sendWheel(-240, 10, 10);
        held.clear();
    }
};

TEST_F(StatusPaneTest, ThePanesShowTheEvaluationPointAfterEveryCommandThatMovesIt) {
    start();
    expectPanesTrue("start without a file");
    const std::string folder = scratchFolder();
    const std::string saddle = folder + "/saddle.dat";
    std::filesystem::copy_file(sourcePath("examples/saddle.dat"), saddle);
    fileAnswers = {saddle};
    run(ids::kFileOpen);
    expectPanesTrue("Open");
    wheelOffCentre();
    const ParamPoint moved = view().surface().getEvalPoint();
    ASSERT_NE(moved.u, 0.5);
    expectPanesTrue("the wheel");

    run(ids::kReverseU);
    // u runs the other way: the pane says where the point is now, not where the wheel left it.
    EXPECT_DOUBLE_EQ(view().surface().getEvalPoint().u, 1.0 - moved.u);
    expectPanesTrue("Reverse U");
    run(ids::kReverseV);
    expectPanesTrue("Reverse V");
    run(ids::kSwapUV);
    expectPanesTrue("Swap U and V");
    run(ids::kEditUndo);
    expectPanesTrue("Undo");
    run(ids::kEditRedo);
    expectPanesTrue("Redo");

    // Export and Import again: the imported surface's own evaluation point.
    const std::string step = folder + "/saddle.step";
    fileAnswers = {step};
    run(ids::kExport);
    answers = {1}; // Discard the changes
    fileAnswers = {step};
    run(ids::kImport);
    ASSERT_TRUE(messages.empty()) << messages.front();
    expectPanesTrue("Import");

    answers = {1};
    dialogScript = [](platform::DialogHandle& d) { d.click(platform::kIdOk); };
    run(ids::kNewSurface);
    expectPanesTrue("New Surface");

    // During the animation each step moves the point.
    fileAnswers = {saddle};
    answers = {1};
    run(ids::kFileOpen);
    int x = 0, y = 0;
    view().scaleCamera(4);
    run(ids::kStartAnimation);
    for (const ParamPoint end : {ParamPoint{0.2, 0.3}, ParamPoint{0.8, 0.6}}) {
        windowPosition(view().surface().pointAt(end.u, end.v), x, y);
        window().sendButtonDown(platform::MouseButton::Left, x, y);
        window().sendButtonUp(platform::MouseButton::Left, x, y);
    }
    pump(300);
    run(ids::kStopAnimation);
    expectPanesTrue("the animation");
}

TEST_F(StatusPaneTest, TheMessagePaneReturnsToReadyAfterTheNextCommand) {
    start({sourcePath("examples/saddle.dat")});
    EXPECT_EQ(frame().paneText(ids::kMessagePane), "Ready");
    // The path's ends are one point: the animation says why nothing moves.
    run(ids::kStartAnimation);
    EXPECT_NE(frame().paneText(ids::kMessagePane).find("click two places"), std::string::npos);
    run(ids::kStopAnimation);
    EXPECT_EQ(frame().paneText(ids::kMessagePane), "Ready");

    // A notice is out of date once the document changes, by a command or by the mouse.
    frame().setPaneText(ids::kMessagePane, "Recovery copies are off: no space");
    int x = 0, y = 0;
    view().scaleCamera(4);
    windowPosition(view().surface().getGrid()[2][2], x, y);
    window().sendButtonDown(platform::MouseButton::Left, x, y);
    window().sendMouseMove(x + 20, y + 10);
    window().sendButtonUp(platform::MouseButton::Left, x + 20, y + 10);
    ASSERT_TRUE(document().isModified());
    // The notice has gone; the dragged point stays selected, which the pane says instead.
    EXPECT_EQ(frame().paneText(ids::kMessagePane), "1 point selected");
}

TEST_F(EditorTest, FileDialogsAreTitledForTheirCommand) {
    start({sourcePath("examples/saddle.dat")});
    for (const platform::CommandId command : {ids::kImport, ids::kExport, ids::kExportImage}) {
        fileAnswers = {std::nullopt};
        run(command);
    }
    ASSERT_EQ(fileDialogs.size(), 3u);
    EXPECT_EQ(fileDialogs[0].title(), "Import");
    EXPECT_EQ(fileDialogs[1].title(), "Export");
    EXPECT_EQ(fileDialogs[2].title(), "Export Image");
}

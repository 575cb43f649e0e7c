// The document in the running editor: its file and title, one step per change, undo and redo,
// Save and Save As, and the question before anything replaces a modified documen
#include "editor_fixture.h"

#include "dialogs/dialog_templates.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

// Undo and Redo, the Edit menu's first two entries.
std::vector<std::string> firstTwo(const std::vector<std::string>& texts) {
    return {texts.begin(), texts.begin() + std::min<std::size_t>(2, texts.size())};
}

enum Answer { kSave = 0, kDiscard = 1, kCancel = 2 };

} // namespace

class DocumentTest : public EditorTest {
protected:
    // A copy of the saddle example in this test's folder, opened from the command line.
    void startOnCopy() {
        folder = scratchFolder();
        path = folder + "/saddle.dat";
        other = folder + "/other.dat";
        std::filesystem::copy_file(sourcePath("examples/saddle.dat"), path);
        std::filesystem::copy_file(sourcePath("examples/wave.dat"), other);
        start({path});
        ASSERT_TRUE(view().surface().isUsable());
        view().scaleCamera(4);
    }

    // Presses on the control point at grid (0, 0), moves the mouse in steps and releases.
    void dragCorner(int moves = 20) {
        int x = 0, y = 0;
        windowPosition(view().surface().getGrid()[0][0], x, y);
        window().sendButtonDown(platform::MouseButton::Left, x, y);
        ASSERT_NE(view().surface().getSelectedId(), 0u);
        for (int k = 1; k <= moves; ++k) {
            window().sendMouseMove(x + k, y + k / 2);
        }
        window().sendButtonUp(platform::MouseButton::Left, x + moves, y + moves / 2);
    }

    std::string surfaceText() { return view().surface().toFileText() + "\n"; }

    std::string folder;
    std::string path;
    std::string other;
    // The surface's text after the change a test made.
    std::string changed;
};

TEST_F(DocumentTest, TheTitleNamesTheFileAndMarksChanges) {
    start();
    EXPECT_EQ(frame().title(), "Untitled - Velorin");
    startOnCopy();
    EXPECT_EQ(document().path(), path);
    EXPECT_EQ(frame().title(), "saddle.dat - Velorin");
    EXPECT_FALSE(document().isModified());
    dragCorner();
    EXPECT_EQ(frame().title(), "saddle.dat* - Velorin");

    // New Surface gives an untitled document that no file holds ye
    answers = {kDiscard};
    dialogScript = [](platform::DialogHandle& dialog) { dialog.click(platform::kIdOk); };
    run(ids::kFileNew);
    EXPECT_EQ(document().path(), "");
    EXPECT_EQ(frame().title(), "Untitled* - Velorin");
}

TEST_F(DocumentTest, ADragOfManyMovesIsOneStepThatUndoAndRedoGiveBackExactly) {
    startOnCopy();
    const std::string original = surfaceText();
    ASSERT_EQ(readFile(path).empty(), false);
    dragCorner(25);
    const std::string dragged = surfaceText();
    ASSERT_NE(dragged, original);
    EXPECT_EQ(document().history().count(), 1u);
    frame().updateCommandStates();
    EXPECT_EQ(firstTwo(frame().menuTexts({"&Edit"})),
              (std::vector<std::string>{"&Undo Move Point\tCtrl+Z", "&Redo\tCtrl+Shift+Z"}));
    EXPECT_EQ(frame().menuItemEnabled(ids::kEditUndo), std::optional<bool>(true));
    EXPECT_EQ(frame().menuItemEnabled(ids::kEditRedo), std::optional<bool>(false));

    run(ids::kEditUndo);
    EXPECT_EQ(surfaceText(), original);
    EXPECT_FALSE(document().isModified());
    EXPECT_EQ(frame().title(), "saddle.dat - Velorin");
    frame().updateCommandStates();
    EXPECT_EQ(firstTwo(frame().menuTexts({"&Edit"})),
              (std::vector<std::string>{"&Undo\tCtrl+Z", "&Redo Move Point\tCtrl+Shift+Z"}));
    // The picture follows: the point's object is back where the grid says.
    int x = 0, y = 0;
    windowPosition(view().surface().getGrid()[0][0], x, y);
    window().sendButtonDown(platform::MouseButton::Left, x, y);
    EXPECT_NE(view().surface().getSelectedId(), 0u);
    window().sendButtonUp(platform::MouseButton::Left, x, y);
    EXPECT_EQ(document().history().count(), 1u) << "a click without a move is no step";

    run(ids::kEditRedo);
    EXPECT_EQ(surfaceText(), dragged);
    EXPECT_TRUE(document().isModified());

    // Save after an undo writes the bytes the save before the change wrote.
    run(ids::kEditUndo);
    run(ids::kEditUndo);
    run(ids::kFileSave);
    const std::string before = readFile(path);
    run(ids::kEditRedo);
    run(ids::kFileSave);
    ASSERT_NE(readFile(path), before);
    run(ids::kEditUndo);
    run(ids::kFileSave);
    EXPECT_TRUE(fileDialogs.empty());
    EXPECT_EQ(readFile(path), before);
}

TEST_F(DocumentTest, EveryEditIsAStepAndViewStateIsNone) {
    startOnCopy();
    // View state: camera, wheel, evaluation point, fuzziness, animation.
    held = {platform::Key::Control};
    window().sendWheel(120, 100, 100);
    window().sendButtonDown(platform::MouseButton::Left, 100, 100);
    window().sendMouseMove(120, 110);
    window().sendButtonUp(platform::MouseButton::Left, 120, 110);
    held.clear();
    window().sendWheel(-120, 100, 100);
    run(ids::kFuzzinessMore);
    run(ids::kStartAnimation);
    pump(50);
    run(ids::kStopAnimation);
    EXPECT_FALSE(document().isModified());
    EXPECT_EQ(document().history().count(), 0u);

    // Insert Knot and Surface Attributes are one step each, named for what they did.
    const std::string original = surfaceText();
    dialogScript = [](platform::DialogHandle& dialog) {
        dialog.type(insert_knot_ids::kNewKnot, "0.3");
        dialog.click(platform::kIdOk);
    };
    run(ids::kInsertKnotU);
    ASSERT_EQ(document().history().undoName(), "Insert Knot");
    const std::string inserted = surfaceText();
    ASSERT_NE(inserted, original);
    // OK without an edit changes nothing, so it is no step.
    dialogScript = [](platform::DialogHandle& dialog) { dialog.click(platform::kIdOk); };
    run(ids::kSurfaceAttributes);
    EXPECT_EQ(document().history().count(), 1u);
    dialogScript = [](platform::DialogHandle& dialog) {
        dialog.type(globals_ids::kOrderV, "2");
        dialog.click(platform::kIdOk);
    };
    run(ids::kSurfaceAttributes);
    ASSERT_EQ(document().history().undoName(), "Surface Attributes");
    EXPECT_EQ(view().surface().getOrders().second, 2);

    run(ids::kEditUndo);
    EXPECT_EQ(surfaceText(), inserted);
    EXPECT_EQ(view().surface().getOrders().second, 3);
    EXPECT_TRUE(view().surface().isUsable());
    run(ids::kEditUndo);
    EXPECT_EQ(surfaceText(), original);
    EXPECT_FALSE(document().isModified());
    run(ids::kEditRedo);
    run(ids::kEditRedo);
    EXPECT_EQ(view().surface().getOrders().second, 2);
    // A new change after an undo drops what could have been redone.
    run(ids::kEditUndo);
    dragCorner();
    EXPECT_FALSE(document().history().canRedo());
    EXPECT_EQ(document().history().count(), 2u);
}

TEST_F(DocumentTest, SaveWritesTheDocumentsFileAndSaveAsMovesIt) {
    startOnCopy();
    dragCorner();
    // Another program removes the file meanwhile: Save writes it all the same.
    std::filesystem::remove(path);
    run(ids::kFileSave);
    EXPECT_TRUE(fileDialogs.empty());
    EXPECT_EQ(readFile(path), surfaceText());
    EXPECT_FALSE(document().isModified());

    const std::string moved = folder + "/moved.dat";
    fileAnswers = {moved};
    run(ids::kFileSaveAs);
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(document().path(), moved);
    EXPECT_EQ(frame().title(), "moved.dat - Velorin");
    EXPECT_EQ(platform::RecentFileList().paths().front(), moved);
    EXPECT_EQ(readFile(moved), surfaceText());

    // A save that fails says why and leaves the document modified.
    dragCorner();
    std::filesystem::remove(moved);
    std::filesystem::create_directory(moved);
    run(ids::kFileSave);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(moved), std::string::npos) << messages[0];
    EXPECT_TRUE(document().isModified());
    EXPECT_EQ(frame().title(), "moved.dat* - Velorin");
}

// Every action that replaces or discards the document asks first; only Discard loses the
// change, and a save that fails or a Save As that is cancelled cancels the action.
TEST_F(DocumentTest, ReplacingActionsAskAndOnlyDiscardLosesTheChange) {
    struct Action {
        const char* name;
        const char* word;
        std::function<void()> run;
        // True when the action happened (the document was replaced or the editor closed).
        std::function<bool()> done;
    };
    const std::vector<Action> actions = {
        {"Exit", "closing", [this] { run(ids::kAppExit); },
         [this] { return !frame().isVisible(); }},
        {"window close", "closing", [this] { frame().close(); },
         [this] { return !frame().isVisible(); }},
        {"New Surface", "creating a new surface",
         [this] {
             dialogScript = [](platform::DialogHandle& d) { d.click(platform::kIdOk); };
             run(ids::kFileNew);
         },
         [this] { return surfaceText() != changed; }},
        {"Open", "opening another file",
         [this] {
             fileAnswers.push_back(other);
             run(ids::kFileOpen);
         },
         [this] { return document().path() == other; }},
        {"recent file", "opening another file",
         [this] {
             platform::RecentFileList().add(other);
             frame().updateCommandStates();
             run(ids::kRecentFile);
         },
         [this] { return document().path() == other; }},
        {"Reset", "resetting", [this] { run(ids::kReset); },
         [this] { return !view().surface().isDefined(); }},
    };
    enum class Reply { Save, SaveFails, SaveAsCancelled, Discard, Cancel };
    for (const Action& action : actions) {
        for (const Reply reply : {Reply::Save, Reply::SaveFails, Reply::SaveAsCancelled,
                                  Reply::Discard, Reply::Cancel}) {
            SCOPED_TRACE(std::string(action.name) + ", reply " +
                         std::to_string(static_cast<int>(reply)));
            fileAnswers.clear();
            startOnCopy();
            const std::string onDisk = readFile(path);
            dragCorner();
            changed = surfaceText();
            if (reply == Reply::SaveFails) {
                std::filesystem::remove(path);
                std::filesystem::create_directory(path);
            }
            if (reply == Reply::SaveAsCancelled) {
                // An untitled document: Save asks for a path, and the answer is Cancel.
                dialogScript = [](platform::DialogHandle& d) { d.click(platform::kIdOk); };
                answers = {kDiscard};
                run(ids::kFileNew);
                dialogScript = nullptr;
                dragCorner();
                changed = surfaceText();
                fileAnswers = {std::nullopt};
            }
            questions.clear();
            messages.clear();
            answers = {reply == Reply::Discard  ? kDiscard
                       : reply == Reply::Cancel ? kCancel
                                                : kSave};
            action.run();
            ASSERT_EQ(questions.size(), 1u);
            const std::string name =
                reply == Reply::SaveAsCancelled ? std::string("Untitled") : path;
            EXPECT_EQ(questions[0].text,
                      "Save changes to " + name + " before " + action.word + "?");
            EXPECT_EQ(questions[0].buttons,
                      (std::vector<std::string>{"Save", "Discard", "Cancel"}));
            EXPECT_EQ(questions[0].defaultButton, kSave);
            EXPECT_EQ(questions[0].escapeButton, kCancel);

            const bool happened = action.done();
            switch (reply) {
            case Reply::Save:
                EXPECT_TRUE(happened);
                EXPECT_EQ(readFile(path), changed);
                break;
            case Reply::Discard:
                EXPECT_TRUE(happened);
                EXPECT_EQ(readFile(path), onDisk);
                break;
            case Reply::SaveFails:
            case Reply::SaveAsCancelled:
            case Reply::Cancel:
                EXPECT_FALSE(happened);
                EXPECT_TRUE(document().isModified());
                EXPECT_TRUE(frame().isVisible());
                if (reply == Reply::Cancel) {
                    EXPECT_EQ(surfaceText(), changed);
                    EXPECT_EQ(readFile(path), onDisk);
                }
                break;
            }
            EXPECT_EQ(messages.size(), reply == Reply::SaveFails ? 1u : 0u);
        }
    }
}

TEST_F(DocumentTest, NothingIsAskedWhenNothingChanged) {
    startOnCopy();
    fileAnswers = {other};
    run(ids::kFileOpen);
    run(ids::kReset);
    run(ids::kAppExit);
    EXPECT_TRUE(questions.empty());
    EXPECT_FALSE(frame().isVisible());
}

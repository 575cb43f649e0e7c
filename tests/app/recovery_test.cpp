// Recovery copies in the running editor: written soon after a change, removed when the work is
// saved or discarded, and offered at the next start when the editor went without either.
#include "editor_fixture.h"

#include "app/recovery_store.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The files of the recovery folder with this extension (".dat", ".info", ".unreadable").
std::vector<std::string> recoveryFiles(const std::string& extension) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(recoveryFolder(), error)) {
        if (entry.path().extension() == extension) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

enum Offer { kRecover = 0, kDiscard = 1, kLater = 2 };

} // namespace

class RecoveryTest : public EditorTest {
protected:
    // Opens a copy of the saddle example, drags its corner point and waits for the copy.
    void changeAndWait() {
        path = scratchFolder() + "/saddle.dat";
        std::filesystem::copy_file(sourcePath("examples/saddle.dat"), path);
        start({path});
        ASSERT_TRUE(view().surface().isUsable());
        dragCorner();
        changed = view().surface().toFileText() + "\n";
        waitForCopy();
    }

    void dragCorner() {
        view().scaleCamera(4);
        int x = 0, y = 0;
        windowPosition(view().surface().getGrid()[0][0], x, y);
        window().sendButtonDown(platform::MouseButton::Left, x, y);
        window().sendMouseMove(x + 15, y + 9);
        window().sendButtonUp(platform::MouseButton::Left, x + 15, y + 9);
        ASSERT_TRUE(document().isModified());
    }

    void waitForCopy() { pump(CVelorinApp::kRecoveryDelay + 300); }

    std::string path;
    std::string changed;
};

TEST_F(RecoveryTest, AChangeIsCopiedSoonAndTheCopyGoesWithASave) {
    changeAndWait();
    const std::vector<std::string> copies = recoveryFiles(".dat");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(readFile(copies[0]), changed);
    EXPECT_TRUE(questions.empty());
    // Only the user may read the copies.
    EXPECT_EQ(std::filesystem::status(recoveryFolder()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    run(ids::kFileSave);
    EXPECT_TRUE(recoveryFiles(".dat").empty());
    EXPECT_TRUE(recoveryFiles(".info").empty());
    // Undo back to the saved state leaves nothing to recover either.
    run(ids::kEditUndo);
    waitForCopy();
    EXPECT_EQ(recoveryFiles(".dat").size(), 1u);
    run(ids::kEditRedo);
    EXPECT_TRUE(recoveryFiles(".dat").empty());
}

TEST_F(RecoveryTest, AfterACrashTheNextStartOffersTheCopyAndRecoverOpensIt) {
    changeAndWait();
    crash();
    answers = {kRecover};
    start();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text,
              "Velorin closed without saving changes to " + path + ". Recover them?");
    EXPECT_EQ(questions[0].buttons, (std::vector<std::string>{"Recover", "Discard", "Later"}));
    EXPECT_EQ(questions[0].defaultButton, kRecover);
    EXPECT_EQ(questions[0].escapeButton, kLater);

    // A modified document of the original path: Save writes where the user meant it to go.
    EXPECT_EQ(document().path(), path);
    EXPECT_TRUE(document().isModified());
    EXPECT_EQ(frame().title(), "saddle.dat* - Velorin");
    EXPECT_TRUE(view().surface().isUsable());
    EXPECT_EQ(view().surface().toFileText() + "\n", changed);
    // The new editor keeps a copy of its own in place of the old one.
    EXPECT_EQ(recoveryFiles(".dat").size(), 1u);
    run(ids::kFileSave);
    EXPECT_TRUE(fileDialogs.empty());
    EXPECT_EQ(readFile(path), changed);
    EXPECT_TRUE(recoveryFiles(".dat").empty());
}

TEST_F(RecoveryTest, LaterKeepsTheCopyAndDiscardRemovesIt) {
    changeAndWait();
    crash();
    answers = {kLater};
    start();
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_FALSE(view().surface().isDefined());
    EXPECT_EQ(frame().title(), "Untitled - Velorin");
    EXPECT_EQ(recoveryFiles(".dat").size(), 1u);

    questions.clear();
    answers = {kDiscard};
    start();
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_TRUE(recoveryFiles(".dat").empty());
    EXPECT_TRUE(recoveryFiles(".info").empty());
    questions.clear();
    start();
    EXPECT_TRUE(questions.empty());
}

TEST_F(RecoveryTest, AnUntitledDocumentIsRecoveredUntitled) {
    start();
    dialogScript = [](platform::DialogHandle& dialog) { dialog.click(platform::kIdOk); };
    run(ids::kFileNew);
    dialogScript = nullptr;
    const std::string created = view().surface().toFileText();
    waitForCopy();
    crash();
    answers = {kRecover};
    start();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text,
              "Velorin closed without saving changes to Untitled. Recover them?");
    EXPECT_EQ(document().path(), "");
    EXPECT_EQ(frame().title(), "Untitled* - Velorin");
    EXPECT_EQ(view().surface().toFileText(), created);
}

TEST_F(RecoveryTest, AnUnreadableCopyIsMovedAsideWithAMessage) {
    changeAndWait();
    crash();
    const std::vector<std::string> copies = recoveryFiles(".dat");
    ASSERT_EQ(copies.size(), 1u);
    std::ofstream(copies[0], std::ios::trunc) << "not a surface\n";
    start();
    EXPECT_TRUE(questions.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(path), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("could not be read"), std::string::npos) << messages[0];
    EXPECT_TRUE(recoveryFiles(".dat").empty());
    ASSERT_EQ(recoveryFiles(".unreadable").size(), 1u);
    EXPECT_NE(messages[0].find(recoveryFiles(".unreadable")[0]), std::string::npos);
    EXPECT_TRUE(frame().isVisible());

    // A note that cannot be read is moved aside the same way.
    messages.clear();
    changeAndWait();
    crash();
    const std::vector<std::string> notes = recoveryFiles(".info");
    ASSERT_EQ(notes.size(), 1u);
    std::ofstream(notes[0], std::ios::trunc) << "garbage";
    start();
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(recoveryFiles(".unreadable").size(), 2u);
}

TEST_F(RecoveryTest, TheCopyOfAnEditorStillRunningIsNeverOffered) {
    start();
    {
        // Another editor, running: it holds its copy's lock.
        RecoveryStore running(recoveryFolder());
        std::string error;
        ASSERT_TRUE(running.write("2 2\npoints[2][2] =\n0 0 0\n1 0 0\n\n0 1 0\n1 1 0\n\n",
                                  "/elsewhere/theirs.dat", error))
            << error;
        start();
        EXPECT_TRUE(questions.empty());
        EXPECT_EQ(recoveryFiles(".dat").size(), 1u);
    }
    // Once it is gone, its copy is offered.
    start();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].text.find("/elsewhere/theirs.dat"), std::string::npos);
}

TEST_F(RecoveryTest, ACopyThatCannotBeWrittenIsSaidOnceAndSavingGoesOn) {
    // A file where the recovery folder's parent should be: no copy can be made there.
    const std::string blocked = scratchFolder() + "/blocked";
    std::ofstream(blocked) << "in the way\n";
    setenv("XDG_STATE_HOME", blocked.c_str(), 1);
    path = scratchFolder() + "/saddle.dat";
    std::filesystem::copy_file(sourcePath("examples/saddle.dat"), path);
    start({path});
    dragCorner();
    waitForCopy();
    const std::string said = frame().paneText(platform::kMessagePane);
    EXPECT_NE(said.find("Recovery copies are off"), std::string::npos) << said;
    EXPECT_TRUE(messages.empty());
    run(ids::kFileSave);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(document().isModified());
}

// Paths of any bytes survive the note beside the copy.
TEST(RecoveryStore, KeepsAnyOriginalPathExactly) {
    const std::string folder = scratchFolder() + "/recovery";
    const std::string odd = "/tmp/a b%20\n\t\xc3\xa9\xff/\x01x.dat";
    {
        RecoveryStore store(folder);
        std::string error;
        ASSERT_TRUE(store.write("text", odd, error)) << error;
    }
    RecoveryStore reader(folder);
    std::vector<RecoveryCopy> copies = reader.claimOrphans();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].noteRead());
    EXPECT_EQ(copies[0].originalPath(), odd);
    EXPECT_EQ(copies[0].ownerPid(), static_cast<long>(::getpid()));
    // While one store claims it, another does not see it.
    RecoveryStore third(folder);
    EXPECT_TRUE(third.claimOrphans().empty());
}

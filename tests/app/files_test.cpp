// Opening and saving surfaces: the command line, Open, Save, failures and the recent files.
#include "editor_fixture.h"

#include "platform/application.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Tests here queue their replies in the fixture first and run a command second, because a command
// shows its dialogs while it runs. Each file dialog takes the front of fileAnswers, and an empty
// queue cancels. The tests then look at messages, fileDialogs, the surface and the disk. This path
// is relative to the source tree, so it has to go through sourcePath before use.
const std::string kSaddle = "examples/saddle.dat";

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller goes on. An existing file is truncated first.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Points 3 and 4 of the second row are missing their z.
const char* const kBrokenSurface = "2 2\n"
                                   "points[2][2] =\n"
                                   "-5 -5 0\n"
                                   "5 -5 0\n"
                                   "-5 5\n"
                                   "5 5\n";

void clickOk(platform::DialogHandle& dialog) {
    dialog.click(platform::kIdOk);
}

} // namespace

TEST_F(EditorTest, CommandLineFileOpensLikeOpen) {
    const std::string path = sourcePath(kSaddle);
    start({path});
    ASSERT_TRUE(view().surface().isUsable());
    EXPECT_EQ(view().surface().getGrid().size(), 5u);
    EXPECT_GT(view().surface().getIsocurveIds().size(), 0u);
    EXPECT_TRUE(messages.empty());
    // The recent list is expected to hold the path in lexically normal form, so the expected value
    // is normalised in the same way.
    EXPECT_EQ(platform::RecentFileList().paths().front(),
              std::filesystem::path(path).lexically_normal().string());
}

TEST_F(EditorTest, CommandLineFileThatDoesNotReadIsReported) {
    // The scratch folder is new and nothing is written to it, so this path cannot exist.
    const std::string path = scratchFolder() + "/missing.dat";
    start({path});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(path), std::string::npos) << messages[0];
    EXPECT_FALSE(view().surface().isUsable());
    EXPECT_TRUE(frame().isVisible());
}

TEST_F(EditorTest, FileDialogsAskAsDescribed) {
    const std::string path = scratchFolder() + "/saddle.dat";
    std::filesystem::copy_file(sourcePath(kSaddle), path);
    start({path});
    // No answers are queued, so the fixture records both dialogs and cancels them.
    run(ids::kFileOpen);
    run(ids::kFileSaveAs);
    ASSERT_EQ(fileDialogs.size(), 2u);
    EXPECT_EQ(fileDialogs[0].mode(), platform::FileDialogMode::Open);
    EXPECT_EQ(fileDialogs[0].defaultExtension(), "dat");
    EXPECT_EQ(fileDialogs[0].filter(),
              "Surfaces (*.dat *.step *.stp *.igs *.iges)|*.dat;*.step;*.stp;*.igs;*.iges|"
              "DAT Files (*.dat)|*.dat|"
              "STEP and IGES Files (*.step *.stp *.igs *.iges)|*.step;*.stp;*.igs;*.iges|"
              "All Files (*)|*||");
    EXPECT_EQ(fileDialogs[1].mode(), platform::FileDialogMode::Save);
    EXPECT_EQ(fileDialogs[1].defaultExtension(), "dat");
    EXPECT_EQ(fileDialogs[1].filter(), "DAT Files (*.dat)|*.dat||");
    EXPECT_TRUE(fileDialogs[1].overwritePrompt());
    // Save As starts at the document's own file.
    EXPECT_EQ(fileDialogs[1].initialPath(), path);
    // Both were cancelled: the surface is as it was.
    EXPECT_TRUE(view().surface().isUsable());
    EXPECT_TRUE(messages.empty());
}

TEST_F(EditorTest, SaveThenOpenGivesBackTheSameSurfaceExactly) {
    start();
    // Spacings of 1/3 and 1/6 need every digit of a double.
    dialogScript = [](platform::DialogHandle& dialog) {
        dialog.type(1011, "4");
        dialog.type(1012, "7");
        dialog.type(1014, "2");
        clickOk(dialog);
    };
    run(ids::kFileNew);
    // The script would otherwise answer any later dialog of this test as well.
    dialogScript = nullptr;
    // This reference follows the view's surface through Reset and Open, while the grid, knots and
    // orders below are copies that keep the values from before the save.
    const BSplineSurface& s = view().surface();
    const ControlGrid grid = s.getGrid();
    const KnotVector knotsU = s.getKnotsU();
    const KnotVector knotsV = s.getKnotsV();
    const auto orders = s.getOrders();

    const std::string path = scratchFolder() + "/round.dat";
    // The save takes the first entry and the open takes the second.
    fileAnswers = {path, path};
    run(ids::kSaveSurface);
    // The streamed text is evaluated only when the assertion fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(platform::RecentFileList().paths().front(), path);
    // Clearing the surface first means that the values compared below can only come from the file.
    run(ids::kReset);
    run(ids::kFileOpen);
    ASSERT_TRUE(messages.empty()) << messages.front();
    ASSERT_TRUE(s.isUsable());
    EXPECT_TRUE(sameGrid(s.getGrid(), grid));
    EXPECT_EQ(s.getKnotsU(), knotsU);
    EXPECT_EQ(s.getKnotsV(), knotsV);
    EXPECT_EQ(s.getOrders(), orders);
    EXPECT_EQ(view().filePath(), path);
    // The saved text ends with the empty line after the last row and one more.
    const std::string text = readFile(path);
    EXPECT_TRUE(text.ends_with("\n\n\n"));
}

TEST_F(EditorTest, FailedOpenKeepsTheSurfaceOnScreenAndSaysWhere) {
    start({sourcePath(kSaddle)});
    view().scaleCamera(4);
    // Taken after the camera is scaled. The comparison at the end covers every byte, so a failed
    // open that touched the camera would show up as well as one that touched the surface.
    const Picture before = picture();
    const ControlGrid grid = view().surface().getGrid();
    const std::string broken = scratchFolder() + "/broken.dat";
    writeFile(broken, kBrokenSurface);
    const std::string missing = scratchFolder() + "/none.dat";
    fileAnswers = {broken, missing};
    run(ids::kFileOpen);
    run(ids::kFileOpen);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find(broken), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("line 5"), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find(missing), std::string::npos) << messages[1];
    EXPECT_TRUE(view().surface().isUsable());
    EXPECT_TRUE(sameGrid(view().surface().getGrid(), grid));
    EXPECT_TRUE(picture() == before);
}

TEST_F(EditorTest, FailedSaveKeepsTheOldFileAndSaysWhy) {
    start();
    fileAnswers = {sourcePath(kSaddle)};
    run(ids::kFileOpen);
    const std::string folder = scratchFolder();
    struct Case {
        std::string path;
        std::string reason;
        // Puts the obstacle in place; returns false when it cannot here.
        std::function<bool()> arrange;
        std::function<void()> undo;
    };
    rlimit original{};
    // Read before any case changes the limit, since the second case restores this value.
    getrlimit(RLIMIT_FSIZE, &original);
    std::vector<Case> cases;
    // On Linux this device fails every write for lack of space, so there is nothing to arrange or
    // undo.
    cases.push_back({"/dev/full", "No space left on device", [] { return true; }, [] {}});
    // Larger than the process may write: the temporary file fails, the old one stays.
    cases.push_back({folder + "/limited.dat", "File too large",
                     [&] {
                         // By default this signal ends the process when a write passes the limit.
                         // Once it is ignored, the write fails with an error that the save can
                         // report.
                         std::signal(SIGXFSZ, SIG_IGN);
                         rlimit small = original;
                         // Only the soft limit is lowered. A process without privileges may raise
                         // it again up to the hard limit, which undo relies on.
                         small.rlim_cur = 64;
                         return setrlimit(RLIMIT_FSIZE, &small) == 0;
                     },
                     [&] { setrlimit(RLIMIT_FSIZE, &original); }});
    // A folder that does not exist: nothing is created on the way.
    const std::string missing = folder + "/missing/sub/new.dat";
    cases.push_back({missing, "No such file or directory", [] { return true; }, [] {}});
    // A folder without write permission. The superuser writes anyway, so as root the save runs
    // with the effective user nobody (the saved user id lets it become root again).
    const std::string locked = folder + "/locked";
    // Created writable, because the loop puts old.dat into it before arrange takes the write
    // permission away.
    std::filesystem::create_directories(locked);
    // Read once, before the effective user changes, so that undo still knows whether it has to
    // switch back.
    const bool asRoot = ::geteuid() == 0;
    cases.push_back(
        {locked + "/old.dat", "Permission denied",
         [&] { return ::chmod(locked.c_str(), 0555) == 0 && (!asRoot || ::seteuid(65534) == 0); },
         [&] {
             // Root must be regained before the chmod below, since the user nobody does not own
             // the folder.
             if (asRoot) {
                 [[maybe_unused]] const int back = ::seteuid(0);
             }
             ::chmod(locked.c_str(), 0755);
         }});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // rfind with position 0 matches only at the start, so this is a prefix test. It is true
        // for limited.dat and old.dat, the two cases with an old file to preserve.
        const bool regular = c.path.rfind("/dev/", 0) != 0 && c.path != missing;
        if (regular) {
            writeFile(c.path, "old contents\n");
        }
        if (!c.arrange()) {
            // arrange may have done half its work, such as the chmod without the change of user,
            // so undo runs before the case is skipped too.
            c.undo();
            continue;
        }
        messages.clear();
        fileAnswers = {c.path};
        run(ids::kFileSaveAs);
        // Undone before the checks, because a failing ASSERT leaves the test at once and would
        // keep the small limit or the other user for the tests that follow.
        c.undo();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(c.path), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
        if (regular) {
            EXPECT_EQ(readFile(c.path), "old contents\n");
        }
    }
    // The failed save must not have created even the first of the absent parent folders.
    EXPECT_FALSE(std::filesystem::exists(folder + "/missing"));
}

TEST_F(EditorTest, SaveWithNoSurfaceSaysSoAndAsksNothing) {
    start();
    run(ids::kFileSave);
    EXPECT_TRUE(fileDialogs.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("no surface"), std::string::npos);
}

TEST_F(EditorTest, RecentFileEntryOpensItAndAGoneEntryIsDropped) {
    const std::string folder = scratchFolder();
    const std::string kept = folder + "/kept.dat";
    const std::string gone = folder + "/gone.dat";
    std::filesystem::copy_file(sourcePath(kSaddle), kept);
    std::filesystem::copy_file(sourcePath(kSaddle), gone);
    start({gone});
    run(ids::kReset);
    // Removed only after start has opened it, so the recent list still names a file that is gone
    // from the disk.
    std::filesystem::remove(gone);
    frame().updateCommandStates();
    run(ids::kRecentFile);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(gone), std::string::npos);
    // The whole list is searched, as the entry must be dropped and not just moved from the front.
    for (const std::string& entry : platform::RecentFileList().paths()) {
        EXPECT_NE(entry, gone);
    }

    fileAnswers = {kept};
    run(ids::kFileOpen);
    const ControlGrid grid = view().surface().getGrid();
    // With the surface cleared, the grid can match again only if the recent entry really reopens
    // kept.dat.
    run(ids::kReset);
    frame().updateCommandStates();
    run(ids::kRecentFile);
    EXPECT_TRUE(view().surface().isUsable());
    EXPECT_TRUE(sameGrid(view().surface().getGrid(), grid));
}

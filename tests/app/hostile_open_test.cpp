// Hostile ".dat" files opened through the editor's Open command: a message or a picture, never
// a crash, a hang or a point that is not a number, and a refused file leaves the old surface.
#include "editor_fixture.h"

#include "platform/progress_dialog.h"
#include "render/display_table.h"
#include "tests/hostile/hostile_cases.h"
#include "tests/surface/surface_fixtures.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace hostile;

// Gives the Open command damaged contents, special paths and a large file, and checks that the
// editor ends in a state the user can understand. Each test starts from the saddle example, so a
// refused or cancelled file has a surface and often a picture that must survive. HostileOpen and
// SpecialOpen take their cases and expected results from shared tables, while ProgressOpen watches
// or cancels the read through the progress responder. The name returned here becomes part of the
// test's name, so it must be unique and hold only letters, digits and underscores.
std::string caseName(const testing::TestParamInfo<HostileCase>& info) {
    return info.param.name;
}

} // namespace

// Each case runs as a test of its own with a fresh editor, so a failure carries the case's name
// and no state passes to the next case.
class HostileOpen : public EditorTest, public testing::WithParamInterface<HostileCase> {
protected:
    std::string writeCase() {
        const std::string path = scratchFolder() + "/surface.dat";
        const HostileCase& c = GetParam();
        // A case without a contents function puts a folder at the path, so Open meets something
        // that exists but is no regular file.
        if (!c.contents) {
            std::filesystem::create_directory(path);
        } else {
            std::ofstream out(path, std::ios::binary);
            const std::string text = c.contents();
            // Written by length in binary mode, so zero bytes and line ends reach the file
            // unchanged.
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
        }
        return path;
    }
};

TEST_P(HostileOpen, ShowsAMessageOrAPictureAndNeverANan) {
    const HostileCase& c = GetParam();
    const std::string path = writeCase();
    start({sourcePath("examples/saddle.dat")});
    ASSERT_TRUE(view().surface().isUsable());
    const ControlGrid before = view().surface().getGrid();
    const Picture shownBefore = picture();

    fileAnswers = {path};
    ASSERT_TRUE(run(ids::kFileOpen));
    // Lets paints that Open left pending run before the display objects are checked.
    pump();

    // Zero means that no such object was found. This holds for refused and accepted files alike.
    EXPECT_EQ(firstNonFiniteObject(), 0u) << "a display object holds a point that is no number";
    if (c.verdict == Verdict::Rejected) {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(path), std::string::npos) << messages[0];
        if (c.line > 0) {
            const std::string line = "line " + std::to_string(c.line) + ":";
            EXPECT_NE(messages[0].find(line), std::string::npos) << messages[0];
        }
        EXPECT_TRUE(view().surface().isUsable());
        EXPECT_TRUE(sameGrid(view().surface().getGrid(), before));
        EXPECT_EQ(picture(), shownBefore) << "a refused file changed the picture";
        return;
    }
    // An accepted file must differ from the saddle, or this check could not tell a loaded file
    // from an ignored one.
    EXPECT_FALSE(sameGrid(view().surface().getGrid(), before)) << "the file was not taken";
    const bool usable = view().surface().isUsable();
    // For Either, both outcomes are allowed, and only the match between the outcome and what is
    // shown is checked below.
    if (c.usable != Usable::Either) {
        EXPECT_EQ(usable, c.usable == Usable::Yes);
    }
    const Picture shown = picture();
    if (usable) {
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_FALSE(view().surface().getIsocurveIds().empty());
    } else {
        // Nothing to draw: the user is told so, and the view is the bare background.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(path), std::string::npos) << messages[0];
        // With a tolerance of 1, each channel may be 190 to 192, and every pixel must match:
        // 480000 of them in an 800 by 600 view.
        EXPECT_EQ(shown.count(191, 191, 191, 1), shown.width * shown.height);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileOpen, testing::ValuesIn(hostileCases()), caseName);

// Special paths and a file too big to hold, given to Open: the reader's reason in a message
// box, and the document and picture as they were.
class SpecialOpen : public EditorTest, public testing::WithParamInterface<SpecialPath> {};

TEST_P(SpecialOpen, ShowsTheReasonAndKeepsTheDocument) {
    const SpecialPath& p = GetParam();
    const std::string folder = scratchFolder();
    const std::string path = p.make(folder);
    // An empty path means that the case cannot be set up here, so the test is skipped before an
    // editor is started.
    if (path.empty()) {
        GTEST_SKIP() << "this system cannot make the path";
    }
    start({sourcePath("examples/saddle.dat")});
    const ControlGrid before = view().surface().getGrid();
    const Picture shownBefore = picture();

    fileAnswers = {path};
    ASSERT_TRUE(run(ids::kFileOpen));
    pump();

    ASSERT_EQ(messages.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so the message must open
    // with this heading. The reason may stand anywhere in it.
    EXPECT_EQ(messages[0].rfind("Could not open \"" + path + "\".\n\n", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find(p.reason), std::string::npos) << messages[0];
    EXPECT_TRUE(view().surface().isUsable());
    EXPECT_TRUE(sameGrid(view().surface().getGrid(), before));
    EXPECT_EQ(picture(), shownBefore);
}

INSTANTIATE_TEST_SUITE_P(Paths, SpecialOpen, testing::ValuesIn(specialPaths()),
                         [](const testing::TestParamInfo<SpecialPath>& info) {
                             return std::string(info.param.name);
                         });

// A file of a few chunks: the progress window is fed as the read goes, and Cancel keeps the
// document as if nothing had been asked.
class ProgressOpen : public EditorTest {
protected:
    // The tests' responders capture local variables by reference, and those are gone by now. The
    // responder is therefore cleared before the base class closes the editor, even when a fatal
    // assertion ended the test early.
    void TearDown() override {
        platform::setProgressResponder({});
        EditorTest::TearDown();
    }
    std::string writeLargeFile() {
        std::string text = "3 3\npoints[400][400] =\n";
        // Writes 160000 points of at least 27 bytes each, over 4 million bytes in all, so the read
        // takes several progress reports. The steps need at most five decimals and to_string
        // writes six, so no digit is lost. For i = 20 and j = 1, z is 20 % 17 * 0.125 = 0.375.
        for (int j = 0; j < 400; ++j) {
            for (int i = 0; i < 400; ++i) {
                text += std::to_string(i * 0.03125) + " " + std::to_string(j * 0.0625) + " " +
                        std::to_string((i * j) % 17 * 0.125) + "\n";
            }
        }
        const std::string path = scratchFolder() + "/large.dat";
        std::ofstream(path, std::ios::binary) << text;
        // Binary mode makes the text's length equal to the file's size, which the tests compare
        // with the progress figures.
        size = text.size();
        return path;
    }
    std::size_t size = 0;
};

TEST_F(ProgressOpen, CancelKeepsTheDocument) {
    const std::string path = writeLargeFile();
    start({sourcePath("examples/saddle.dat")});
    const ControlGrid before = view().surface().getGrid();
    const Picture shownBefore = picture();
    std::vector<platform::ProgressState> seen;
    platform::setProgressResponder([&](const platform::ProgressState& state) {
        seen.push_back(state);
        // The first report gives 1 < 2 and lets the read go on; the second gives 2 < 2 and cancels
        // it.
        return seen.size() < 2;
    });
    fileAnswers = {path};
    ASSERT_TRUE(run(ids::kFileOpen));
    pump();
    // Exactly two: the read must stop at the refusal and send no further report.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].label, "Opening \"" + path + "\"...");
    EXPECT_EQ(seen[0].total, size);
    EXPECT_LT(seen[0].done, seen[1].done);
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(sameGrid(view().surface().getGrid(), before));
    EXPECT_EQ(picture(), shownBefore);
}

TEST_F(ProgressOpen, FollowsTheWholeReadThenOpens) {
    const std::string path = writeLargeFile();
    start({sourcePath("examples/saddle.dat")});
    std::vector<platform::ProgressState> seen;
    platform::setProgressResponder([&](const platform::ProgressState& state) {
        seen.push_back(state);
        return true;
    });
    fileAnswers = {path};
    ASSERT_TRUE(run(ids::kFileOpen));
    pump();
    // Two reports could be just a first and a last one; a third shows that the window is also fed
    // in between.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.back().done, size);
    EXPECT_TRUE(messages.empty()) << messages.front();
    // The full count in both directions shows that the points from all chunks arrived.
    EXPECT_EQ(view().surface().getControlPointCounts(), std::make_pair(400, 400));
}

// Hostile ".dat" files opened through the editor's Open command: a message or a picture, never
// a crash, a hang or a point that is not a number, and a refused file leaves the old surface.
#include "editor_fixture.h"

#include "render/display_table.h"
#include "tests/hostile/hostile_cases.h"
#include "tests/surface/surface_fixtures.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace hostile;

std::string caseName(const testing::TestParamInfo<HostileCase>& info) {
    return info.param.name;
}

} // namespace

class HostileOpen : public EditorTest, public testing::WithParamInterface<HostileCase> {
protected:
    std::string writeCase() {
        const std::string path = scratchFolder() + "/surface.dat";
        const HostileCase& c = GetParam();
        if (!c.contents) {
            std::filesystem::create_directory(path);
        } else {
            std::ofstream out(path, std::ios::binary);
            const std::string text = c.contents();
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
    pump();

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
    EXPECT_FALSE(sameGrid(view().surface().getGrid(), before)) << "the file was not taken";
    const bool usable = view().surface().isUsable();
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
        EXPECT_EQ(shown.count(191, 191, 191, 1), shown.width * shown.height);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileOpen, testing::ValuesIn(hostileCases()), caseName);

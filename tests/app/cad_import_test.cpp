// Import and Open of real CAD files in the running editor: the face dialog, the face taken, the
// note about entities that did not read, Open's filters, and the trim boundary as view state.
#include "editor_fixture.h"

#include "app/resource_ids.h"
#include "dialogs/dialog_templates.h"
#include "platform/application.h"

#include <filesystem>
#include <string>

namespace {

// The shared folder beside the repository holds the samples; VELORIN_CAD_SAMPLES names another.
std::string sample(const std::string& name) {
    const char* other = std::getenv("VELORIN_CAD_SAMPLES");
    const std::string folder = other != nullptr && *other != '\0'
                                   ? std::string(other)
                                   : sourcePath("../shared/real-cad-samples");
    // The recent-file list keeps a file by its canonical path: so does the test.
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    return std::filesystem::exists(path) ? std::filesystem::canonical(path).string()
                                         : path.string();
}

#define REQUIRE_SAMPLES()                                                                          \
    if (!std::filesystem::exists(sample("index.json"))) {                                          \
        GTEST_SKIP() << "no real CAD samples beside the repository (../shared/real-cad-samples)";  \
    }

class CadImportTest : public EditorTest {
protected:
    // Answers the face dialog: notes what it shows, selects row (from 0; -1 keeps the
    // default) and clicks OK, or Cancel when ok is false.
    void answerFaces(int row, bool ok = true) {
        dialogScript = [this, row, ok](platform::DialogHandle& dialog) {
            shown.push_back(dialog.templateId());
            if (dialog.templateId() != kFaceDialogId) {
                dialog.click(platform::kIdCancel);
                return;
            }
            rows = dialog.rowCount(face_ids::kFaces);
            selected = dialog.selectedRow(face_ids::kFaces);
            prompt = dialog.text(face_ids::kPrompt);
            if (rows > 7) {
                row8 = dialog.rowText(face_ids::kFaces, 7);
            }
            if (row >= 0) {
                dialog.selectRow(face_ids::kFaces, row);
            }
            dialog.click(ok ? platform::kIdOk : platform::kIdCancel);
        };
    }

    std::vector<int> shown;
    int rows = 0;
    int selected = -1;
    std::string prompt;
    std::string row8;
};

TEST_F(CadImportTest, TheFaceDialogOffersTheFirstBSplineFaceAndImportsTheOneChosen) {
    REQUIRE_SAMPLES();
    start();
    const std::string file = sample("MAINBODY_FRONT.stp");
    answerFaces(7);
    fileAnswers = {file};
    run(ids::kImport);
    ASSERT_EQ(shown, std::vector<int>({kFaceDialogId}));
    EXPECT_EQ(rows, 22);
    EXPECT_EQ(selected, 5);
    EXPECT_EQ(prompt, "The file holds 22 faces. Choose the one to import:");
    EXPECT_EQ(row8, "8\tbspline\t6 x 7\t6 x 7\t154.8 mm\tno");
    // Face 8: orders 6 and 7 over 6 x 7 control points, untrimmed, so nothing to say.
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(view().surface().getOrders(), std::make_pair(6, 7));
    EXPECT_EQ(view().surface().getControlPointCounts(), std::make_pair(6, 7));
    EXPECT_TRUE(view().trimBoundary().empty());
    EXPECT_EQ(frame().title(), "Untitled* - Velorin");
    EXPECT_EQ(platform::RecentFileList().paths().front(), file);

    // Cancel imports nothing, and says nothing.
    const std::string before = view().surface().toFileText();
    answers = {1}; // Discard the imported surface
    answerFaces(0, false);
    fileAnswers = {file};
    run(ids::kImport);
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(view().surface().toFileText(), before);
}

TEST_F(CadImportTest, OpenTakesCadFilesAndSaysWhatDidNotRead) {
    REQUIRE_SAMPLES();
    start();
    answerFaces(-1);
    fileAnswers = {sample("io1-cm-214.stp")};
    run(ids::kFileOpen);
    ASSERT_FALSE(fileDialogs.empty());
    EXPECT_NE(fileDialogs.back().filter().find("STEP and IGES Files"), std::string::npos);
    ASSERT_EQ(shown, std::vector<int>({kFaceDialogId}));
    EXPECT_EQ(selected, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("15 entities could not be read (font, "), std::string::npos)
        << messages[0];
    EXPECT_NE(messages[0].find("the surface does not use them"), std::string::npos);
    // The face was chosen in the dialog: no word of --face.
    EXPECT_EQ(messages[0].find("--face"), std::string::npos) << messages[0];
    EXPECT_TRUE(view().surface().isUsable());
}

TEST_F(CadImportTest, ATrimmedFaceShowsItsBoundaryUntilAnotherSurfaceReplacesIt) {
    REQUIRE_SAMPLES();
    // From the command line, as a recent file would: the plane of an annulus, 3 % of its square.
    answerFaces(-1);
    start({sample("HEAD_BACK.stp")});
    ASSERT_EQ(shown, std::vector<int>({kFaceDialogId}));
    ASSERT_FALSE(view().trimBoundary().empty());
    EXPECT_TRUE(view().trimBoundaryShown());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("face 1 is trimmed (it keeps 3%"), std::string::npos) << messages[0];

    const Picture with = picture();
    run(ids::kViewTrimBoundary);
    EXPECT_FALSE(view().trimBoundaryShown());
    const Picture without = picture();
    EXPECT_GT(with.count(255, 255, 255), without.count(255, 255, 255) + 100);
    run(ids::kViewTrimBoundary);
    EXPECT_TRUE(view().trimBoundaryShown());

    // Another surface drops it.
    fileAnswers = {sourcePath("examples/wave.dat")};
    answers = {1};
    run(ids::kFileOpen);
    EXPECT_TRUE(view().trimBoundary().empty());
}

} // namespace

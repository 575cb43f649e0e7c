// Import and Export in the running editor: exact STEP and IGES both ways, meshes out, the
// document's file and modified state as a user expects, and refusals with their reasons.
#include "editor_fixture.h"

#include "platform/progress_dialog.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class ExchangeCommandTest : public EditorTest {
protected:
    void startOnCopy() {
        folder = scratchFolder();
        path = folder + "/saddle.dat";
        std::filesystem::copy_file(sourcePath("examples/saddle.dat"), path);
        start({path});
        ASSERT_TRUE(view().surface().isUsable());
    }
    std::string text() { return view().surface().toFileText(); }

    std::string folder;
    std::string path;
};

TEST_F(ExchangeCommandTest, ExportedStepAndIgesImportAsTheSameSurfaceInAnUntitledDocument) {
    startOnCopy();
    const std::string original = text();
    for (const char* name : {"/out.step", "/out.igs"}) {
        SCOPED_TRACE(name);
        const std::string cad = folder + name;
        fileAnswers = {cad};
        run(ids::kExport);
        ASSERT_TRUE(messages.empty()) << messages.front();
        ASSERT_TRUE(std::filesystem::exists(cad));
        // An export is a copy: the document keeps its file and stays unmodified.
        EXPECT_EQ(document().path(), path);
        EXPECT_FALSE(document().isModified());

        fileAnswers = {cad};
        run(ids::kImport);
        ASSERT_TRUE(messages.empty()) << messages.front();
        EXPECT_EQ(text(), original);
        EXPECT_EQ(document().path(), "");
        EXPECT_TRUE(document().isModified());
        EXPECT_EQ(frame().title(), "Untitled* - Velorin");
        // Save asks for a ".dat" path.
        fileAnswers = {std::nullopt};
        run(ids::kFileSave);
        ASSERT_FALSE(fileDialogs.empty());
        EXPECT_EQ(fileDialogs.back().defaultExtension(), "dat");
        // Back to the file for the next format: the question is answered Discard.
        answers = {1};
        fileAnswers = {path};
        run(ids::kFileOpen);
    }
}

TEST_F(ExchangeCommandTest, MeshesAreWrittenAndBadChoicesSayWhy) {
    startOnCopy();
    for (const char* name : {"/mesh.obj", "/mesh.stl"}) {
        fileAnswers = {folder + name};
        run(ids::kExport);
        EXPECT_TRUE(messages.empty());
        EXPECT_GT(std::filesystem::file_size(folder + name), 1000u) << name;
    }
    const std::string obj = readFile(folder + "/mesh.obj");
    EXPECT_EQ(obj.rfind("# ", 0), 0u);
    EXPECT_NE(obj.find("\nvn "), std::string::npos);

    // A name whose ending says no format.
    fileAnswers = {folder + "/mesh.txt"};
    run(ids::kExport);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(".step"), std::string::npos) << messages[0];
    EXPECT_FALSE(std::filesystem::exists(folder + "/mesh.txt"));

    // A file that is no STEP: refused with the reason, the document as it was.
    messages.clear();
    const std::string junk = folder + "/junk.step";
    std::ofstream(junk) << "hello\n";
    const std::string before = text();
    fileAnswers = {junk};
    run(ids::kImport);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(junk), std::string::npos) << messages[0];
    EXPECT_EQ(text(), before);
    EXPECT_EQ(document().path(), path);

    // Importing over changes asks first; Cancel keeps everything.
    view().scaleCamera(4);
    int x = 0, y = 0;
    windowPosition(view().surface().getGrid()[0][0], x, y);
    window().sendButtonDown(platform::MouseButton::Left, x, y);
    window().sendMouseMove(x + 9, y + 4);
    window().sendButtonUp(platform::MouseButton::Left, x + 9, y + 4);
    ASSERT_TRUE(document().isModified());
    fileDialogs.clear();
    run(ids::kImport);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "Save changes to " + path + " before importing another surface?");
    EXPECT_TRUE(fileDialogs.empty());
}

TEST_F(ExchangeCommandTest, CancelInTheProgressWindowLeavesEverythingAsItWas) {
    startOnCopy();
    const std::string cad = folder + "/out.step";
    fileAnswers = {cad};
    run(ids::kExport);
    ASSERT_TRUE(std::filesystem::exists(cad));
    const std::string before = text();
    std::vector<std::string> labels;
    platform::setProgressResponder([&labels](const platform::ProgressState& state) {
        labels.push_back(state.label);
        return false;
    });
    fileAnswers = {cad};
    run(ids::kImport);
    const std::string again = folder + "/again.obj";
    fileAnswers = {again};
    run(ids::kExport);
    platform::setProgressResponder({});
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(text(), before);
    EXPECT_EQ(document().path(), path);
    EXPECT_FALSE(std::filesystem::exists(again));
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), "Reading \"" + cad + "\"...");
    EXPECT_EQ(labels.back(), "Exporting \"" + again + "\"...");
}

TEST_F(ExchangeCommandTest, DroppedFilesOpenOrImportAfterTheSaveQuestion) {
    startOnCopy();
    const std::string original = text();
    const std::string cad = folder + "/out.step";
    fileAnswers = {cad};
    run(ids::kExport);
    ASSERT_TRUE(std::filesystem::exists(cad));
    const std::string junk = folder + "/junk.igs";
    std::ofstream(junk) << "hello\n";
    const std::string missing = folder + "/missing.dat";
    std::ofstream(folder + "/notes.txt") << "hello\n";

    // A STEP file imports, as Import does.
    window().sendDrop({cad});
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(text(), original);
    EXPECT_EQ(document().path(), "");
    EXPECT_TRUE(document().isModified());

    // Over a modified document the question comes first; Cancel keeps it all.
    window().sendDrop({path});
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "Save changes to Untitled before opening another file?");
    EXPECT_EQ(document().path(), "");
    // Discard: the ".dat" opens as Open does; the others are named.
    answers = {1};
    window().sendDrop({path, junk, folder + "/notes.txt"});
    EXPECT_EQ(document().path(), path);
    EXPECT_FALSE(document().isModified());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("\"junk.igs\", \"notes.txt\""), std::string::npos) << messages[0];

    // What cannot be read says so as Open and Import do, and the document stays.
    struct Case {
        std::string file;
        std::string says;
    };
    const Case refused[] = {
        {junk, junk},
        {missing, missing},
        {folder + "/notes.txt", "can be dropped"},
    };
    for (const Case& c : refused) {
        messages.clear();
        window().sendDrop({c.file});
        ASSERT_EQ(messages.size(), 1u) << c.file;
        EXPECT_NE(messages[0].find(c.says), std::string::npos) << messages[0];
        EXPECT_EQ(document().path(), path);
        EXPECT_EQ(text(), original);
    }

    // The command line imports a STEP file the same way.
    messages.clear();
    start({cad});
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(text(), original);
    EXPECT_EQ(frame().title(), "Untitled* - Velorin");
}

// The editor's Import against hostile STEP and IGES files: each is refused with its reason, the
// document stays as it was, and the editor lives on; a translator that hangs is stopped by
// Cancel in the progress window.
#include "editor_fixture.h"

#include "exchange/exchange.h"
#include "io/surface_file_reader.h"
#include "platform/progress_dialog.h"
#include "surface/bspline_surface.h"
#include "tests/exchange/hostile_cad_cases.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Feeds damaged CAD files to the Import command and checks that the open document survives. Valid
// STEP and IGES texts are first encoded from example surfaces; each case derives its contents from
// them, and write puts the result beside a copy of the saddle file that the editor has open. One
// test goes through the cases expecting a refusal with a reason, the other cancels a translator
// that does not finish. startOnCopy must run before write, since it sets the folder.
std::string exported(const std::string& example, ExchangeFormat format) {
    SurfaceFileReader reader;
    if (!reader.read(sourcePath("examples/" + example))) {
        return {};
    }
    const BSplineSurface surface(reader.data);
    std::string bytes;
    std::string error;
    ExportOptions options;
    options.name = example;
    encodeSurface(surface, format, options, bytes, error);
    return bytes;
}

// The static is built on first use and shared by later calls, so the four exports are made once
// per run.
const hostile_cad::Bases& bases() {
    static const hostile_cad::Bases made{exported("saddle.dat", ExchangeFormat::Step),
                                         exported("saddle.dat", ExchangeFormat::Iges),
                                         exported("quarter_cylinder.dat", ExchangeFormat::Step),
                                         exported("quarter_cylinder.dat", ExchangeFormat::Iges)};
    return made;
}

class HostileImportTest : public EditorTest {
protected:
    // The time limit and responder outlive a test. The cancel test's responder refers to its local
    // variables, so it is removed here before the base class shuts down.
    void TearDown() override {
        setTranslatorTimeLimit(60);
        platform::setProgressResponder({});
        EditorTest::TearDown();
    }
    void startOnCopy() {
        folder = scratchFolder();
        path = folder + "/saddle.dat";
        std::filesystem::copy_file(sourcePath("examples/saddle.dat"), path);
        start({path});
        ASSERT_TRUE(view().surface().isUsable());
        // After the start, which takes the limit from the settings.
        setTranslatorTimeLimit(hostile_cad::kTimeLimit);
    }
    // Binary mode writes the bytes unchanged, and the temporary stream closes before the path is
    // returned.
    std::string write(const hostile_cad::CadCase& c) {
        const std::string file = folder + "/" + c.name + c.extension;
        std::ofstream(file, std::ios::binary) << c.contents(bases());
        return file;
    }
    std::string text() { return view().surface().toFileText(); }

    std::string folder;
    std::string path;
};

} // namespace

TEST_F(HostileImportTest, EachFileIsRefusedWithItsReasonAndTheDocumentStays) {
    // exported returns an empty string when the example cannot be read; stopping here keeps the
    // cases from being built on nothing.
    ASSERT_FALSE(bases().saddleIges.empty());
    startOnCopy();
    const std::string before = text();
    for (const hostile_cad::CadCase& c : hostile_cad::cases()) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the single message expected below belongs to this file.
        messages.clear();
        const std::string file = write(c);
        fileAnswers = {file};
        run(ids::kImport);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("Could not import \"" + file + "\".\n\n", 0), 0u)
            << messages[0];
        EXPECT_TRUE(hostile_cad::namesItsReason(c, messages[0])) << messages[0];
        EXPECT_EQ(text(), before);
        EXPECT_EQ(document().path(), path);
        EXPECT_FALSE(document().isModified());
    }
    EXPECT_TRUE(frame().isVisible());
}

TEST_F(HostileImportTest, CancelEndsAHangingTranslatorAtOnce) {
    startOnCopy();
    // Replaces the limit set by startOnCopy, so that the time limit cannot end the import before
    // Cancel does.
    setTranslatorTimeLimit(60);
    const std::string before = text();
    const std::string file = write(hostile_cad::cases()[3]); // the 1e308 coordinate: it loops
    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    bool shown = false;
    // Answers true for the first 1.5 seconds, then false to cancel; shown remembers whether the
    // progress window appeared at any report.
    platform::setProgressResponder([&](const platform::ProgressState& state) {
        shown = shown || state.shown;
        return Clock::now() - started < std::chrono::milliseconds(1500);
    });
    fileAnswers = {file};
    run(ids::kImport);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_TRUE(shown);
    // Well under the 60-second limit, so an import that ended by timeout would fail here.
    EXPECT_LT(seconds, 10.0);
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(text(), before);
    EXPECT_EQ(document().path(), path);
}

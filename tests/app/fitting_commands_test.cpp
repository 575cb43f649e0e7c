// Fitting in the running editor: Import Points shows the points and makes the fitted surface a
// new untitled document after the save question; Rebuild is one step of Undo.
#include "editor_fixture.h"

#include "app/velorin_doc.h"
#include "dialogs/fitting_dialogs.h"
#include "platform/progress_dialog.h"

#include <cmath>
#include <fstream>
#include <string>

namespace {

// Runs Import Points, Rebuild and the deviation map as editor commands and checks the surface,
// undo history, legend and messages that result. Most checks rest on the grid from writeGrid:
// heights sin(0.4x)cos(0.3y) at whole-number x and y, a blank line after each row, and 17 digits
// so that the doubles survive being written as text. A test sets dialogScript, fileAnswers and
// answers before run, because the command needs them while it executes. Legend and deviations are
// read after picture() or the measure timer, which bring them up to date.
std::string writeGrid(int rows, int columns) {
    const std::string path = scratchFolder() + "/probe.xyz";
    std::ofstream out(path);
    out.precision(17);
    out << "x y z\n";
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            out << i << " " << j << " " << std::sin(0.4 * i) * std::cos(0.3 * j) << "\n";
        }
        out << "\n";
    }
    return path;
}

} // namespace

TEST_F(EditorTest, ImportPointsMakesTheFitANewDocumentAfterTheSaveQuestion) {
    start({sourcePath("examples/saddle.dat")});
    // An edit to be asked about.
    dialogScript = [](platform::DialogHandle& d) { d.click(platform::kIdOk); };
    // The script is not replaced later in this test, so its OK also accepts the fit dialog of the
    // second import.
    run(ids::kSwapUV);
    ASSERT_TRUE(document().isModified());
    const std::string edited = view().surface().toFileText();

    // Cancel at the save question: the points are shown, the surface stays.
    fileAnswers = {writeGrid(9, 11)};
    run(ids::kImportPoints);
    EXPECT_EQ(questions.size(), 1u);
    // 9 rows of 11 columns give 99 points, kept by the view although the document was not
    // replaced.
    EXPECT_EQ(view().importedPoints().points.size(), 99u);
    EXPECT_TRUE(view().pointsShown());
    EXPECT_EQ(view().surface().toFileText(), edited);

    // Discard: the interpolated surface through every point, untitled and modified.
    fileAnswers = {writeGrid(9, 11)};
    answers = {1};
    run(ids::kImportPoints);
    // The streamed text is evaluated only when the assertion fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(messages.empty()) << messages.front();
    // Interpolation takes one control point per data point in each direction: the 11 columns run
    // along U, the 9 rows along V.
    ASSERT_EQ(view().surface().getControlPointCounts(), std::make_pair(11, 9));
    // Parameters (1, 1) are the grid's last corner, i = 10 and j = 8, hence sin(0.4 * 10) and
    // cos(0.3 * 8).
    EXPECT_NEAR(view().surface().pointAt(1, 1).z, std::sin(4.0) * std::cos(2.4), 1e-9);
    EXPECT_EQ(document().displayName(), "Untitled");
    EXPECT_TRUE(document().isModified());
    EXPECT_TRUE(run(ids::kViewPoints));
    EXPECT_FALSE(view().pointsShown());

    // A file that does not read says why and shows nothing new.
    const std::string bad = scratchFolder() + "/bad.csv";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // import reads it.
    std::ofstream(bad) << "1,2,3\n1,2\n";
    fileAnswers = {bad};
    run(ids::kImportPoints);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("line 2: expected 3 numbers (x y z), found 2"), std::string::npos)
        << messages[0];
    // The 99 points are those of the previous import; a failed read must not clear or partly
    // replace them.
    EXPECT_EQ(view().importedPoints().points.size(), 99u);
}

TEST_F(EditorTest, RebuildIsOneStepOfUndo) {
    start({sourcePath("examples/wave.dat")});
    const std::string before = view().surface().toFileText();
    dialogScript = [](platform::DialogHandle& d) {
        d.type(fit_ids::kCountU, "5");
        d.type(fit_ids::kCountV, "4");
        d.click(fit_ids::kPreview);
        // rfind with position 0 can match only at the start, so this asks whether the summary
        // begins with "Max ".
        EXPECT_EQ(d.text(fit_ids::kSummary).rfind("Max ", 0), 0u);
        d.click(platform::kIdOk);
    };
    run(ids::kRebuild);
    ASSERT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(view().surface().getControlPointCounts(), std::make_pair(5, 4));
    EXPECT_TRUE(view().surface().isUsable());
    EXPECT_EQ(document().history().undoName(), "Rebuild");
    // A single Undo must give back the identical text and the unmodified state, which would fail
    // if Rebuild had recorded several steps.
    run(ids::kEditUndo);
    EXPECT_EQ(view().surface().toFileText(), before);
    EXPECT_FALSE(document().isModified());
}

TEST_F(EditorTest, TheDeviationMapMeasuresTheImportedPoints) {
    start({sourcePath("examples/saddle.dat")});
    // Menu states are refreshed by this call, so it has to come before the item is queried. No
    // points are imported yet, so they cannot be the reference.
    frame().updateCommandStates();
    EXPECT_EQ(frame().menuItemEnabled(ids::kSetPointsReference), std::optional<bool>(false));
    dialogScript = [](platform::DialogHandle& d) { d.click(platform::kIdOk); };
    fileAnswers = {writeGrid(9, 11)};
    run(ids::kImportPoints);
    ASSERT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(view().pointsAreReference()) << "a surface made from points is measured by them";
    run(ids::kMapDeviation);
    picture();
    // A missing legend becomes a one-entry list, so the size check below stops the test before
    // notes()[1] is read, with no null pointer followed.
    const auto notes = [this] {
        const Legend* legend = view().shownLegend();
        return legend ? legend->notes : std::vector<std::string>{"no legend"};
    };
    // The interpolated surface goes through every point.
    ASSERT_EQ(notes().size(), 2u);
    EXPECT_EQ(notes()[1], "from 99 points");
    ASSERT_EQ(view().pointDeviation().deviations().size(), 99u);
    for (double d : view().pointDeviation().deviations()) {
        EXPECT_LE(std::fabs(d), 1e-9);
    }

    // Rebuilt lighter, the surface leaves the points: measured again, the dots in the map's
    // colours, the surface unshaded between them.
    dialogScript = [](platform::DialogHandle& d) {
        // A 4 x 4 net has 16 control points against the 99 of the interpolating surface, too few
        // to follow the sine grid exactly.
        d.type(fit_ids::kCountU, "4");
        d.type(fit_ids::kCountV, "4");
        d.click(platform::kIdOk);
    };
    run(ids::kRebuild);
    const Picture rebuilt = picture();
    // One measuring for the interpolated surface and one for the rebuilt one; reading the results
    // must not start another.
    EXPECT_EQ(view().pointDeviation().measurings(), 2u);
    double largest = 0.0;
    for (double d : view().pointDeviation().deviations()) {
        largest = std::max(largest, std::fabs(d));
    }
    EXPECT_GT(largest, 0.05);
    const Legend* legend = view().shownLegend();
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legend->notes[0].rfind("max |d| ", 0), 0u);
    // The prefix "max |d| " is 8 characters long, and stod stops at the comma after the number.
    // The tolerance is relative because the legend prints a rounded value.
    EXPECT_NEAR(std::stod(legend->notes[0].substr(8)), largest, 1e-4 * largest);
    // The largest deviation may lie on either side of the surface, so pixels near both end colours
    // of the bar are added together.
    EXPECT_GT(
        rebuilt.count(legend->bar.back().r, legend->bar.back().g, legend->bar.back().b, 30) +
            rebuilt.count(legend->bar.front().r, legend->bar.front().g, legend->bar.front().b, 30),
        4)
        << "the farthest points take an end colour";
    EXPECT_TRUE(view().shading().deviations().empty()) << "the surface's samples are not measured";

    // Set as Reference measures the surface again; Set Points as Reference the points.
    run(ids::kSetReference);
    picture();
    EXPECT_FALSE(view().pointsAreReference());
    // The surface was just made its own reference, so its deviations are exactly zero and the note
    // about points is gone.
    EXPECT_EQ(notes(), std::vector<std::string>{"max |d| 0, RMS 0"});
    frame().updateCommandStates();
    EXPECT_EQ(frame().menuItemEnabled(ids::kSetPointsReference), std::optional<bool>(true));
    run(ids::kSetPointsReference);
    picture();
    EXPECT_TRUE(view().pointsAreReference());
    EXPECT_EQ(notes()[1], "from 99 points");
    EXPECT_EQ(document().history().count(), 1u) << "the reference is no step of its own";
}

TEST_F(EditorTest, CancelInTheFitsProgressLeavesTheDialogsAsTheyWere) {
    start({sourcePath("examples/wave.dat")});
    const std::string before = view().surface().toFileText();
    std::vector<std::string> labels;
    // Returning false cancels the work at its first report, so a cancelled fit leaves exactly one
    // label here.
    const auto cancelling = [&labels](const platform::ProgressState& state) {
        labels.push_back(state.label);
        return false;
    };
    // Fit Surface: Preview cancelled shows no summary and no message, OK cancelled keeps the
    // dialog open; without Cancel, OK fits.
    bool stayedOpen = false;
    dialogScript = [&](platform::DialogHandle& d) {
        platform::setProgressResponder(cancelling);
        d.click(fit_ids::kPreview);
        EXPECT_EQ(d.text(fit_ids::kSummary), "");
        d.click(platform::kIdOk);
        stayedOpen = d.isOpen();
        // An empty responder ends the cancelling, so the next Preview and OK run to their end and
        // add no labels.
        platform::setProgressResponder({});
        d.click(fit_ids::kPreview);
        EXPECT_EQ(d.text(fit_ids::kSummary).rfind("Max ", 0), 0u);
        d.click(platform::kIdOk);
    };
    fileAnswers = {writeGrid(9, 11)};
    run(ids::kImportPoints);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(messages.empty()) << messages.front();
    // One label from the cancelled Preview and one from the cancelled OK; the size is asserted
    // first because labels[0] is read next.
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0], "Fitting 99 points...");
    EXPECT_EQ(view().surface().getControlPointCounts(), std::make_pair(11, 9));

    // Rebuild: OK cancelled keeps the dialog and the surface; Cancel of the dialog then.
    const std::string fitted = view().surface().toFileText();
    const std::size_t steps = document().history().count();
    dialogScript = [&](platform::DialogHandle& d) {
        platform::setProgressResponder(cancelling);
        d.type(fit_ids::kCountU, "5");
        d.click(platform::kIdOk);
        stayedOpen = d.isOpen();
        platform::setProgressResponder({});
        // The cancelled OK left the dialog open, so the script has to close it itself for the
        // command to return.
        d.click(platform::kIdCancel);
    };
    run(ids::kRebuild);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(labels.back(), "Rebuilding the surface...");
    EXPECT_EQ(view().surface().toFileText(), fitted);
    EXPECT_EQ(document().history().count(), steps);
    // Shows that the import really replaced the wave surface, so the comparison with fitted above
    // was not made against the original.
    EXPECT_NE(fitted, before);
}

TEST_F(EditorTest, ManyPointsAreMeasuredOutsideThePaintAndCancelTurnsTheMapOff) {
    start({sourcePath("examples/saddle.dat")});
    // With the limit at 50, the 99 points are too many to measure while painting, and the work is
    // left to the measure timer.
    view().setPointsMeasuredInPaint(50);
    dialogScript = [](platform::DialogHandle& d) { d.click(platform::kIdOk); };
    fileAnswers = {writeGrid(9, 11)};
    run(ids::kImportPoints);
    ASSERT_TRUE(view().pointsAreReference());
    run(ids::kMapDeviation);
    picture();
    EXPECT_EQ(view().pointDeviation().measurings(), 0u) << "not in the paint";
    EXPECT_EQ(view().shownLegend(), nullptr);

    std::vector<std::string> labels;
    platform::setProgressResponder([&labels](const platform::ProgressState& state) {
        labels.push_back(state.label);
        return true;
    });
    // The timer handler is called directly, so the test need not wait for the timer. The responder
    // returns true, which lets the measuring finish.
    view().onTimer(ids::kMeasureTimer);
    platform::setProgressResponder({});
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels[0], "Measuring 99 points...");
    EXPECT_EQ(view().pointDeviation().measurings(), 1u);
    picture();
    ASSERT_NE(view().shownLegend(), nullptr);
    EXPECT_EQ(view().shownLegend()->notes[1], "from 99 points");

    // The surface rebuilt: the paint keeps the last colours; Cancel turns the map off.
    dialogScript = [](platform::DialogHandle& d) {
        d.type(fit_ids::kCountU, "4");
        d.type(fit_ids::kCountV, "4");
        d.click(platform::kIdOk);
    };
    run(ids::kRebuild);
    picture();
    // The count stays at 1 although the surface has changed: the paint shows the earlier result
    // until the timer handler measures again.
    EXPECT_EQ(view().pointDeviation().measurings(), 1u);
    EXPECT_NE(view().shownLegend(), nullptr);
    platform::setProgressResponder([](const platform::ProgressState&) { return false; });
    view().onTimer(ids::kMeasureTimer);
    platform::setProgressResponder({});
    EXPECT_EQ(view().analysisMap(), AnalysisMap::None);
    // A cancelled measuring is not counted, and the map is switched off rather than left with
    // colours of the old surface.
    EXPECT_EQ(view().pointDeviation().measurings(), 1u);
}

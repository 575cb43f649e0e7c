// Surface quality in the editor: Set as Reference and the Deviation map after a drag, the
// maps' fixed range and its legend; none of it an edit of the document.
#include "editor_fixture.h"

#include "dialogs/dialog_templates.h"
#include "render/colour_map.h"
#include "render/draw.h"

#include <cmath>
#include <fstream>

namespace {

class ViewQualityTest : public EditorTest {
protected:
    // Drags the control point (row, column) by (dx, dy) pixels.
    void drag(int row, int column, int dx, int dy) {
        int x = 0, y = 0;
        windowPosition(view().surface().getGrid()[row][column], x, y);
        window().sendButtonDown(platform::MouseButton::Left, x, y);
        ASSERT_NE(view().surface().getSelectedId(), 0u);
        window().sendMouseMove(x + dx / 2, y + dy / 2);
        window().sendMouseMove(x + dx, y + dy);
        window().sendButtonUp(platform::MouseButton::Left, x + dx, y + dy);
    }

    double largestDeviation() {
        double largest = 0.0;
        for (double d : view().shading().deviations()) {
            largest = std::max(largest, std::isfinite(d) ? std::fabs(d) : HUGE_VAL);
        }
        return largest;
    }
};

TEST_F(ViewQualityTest, DeviationFromTheReferenceFollowsEdits) {
    start({sourcePath("examples/wave.dat")});
    ASSERT_NE(view().referenceSurface(), nullptr) << "Open sets the reference";
    run(ids::kMapDeviation);
    EXPECT_EQ(view().commandState(ids::kMapDeviation).checked, std::optional<bool>(true));
    picture();
    const Legend* legend = view().shading().legend();
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legend->name, "Deviation");
    EXPECT_EQ(legend->notes, std::vector<std::string>{"max |d| 0, RMS 0"});
    EXPECT_LE(largestDeviation(), 1e-12);
    EXPECT_EQ(view().shading().deviations().size(), view().shading().samples().points.size());

    // A knot inserted: the same surface, still no deviation.
    dialogScript = [](platform::DialogHandle& dialog) {
        dialog.type(insert_knot_ids::kNewKnot, "0.37");
        dialog.click(platform::kIdOk);
    };
    run(ids::kInsertKnotU);
    picture();
    EXPECT_LE(largestDeviation(), 1e-12);

    // A drag moves the surface away from the reference; the map and its legend say how far.
    drag(3, 3, 30, -20);
    const Picture moved = picture();
    const double far = largestDeviation();
    EXPECT_GT(far, 1e-3);
    legend = view().shading().legend();
    ASSERT_NE(legend, nullptr);
    ASSERT_EQ(legend->notes.size(), 1u);
    EXPECT_EQ(legend->notes[0].rfind("max |d| ", 0), 0u);
    EXPECT_GT(
        moved.count(legend->bar.back().r, legend->bar.back().g, legend->bar.back().b, 3) +
            moved.count(legend->bar.front().r, legend->bar.front().g, legend->bar.front().b, 3),
        20)
        << "the moved part takes an end colour";

    // Set as Reference: the moved surface is the new reference, so nothing deviates.
    run(ids::kSetReference);
    picture();
    EXPECT_LE(largestDeviation(), 1e-12);
    // Undo moves the surface back, now away from the reference about as far as the drag did
    // (the closest points run the other way, so not exactly as far).
    run(ids::kEditUndo);
    picture();
    EXPECT_GT(largestDeviation(), 0.5 * far);
    EXPECT_LT(largestDeviation(), 2 * far);
    EXPECT_EQ(document().history().count(), 2u) << "the reference is no step of its own";
}

// The reference Open sets shares the grid: drags change it in place, and the Deviation map still
// measures from the surface as it was opened.
TEST_F(ViewQualityTest, TheReferenceCopiesNoGridUntilTheDeviationMapNeedsIt) {
    start({sourcePath("examples/wave.dat")});
    const ControlGrid* grid = &view().surface().controlGrid();
    const std::string opened = view().surface().toFileText();
    drag(3, 3, 30, -20);
    drag(2, 4, -20, 10);
    EXPECT_EQ(&view().surface().controlGrid(), grid) << "the grid was copied";
    run(ids::kMapDeviation);
    picture();
    EXPECT_GT(largestDeviation(), 1e-3);
    ASSERT_NE(view().referenceSurface(), nullptr);
    EXPECT_EQ(view().referenceSurface()->toFileText(), opened);
}

TEST_F(ViewQualityTest, AFixedRangeIsKeptPerMap) {
    start({sourcePath("examples/saddle.dat")});
    frame().updateCommandStates();
    EXPECT_EQ(frame().menuItemEnabled(ids::kAnalysisRange), std::optional<bool>(false));
    run(ids::kMapGaussian);
    picture();
    const Legend automatic = *view().shading().legend();
    EXPECT_FALSE(automatic.fixed);
    frame().updateCommandStates();
    EXPECT_EQ(frame().menuItemEnabled(ids::kAnalysisRange), std::optional<bool>(true));

    // The dialog offers the range shown; a fixed one of [-0.01, 0] follows.
    std::string offeredHigh;
    dialogScript = [&](platform::DialogHandle& dialog) {
        EXPECT_TRUE(dialog.isChecked(analysis_range_ids::kAutomatic));
        offeredHigh = dialog.text(analysis_range_ids::kMaximum);
        dialog.click(analysis_range_ids::kAutomatic);
        dialog.type(analysis_range_ids::kMinimum, "-0.01");
        dialog.type(analysis_range_ids::kMaximum, "0");
        dialog.click(platform::kIdOk);
    };
    run(ids::kAnalysisRange);
    EXPECT_EQ(std::stod(offeredHigh), automatic.high);
    const Picture fixed = picture();
    const Legend* legend = view().shading().legend();
    ASSERT_NE(legend, nullptr);
    EXPECT_TRUE(legend->fixed);
    EXPECT_EQ(legend->low, -0.01);
    EXPECT_EQ(legend->high, 0.0);
    // Every K of the saddle is below -0.04 / 9: all of it beyond the low end, in its colour.
    const Rgb low = legend->bar.front();
    EXPECT_GT(fixed.count(low.r, low.g, low.b, 40), fixed.width * fixed.height / 10);

    // Another map keeps its automatic range; back on K the fixed one is still there.
    run(ids::kMapMean);
    picture();
    EXPECT_FALSE(view().shading().legend()->fixed);
    run(ids::kMapGaussian);
    picture();
    EXPECT_TRUE(view().shading().legend()->fixed);
    EXPECT_FALSE(document().isModified());
}

} // namespace

namespace {

TEST_F(ViewQualityTest, HiddenPointsAndCurvesAreNeitherDrawnNorPicked) {
    start({sourcePath("examples/wave.dat")});
    const Picture all = picture();
    ASSERT_GT(all.count(255, 20, 20, 0), 20);
    ASSERT_GT(all.count(255, 255, 0, 0), 500);
    EXPECT_EQ(view().commandState(ids::kViewControlPoints).checked, std::optional<bool>(true));

    run(ids::kViewControlPoints);
    EXPECT_EQ(view().commandState(ids::kViewControlPoints).checked, std::optional<bool>(false));
    const Picture noPoints = picture();
    EXPECT_EQ(noPoints.count(255, 20, 20, 0), 0);
    EXPECT_GT(noPoints.count(255, 255, 0, 0), 500);
    int x = 0, y = 0;
    windowPosition(view().surface().getGrid()[3][3], x, y);
    window().sendButtonDown(platform::MouseButton::Left, x, y);
    EXPECT_EQ(view().surface().getSelectedId(), 0u) << "a hidden point is not picked";
    window().sendButtonUp(platform::MouseButton::Left, x, y);

    // The curves too, through rebuilds: a knot insertion makes new curve objects.
    run(ids::kViewIsocurves);
    dialogScript = [](platform::DialogHandle& dialog) {
        dialog.type(insert_knot_ids::kNewKnot, "0.37");
        dialog.click(platform::kIdOk);
    };
    run(ids::kInsertKnotU);
    const Picture nothing = picture();
    EXPECT_EQ(nothing.count(255, 255, 0, 0), 0);
    EXPECT_EQ(nothing.count(0, 255, 255, 0), 0);
    EXPECT_EQ(nothing.count(255, 20, 20, 0), 0);
    EXPECT_EQ(document().history().count(), 1u) << "only the knot is a step";

    run(ids::kViewControlPoints);
    run(ids::kViewIsocurves);
    const Picture back = picture();
    EXPECT_GT(back.count(255, 20, 20, 0), 20);
    EXPECT_GT(back.count(255, 255, 0, 0), 500);
}

} // namespace

namespace {

TEST_F(ViewQualityTest, CombsFitTheViewScaleAndFollowADrag) {
    start({sourcePath("examples/wave.dat")});
    const Picture before = picture();
    EXPECT_EQ(view().commandState(ids::kViewCombs).checked, std::optional<bool>(false));
    run(ids::kViewCombs);
    EXPECT_EQ(view().commandState(ids::kViewCombs).checked, std::optional<bool>(true));
    const Picture combed = picture();
    EXPECT_GT(combed.count(255, 255, 0, 0) + combed.count(0, 255, 255, 0),
              before.count(255, 255, 0, 0) + before.count(0, 255, 255, 0) + 500);
    // The longest spike an eighth of the view's height.
    const double longest = view().combs().largest() * view().combScale() * view().pixelsPerUnit();
    EXPECT_NEAR(longest, window().height() / 8.0, 1.0);
    // Repaints compute nothing again.
    picture();
    picture();
    EXPECT_EQ(view().combs().computations(), 1u);

    const double scale = view().combScale();
    run(ids::kLongerCombs);
    EXPECT_DOUBLE_EQ(view().combScale(), scale * 1.25);
    run(ids::kShorterCombs);
    run(ids::kShorterCombs);
    EXPECT_DOUBLE_EQ(view().combScale(), scale / 1.25);
    EXPECT_EQ(view().combs().computations(), 1u) << "a new scale only rescales";

    // A drag: the combs follow every move.
    int x = 0, y = 0;
    windowPosition(view().surface().getGrid()[3][3], x, y);
    window().sendButtonDown(platform::MouseButton::Left, x, y);
    window().sendMouseMove(x + 15, y + 10);
    picture();
    const std::size_t during = view().combs().computations();
    EXPECT_GE(during, 2u);
    window().sendMouseMove(x + 30, y + 20);
    picture();
    EXPECT_GT(view().combs().computations(), during);
    EXPECT_EQ(view().combs().fullComputations(), 1u) << "a drag computes them with the curves";
    window().sendButtonUp(platform::MouseButton::Left, x + 30, y + 20);
    // The spikes are at least 4 pixels apart on the screen.
    const CurvatureComb& first = view().combs().combs().front();
    ASSERT_GE(first.bases.size(), 3u);
    EXPECT_GE(length(first.bases[1] - first.bases[0]) * view().pixelsPerUnit(), 3.5);
    EXPECT_EQ(document().history().count(), 1u) << "the drag alone is a step";
}

} // namespace

namespace {

TEST_F(ViewQualityTest, LightLinesFollowTheEyeAndTheStripeCount) {
    start({sourcePath("examples/wave.dat")});
    run(ids::kMapIsophotes);
    EXPECT_EQ(view().commandState(ids::kMapIsophotes).checked, std::optional<bool>(true));
    const Picture isophotes = picture();
    EXPECT_GT(isophotes.count(20, 20, 20, 3), 200);
    EXPECT_EQ(view().shading().legend(), nullptr);
    picture();
    EXPECT_EQ(view().lightLines().contourings(), 1u);
    // A turn of the camera moves the isophotes.
    view().rotateCamera(20, 10);
    picture();
    EXPECT_EQ(view().lightLines().contourings(), 2u);

    // Highlight lines stay on the surface as the camera turns.
    run(ids::kMapHighlightLines);
    const Picture highlights = picture();
    EXPECT_GT(highlights.count(20, 20, 20, 3), 200);
    const std::size_t contoured = view().lightLines().contourings();
    view().rotateCamera(-20, 0);
    picture();
    EXPECT_EQ(view().lightLines().contourings(), contoured);
    // More stripes, more lines.
    frame().updateCommandStates();
    EXPECT_EQ(frame().menuItemEnabled(ids::kMoreStripes), std::optional<bool>(true));
    const int fewer = picture().count(20, 20, 20, 3);
    for (int k = 0; k < 4; ++k) {
        run(ids::kMoreStripes);
    }
    EXPECT_GT(picture().count(20, 20, 20, 3), fewer);

    run(ids::kMapReflectionLines);
    EXPECT_GT(picture().count(20, 20, 20, 3), 200);
    EXPECT_FALSE(document().isModified());
}

} // namespace

namespace {

TEST_F(ViewQualityTest, ADoubleClickOnTheSurfaceMovesTheEvaluationPointThere) {
    start({sourcePath("examples/wave.dat")});
    run(ids::kViewShaded);
    picture();
    const ParamPoint target{0.3, 0.62};
    const Point3 shown = shownAt(view().surface().pointAt(target.u, target.v));
    const int x = static_cast<int>(std::floor(shown.x));
    const int y = static_cast<int>(std::floor(shown.y));
    window().sendDoubleClick(platform::MouseButton::Left, x, y);
    const ParamPoint at = view().surface().getEvalPoint();
    // The surface point at the new parameters shows at the centre of the clicked pixel (to
    // the single precision OpenGL keeps its matrices in).
    const Point3 now = shownAt(view().surface().pointAt(at.u, at.v));
    EXPECT_NEAR(now.x, x + 0.5, 1e-4);
    EXPECT_NEAR(now.y, y + 0.5, 1e-4);
    EXPECT_NEAR(at.u, target.u, 0.01);
    EXPECT_NEAR(at.v, target.v, 0.01);
    // The frame, and the status panes, as the wheel leaves them.
    EXPECT_LT(length(view().surface().getSurfacePoint() - view().surface().pointAt(at.u, at.v)),
              1e-9);
    char pane[64];
    std::snprintf(pane, sizeof pane, "U: %f", at.u);
    EXPECT_EQ(frame().paneText(ids::kPaneU), pane);
    EXPECT_EQ(view().surface().getSelectedId(), 0u);
    EXPECT_FALSE(document().isModified());

    // Empty background: nothing moves.
    window().sendDoubleClick(platform::MouseButton::Left, 2, 2);
    EXPECT_EQ(view().surface().getEvalPoint().u, at.u);
    EXPECT_EQ(view().surface().getEvalPoint().v, at.v);

    // Unshaded, between the curves is background too; on a curve it is the surface.
    run(ids::kViewShaded);
    picture();
    const auto& params = view().surface().getSampleParamsByCurve();
    const DisplayId curve = view().surface().getIsocurveIds()[5];
    const ParamPoint onCurve = params.at(curve)[150];
    const Point3 c = shownAt(view().surface().pointAt(onCurve.u, onCurve.v));
    window().sendDoubleClick(platform::MouseButton::Left, static_cast<int>(c.x),
                             static_cast<int>(c.y));
    EXPECT_NEAR(view().surface().getEvalPoint().u, onCurve.u, 0.01);
    EXPECT_NEAR(view().surface().getEvalPoint().v, onCurve.v, 0.01);
}

} // namespace

namespace {

TEST_F(ViewQualityTest, ADenseGridShowsItsPointsSmaller) {
    const std::string path = scratchFolder() + "/dense.dat";
    {
        SurfaceFileData data = makeData(4, 4, {}, {}, makeGrid(101, 100, [](int i, int j) {
                                            return std::sin(0.1 * i) * std::cos(0.1 * j);
                                        }));
        std::ofstream(path) << BSplineSurface(std::move(data)).toFileText();
    }
    start({path});
    ASSERT_EQ(view().surface().getControlPointCounts(), std::make_pair(100, 101));
    EXPECT_EQ(displayPointSize(), 1.0f);
    fileAnswers = {sourcePath("examples/wave.dat")};
    run(ids::kFileOpen);
    EXPECT_EQ(displayPointSize(), kDisplayPointSize);
}

} // namespace

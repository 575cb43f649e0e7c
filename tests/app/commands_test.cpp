// The surface commands end to end with scripted dialogs: New, Attributes, Insert Knot, Reset,
// fuzziness, sensitivities, the animation and its speed keys.
#include "editor_fixture.h"

#include "dialogs/dialog_templates.h"
#include "render/display_table.h"
#include "render/picking.h"

#include <cmath>

namespace {

// Relative to the source folder; the tests pass it through sourcePath before opening it.
const std::string kSaddle = "examples/saddle.dat";

// Accepts a dialog with the values it shows. It serves as a whole dialog script or as the last
// step of a longer one.
void clickOk(platform::DialogHandle& dialog) {
    dialog.click(platform::kIdOk);
}

} // namespace

TEST_F(EditorTest, NewSurfaceWithDefaultsIsTheFlatThreeByThreeNet) {
    start();
    dialogScript = clickOk;
    run(ids::kFileNew);
    const BSplineSurface& s = view().surface();
    ASSERT_TRUE(s.isUsable());
    EXPECT_EQ(s.getOrders(), std::pair(3, 3));
    const ControlGrid grid = s.getGrid();
    ASSERT_EQ(grid.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(grid[i].size(), 3u);
        for (std::size_t j = 0; j < 3; ++j) {
            // The first index runs along y and the second along x, so a row of the grid is a line
            // of constant y. The coordinates are -5, 0 and 5.
            EXPECT_EQ(grid[i][j].x, -5.0 + 5.0 * j);
            EXPECT_EQ(grid[i][j].y, -5.0 + 5.0 * i);
            EXPECT_EQ(grid[i][j].z, 0.0);
        }
    }
    EXPECT_EQ(s.getControlPointIds().size(), 9u);
    // Three points of order 3 need 3 + 3 = 6 knots, here with each end repeated three times, so
    // the vector is clamped and has no inner knot.
    EXPECT_EQ(s.getKnotsU(), (KnotVector{0, 0, 0, 1, 1, 1}));
}

TEST_F(EditorTest, NewSurfaceUsesTheDialogKnotsOnlyWhenTheyFit) {
    start();
    namespace id = new_surface_ids;
    dialogScript = [](platform::DialogHandle& dialog) {
        // Four points of order 3 need seven knots, and seven are typed for U, so they are used.
        // The three typed for V do not fit, and the clamped default takes their place without
        // spoiling U.
        dialog.type(id::kCountU, "4");
        dialog.type(id::kKnotsU, "0 0 0 0.25 1 1 1");
        dialog.type(id::kKnotsV, "0 0.5 1"); // three points of order 3 need six knots
        dialog.click(platform::kIdOk);
    };
    run(ids::kNewSurface);
    EXPECT_EQ(view().surface().getKnotsU(), (KnotVector{0, 0, 0, 0.25, 1, 1, 1}));
    EXPECT_EQ(view().surface().getKnotsV(), (KnotVector{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(view().surface().getGrid().front().size(), 4u);
}

TEST_F(EditorTest, CancelledNewSurfaceKeepsTheSurfaceOnScreen) {
    start({sourcePath(kSaddle)});
    const ControlGrid before = view().surface().getGrid();
    // The count of live display objects is compared as well as the picture, so objects left over
    // or dropped by the cancelled command are noticed even if nothing changes on the screen.
    const std::uint32_t objects = displayObjectTable().liveCount();
    const Picture shown = picture();
    run(ids::kFileNew); // the dialog is cancelled
    EXPECT_TRUE(view().surface().isUsable());
    EXPECT_TRUE(sameGrid(view().surface().getGrid(), before));
    EXPECT_EQ(displayObjectTable().liveCount(), objects);
    EXPECT_TRUE(picture() == shown);
}

TEST_F(EditorTest, SurfaceAttributesUnchangedRebuildsTheSamePicture) {
    start({sourcePath(kSaddle)});
    // The camera is moved off its starting scale first, so a rebuild that reset the view would
    // change the picture and fail.
    view().scaleCamera(4);
    const Picture before = picture();
    const KnotVector knotsU = view().surface().getKnotsU();
    const KnotVector knotsV = view().surface().getKnotsV();
    // Without this count the test would also pass if the command never opened its dialog.
    int opened = 0;
    dialogScript = [&](platform::DialogHandle& dialog) {
        ++opened;
        clickOk(dialog);
    };
    run(ids::kSurfaceAttributes);
    ASSERT_EQ(opened, 1);
    EXPECT_EQ(view().surface().getKnotsU(), knotsU);
    EXPECT_EQ(view().surface().getKnotsV(), knotsV);
    EXPECT_TRUE(picture() == before);
}

TEST_F(EditorTest, SurfaceAttributesAppliesTheDialogValues) {
    start({sourcePath(kSaddle)});
    namespace id = globals_ids;
    dialogScript = [](platform::DialogHandle& dialog) {
        dialog.type(id::kIsoCurvesU, "3");
        dialog.type(id::kIsoCurvesV, "0");
        dialog.type(id::kSamplesU, "20");
        dialog.click(platform::kIdOk);
    };
    run(ids::kSurfaceAttributes);
    // Zero curves in one direction is a valid choice: the V count stays 0 while the U curves still
    // give the surface isocurve ids.
    EXPECT_EQ(view().surface().getIsocurveCounts(), std::pair(3, 0));
    EXPECT_EQ(view().surface().getSamplesPerCurve().first, 20);
    EXPECT_FALSE(view().surface().getIsocurveIds().empty());
}

TEST_F(EditorTest, InsertKnotAddsALineAndKeepsTheShapeOrSaysItCannot) {
    struct Case {
        platform::CommandId command;
        const char* value;
        bool inserted;
        // Empty by default, so the rows that insert a knot can leave it out.
        std::string refusal = {};
    };
    const Case cases[] = {
        {ids::kInsertKnotU, "0.25", true},
        {ids::kInsertKnotV, "0.25", true},
        {ids::kInsertKnotU, "1", false, "Could not insert knot. The value must lie in [0, 1)."},
        {ids::kInsertKnotV, "1", false, "Could not insert knot. The value must lie in [0, 1)."},
        {ids::kInsertKnotV, "0", false,
         "Could not insert knot. The knot 0 already appears 3 times, as often as the order "
         "allows."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command == ids::kInsertKnotU ? "U " : "V ") + c.value);
        // Each case opens the file again, so a knot inserted by one case cannot affect the next.
        // The messages are cleared for the same reason.
        start({sourcePath(kSaddle)});
        messages.clear();
        const ControlGrid before = view().surface().getGrid();
        std::vector<Point3> shape;
        // Samples 8 x 8 = 64 points of the surface before the command. Multiples of 0.125 are
        // exact in binary, so the second loop visits the very same parameters.
        for (double u = 0; u < 1; u += 0.125) {
            for (double v = 0; v < 1; v += 0.125) {
                shape.push_back(view().surface().pointAt(u, v));
            }
        }
        std::string offered;
        bool stayedOpen = false;
        std::string kept;
        dialogScript = [&](platform::DialogHandle& dialog) {
            offered = dialog.text(insert_knot_ids::kNewKnot);
            dialog.type(insert_knot_ids::kNewKnot, c.value);
            clickOk(dialog);
            // A refused OK leaves the dialog open. The script records that, checks that the focus
            // is back on the field, and then has to close the dialog itself.
            stayedOpen = dialog.isOpen();
            kept = dialog.text(insert_knot_ids::kNewKnot);
            if (stayedOpen) {
                EXPECT_EQ(dialog.focusedId(), insert_knot_ids::kNewKnot);
                dialog.click(platform::kIdCancel);
            }
        };
        run(c.command);
        // The middle of the widest span, which a clamped vector takes; never its end 0.
        EXPECT_EQ(offered, "0.5");

        const ControlGrid after = view().surface().getGrid();
        if (!c.inserted) {
            // Said over the dialog, which stays open with the value typed; Cancel then closes.
            EXPECT_EQ(messages, std::vector<std::string>{c.refusal});
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(kept, c.value);
            EXPECT_TRUE(sameGrid(after, before));
            // A refused knot must not leave a step in the history either.
            EXPECT_EQ(document().history().count(), 0u);
            continue;
        }
        EXPECT_FALSE(stayedOpen);
        EXPECT_TRUE(messages.empty());
        // A knot in U lengthens each row by one point; a knot in V adds a whole row.
        if (c.command == ids::kInsertKnotU) {
            EXPECT_EQ(after.size(), before.size());
            EXPECT_EQ(after.front().size(), before.front().size() + 1);
        } else {
            EXPECT_EQ(after.size(), before.size() + 1);
        }
        // k follows the order in which shape was filled, v running fastest, so each point meets
        // its own earlier value.
        std::size_t k = 0;
        for (double u = 0; u < 1; u += 0.125) {
            for (double v = 0; v < 1; v += 0.125, ++k) {
                const Point3 p = view().surface().pointAt(u, v);
                EXPECT_NEAR(length(p - shape[k]), 0.0, 1e-12) << u << ", " << v;
            }
        }
        // There must be one id for each control point of the enlarged net, so the new line of
        // points has ids too.
        EXPECT_EQ(view().surface().getControlPointIds().size(),
                  after.size() * after.front().size());
    }
}

TEST_F(EditorTest, InsertKnotOffersTheValueTypedLastForThisSurface) {
    start({sourcePath(kSaddle)});
    std::vector<std::string> offered;
    std::string typed = "0.2";
    dialogScript = [&](platform::DialogHandle& dialog) {
        offered.push_back(dialog.text(insert_knot_ids::kNewKnot));
        // An empty typed value means the script only looks at what is offered and then cancels.
        if (!typed.empty()) {
            dialog.type(insert_knot_ids::kNewKnot, typed);
            dialog.click(platform::kIdOk);
        }
        dialog.click(platform::kIdCancel);
    };
    run(ids::kInsertKnotU); // inserted
    typed.clear();
    // The value was typed for U but is offered for V, so both directions share one remembered
    // value.
    run(ids::kInsertKnotV);
    // A surface opened afresh starts again from the middle of its widest span.
    start({sourcePath(kSaddle)});
    run(ids::kInsertKnotU);
    EXPECT_EQ(offered, (std::vector<std::string>{"0.5", "0.2", "0.5"}));
}

TEST_F(EditorTest, ResetEmptiesTheView) {
    start({sourcePath(kSaddle)});
    run(ids::kReset);
    EXPECT_FALSE(view().surface().isUsable());
    EXPECT_EQ(displayObjectTable().liveCount(), 0u);
    const Picture p = picture();
    // The count must equal the whole picture, so a single leftover pixel of another colour fails
    // the test.
    EXPECT_EQ(p.count(191, 191, 191, 1), p.width * p.height);
}

TEST_F(EditorTest, FuzzinessCommandsStepByFourAndNeverBelowOne) {
    start();
    ASSERT_EQ(pickFuzziness(), 4);
    // The steps build on one another, so their order matters. From 4, less gives 1 and a second
    // less stays at 1; more then gives 4 and 16, and less returns to 4. Each step multiplies or
    // divides by four.
    const std::pair<platform::CommandId, int> steps[] = {
        {ids::kFuzzinessLess, 1},  {ids::kFuzzinessLess, 1}, {ids::kFuzzinessMore, 4},
        {ids::kFuzzinessMore, 16}, {ids::kFuzzinessLess, 4},
    };
    for (const auto& [command, expected] : steps) {
        run(command);
        EXPECT_EQ(pickFuzziness(), expected);
    }
}

TEST_F(EditorTest, SensitivityCommandsScaleByFivePercent) {
    start();
    // Three presses show that the steps compound: 0.5 * 1.05 * 1.05 * 1.05 is about 0.5788, where
    // adding 5 % of the start three times would give 0.575.
    for (int i = 0; i < 3; ++i) {
        run(ids::kRotationMore);
    }
    run(ids::kTranslationLess);
    run(ids::kScalingMore);
    EXPECT_NEAR(view().rotationSensitivity(), 0.5 * 1.05 * 1.05 * 1.05, 1e-15);
    // Less multiplies by 0.95 and does not divide by 1.05: the result is 0.475, not about 0.476.
    // One less after one more therefore does not return exactly to the start.
    EXPECT_NEAR(view().translationSensitivity(), 0.5 * 0.95, 1e-15);
    EXPECT_NEAR(view().scalingSensitivity(), 0.5 * 1.05, 1e-15);
}

// Gives the animation tests a path whose points can be worked out by hand: u grows by 0.5 in fifty
// steps of 0.01 while v stays at 0.2.
class AnimationTest : public EditorTest {
protected:
    // A flat net (x = 10u - 5, y = 10v - 5) with curves and samples every 0.1 in u and v,
    // and the path from (0.2, 0.2) to (0.7, 0.2) set by two clicks on the curves.
    void setUpPath() {
        start();
        dialogScript = clickOk;
        run(ids::kFileNew);
        namespace id = globals_ids;
        dialogScript = [](platform::DialogHandle& dialog) {
            dialog.type(id::kIsoCurvesU, "9");
            dialog.type(id::kIsoCurvesV, "9");
            dialog.type(id::kSamplesU, "10");
            dialog.type(id::kSamplesV, "10");
            dialog.click(platform::kIdOk);
        };
        run(ids::kSurfaceAttributes);
        // The script is dropped once the attributes are set, so it cannot answer a dialog opened
        // later.
        dialogScript = nullptr;
        // The camera is scaled before the ends are converted to window positions, because those
        // positions hold only for the view they were computed in.
        view().scaleCamera(2);
        // The ends follow from x = 10u - 5: u = 0.2 gives -3 and u = 0.7 gives 2. The first click
        // sets the start of the path and the second its end, so the order counts.
        for (const Point3& end : {Point3(-3, -3, 0), Point3(2, -3, 0)}) {
            int x = 0, y = 0;
            windowPosition(end, x, y);
            window().sendButtonDown(platform::MouseButton::Left, x, y);
            window().sendButtonUp(platform::MouseButton::Left, x, y);
        }
        const ParamPoint a = view().surface().getPathStart();
        const ParamPoint b = view().surface().getPathEnd();
        ASSERT_NEAR(a.u, 0.2, 1e-9);
        ASSERT_NEAR(a.v, 0.2, 1e-9);
        ASSERT_NEAR(b.u, 0.7, 1e-9);
        ASSERT_NEAR(b.v, 0.2, 1e-9);
    }
};

TEST_F(AnimationTest, StepsVisitTheFiftyPathPointsThenStartAgain) {
    setUpPath();
    for (int k = 0; k <= 50; ++k) {
        // The handler is called directly, so the steps do not depend on the clock. The first call
        // shows the start, the one for k = 49 shows u = 0.69, and k = 50 is back at 0.2; the end
        // 0.7 is not shown.
        view().onTimer(ids::kAnimationTimer);
        const ParamPoint p = view().surface().getEvalPoint();
        EXPECT_NEAR(p.u, 0.2 + 0.01 * (k % 50), 1e-9) << k;
        EXPECT_NEAR(p.v, 0.2, 1e-9) << k;
    }
}

TEST_F(AnimationTest, RunsBehindAModalDialog) {
    setUpPath();
    run(ids::kStartAnimation);
    run(ids::kStartAnimation); // re-arms the one timer
    EXPECT_TRUE(window().timerRunning(ids::kAnimationTimer));
    std::set<long> visited;
    dialogScript = [&](platform::DialogHandle& dialog) {
        // Twenty waits of 25 ms give the timer about half a second while the dialog is open. Each
        // position seen must be a whole step of the path, from the start up to but not including
        // the end.
        for (int i = 0; i < 20; ++i) {
            dialog.wait(25);
            const ParamPoint p = view().surface().getEvalPoint();
            EXPECT_NEAR(p.v, 0.2, 1e-9);
            const double steps = (p.u - 0.2) / 0.01;
            EXPECT_NEAR(steps, std::round(steps), 1e-6) << p.u;
            EXPECT_GE(p.u, 0.2 - 1e-9);
            EXPECT_LT(p.u, 0.7 - 1e-9);
            visited.insert(std::lround(steps));
        }
        dialog.click(platform::kIdOk);
    };
    run(ids::kAppAbout);
    // Asks for only five different positions, far fewer than half a second at a 20 ms period
    // allows, so a slow machine still passes.
    EXPECT_GE(visited.size(), 5u) << "the animation stood still behind the dialog";
    run(ids::kStopAnimation);
    EXPECT_FALSE(view().animating());
    EXPECT_FALSE(window().timerRunning(ids::kAnimationTimer));
}

TEST_F(EditorTest, SpeedKeysChangeThePeriodAndStartTheAnimation) {
    start();
    EXPECT_EQ(view().animationPeriod(), 20);
    struct Case {
        const char* keys;
        int speed;
        int period;
    };
    // The rows build on one another from a speed of 50, each key changing it by 5: eight minus
    // keys lead from 45 to 5. The periods match 1000 / |speed| with the fraction dropped, so 55
    // gives 18 and 45 gives 22. Speed 0 has the period 0 instead of a division, and -5 has the
    // same period as 5.
    const Case cases[] = {
        {"=", 55, 18}, {"--", 45, 22}, {"--------", 5, 200}, {"-", 0, 0}, {"-", -5, 200},
    };
    for (const Case& c : cases) {
        for (const char* key = c.keys; *key; ++key) {
            window().sendText(std::string(1, *key));
        }
        EXPECT_EQ(view().animationSpeed(), c.speed) << c.keys;
        EXPECT_EQ(view().animationPeriod(), c.period) << c.keys;
        // Any speed key starts the animation, and at speed 0 the timer still counts as running.
        EXPECT_TRUE(view().animating());
        EXPECT_TRUE(window().timerRunning(ids::kAnimationTimer));
    }
    // The timer is stopped first so that only the direct call below moves the path.
    run(ids::kStopAnimation);
    // A negative speed walks the path backwards.
    view().onTimer(ids::kAnimationTimer);
    // One step back from step 0 wraps round to the last of the fifty.
    EXPECT_EQ(view().pathStep(), 49);
}

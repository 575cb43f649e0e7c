// The View menu in the editor: Fit and the standard views for every window shape, Fit on Open,
// shading, maps and legend, the control net, the geometry panel, Export Image; none of it is an
// edit of the document.
#include "editor_fixture.h"

#include "app/geometry_panel.h"
#include "dialogs/dialog_templates.h"
#include "platform/application.h"
#include "platform/image_file.h"
#include "render/colour_map.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const std::string kSaddle = "examples/saddle.dat";
const std::string kWave = "examples/wave.dat";

// The share of the pixels that are not the grey background whose blue exceeds their red.
double bluishShare(const Picture& p) {
    int coloured = 0;
    int bluish = 0;
    for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
        const int r = p.rgb[i];
        const int b = p.rgb[i + 2];
        if (std::abs(r - 191) > 2 || std::abs(p.rgb[i + 1] - 191) > 2 || std::abs(b - 191) > 2) {
            ++coloured;
            bluish += b > r + 10;
        }
    }
    return coloured == 0 ? 0.0 : static_cast<double>(bluish) / coloured;
}

class ViewDisplayTest : public EditorTest {
protected:
    // Every control point inside a view of width x height, none cut away in depth; and the
    // largest reach toward an edge, as a fraction of half the view.
    double expectAllInside(int width, int height, const std::string& what) {
        double reach = 0.0;
        for (const std::vector<Point3>& row : view().surface().getGrid()) {
            for (const Point3& p : row) {
                const Point3 q = shownAt(p);
                EXPECT_GE(q.x, 0) << what;
                EXPECT_LT(q.x, width) << what;
                EXPECT_GE(q.y, 0) << what;
                EXPECT_LT(q.y, height) << what;
                EXPECT_GT(q.z, 0) << what << ": cut away in front";
                EXPECT_LT(q.z, 1) << what << ": cut away behind";
                reach = std::max({reach, std::fabs(q.x - width / 2.0) / (width / 2.0),
                                  std::fabs(q.y - height / 2.0) / (height / 2.0)});
            }
        }
        return reach;
    }

    std::string readAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
};

TEST_F(ViewDisplayTest, FitKeepsEveryControlPointInsideWideSquareAndTallWindows) {
    start({sourcePath(kWave)});
    // A turned camera puts control points in front of the eye plane z = 0.
    view().rotateCamera(70, -35);
    const std::array<double, 16> turned = view().modelMatrix();
    const std::pair<int, int> shapes[] = {{800, 400}, {500, 500}, {300, 640}};
    for (const auto& [width, height] : shapes) {
        view().onResize(width, height);
        run(ids::kViewFit);
        const std::string what = std::to_string(width) + " x " + std::to_string(height);
        const double reach = expectAllInside(width, height, what);
        EXPECT_GT(reach, 0.85) << what << ": the surface fills the view";
        // Fit turns nothing: the rotation part is a multiple of the one before.
        const std::array<double, 16>& m = view().modelMatrix();
        const double ratio = m[0] / turned[0];
        for (int k : {1, 2, 4, 5, 6, 8, 9, 10}) {
            EXPECT_NEAR(m[k], ratio * turned[k], 1e-5 * std::fabs(ratio)) << what;
        }
    }
    view().onResize(window().width(), window().height());
}

TEST_F(ViewDisplayTest, StandardViewsTurnAndFitAndDefaultViewIsTheFirstLook) {
    start({sourcePath(kSaddle)});
    struct Case {
        platform::CommandId command;
        // World directions that must show to the right and upward.
        Point3 right, up;
    };
    const Case cases[] = {
        {ids::kViewFront, {1, 0, 0}, {0, 0, 1}}, {ids::kViewBack, {-1, 0, 0}, {0, 0, 1}},
        {ids::kViewRight, {0, 1, 0}, {0, 0, 1}}, {ids::kViewLeft, {0, -1, 0}, {0, 0, 1}},
        {ids::kViewTop, {1, 0, 0}, {0, 1, 0}},   {ids::kViewBottom, {1, 0, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        run(c.command);
        const Point3 o = shownAt({0, 0, 0});
        const Point3 right = shownAt(c.right);
        const Point3 up = shownAt(c.up);
        EXPECT_GT(right.x - o.x, 1) << c.command;
        EXPECT_NEAR(right.y, o.y, 1e-6) << c.command;
        EXPECT_LT(up.y - o.y, -1) << c.command << ": up is up on the screen";
        EXPECT_NEAR(up.x, o.x, 1e-6) << c.command;
        expectAllInside(window().width(), window().height(), std::to_string(c.command));
    }
    run(ids::kViewDefault);
    EXPECT_EQ(view().modelMatrix(),
              (std::array<double, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST_F(ViewDisplayTest, FitOnOpenIsOnByDefaultKeptInTheSettingsAndAppliesToNewSurface) {
    start();
    EXPECT_EQ(view().commandState(ids::kViewFitOnOpen).checked, std::optional<bool>(true));
    dialogScript = [](platform::DialogHandle& dialog) { dialog.click(platform::kIdOk); };
    run(ids::kFileNew);
    EXPECT_GT(expectAllInside(window().width(), window().height(), "New"), 0.85);

    run(ids::kViewDefault);
    run(ids::kViewFitOnOpen);
    EXPECT_EQ(view().commandState(ids::kViewFitOnOpen).checked, std::optional<bool>(false));
    EXPECT_FALSE(platform::storedFlag(CVelorinView::kFitOnOpenSetting, true));
    answers = {1}; // Discard the untitled surface
    run(ids::kFileNew);
    EXPECT_EQ(view().modelMatrix()[0], 1.0) << "no fit";

    // The next start reads the setting: an opened file keeps the first look.
    start({sourcePath(kSaddle)});
    EXPECT_FALSE(view().fitOnOpen());
    EXPECT_EQ(view().modelMatrix()[0], 1.0);
    run(ids::kViewFitOnOpen);
    EXPECT_TRUE(platform::storedFlag(CVelorinView::kFitOnOpenSetting, false));
}

TEST_F(ViewDisplayTest, ShadedMapsAndZebraDrawTheSurfaceAndTheLegend) {
    start({sourcePath(kSaddle)});
    const int plain = picture().count(191, 191, 191, 1);
    EXPECT_EQ(view().commandState(ids::kViewShaded).checked, std::optional<bool>(false));

    run(ids::kViewShaded);
    const Picture shaded = picture();
    EXPECT_LT(shaded.count(191, 191, 191, 1), plain / 2) << "the surface covers the view";
    // The front faces, toward the eye, in their bluish colour; the curves stay in front.
    EXPECT_GT(bluishShare(shaded), 0.6);
    EXPECT_GT(shaded.count(255, 255, 0), 500);
    EXPECT_GT(shaded.count(0, 255, 255), 500);
    EXPECT_EQ(view().shading().legend(), nullptr);

    // K < 0 on the saddle: blue on the surface, the legend's bar from blue to red.
    run(ids::kMapGaussian);
    EXPECT_EQ(view().commandState(ids::kMapGaussian).checked, std::optional<bool>(true));
    EXPECT_EQ(view().commandState(ids::kMapNone).checked, std::optional<bool>(false));
    const Picture gaussian = picture();
    const Legend* legend = view().shading().legend();
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legend->name, "Gaussian Curvature");
    EXPECT_EQ(legend->high, magnitudePercentile(view().shading().samples().gaussian, 0.98));
    EXPECT_GT(legend->high, 0);
    const Rgb top = legend->bar.back();
    EXPECT_GT(gaussian.count(top.r, top.g, top.b, 3), 10) << "the bar's red end";
    EXPECT_GT(bluishShare(gaussian), 0.6) << "K < 0 is blue";

    for (platform::CommandId map : {ids::kMapMean, ids::kMapMaximum, ids::kMapMinimum}) {
        run(map);
        EXPECT_NE(picture(), gaussian) << map;
        EXPECT_NE(view().shading().legend(), nullptr) << map;
    }

    // Zebra: black and white stripes, no legend; more stripes, more edges between them.
    run(ids::kMapZebra);
    const auto edges = [](const Picture& p) {
        int n = 0;
        for (int x = 1; x < p.width; ++x) {
            n += (p.at(x, p.height / 3)[0] == 0) != (p.at(x - 1, p.height / 3)[0] == 0);
        }
        return n;
    };
    const Picture zebra = picture();
    EXPECT_GT(zebra.count(0, 0, 0, 0), 1000);
    EXPECT_GT(zebra.count(255, 255, 255, 0), 1000);
    EXPECT_EQ(view().shading().legend(), nullptr);
    for (int k = 0; k < 8; ++k) {
        run(ids::kMoreStripes);
    }
    EXPECT_EQ(view().stripeCount(), 32);
    EXPECT_GT(edges(picture()), edges(zebra));
    run(ids::kMapNone);
    frame().updateCommandStates();
    EXPECT_EQ(frame().menuItemEnabled(ids::kMoreStripes), std::optional<bool>(false));

    // A surface that is not usable shows no shading, no map and no legend.
    run(ids::kMapMean);
    run(ids::kReset);
    const Picture reset = picture();
    EXPECT_EQ(reset.count(191, 191, 191, 1), reset.width * reset.height);
}

TEST_F(ViewDisplayTest, RepaintsComputeNoValueTwice) {
    start({sourcePath(kSaddle)});
    run(ids::kMapGaussian);
    picture();
    picture();
    held = {platform::Key::Control};
    window().sendWheel(120, 100, 100); // the evaluation point alone moves
    held.clear();
    picture();
    EXPECT_EQ(view().shading().samplings(), 1u);
    EXPECT_EQ(view().shading().colourings(), 1u);
    run(ids::kMapMean);
    picture();
    picture();
    EXPECT_EQ(view().shading().samplings(), 1u);
    EXPECT_EQ(view().shading().colourings(), 2u);
    // A changed surface is sampled again.
    dialogScript = [](platform::DialogHandle& dialog) {
        dialog.type(insert_knot_ids::kNewKnot, "0.3");
        dialog.click(platform::kIdOk);
    };
    run(ids::kInsertKnotU);
    picture();
    EXPECT_EQ(view().shading().samplings(), 2u);
}

TEST_F(ViewDisplayTest, ControlNetJoinsTheControlPoints) {
    // The wave's control points lie off the surface, so the net does not run along its curves.
    start({sourcePath(kWave)});
    EXPECT_EQ(picture().count(90, 90, 90, 0), 0);
    run(ids::kViewControlNet);
    EXPECT_EQ(view().commandState(ids::kViewControlNet).checked, std::optional<bool>(true));
    // Between two neighbouring control points of the second column lies a line of the net.
    const ControlGrid grid = view().surface().getGrid();
    const Point3 a = shownAt(grid[3][3]);
    const Point3 b = shownAt(grid[4][3]);
    const Picture p = picture();
    int netPixels = 0;
    for (int k = 1; k < 20; ++k) {
        const double f = k / 20.0;
        const int x = static_cast<int>(a.x + f * (b.x - a.x));
        const int y = static_cast<int>(a.y + f * (b.y - a.y));
        for (int dx = -1; dx <= 1; ++dx) {
            const std::uint8_t* c = p.at(x + dx, y);
            netPixels += c[0] == 90 && c[1] == 90 && c[2] == 90;
        }
    }
    EXPECT_GE(netPixels, 10);
    run(ids::kViewControlNet);
    EXPECT_EQ(picture().count(90, 90, 90, 0), 0);
}

TEST(GeometryPanelText, KnownPointAndWhyNothingIsShown) {
    // Bent along v: at (0.5, 0.5) k1 = -0.08 along v and k2 = 0.
    BSplineSurface bent(bentAlongVData());
    bent.update();
    EXPECT_EQ(geometryPanelText(bent), "u       0.5\n"
                                       "v       0.5\n"
                                       "point   0  0  1\n"
                                       "normal  0  0  1\n"
                                       "k1      -0.08\n"
                                       "k2      0\n"
                                       "K       0\n"
                                       "H       -0.04\n"
                                       "r1      -12.5\n"
                                       "r2      \u221e\n");
    // Six significant digits.
    bent.setEvalPoint({1.0 / 3.0, 0.7});
    bent.refreshFrame();
    EXPECT_NE(geometryPanelText(bent).find("u       0.333333\n"), std::string::npos);
    EXPECT_EQ(panelNumber(-0.0), "0");
    EXPECT_EQ(panelNumber(1234567.0), "1.23457e+06");
    EXPECT_EQ(panelRadius(0.0), "\u221e");
    EXPECT_EQ(panelRadius(-4.0), "-0.25");

    BSplineSurface parallel(
        makeData(2, 2, {}, {}, {{{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {2, 0, 0}}}));
    parallel.update();
    EXPECT_NE(geometryPanelText(parallel).find("no normal"), std::string::npos);
    bent.reset();
    EXPECT_NE(geometryPanelText(bent).find("No surface"), std::string::npos);
    BSplineSurface unusable(makeData(5, 2, {}, {}, saddleData().grid));
    EXPECT_NE(geometryPanelText(unusable).find("cannot be drawn"), std::string::npos);
    freeAllDisplayObjects();
}

TEST_F(ViewDisplayTest, GeometryPanelFollowsTheEvaluationPoint) {
    start({sourcePath(kSaddle)});
    EXPECT_FALSE(frame().sidePanelVisible());
    run(ids::kViewGeometryPanel);
    EXPECT_TRUE(frame().sidePanelVisible());
    EXPECT_EQ(view().commandState(ids::kViewGeometryPanel).checked, std::optional<bool>(true));
    EXPECT_EQ(frame().sidePanelText(), geometryPanelText(view().surface()));
    held = {platform::Key::Control};
    window().sendWheel(120, 100, 100);
    held.clear();
    EXPECT_EQ(frame().sidePanelText().rfind("u       0.524\n", 0), 0u);
    EXPECT_EQ(frame().sidePanelText(), geometryPanelText(view().surface()));
    // The status bar's panes keep their own format.
    EXPECT_EQ(frame().paneText(ids::kPaneU), "U: 0.524000");
    run(ids::kReset);
    EXPECT_NE(frame().sidePanelText().find("No surface"), std::string::npos);
    run(ids::kViewGeometryPanel);
    EXPECT_FALSE(frame().sidePanelVisible());
}

TEST_F(ViewDisplayTest, ThePanelShowsItsWholeTextAndKeepsTheSceneFramed) {
    start({sourcePath(kSaddle)});
    // A wide window, where the panel takes width that the fitted surface used.
    frame().place(0, 0, 1200, 500);
    pump(100);
    run(ids::kViewFit);
    const int wide = window().width();
    const double fitted = expectAllInside(wide, window().height(), "fitted");
    std::vector<Point3> shown;
    for (const std::vector<Point3>& row : view().surface().getGrid()) {
        for (const Point3& p : row) {
            shown.push_back(shownAt(p));
        }
    }

    run(ids::kViewGeometryPanel);
    pump(100);
    ASSERT_LT(window().width(), wide);
    EXPECT_TRUE(frame().sidePanelFitsText()) << frame().sidePanelText();
    // Still all in view, and about as close to the edges as Fit put it (the box Fit framed,
    // made as large as the narrower view allows).
    EXPECT_GT(expectAllInside(window().width(), window().height(), "with the panel"), 0.7 * fitted);

    run(ids::kViewGeometryPanel);
    pump(100);
    ASSERT_EQ(window().width(), wide);
    std::size_t k = 0;
    for (const std::vector<Point3>& row : view().surface().getGrid()) {
        for (const Point3& p : row) {
            EXPECT_LT(distance(shownAt(p), shown[k++]), 1e-3) << "back where Fit put it";
        }
    }
}

TEST_F(ViewDisplayTest, ExportImageWritesAPngOfTheViewsSize) {
    start({sourcePath(kSaddle)});
    run(ids::kMapGaussian);
    const std::string path = scratchFolder() + "/view.png";
    fileAnswers = {path};
    run(ids::kExportImage);
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].mode(), platform::FileDialogMode::Save);
    EXPECT_EQ(fileDialogs[0].defaultExtension(), "png");
    EXPECT_EQ(fileDialogs[0].filterEntries().front().second, "*.png");
    EXPECT_TRUE(messages.empty());
    int width = 0;
    int height = 0;
    ASSERT_TRUE(platform::decodePngSize(readAll(path), width, height));
    EXPECT_EQ(width, window().width());
    EXPECT_EQ(height, window().height());

    // A folder that is not there: nothing written, and a message says why.
    fileAnswers = {scratchFolder() + "/missing/view.png"};
    run(ids::kExportImage);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Could not export", 0), 0u);
}

TEST_F(ViewDisplayTest, ViewStateIsNoEditOfTheDocument) {
    start({sourcePath(kSaddle)});
    fileAnswers = {scratchFolder() + "/view.png"};
    for (platform::CommandId command :
         {ids::kViewFit, ids::kViewFront, ids::kViewLeft, ids::kViewDefault, ids::kViewShaded,
          ids::kViewControlNet, ids::kMapZebra, ids::kMoreStripes, ids::kMapMinimum,
          ids::kViewGeometryPanel, ids::kViewFitOnOpen, ids::kViewFitOnOpen, ids::kExportImage}) {
        run(command);
        EXPECT_FALSE(document().isModified()) << command;
    }
    EXPECT_EQ(document().history().count(), 0u);
}

TEST_F(ViewDisplayTest, AnimationOnAPathOfOnePointSaysSo) {
    start({sourcePath(kSaddle)});
    run(ids::kStartAnimation);
    EXPECT_NE(frame().paneText(ids::kMessagePane).find("starts and ends at the same point"),
              std::string::npos);
    EXPECT_TRUE(view().animating());
    run(ids::kStopAnimation);
}

} // namespace

// What the editor keeps between runs: the main window's place and the View menu's checkable
// items, and a stored place that no screen shows any more.
#include "editor_fixture.h"

#include "platform/application.h"

#include <string>

TEST_F(EditorTest, TheWindowAndTheViewItemsComeBackAtTheNextStart) {
    start({sourcePath("examples/saddle.dat")});
    EXPECT_FALSE(view().shaded());
    frame().place(40, 30, 700, 520);
    pump(50);
    const platform::MainFrame::Placement placed = frame().placement();
    for (const platform::CommandId item :
         {ids::kViewShaded, ids::kViewControlNet, ids::kViewGeometryPanel, ids::kMapMean}) {
        run(item);
    }
    run(ids::kMapZebra);
    run(ids::kMoreStripes);
    // Reset empties the document; what the view shows stays as chosen.
    run(ids::kReset);
    EXPECT_TRUE(view().shaded());
    EXPECT_TRUE(view().controlNetShown());

    start({sourcePath("examples/saddle.dat")}); // the first editor closes
    const platform::MainFrame::Placement restored = frame().placement();
    EXPECT_EQ(restored.width, placed.width);
    EXPECT_EQ(restored.height, placed.height);
    EXPECT_EQ(restored.x, placed.x);
    EXPECT_EQ(restored.y, placed.y);
    EXPECT_TRUE(view().shaded());
    EXPECT_TRUE(view().controlNetShown());
    EXPECT_TRUE(frame().sidePanelVisible());
    EXPECT_EQ(frame().menuItemEnabled(ids::kViewGeometryPanel), std::optional<bool>(true));
    EXPECT_EQ(view().analysisMap(), AnalysisMap::Zebra);
    EXPECT_EQ(view().stripeCount(), 18);

    // Turned off again, they stay off.
    for (const platform::CommandId item :
         {ids::kViewShaded, ids::kViewControlNet, ids::kViewGeometryPanel, ids::kMapNone}) {
        run(item);
    }
    start();
    EXPECT_FALSE(view().shaded());
    EXPECT_FALSE(view().controlNetShown());
    EXPECT_FALSE(frame().sidePanelVisible());
    EXPECT_EQ(view().analysisMap(), AnalysisMap::None);
}

TEST_F(EditorTest, APlaceOffEveryScreenStartsOnThePrimaryScreen) {
    // As a second monitor that has gone would leave it; the screen is 1280 x 1024.
    start();
    frame().place(5000, -4000, 640, 480);
    pump(50);
    start();
    const platform::MainFrame::Placement p = frame().placement();
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 480);
    EXPECT_GE(p.x, 0);
    EXPECT_GE(p.y, 0);
    EXPECT_LE(p.x + p.width, 1280);
    EXPECT_LE(p.y + p.height, 1024);
}

TEST_F(EditorTest, AnAntialiasedViewDrawsAndPicksAsAPlainOne) {
    platform::storeFlag(CVelorinView::kAntialiasingSetting, true);
    start({sourcePath("examples/saddle.dat")});
    EXPECT_TRUE(view().antialiased());
    EXPECT_EQ(frame().menuItemEnabled(ids::kViewAntialiasing), std::optional<bool>(true));
    // Multisampled where the driver has it: the points keep their colour inside their square.
    const Picture smooth = picture();
    EXPECT_GT(smooth.count(255, 20, 20), 0);
    EXPECT_GT(smooth.count(255, 255, 0), 0);
    // A point is picked and dragged as without.
    view().scaleCamera(4);
    int x = 0, y = 0;
    windowPosition(view().surface().getGrid()[1][1], x, y);
    const Point3 before = view().surface().getGrid()[1][1];
    window().sendButtonDown(platform::MouseButton::Left, x, y);
    window().sendMouseMove(x + 30, y);
    window().sendButtonUp(platform::MouseButton::Left, x + 30, y);
    EXPECT_GT(distance(view().surface().getGrid()[1][1], before), 0.1);

    // Off, kept so for the next start.
    run(ids::kViewAntialiasing);
    EXPECT_FALSE(view().antialiased());
    EXPECT_FALSE(platform::storedFlag(CVelorinView::kAntialiasingSetting, true));
}

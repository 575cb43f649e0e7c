// Tests that a pick which leaves out the objects outside its window finds exactly what drawing
// every object finds.
#include "render/draw.h"
#include "render/picking.h"

#include "tests/render/gl_fixture.h"

#include <GL/glu.h>

#include <random>

namespace {

class PickCullingTest : public GLFixture {
protected:
    void TearDown() override { setFuzziness(4); }

    static std::vector<DisplayId> pickWith(const DisplayObjectTable& table, int x, int y,
                                           PickCulling culling) {
        pickAt(table, x, y, culling);
        std::vector<DisplayId> ids;
        for (DisplayId id = nextPickedId(); id != 0; id = nextPickedId()) {
            ids.push_back(id);
        }
        return ids;
    }

    // The culled pick's hits, after checking them against the full pass.
    static std::vector<DisplayId> expectSameHits(const DisplayObjectTable& table, int x, int y) {
        SCOPED_TRACE(testing::Message() << "pick at " << x << "," << y);
        const std::vector<DisplayId> all = pickWith(table, x, y, PickCulling::DrawAll);
        const std::vector<DisplayId> culled = pickWith(table, x, y, PickCulling::SkipOutside);
        EXPECT_EQ(culled, all);
        return culled;
    }

    static void setFuzziness(int f) {
        while (pickFuzziness() > 1) {
            decreasePickFuzziness();
        }
        while (pickFuzziness() < f) {
            increasePickFuzziness();
        }
    }

    // Pick positions over the whole viewport and beyond its edges, corners included.
    static std::vector<std::array<int, 2>> pickPositions() {
        std::vector<std::array<int, 2>> at;
        for (int x : {-3, 0, 1, 13, 50, 77, 98, 99, 100, 102}) {
            for (int y : {-3, 0, 2, 31, 50, 99, 100, 103}) {
                at.push_back({x, y});
            }
        }
        return at;
    }

    // Runs every pick position at several window sizes; returns how many picks hit something,
    // so a scene that misses everywhere cannot pass for agreement.
    static int expectSameHitsEverywhere(const DisplayObjectTable& table) {
        int hitting = 0;
        for (int fuzziness : {1, 4, 16}) {
            setFuzziness(fuzziness);
            SCOPED_TRACE(testing::Message() << "fuzziness " << fuzziness);
            for (const auto& at : pickPositions()) {
                hitting += expectSameHits(table, at[0], at[1]).empty() ? 0 : 1;
            }
        }
        return hitting;
    }

    static void loadProjection(void (*setUp)()) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        setUp();
        glMatrixMode(GL_MODELVIEW);
    }
};

// A dense grid of points whose steps cycle through the quarter pixels, so that many sit on and
// just beside the edges of every pick window.
DisplayObjectTable pointGrid(double from, double to, double step) {
    DisplayObjectTable table;
    for (double y = from; y <= to; y += step) {
        for (double x = from; x <= to; x += step) {
            table.createPoint({x, y, 0.0});
        }
    }
    return table;
}

} // namespace

TEST_F(PickCullingTest, CrowdedPointGridGivesTheSameHits) {
    const DisplayObjectTable table = pointGrid(-4.0, 104.0, 1.75);
    EXPECT_GT(expectSameHitsEverywhere(table), 100);
}

TEST_F(PickCullingTest, SparseSceneGivesTheSameHits) {
    DisplayObjectTable table;
    table.createPoint({50.5, 50.5, 0.0});
    table.createPoint({0.0, 100.0, 0.0});
    table.createPoint({100.0, 0.0, 0.0});
    const Point3 corner[] = {{-5, 95, 0}, {5, 105, 0}};
    table.createPolyline(corner, 2, DisplayPolyline);
    EXPECT_GT(expectSameHitsEverywhere(table), 5);
}

TEST_F(PickCullingTest, PointsOnAndBesideTheWindowEdges) {
    // With fuzziness 4 the window around mouse (50, 50) spans OpenGL x and y from 46 to 54.
    DisplayObjectTable table;
    for (double offset : {-2.0, -1.5, -1.0, -1e-6, 0.0, 1e-6, 1.0, 1.5, 2.0}) {
        for (double edge : {46.0, 54.0}) {
            table.createPoint({edge + offset, 50.0, 0.0});
            table.createPoint({50.0, edge + offset, 0.0});
            table.createPoint({edge + offset, edge + offset, 0.0});
        }
    }
    // Depth faces of the volume (glOrtho near -1, far 1 put z = 1 and z = -1 on them).
    for (double z : {-1.5, -1.0, 1.0, 1.5}) {
        table.createPoint({50.0, 50.0, z});
    }
    setFuzziness(4);
    const std::vector<DisplayId> hits = expectSameHits(table, 50, 50);
    EXPECT_FALSE(hits.empty());
    for (int x : {48, 49, 50, 51, 52}) {
        expectSameHits(table, x, 100 - x);
    }
}

TEST_F(PickCullingTest, LongPolylinesCrossingTheWindow) {
    DisplayObjectTable table;
    // Every vertex far outside the viewport, the segments crossing it.
    const Point3 horizontal[] = {{-1000, 50.2, 0}, {1000, 50.2, 0}};
    const Point3 diagonal[] = {{-500, -500, 0}, {600, 600, 0}};
    const Point3 zigzag[] = {{-50, -50, 0}, {150, 20, 0}, {-50, 80, 0}, {150, 150, 0}};
    // Close to the window of mouse (50, 50) but beyond one face throughout.
    const Point3 besideRight[] = {{54.01, -100, 0}, {54.01, 200, 0}, {60, 50, 0}};
    // Beyond a different face at each end, so it must be drawn.
    const Point3 aroundCorner[] = {{40, 53, 0}, {53, 60, 0}};
    // Many samples, as an isoparametric curve has.
    std::vector<Point3> wave;
    for (int i = 0; i <= 300; ++i) {
        wave.push_back({i / 3.0, 50 + 30 * std::sin(i / 20.0), 0});
    }
    table.createPolyline(horizontal, 2, DisplayPolyline);
    table.createPolyline(diagonal, 2, DisplayLineStrip);
    table.createPolyline(zigzag, 4, DisplayMarkedPolyline);
    table.createPolyline(besideRight, 3, DisplayPolyline);
    table.createPolyline(aroundCorner, 2, DisplayPolyline);
    table.createPolyline(wave.data(), static_cast<std::uint32_t>(wave.size()), DisplayPolyline);
    const Point3 label[] = {{50, 50, 0}, {50, 50, 0}};
    table.createPolyline(label, 2, DisplayLabel);
    EXPECT_GT(expectSameHitsEverywhere(table), 50);
}

TEST_F(PickCullingTest, RotatedScaledAndPerspectiveViews) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-3.0, 3.0);
    DisplayObjectTable table;
    for (int i = 0; i < 400; ++i) {
        table.createPoint({coordinate(random), coordinate(random), coordinate(random)});
    }
    for (int i = 0; i < 30; ++i) {
        Point3 strip[5];
        for (Point3& p : strip) {
            p = {coordinate(random), coordinate(random), coordinate(random)};
        }
        table.createPolyline(strip, 5, i % 2 == 0 ? DisplayPolyline : DisplayMarkedPolyline);
    }
    struct View {
        const char* name;
        void (*projection)();
        void (*modelview)();
    };
    const View views[] = {
        {"orthographic, rotated and scaled", [] { glOrtho(-4, 4, -4, 4, -4, 4); },
         [] {
             glRotated(33, 1, 2, 3);
             glScaled(1.7, 0.6, 1.2);
         }},
        {"perspective, points behind the eye", [] { gluPerspective(70, 1, 0.1, 20); },
         [] {
             glTranslated(0.3, -0.2, -1.5);
             glRotated(-20, 0, 1, 0);
         }},
        {"perspective, far", [] { gluPerspective(40, 1.3, 1, 100); },
         [] {
             glTranslated(0, 0, -12);
             glRotated(60, 1, 1, 0);
             glScaled(2, 2, 2);
         }},
    };
    for (const View& view : views) {
        SCOPED_TRACE(view.name);
        loadProjection(view.projection);
        glLoadIdentity();
        view.modelview();
        EXPECT_GT(expectSameHitsEverywhere(table), 20);
    }
}

TEST_F(PickCullingTest, ProcessTableDefaultsToTheCulledPick) {
    freeAllDisplayObjects();
    createPointObject(atPixel(10, 10));
    const DisplayId near = createPointObject(atPixel(50, 50));
    const Point3 across[] = {atPixel(0, 51), atPixel(99, 51)};
    const DisplayId line = createPolylineObject(across, 2, DisplayPolyline);
    pickAt(50, 50);
    EXPECT_EQ(nextPickedId(), line);
    EXPECT_EQ(nextPickedId(), near);
    EXPECT_EQ(nextPickedId(), 0u);
    freeAllDisplayObjects();
}

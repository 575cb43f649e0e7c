// Thinning dense calls of points: which points it keeps, and, drawn, the same colour and depth
// bytes as every point sent, in the views that test its edges.
#include "render/draw.h"
#include "render/draw_cache.h"
#include "render/point_thinning.h"

#include "tests/render/gl_fixture.h"

#include <GL/glu.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using PointThinningDrawTest = GLFixture;

// A 10 x 10 pixel window whose clip coordinates are the object's own: x = -1 + 0.2 * pixels.
PointRaster tenPixels(int pointSize = 1) {
    PointRaster raster;
    raster.viewport[2] = 10;
    raster.viewport[3] = 10;
    raster.pointSize = pointSize;
    return raster;
}

float atPixelX(double pixels) {
    return static_cast<float>(-1.0 + 0.2 * pixels);
}

std::vector<float> thinned(const std::vector<float>& xyz, const PointRaster& raster) {
    PointThinning thinning;
    std::vector<float> kept;
    thinning.thin(xyz.data(), xyz.size() / 3, raster, kept);
    return kept;
}

struct Buffers {
    std::vector<std::uint8_t> colour;
    std::vector<std::uint32_t> depth;
    bool operator==(const Buffers&) const = default;
};

Buffers readBuffers(int size) {
    glFinish();
    Buffers b;
    b.colour.resize(static_cast<std::size_t>(size) * size * 4);
    b.depth.resize(static_cast<std::size_t>(size) * size);
    glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, b.colour.data());
    glReadPixels(0, 0, size, size, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, b.depth.data());
    return b;
}

} // namespace

// In one pixel only the nearest is sent, with any as near within the driver's rounding; the
// order of those kept is theirs. z is window depth 0.5 + z / 2 here.
TEST(PointThinningTest, OfOnePixelKeepsTheNearestInTheirOrder) {
    const float x = atPixelX(4.5);
    const std::vector<float> xyz = {x, x, 0.4f, x, x, -0.2f, x, x, 0.1f, x, x, -0.2f + 2e-6f, x, x,
                                    0.9f,
                                    // Another pixel: alone, so kept.
                                    atPixelX(7.5), x, 0.8f};
    const std::vector<float> expected = {x, x, -0.2f, x, x, -0.2f + 2e-6f, atPixelX(7.5), x, 0.8f};
    EXPECT_EQ(thinned(xyz, tenPixels()), expected);
    // A size of 3 covers the same 3 x 3 block for every point of the pixel: the same choice.
    EXPECT_EQ(thinned(xyz, tenPixels(3)), expected);
}

// Where the driver's reckoning could differ from the thinning's (a pixel's edge, the border of
// the clip volume, behind the eye, not a number) points are kept whatever their depth; points
// the clip volume discards go.
TEST(PointThinningTest, KeepsWhatRoundingCouldDecideAndLeavesOutWhatClippingDiscards) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float in = atPixelX(4.5);
    const std::vector<float> near = {in, in, -0.5f};
    struct Case {
        const char* name;
        std::vector<float> point;
        bool kept;
    };
    const Case cases[] = {
        {"behind a nearer point of its pixel", {atPixelX(4.2), atPixelX(4.7), 0.5f}, false},
        {"on the edge of that pixel", {atPixelX(5.0), in, 0.5f}, true},
        {"within rounding of the window's border", {atPixelX(10.0 - 1e-3), in, 0.5f}, true},
        {"outside the window", {atPixelX(10.5), in, 0.5f}, false},
        {"below the window", {in, atPixelX(-0.5), 0.5f}, false},
        {"beyond the far plane", {in, in, 1.01f}, false},
        {"at the far plane", {in, in, 1.0f}, true},
        {"not a number", {nan, in, 0.5f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> xyz = near;
        xyz.insert(xyz.end(), c.point.begin(), c.point.end());
        const std::vector<float> kept = thinned(xyz, tenPixels());
        ASSERT_GE(kept.size(), 3u);
        EXPECT_EQ(kept.size(), c.kept ? 6u : 3u);
    }
    // At or behind the eye (w not above 0): left to the driver.
    PointRaster behind = tenPixels();
    behind.clipFromObject[15] = -1.0;
    EXPECT_EQ(thinned({in, in, 0.5f, in, in, 0.6f}, behind).size(), 6u);
}

// A dense grid, wavy in depth, split into two calls by a point of its own colour, crossed by
// lines drawn after it at the grid's depths: the kept pass thins it and paints the colour and
// depth bytes of the batched pass, which sends every point, in views that put points on every
// edge the thinning knows of.
TEST_F(PointThinningDrawTest, ThinnedDenseGridPaintsTheBytesOfEveryPointSent) {
    constexpr int kSide = 400;
    auto rows = std::make_shared<PointRows>();
    for (int j = 0; j < kSide; ++j) {
        rows->emplace_back();
        for (int i = 0; i < kSide; ++i) {
            rows->back().push_back({i * 100.0 / kSide + 0.013 * j, j * 100.0 / kSide + 0.007 * i,
                                    0.6 * std::sin(0.37 * i) * std::cos(0.23 * j)});
        }
    }
    DisplayObjectTable table;
    const std::vector<PointStretch> stretches = table.createPoints(rows, 200, 200, 200);
    table.setColor(stretches[0].first + kSide * kSide / 2 + 17, 0, 255, 0);
    for (int k = 0; k < 30; ++k) {
        const Point3 line[] = {{0.5, k * 3.3 + 0.5, 0.3 * std::sin(k)},
                               {99.5, (k * 7) % 100 + 0.5, -0.3 * std::cos(k)}};
        table.setColor(table.createPolyline(line, 2, DisplayPolyline), 255, 255, 0);
    }
    const std::size_t total = static_cast<std::size_t>(kSide) * kSide;

    struct View {
        const char* name;
        float pointSize;
        std::function<void()> set;
        // Whether the view leaves most points out.
        bool thins;
    };
    const auto orthographic = [](double turn) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-10, 110, -10, 110, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslated(50, 50, 0);
        glRotated(turn, 1, 1, 0.3);
        glTranslated(-50, -50, 0);
    };
    const View views[] = {
        {"facing, one pixel", 1.0f, [&] { orthographic(0); }, true},
        {"turned, three pixels", 3.0f, [&] { orthographic(35); }, true},
        {"edge on, two pixels", 2.0f, [&] { orthographic(89.5); }, true},
        {"perspective through the grid: points behind the eye and beyond the window", 3.0f,
         [] {
             glMatrixMode(GL_PROJECTION);
             glLoadIdentity();
             gluPerspective(70, 1, 0.5, 300);
             glMatrixMode(GL_MODELVIEW);
             glLoadIdentity();
             gluLookAt(30, 20, 4, 80, 90, -1, 0, 0, 1);
         },
         true},
        {"a viewport inside the window, under GL_LEQUAL", 3.0f,
         [&] {
             orthographic(20);
             glViewport(17, 9, 61, 70);
             glDepthFunc(GL_LEQUAL);
         },
         true},
        {"blended: nothing left out", 1.0f,
         [&] {
             orthographic(10);
             glEnable(GL_BLEND);
             glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
         },
         false},
    };
    glEnable(GL_DEPTH_TEST);
    for (const bool buffers : {true, false}) {
        DisplayDrawCache cache;
        cache.setUseVertexBuffers(buffers);
        for (const View& view : views) {
            SCOPED_TRACE(std::string(view.name) + (buffers ? ", vertex buffers" : ", memory"));
            setDisplayPointSize(view.pointSize);
            view.set();
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            drawDisplayObjects(table, GL_RENDER);
            const Buffers all = readBuffers(kSize);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            cache.draw(table);
            EXPECT_TRUE(readBuffers(kSize) == all);
            if (view.thins) {
                EXPECT_LT(cache.pointsSent(), total / 3);
            } else {
                EXPECT_EQ(cache.pointsSent(), total);
            }
            glViewport(0, 0, kSize, kSize);
            glDepthFunc(GL_LESS);
            glDisable(GL_BLEND);
        }
    }
    setDisplayPointSize(kDisplayPointSize);
}

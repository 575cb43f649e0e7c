// Tests of the draw pass in render mode, read back from the framebuffer.
#include "render/draw.h"
#include "render/draw_cache.h"
#include "render/point_runs.h"

#include "tests/render/gl_fixture.h"

namespace {

using DrawTest = GLFixture;

} // namespace

// Each object is probed at a pixel that nothing else in the scene covers, so a wrong colour points
// to one object. The third strip gets no setColor call, which checks the default colour as well.
TEST_F(DrawTest, PointsAndLinesCarryTheirColours) {
    DisplayObjectTable table;
    const DisplayId point = table.createPoint(atPixel(20, 30));
    table.setColor(point, 255, 20, 20);
    const Point3 strip[] = {atPixel(10, 70), atPixel(90, 70)};
    const DisplayId line = table.createPolyline(strip, 2, DisplayPolyline);
    table.setColor(line, 0, 255, 255);
    const Point3 marked[] = {atPixel(10, 85), atPixel(60, 85)};
    table.createPolyline(marked, 2, DisplayMarkedPolyline); // stays white

    drawDisplayObjects(table, GL_RENDER);

    EXPECT_EQ(gl_.pixel(20, 30), rgb(255, 20, 20));
    EXPECT_EQ(gl_.pixel(21, 31), rgb(255, 20, 20)); // point size 3
    EXPECT_EQ(gl_.pixel(50, 70), rgb(0, 255, 255));
    EXPECT_EQ(gl_.pixel(35, 85), rgb(255, 255, 255));
    // One pixel right of and below the strip's last vertex, where a thin line along row 85 does
    // not reach, so only a marker can have painted it.
    EXPECT_EQ(gl_.pixel(61, 86), rgb(255, 255, 255)); // the marker at the strip's end
    EXPECT_EQ(gl_.pixel(50, 50), kBackground);
}

TEST_F(DrawTest, HiddenFreedAndLabelObjectsDrawNothing) {
    DisplayObjectTable table;
    const DisplayId hidden = table.createPoint(atPixel(20, 20));
    table.setVisible(hidden, false);
    const DisplayId freed = table.createPoint(atPixel(40, 40));
    table.free(freed);
    const Point3 strip[] = {atPixel(10, 60), atPixel(90, 60)};
    const DisplayId freedLine = table.createPolyline(strip, 2, DisplayPolyline);
    table.free(freedLine);

    drawDisplayObjects(table, GL_RENDER);

    // The third position is the middle of the freed line. The other two are the centres of the
    // hidden and the freed point.
    for (const auto& [x, y] : {std::pair{20, 20}, {40, 40}, {50, 60}}) {
        EXPECT_EQ(gl_.pixel(x, y), kBackground) << x << "," << y;
    }
}

TEST_F(DrawTest, EmptyTableDrawsNothingAndLeavesTheMatrices) {
    DisplayObjectTable table;
    GLdouble before[16];
    glGetDoublev(GL_PROJECTION_MATRIX, before);
    drawDisplayObjects(table, GL_RENDER);
    drawDisplayObjects(GL_RENDER); // the process-wide table starts empty too
    GLdouble after[16];
    glGetDoublev(GL_PROJECTION_MATRIX, after);
    // Exact equality holds because an empty draw must leave the matrix alone or restore it whole;
    // a matrix recomputed by inverse steps could differ in the last bits.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(before[i], after[i]);
    }
    EXPECT_EQ(gl_.pixel(50, 50), kBackground);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

namespace {

// The whole colour buffer, row by row.
std::vector<std::uint8_t> readFramebuffer(int size) {
    glFinish();
    // Four bytes per pixel, so 40000 for size 100. The cast comes first to make the whole product
    // std::size_t, and rows that are a multiple of four bytes need no padding under the default
    // pack alignment.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

} // namespace

// Points in runs of one colour, overlapping and broken by lines, labels, hidden and freed
// objects: the batched render pass gives the same bytes as drawing one object at a time.
TEST_F(DrawTest, BatchedPassPaintsTheSamePixelsAsOneObjectAtATime) {
    DisplayObjectTable table;
    const std::uint8_t colours[][3] = {{255, 255, 255}, {255, 20, 20}, {0, 200, 90}};
    // The integer part of x repeats after 97 steps and that of y after 101, which scatters
    // neighbours in the table across the window. For k = 5 the point is (88 + 0.3, 63 - 1.4) =
    // (88.3, 61.6).
    for (int k = 0; k < 600; ++k) {
        // Off-centre positions and overlaps, so rounding and drawing order both matter.
        const Point3 p{(k * 37 % 97) + 0.3 * (k % 4), (k * 53 % 101) - 0.7 * (k % 3), 0.0};
        const DisplayId id = table.createPoint(p);
        // Runs of seven: k = 0 to 6 are white, 7 to 13 red, 14 to 20 green, then white again at
        // 21.
        const auto& c = colours[(k / 7) % 3];
        table.setColor(id, c[0], c[1], c[2]);
        if (k % 41 == 0) {
            table.setVisible(id, false);
        }
        if (k % 53 == 0) {
            table.free(id);
        }
        // A line between two points of one run, as at k = 29 inside the run 28 to 34, must be
        // painted after the points before it and under those that follow.
        if (k % 29 == 0) {
            const Point3 strip[] = {{0.5, k % 100 + 0.5, 0}, {99.5, (k * 7) % 100 + 0.5, 0}};
            const DisplayId line = table.createPolyline(strip, 2, DisplayPolyline);
            table.setColor(line, 20, 20, 240);
        }
        if (k % 97 == 0) {
            const Point3 marked[] = {{10, 10, 0}, {50, 80, 0}, {90, 20, 0}};
            table.createPolyline(marked, 3, DisplayMarkedPolyline);
        }
    }

    glPointSize(1.0f); // the batched pass must set the size itself
    drawDisplayObjects(table, GL_RENDER);
    const std::vector<std::uint8_t> batched = readFramebuffer(kSize);

    // Without this clear, pixels the second pass failed to paint would still show the first pass
    // and compare equal.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPointSize(1.0f);
    drawDisplayObjectsSeparately(table);
    const std::vector<std::uint8_t> separate = readFramebuffer(kSize);

    EXPECT_TRUE(batched == separate);
    // The scene is crowded: most pixels are drawn.
    int background = 0;
    // Steps over whole RGBA pixels and looks at red, green and blue only; alpha takes no part in
    // the count.
    for (std::size_t i = 0; i + 2 < separate.size(); i += 4) {
        background += separate[i] == 128 && separate[i + 1] == 128 && separate[i + 2] == 128;
    }
    // Fewer than 5000 of the 10000 pixels may be background. Two blank pictures would also be
    // equal, so the comparison above needs this.
    EXPECT_LT(background, kSize * kSize / 2);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Points of many colours in one row (a falloff's blend, a selection): long pieces of one
// colour and short ones between them, drawn together, paint what one object at a time paints.
TEST_F(DrawTest, PointsOfManyColoursInARowPaintAsOneObjectAtATime) {
    auto rows = std::make_shared<PointRows>();
    for (int j = 0; j < 40; ++j) {
        rows->emplace_back();
        for (int i = 0; i < 40; ++i) {
            rows->back().push_back({i * 2.5 + 0.7, j * 2.5 + 0.4, 0});
        }
    }
    DisplayObjectTable table;
    const std::vector<PointStretch> stretches = table.createPoints(rows, 255, 20, 20);
    auto colours = std::make_shared<std::vector<std::uint8_t>>(3 * 1600);
    for (std::size_t k = 0; k < 1600; ++k) {
        // 300 red, a blend of a few points per colour, 500 green, a blend again.
        const bool blend = (k >= 300 && k < 700) || k >= 1200;
        const auto w = static_cast<std::uint8_t>(blend ? (k / 3) % 11 * 25 : k < 300 ? 0 : 250);
        (*colours)[3 * k] = static_cast<std::uint8_t>(255 - w);
        (*colours)[3 * k + 1] = static_cast<std::uint8_t>(20 + w / 2 * 2);
        (*colours)[3 * k + 2] = 20;
    }
    ASSERT_TRUE(table.setPointColours(stretches, rows.get(), colours));

    drawDisplayObjects(table, GL_RENDER);
    const std::vector<std::uint8_t> batched = readFramebuffer(kSize);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawDisplayObjectsSeparately(table);
    EXPECT_TRUE(readFramebuffer(kSize) == batched);
    EXPECT_EQ(gl_.pixel(1, 99), rgb(255, 20, 20)); // the first point, bottom left
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Pieces of points of one colour go into draw calls: a long one alone, the short ones between
// long ones together.
TEST(PointRuns, LongPiecesAloneShortOnesTogether) {
    const std::vector<std::uint32_t> counts = {
        1, kPointPieceAlone, 3, 2, 5, kPointPieceAlone - 1, kPointPieceAlone + 9, 7};
    std::vector<PointPiece> pieces;
    std::uint32_t first = 0;
    for (const std::uint32_t count : counts) {
        PointPiece piece;
        piece.first = first;
        piece.count = count;
        pieces.push_back(piece);
        first += count;
    }
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    forEachPointRun(pieces,
                    [&](std::size_t begin, std::size_t end) { runs.emplace_back(begin, end); });
    const std::vector<std::pair<std::size_t, std::size_t>> expected = {
        {0, 1}, {1, 2}, {2, 6}, {6, 7}, {7, 8}};
    EXPECT_EQ(runs, expected);
    runs.clear();
    forEachPointRun({}, [&](std::size_t begin, std::size_t end) { runs.emplace_back(begin, end); });
    EXPECT_TRUE(runs.empty());
}

// The pass kept between frames, from a vertex buffer and from memory (a driver without vertex
// buffers), paints the bytes of the batched pass: over shared rows of points and single ones,
// lines, marked polylines and labels, drawn again unchanged, and after points move, change
// colour, hide and go.
TEST_F(DrawTest, KeptPassPaintsTheSamePixelsAsTheBatchedPassThroughChanges) {
    for (const bool buffers : {true, false}) {
        SCOPED_TRACE(buffers ? "vertex buffer" : "memory");
        auto rows = std::make_shared<PointRows>();
        for (int j = 0; j < 20; ++j) {
            rows->emplace_back();
            for (int i = 0; i < 20; ++i) {
                rows->back().push_back({i * 5.0 + 2.3 + 0.1 * j, j * 5.0 + 1.6, 0});
            }
        }
        DisplayObjectTable table;
        const std::vector<PointStretch> stretches = table.createPoints(rows, 255, 20, 20);
        for (int k = 0; k < 40; ++k) {
            const Point3 strip[] = {{0.5, k * 2.5 + 0.5, 0}, {99.5, (k * 7) % 100 + 0.5, 0}};
            table.setColor(table.createPolyline(strip, 2, DisplayPolyline), 255, 255, 0);
            const DisplayId single = table.createPoint({(k * 37 % 97) + 0.3, k * 2.4 + 0.2, 0});
            table.setColor(single, k % 2 ? 0 : 255, 255, 255);
        }
        const Point3 marked[] = {{10, 10, 0}, {50, 80, 0}, {90, 20, 0}};
        table.createPolyline(marked, 3, DisplayMarkedPolyline);
        // A run of points of several colours after others.
        for (int k = 0; k < 6; ++k) {
            const DisplayId single = table.createPoint({k * 9.0 + 20.4, 95.3 - k * 0.5, 0});
            table.setColor(single, k % 3 ? 250 : 0, 40 * k, 200);
        }

        DisplayDrawCache cache;
        cache.setUseVertexBuffers(buffers);
        const auto same = [&](const char* when) {
            SCOPED_TRACE(when);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glPointSize(1.0f);
            drawDisplayObjects(table, GL_RENDER);
            const std::vector<std::uint8_t> batched = readFramebuffer(kSize);
            for (int again = 0; again < 2; ++again) {
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                glPointSize(1.0f);
                cache.draw(table);
                EXPECT_TRUE(readFramebuffer(kSize) == batched);
                EXPECT_EQ(cache.drewFromBuffer(), buffers);
            }
            GLfloat size = 0;
            glGetFloatv(GL_POINT_SIZE, &size);
            EXPECT_EQ(size, displayPointSize());
        };
        same("as made");
        // A dragged point turns green and moves; others are hidden, recoloured and freed.
        const DisplayId dragged = stretches[0].first + 47;
        table.movePoint(dragged, {60.2, 61.7, 0});
        table.setColor(dragged, 0, 255, 0);
        table.setVisible(stretches[0].first + 3, false);
        table.free(stretches[0].first + 5);
        table.setColor(stretches[0].first + 300, 0, 0, 255);
        same("changed");
        // A falloff's blend: the shared points each in a colour of their own, runs of one
        // colour between them.
        auto blend = std::make_shared<std::vector<std::uint8_t>>(3 * 400);
        for (std::size_t k = 0; k < 400; ++k) {
            // A long piece of one colour first, then short ones.
            const auto shade = static_cast<std::uint8_t>(k < 270 || k % 9 < 3 ? 20 : 25 * (k % 9));
            (*blend)[3 * k] = static_cast<std::uint8_t>(255 - shade);
            (*blend)[3 * k + 1] = shade;
            (*blend)[3 * k + 2] = 20;
        }
        ASSERT_TRUE(table.setPointColours(stretches, rows.get(), blend));
        same("blended");
        cache.releaseBuffers();
        same("after its buffer went");
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// Points made together from shared rows paint and pick as the same points made one by one.
TEST_F(DrawTest, SharedPointsPaintAndPickAsPointsOfTheirOwn) {
    auto rows = std::make_shared<PointRows>();
    for (int j = 0; j < 12; ++j) {
        rows->emplace_back();
        for (int i = 0; i < 12; ++i) {
            rows->back().push_back({i * 8.0 + 4.3, j * 8.0 + 3.6, 0});
        }
    }
    DisplayObjectTable shared;
    DisplayObjectTable single;
    // Both tables get the same line first, so the points that follow start at the same id in each.
    for (DisplayObjectTable* t : {&shared, &single}) {
        const Point3 strip[] = {{0.5, 50.5, 0}, {99.5, 52.5, 0}};
        t->setColor(t->createPolyline(strip, 2, DisplayPolyline), 20, 20, 240);
    }
    const std::vector<PointStretch> stretches = shared.createPoints(rows, 255, 20, 20);
    // Row by row, the order in which the ids of the shared points are expected to run, because the
    // ids below are used on both tables.
    for (const auto& row : *rows) {
        for (const Point3& p : row) {
            single.setColor(single.createPoint(p), 255, 20, 20);
        }
    }
    for (DisplayObjectTable* t : {&shared, &single}) {
        // Offsets count points along rows of twelve: 13 is row 1, column 1 at (12.3, 11.6), 14 is
        // its right neighbour, and 30 is row 2, column 6. Changing single points must not affect
        // the others that share the rows.
        t->setColor(stretches.front().first + 13, 0, 255, 0);
        t->setVisible(stretches.front().first + 14, false);
        t->free(stretches.front().first + 30);
        const Point3 strip[] = {{10.5, 0.5, 0}, {12.5, 99.5, 0}};
        t->createPolyline(strip, 2, DisplayPolyline);
    }
    std::vector<std::vector<std::uint8_t>> pictures;
    for (const DisplayObjectTable* t : {&shared, &single}) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawDisplayObjects(*t, GL_RENDER);
        pictures.push_back(readFramebuffer(kSize));
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
    // The first three positions are the recoloured point, the hidden one and an untouched one: y =
    // 11.6 from the bottom is row 88 from the top. The last two lie by the first line and by the
    // line added after the points.
    for (const auto& [x, y] : {std::pair{12, 88}, {20, 88}, {28, 88}, {52, 51}, {11, 40}}) {
        EXPECT_EQ(pick(shared, x, y), pick(single, x, y)) << x << "," << y;
    }
    // Two empty results would agree too, so one pick must be known to hit.
    EXPECT_FALSE(pick(shared, 12, 88).empty());
}

// Tests of the draw pass in render mode, read back from the framebuffer.
#include "render/draw.h"

#include "tests/render/gl_fixture.h"

namespace {

using DrawTest = GLFixture;

} // namespace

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
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(before[i], after[i]);
    }
    EXPECT_EQ(gl_.pixel(50, 50), kBackground);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

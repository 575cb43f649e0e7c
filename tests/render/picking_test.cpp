// Tests of selection picking, projection and the nearest-vertex search on a real context.
#include "render/draw.h"
#include "render/picking.h"

#include "tests/render/gl_fixture.h"

#include <GL/glu.h>

#include <cmath>

namespace {

using PickTest = GLFixture;
using ProjectTest = GLFixture;
using NearestVertexTest = GLFixture;

// Fuzziness is state shared by the whole process, so tests that depend on it start from a known
// value. It is halved down to 1 and then doubled twice, giving 4 whatever it was before.
void resetFuzziness() {
    while (pickFuzziness() > 1) {
        decreasePickFuzziness();
    }
    increasePickFuzziness();
    increasePickFuzziness();
}

} // namespace

// Ids count up from 1 in order of creation, so highest first means newest first. The point c is
// one pixel off the cursor and still inside the pick window, while the hidden point and the label
// lie right under it and must not be reported.
TEST_F(PickTest, ReturnsTheIdsUnderThePointHighestFirst) {
    DisplayObjectTable table;
    const DisplayId a = table.createPoint(atPixel(30, 30));
    const Point3 across[] = {atPixel(10, 30), atPixel(90, 30)};
    const DisplayId b = table.createPolyline(across, 2, DisplayPolyline);
    const DisplayId elsewhere = table.createPoint(atPixel(80, 80));
    const DisplayId c = table.createPoint(atPixel(31, 29));
    const DisplayId hidden = table.createPoint(atPixel(30, 30));
    table.setVisible(hidden, false);
    const Point3 label[] = {atPixel(30, 30), atPixel(30, 30)};
    table.createPolyline(label, 2, DisplayLabel);

    EXPECT_EQ(pick(table, 30, 30), (std::vector<DisplayId>{c, b, a}));
    EXPECT_EQ(pick(table, 80, 80), (std::vector<DisplayId>{elsewhere}));
    EXPECT_TRUE(pick(table, 60, 60).empty());
    // Reading past the end of the hits keeps giving 0, the id that no object has and that ends the
    // loop in pick().
    EXPECT_EQ(nextPickedId(), 0u);
}

// Checked both for a table that never held anything and for one emptied by freeAll, where a
// leftover point would lie right under the cursor.
TEST_F(PickTest, EmptyTableFindsNothing) {
    DisplayObjectTable table;
    EXPECT_TRUE(pick(table, 50, 50).empty());
    table.createPoint(atPixel(50, 50));
    table.freeAll();
    EXPECT_TRUE(pick(table, 50, 50).empty());
}

// Forty points share six pixels around the cursor, so every one of them is a hit. Losing hits when
// many records arrive at once would show in the size, and a wrong order in the first and last id.
TEST_F(PickTest, CrowdedPickWindowStillSelects) {
    DisplayObjectTable table;
    for (int i = 0; i < 40; ++i) {
        table.createPoint(atPixel(50 + i % 3, 50 + i % 2));
    }
    const auto ids = pick(table, 50, 50);
    ASSERT_EQ(ids.size(), 40u);
    EXPECT_EQ(ids.front(), 40u);
    EXPECT_EQ(ids.back(), 1u);
}

TEST_F(PickTest, LeavesTheMatricesAndSavesTheProjection) {
    DisplayObjectTable table;
    table.createPoint(atPixel(50, 50));
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // SetUp leaves the modelview matrix current, so this moves the camera and not the projection.
    glTranslated(3, 0, 0); // the camera
    pick(table, 50, 50);

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLdouble after[16];
    GLdouble modelview[16];
    glGetDoublev(GL_PROJECTION_MATRIX, after);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(after[i], projection[i]);
        // The saved projection must be the one from before the pick narrowed the view to its
        // window; projectToWindow and unprojectWindowPoint depend on it.
        EXPECT_EQ(savedProjection()[i], projection[i]);
    }
    // Element 12 of a column-major matrix is the x translation, so the camera's shift has
    // survived.
    EXPECT_EQ(modelview[12], 3.0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PickTest, FuzzinessSetsThePickWindow) {
    resetFuzziness();
    DisplayObjectTable table;
    table.createPoint(atPixel(56, 50)); // 6 pixels right of the cursor
    // The window reaches as many pixels to each side as the fuzziness: at 4 it ends at x = 54,
    // short of the point at 56.5, and at 8 it ends at 58.
    EXPECT_TRUE(pick(table, 50, 50).empty());
    increasePickFuzziness();
    EXPECT_EQ(pickFuzziness(), 8);
    EXPECT_EQ(pick(table, 50, 50).size(), 1u);
    resetFuzziness();
}

TEST_F(PickTest, ProcessTablePick) {
    freeAllDisplayObjects();
    const DisplayId id = createPointObject(atPixel(50, 50));
    pickAt(50, 50);
    EXPECT_EQ(nextPickedId(), id);
    EXPECT_EQ(nextPickedId(), 0u);
    // Leaves the process-wide table empty for the tests that run after this one.
    freeAllDisplayObjects();
}

TEST(PickFuzziness, DoublesAndHalvesWithinBounds) {
    resetFuzziness();
    EXPECT_EQ(pickFuzziness(), 4);
    increasePickFuzziness();
    EXPECT_EQ(pickFuzziness(), 8);
    // Two more halvings than needed: 8, 4, 2, 1, and then it must stay at 1, since 0 would be an
    // empty window.
    for (int i = 0; i < 5; ++i) {
        decreasePickFuzziness();
    }
    EXPECT_EQ(pickFuzziness(), 1);
    // Doubling stops before it would overflow to a negative window.
    for (int i = 0; i < 40; ++i) {
        // From 1, the 31st doubling would give 2^31, one more than a 32-bit int holds, so forty
        // calls go well past the limit.
        increasePickFuzziness();
    }
    EXPECT_GT(pickFuzziness(), 0);
    resetFuzziness();
}

TEST_F(ProjectTest, WindowYRunsDownFromTheTop) {
    DisplayObjectTable table;
    pick(table, 0, 0); // captures the projection
    struct Case {
        int x, y;
        double worldX, worldY;
    };
    // Mouse y = 0 is the top edge, OpenGL window y = height.
    for (const Case& c : {Case{25, 0, 25, 100}, Case{75, 100, 75, 0}, Case{50, 25, 50, 75}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Point3 out[2];
        ASSERT_TRUE(unprojectWindowPoint(c.x, c.y, out));
        // OpenGL keeps its matrices in single precision.
        EXPECT_NEAR(out[0].x, c.worldX, 1e-4);
        EXPECT_NEAR(out[0].y, c.worldY, 1e-4);
        // glOrtho takes distances along -z, so near = -1 puts the near plane at z = 1 and far = 1
        // puts the other at z = -1.
        EXPECT_NEAR(out[0].z, 1.0, 1e-4); // near plane
        EXPECT_NEAR(out[1].z, -1.0, 1e-4);
    }
    // Pixel centres, so truncation toward zero cannot fall either side of a pixel edge.
    for (const Case& c :
         {Case{25, 1, 25.5, 99.5}, Case{75, 100, 75.5, 0.5}, Case{50, 25, 50.5, 75.5}}) {
        SCOPED_TRACE(testing::Message() << c.worldX << "," << c.worldY);
        // No case expects -1, so an output that was never written cannot pass.
        int wx = -1;
        int wy = -1;
        // The y from OpenGL is truncated before it is taken from the height: 99.5 becomes 99 and
        // gives 100 - 99 = 1, and 0.5 becomes 0 and gives 100. Subtracting first would give 0 and
        // 99.
        ASSERT_TRUE(projectToWindow({c.worldX, c.worldY, 0}, wx, wy));
        EXPECT_EQ(wx, c.x);
        EXPECT_EQ(wy, c.y);
    }
}

TEST_F(ProjectTest, UsesTheProjectionOfTheLatestPick) {
    DisplayObjectTable table;
    pick(table, 0, 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 10, 0, 10, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    int wx = 0;
    int wy = 0;
    // The current projection now shows only 0 to 10 and would put x = 25.5 at pixel 255. The
    // result is still 25 because the matrix saved by the pick is used.
    ASSERT_TRUE(projectToWindow({25.5, 75.5, 0}, wx, wy));
    EXPECT_EQ(wx, 25);
    EXPECT_EQ(wy, 25);
}

TEST_F(ProjectTest, PointAtTheEyeIsNoWindowPosition) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, 1, 0.1, 100);
    glMatrixMode(GL_MODELVIEW);
    DisplayObjectTable table;
    pick(table, 0, 0);
    int wx = 0;
    int wy = 0;
    EXPECT_FALSE(projectToWindow({1, 1, 0}, wx, wy));       // w = 0
    EXPECT_FALSE(projectToWindow({1, 1, -1e-300}, wx, wy)); // beyond any int
    // A point on the view axis lands on the exact centre, so truncation cannot move it by a pixel.
    EXPECT_TRUE(projectToWindow({0, 0, -5}, wx, wy));
    EXPECT_EQ(wx, 50);
    EXPECT_EQ(wy, 50);
}

// The result counts vertices from 1, which leaves 0 for objects that have no vertex to offer: line
// strips, points, id 0 and freed objects.
TEST_F(NearestVertexTest, NearestOnScreenLowerIndexOnTies) {
    DisplayObjectTable table;
    pick(table, 0, 0);
    const Point3 vertices[] = {{10.5, 10.5, 0}, {20.5, 10.5, 0}, {45.5, 50.5, 0}, {80.5, 80.5, 0},
                               {90.5, 90.5, 0}, {55.5, 50.5, 0}, {5.5, 5.5, 0}};
    const DisplayId polyline = table.createPolyline(vertices, 7, DisplayPolyline);
    const DisplayId marked = table.createPolyline(vertices, 7, DisplayMarkedPolyline);
    const DisplayId strip = table.createPolyline(vertices, 7, DisplayLineStrip);
    const DisplayId point = table.createPoint({50, 50, 0});

    // Indices 2 and 5 land on window (45, 50) and (55, 50): both 5 pixels from (50, 50).
    EXPECT_EQ(nearestDisplayVertex(table, polyline, 50, 50), 3u);
    EXPECT_EQ(nearestDisplayVertex(table, marked, 50, 50), 3u);
    // One pixel from index 5 and eleven from index 2, so the tie is gone and the higher index
    // wins.
    EXPECT_EQ(nearestDisplayVertex(table, polyline, 56, 50), 6u);
    EXPECT_EQ(nearestDisplayVertex(table, polyline, 5, 95), 7u); // the last vertex
    EXPECT_EQ(nearestDisplayVertex(table, strip, 50, 50), 0u);
    EXPECT_EQ(nearestDisplayVertex(table, point, 50, 50), 0u);
    EXPECT_EQ(nearestDisplayVertex(table, 0, 50, 50), 0u);
    table.free(polyline);
    EXPECT_EQ(nearestDisplayVertex(table, polyline, 50, 50), 0u);
}

TEST_F(NearestVertexTest, SkipsVerticesThatDoNotProject) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, 1, 0.1, 100);
    glMatrixMode(GL_MODELVIEW);
    DisplayObjectTable table;
    pick(table, 0, 0);
    // Vertices on the eye plane have no window position.
    const Point3 someProject[] = {{0, 0, 0}, {2, 2, -5}, {0, 0, -5}};
    const Point3 noneProject[] = {{1, 0, 0}, {0, 1, 0}};
    // The first vertex is skipped, the second lands some 34 pixels off in both directions, and the
    // third is at the centre, so the answer is 3.
    EXPECT_EQ(
        nearestDisplayVertex(table, table.createPolyline(someProject, 3, DisplayPolyline), 50, 50),
        3u);
    // When no vertex projects, the answer for a polyline is its first vertex and not 0.
    EXPECT_EQ(
        nearestDisplayVertex(table, table.createPolyline(noneProject, 2, DisplayPolyline), 50, 50),
        1u);
}

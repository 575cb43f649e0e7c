// The shaded surface, lattice lines and legend panel, read back from the framebuffer.
#include "render/draw.h"

#include "tests/render/gl_fixture.h"

#include <cstdlib>

namespace {

// A plane lattice over the whole window at height z, its normals along +z or, flipped, along
// -z with the rows reversed, so that its triangles face away from the viewer.
struct Plane {
    int columns = 5;
    int rows = 4;
    std::vector<Point3> points;
    std::vector<Point3> normals;

    explicit Plane(bool flipped, double z = 0.0) {
        for (int j = 0; j < rows; ++j) {
            for (int i = 0; i < columns; ++i) {
                const double y = 100.0 * (flipped ? rows - 1 - j : j) / (rows - 1);
                points.push_back({100.0 * i / (columns - 1), y, z});
                normals.push_back({0, 0, flipped ? -1.0 : 1.0});
            }
        }
    }
    ShadedSurface shaded() const {
        return {columns, rows, points.data(), normals.data(), nullptr, nullptr};
    }
};

bool near(const std::array<std::uint8_t, 3>& a, const Rgb& b, int tolerance = 2) {
    return std::abs(a[0] - b.r) <= tolerance && std::abs(a[1] - b.g) <= tolerance &&
           std::abs(a[2] - b.b) <= tolerance;
}

class ShadedDraw : public GLFixture {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        glEnable(GL_DEPTH_TEST);
    }
};

TEST_F(ShadedDraw, FrontAndBackFacesInTheirOwnColours) {
    // Lit head-on from the eye: ambient and diffuse add up to the material's colour.
    drawShadedSurface(Plane(false).shaded());
    EXPECT_TRUE(near(gl_.pixel(50, 50), kFrontFaceColour));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawShadedSurface(Plane(true).shaded());
    EXPECT_TRUE(near(gl_.pixel(50, 50), kBackFaceColour));
    EXPECT_FALSE(near(gl_.pixel(50, 50), kFrontFaceColour, 20));
    // The state is as it was: no lighting left on for the lines drawn next.
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
}

TEST_F(ShadedDraw, CurvesOnTheSurfaceStayInFront) {
    const Plane plane(false, 0.25);
    drawShadedSurface(plane.shaded());
    DisplayObjectTable table;
    const Point3 strip[] = {{0, 50.5, 0.25}, {100, 50.5, 0.25}};
    table.setColor(table.createPolyline(strip, 2, DisplayPolyline), 255, 255, 0);
    const Point3 behind[] = {{0, 30.5, 0.2}, {100, 30.5, 0.2}};
    table.setColor(table.createPolyline(behind, 2, DisplayPolyline), 0, 255, 255);
    drawDisplayObjects(table, GL_RENDER);
    EXPECT_EQ(gl_.pixel(40, 49), rgb(255, 255, 0)) << "a curve on the surface";
    // Eye space looks down -z: the line at z = 0.2 lies behind the surface at 0.25.
    EXPECT_TRUE(near(gl_.pixel(40, 69), kFrontFaceColour)) << "a line behind it is hidden";
}

TEST_F(ShadedDraw, ColoursAndStripesPerSample) {
    Plane plane(false);
    std::vector<Rgb> colours(plane.points.size(), Rgb{200, 40, 40});
    ShadedSurface coloured = plane.shaded();
    coloured.colours = colours.data();
    drawShadedSurface(coloured);
    EXPECT_TRUE(near(gl_.pixel(50, 50), Rgb{200, 40, 40}));

    // Coordinates 0 at the left to 2 at the right: black, white, black, white quarters.
    std::vector<float> stripes;
    for (const Point3& p : plane.points) {
        stripes.push_back(static_cast<float>(p.x / 50.0));
    }
    ShadedSurface zebra = plane.shaded();
    zebra.stripes = stripes.data();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawShadedSurface(zebra);
    EXPECT_EQ(gl_.pixel(12, 50), rgb(0, 0, 0));
    EXPECT_EQ(gl_.pixel(37, 50), rgb(255, 255, 255));
    EXPECT_EQ(gl_.pixel(62, 50), rgb(0, 0, 0));
    EXPECT_EQ(gl_.pixel(87, 50), rgb(255, 255, 255));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_1D));
}

TEST_F(ShadedDraw, LatticeLinesJoinNeighboursOnly) {
    // A 3 x 2 lattice: horizontal lines at y = 20.5 and 80.5, vertical ones at x = 10.5, 50.5
    // and 90.5, no diagonals.
    const Point3 points[] = {{10.5, 20.5, 0}, {50.5, 20.5, 0}, {90.5, 20.5, 0},
                             {10.5, 80.5, 0}, {50.5, 80.5, 0}, {90.5, 80.5, 0}};
    drawLatticeLines(points, 3, 2, Rgb{96, 96, 96});
    EXPECT_EQ(gl_.pixel(30, 79), rgb(96, 96, 96));
    EXPECT_EQ(gl_.pixel(70, 19), rgb(96, 96, 96));
    EXPECT_EQ(gl_.pixel(50, 50), rgb(96, 96, 96));
    EXPECT_EQ(gl_.pixel(90, 50), rgb(96, 96, 96));
    EXPECT_EQ(gl_.pixel(30, 50), kBackground) << "no diagonal";
}

TEST_F(ShadedDraw, LegendPanelWithItsBar) {
    LegendLayout layout;
    layout.boxX = 50;
    layout.boxY = 10;
    layout.boxWidth = 45;
    layout.boxHeight = 80;
    layout.barX = 60;
    layout.barY = 20;
    layout.barWidth = 10;
    layout.barHeight = 60;
    const std::vector<Rgb> bar = {{0, 0, 255}, {255, 0, 0}};
    GLdouble before[16];
    glGetDoublev(GL_PROJECTION_MATRIX, before);
    drawLegendPanel(bar, layout, kSize, kSize);
    // y is counted from the top in the readback: the bar's bottom (blue) is at row 100 - 21.
    const auto low = gl_.pixel(65, 100 - 21);
    const auto high = gl_.pixel(65, 100 - 79);
    EXPECT_GT(low[2], 200);
    EXPECT_LT(low[0], 60);
    EXPECT_GT(high[0], 200);
    EXPECT_LT(high[2], 60);
    // The box is lighter than the background.
    EXPECT_GT(gl_.pixel(85, 50)[0], kBackground[0] + 60);
    GLdouble after[16];
    glGetDoublev(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(before[i], after[i]);
    }
}

} // namespace

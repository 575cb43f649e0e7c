// The shaded surface, the lines of a lattice and the legend's panel, drawn from vertex arrays.
#include "render/draw.h"

#include <GL/gl.h>

#include <cstdint>
#include <vector>

namespace {

// The index arrays of the lattice last drawn, kept: they depend only on its size.
struct LatticeIndices {
    // Zero matches no lattice that the draw functions let through, so the first call builds the
    // arrays.
    int columns = 0;
    int rows = 0;
    // Six indices per cell: a lattice of 3 columns and 2 rows has 2 cells, hence 12 indices.
    std::vector<std::uint32_t> triangles;
    // Two indices per segment: the same 3 x 2 lattice has 4 segments along its rows and 3 along
    // its columns, hence 14 indices.
    std::vector<std::uint32_t> lines;
};

// The reference is to the single shared cache, and a call with another size rewrites it, so draw
// from it before asking again. Both lists are built together, which lets a surface and its lines
// of equal size share one build.
LatticeIndices& latticeIndices(int columns, int rows) {
    static LatticeIndices cached;
    // Both sizes must agree, not just their product: 3 x 4 and 4 x 3 hold as many points but
    // number them differently.
    if (cached.columns == columns && cached.rows == rows) {
        return cached;
    }
    cached.columns = columns;
    cached.rows = rows;
    cached.triangles.clear();
    cached.lines.clear();
    // Points are numbered row by row: with 3 columns, (i, j) = (1, 1) is point 1 * 3 + 1 = 4.
    const auto at = [columns](int i, int j) { return static_cast<std::uint32_t>(j * columns + i); };
    // Counter-clockwise seen from the side of Su x Sv: u runs along i, v along j.
    for (int j = 0; j + 1 < rows; ++j) {
        for (int i = 0; i + 1 < columns; ++i) {
            // The two triangles share the diagonal from (i, j) to (i + 1, j + 1). With 3 columns
            // the first cell gives 0, 1, 4 and 0, 4, 3.
            cached.triangles.insert(cached.triangles.end(),
                                    {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j),
                                     at(i + 1, j + 1), at(i, j + 1)});
        }
    }
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i + 1 < columns; ++i) {
            cached.lines.insert(cached.lines.end(), {at(i, j), at(i + 1, j)});
        }
    }
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j + 1 < rows; ++j) {
            cached.lines.insert(cached.lines.end(), {at(i, j), at(i, j + 1)});
        }
    }
    return cached;
}

void setMaterial(GLenum face, const Rgb& c) {
    const GLfloat colour[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f};
    glMaterialfv(face, GL_AMBIENT_AND_DIFFUSE, colour);
}

// A white light at the eye, in eye space whatever the camera; both faces lit.
void lightFromTheEye() {
    glMatrixMode(GL_MODELVIEW);
    // OpenGL transforms a light's position by the modelview current at the time of the call, so
    // the identity must be in place until GL_POSITION is set.
    glPushMatrix();
    glLoadIdentity();
    // A fourth component of 0 makes this a direction, not a place: the light falls along the view
    // axis from the viewer's side.
    const GLfloat direction[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    // Ambient 0.35 and diffuse 0.65 add up to 1, so a surface facing the viewer shows its full
    // material colour.
    const GLfloat ambient[4] = {0.35f, 0.35f, 0.35f, 1.0f};
    const GLfloat diffuse[4] = {0.65f, 0.65f, 0.65f, 1.0f};
    const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, none);
    glPopMatrix();
    // OpenGL's default global ambient of 0.2 would come on top of the light's own and wash the
    // colours out.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    // The camera scales; the normals must stay unit.
    glEnable(GL_NORMALIZE);
}

// A one-dimensional texture of a black and a white texel, repeated: the zebra's stripes.
void stripeTexture() {
    const GLubyte texels[6] = {0, 0, 0, 255, 255, 255};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    // The default minifying filter needs mipmaps, and with level 0 alone the texture would be
    // incomplete and not applied. Nearest also keeps the stripe edges sharp.
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Each unit of the coordinate is one black and white pair: 0.25 is black, 0.75 white and 1.25
    // black again.
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_1D);
}

} // namespace

void drawShadedSurface(const ShadedSurface& surface) {
    // A single row or column has no cell to fill. Normals are required even when stripes are
    // drawn, though that branch does not read them.
    if (surface.columns < 2 || surface.rows < 2 || surface.points == nullptr ||
        surface.normals == nullptr) {
        return;
    }
    const LatticeIndices& indices = latticeIndices(surface.columns, surface.rows);
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT | GL_TEXTURE_BIT |
                 GL_PIXEL_MODE_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT | GL_CLIENT_PIXEL_STORE_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Pushes the filled triangles slightly back in depth, so that lines drawn through the same
    // points are not lost in them.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 2.0f);
    glShadeModel(GL_SMOOTH);

    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_DOUBLE, sizeof(Point3), &surface.points[0].x);
    // Stripes win over colours when both are given; they replace the fragment colour, so this
    // branch sets up no light.
    if (surface.stripes != nullptr) {
        stripeTexture();
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(1, GL_FLOAT, 0, surface.stripes);
    } else {
        lightFromTheEye();
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_DOUBLE, sizeof(Point3), &surface.normals[0].x);
        if (surface.colours != nullptr) {
            glEnable(GL_COLOR_MATERIAL);
            glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(3, GL_UNSIGNED_BYTE, sizeof(Rgb), surface.colours);
        } else {
            // Were colour tracking left on by the caller, the current colour would override the
            // two materials set next.
            glDisable(GL_COLOR_MATERIAL);
            setMaterial(GL_FRONT, kFrontFaceColour);
            setMaterial(GL_BACK, kBackFaceColour);
        }
    }
    // The indices run up to columns * rows - 1, so each array enabled above must hold an entry for
    // every lattice point.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.triangles.size()), GL_UNSIGNED_INT,
                   indices.triangles.data());
    glPopClientAttrib();
    glPopAttrib();
}

// Only the client arrays are restored: the current colour stays changed, and line width, depth
// test and lighting are whatever the caller has set.
void drawLatticeLines(const Point3* points, int columns, int rows, Rgb colour) {
    // One row or one column is enough, but not a single point: 1 x 5 gives 4 segments.
    if (columns < 1 || rows < 1 || points == nullptr || (columns < 2 && rows < 2)) {
        return;
    }
    const LatticeIndices& indices = latticeIndices(columns, rows);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_DOUBLE, sizeof(Point3), &points[0].x);
    glColor3ub(colour.r, colour.g, colour.b);
    glDrawElements(GL_LINES, static_cast<GLsizei>(indices.lines.size()), GL_UNSIGNED_INT,
                   indices.lines.data());
    glPopClientAttrib();
}

void drawLegendPanel(const std::vector<Rgb>& colours, const LegendLayout& layout, int viewportWidth,
                     int viewportHeight) {
    if (colours.empty() || viewportWidth <= 0 || viewportHeight <= 0) {
        return;
    }
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one pixel, with the origin at the bottom left and y upward, unlike mouse
    // positions.
    glOrtho(0, viewportWidth, 0, viewportHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_1D);
    glEnableClientState(GL_VERTEX_ARRAY);

    // The corners go round from the lower left, an order that serves both the filled quad and the
    // line loop.
    const auto rectangle = [](double x, double y, double w, double h) {
        return std::vector<GLdouble>{x, y, x + w, y, x + w, y + h, x, y + h};
    };
    // The box: light and translucent, so the surface behind it still shows a little.
    const std::vector<GLdouble> box =
        rectangle(layout.boxX, layout.boxY, layout.boxWidth, layout.boxHeight);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4ub(255, 255, 255, 200);
    // OpenGL keeps only the pointer until the draw call, so the vector must still be alive there.
    glVertexPointer(2, GL_DOUBLE, 0, box.data());
    glDrawArrays(GL_QUADS, 0, 4);
    glDisable(GL_BLEND);

    // The bar: two vertices per colour, bottom to top, the colours interpolated between them.
    std::vector<GLdouble> strip;
    std::vector<Rgb> stripColours;
    const std::size_t n = colours.size();
    for (std::size_t k = 0; k < n; ++k) {
        // The first colour lies at the bottom and the last at the top: three colours get f = 0,
        // 0.5 and 1. A single colour would divide by zero, so it takes f = 0.
        const double f = n == 1 ? static_cast<double>(k) : static_cast<double>(k) / (n - 1);
        const double y = layout.barY + f * layout.barHeight;
        strip.insert(strip.end(), {static_cast<double>(layout.barX), y,
                                   static_cast<double>(layout.barX + layout.barWidth), y});
        stripColours.insert(stripColours.end(), {colours[k], colours[k]});
    }
    // The loop gave only the bottom pair, and a quad strip needs a second pair to enclose an area.
    if (n == 1) {
        // One colour fills the bar.
        strip.insert(strip.end(), {static_cast<double>(layout.barX),
                                   static_cast<double>(layout.barY + layout.barHeight),
                                   static_cast<double>(layout.barX + layout.barWidth),
                                   static_cast<double>(layout.barY + layout.barHeight)});
        stripColours.insert(stripColours.end(), {colours[0], colours[0]});
    }
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_DOUBLE, 0, strip.data());
    glColorPointer(3, GL_UNSIGNED_BYTE, sizeof(Rgb), stripColours.data());
    glShadeModel(GL_SMOOTH);
    // Two coordinates make a vertex: three colours give 12 numbers, 6 vertices and 2 quads.
    glDrawArrays(GL_QUAD_STRIP, 0, static_cast<GLsizei>(strip.size() / 2));
    // Left enabled, the array would colour the outline in place of the black set below.
    glDisableClientState(GL_COLOR_ARRAY);

    // Half a pixel outside the bar on each side: for a bar starting at x = 10 the line runs at
    // 9.5, the centre of the neighbouring pixel.
    const std::vector<GLdouble> outline = rectangle(layout.barX - 0.5, layout.barY - 0.5,
                                                    layout.barWidth + 1.0, layout.barHeight + 1.0);
    glColor3ub(0, 0, 0);
    glLineWidth(1.0f);
    glVertexPointer(2, GL_DOUBLE, 0, outline.data());
    glDrawArrays(GL_LINE_LOOP, 0, 4);

    // The attribute stack does not hold the matrices, so each one is popped in its own mode;
    // modelview is the mode left current.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
}

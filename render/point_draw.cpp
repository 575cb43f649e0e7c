// Dots for measured points.
#include "render/point_draw.h"

#include <GL/gl.h>

namespace {

// One colour for all, or with colours one a point.
void drawDots(const Point3* points, const Rgb* colours, Rgb colour, std::size_t count,
              float pixels) {
    // GL_CURRENT_BIT brings the caller's colour back, which matters after a colour array too: such
    // a draw leaves the current colour undefined.
    glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisable(GL_LIGHTING);
    // Smoothing makes the dots round; without it they would be squares.
    glEnable(GL_POINT_SMOOTH);
    glPointSize(pixels);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_DOUBLE, sizeof(Point3), &points[0].x);
    if (colours != nullptr) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_UNSIGNED_BYTE, sizeof(Rgb), &colours[0].r);
    } else {
        glColor3ub(colour.r, colour.g, colour.b);
    }
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(count));
    glPopClientAttrib();
    glPopAttrib();
}

} // namespace

void drawPointDots(const Point3* points, std::size_t count, Rgb colour, float pixels) {
    // drawDots takes the address of points[0], so null and empty input must stop here.
    if (points == nullptr || count == 0) {
        return;
    }
    drawDots(points, nullptr, colour, count, pixels);
}

void drawColouredPointDots(const Point3* points, const Rgb* colours, std::size_t count,
                           float pixels) {
    if (points == nullptr || colours == nullptr || count == 0) {
        return;
    }
    // The empty colour goes unread: colours is not null here, so drawDots takes the array branch.
    drawDots(points, colours, {}, count, pixels);
}

// Segment and polyline arrays in one colour and width.
#include "render/line_draw.h"

#include <GL/gl.h>

namespace {

void drawLines(unsigned primitive, const Point3* points, std::size_t count, Rgb colour,
               float width) {
    if (points == nullptr || count < 2) {
        return;
    }
    glPushAttrib(GL_LINE_BIT | GL_ENABLE_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // With lighting on, lights and material would decide the colour instead of glColor3ub.
    glDisable(GL_LIGHTING);
    glLineWidth(width);
    glEnableClientState(GL_VERTEX_ARRAY);
    // The address is read as client memory only while no buffer is bound to GL_ARRAY_BUFFER.
    glVertexPointer(3, GL_DOUBLE, sizeof(Point3), &points[0].x);
    glColor3ub(colour.r, colour.g, colour.b);
    glDrawArrays(primitive, 0, static_cast<GLsizei>(count));
    glPopClientAttrib();
    glPopAttrib();
}

} // namespace

void drawLineSegments(const Point3* points, std::size_t count, Rgb colour, float width) {
    // Drops an unpaired last point: 5 points draw as 4, two segments, and 1 becomes 0, on which
    // drawLines returns.
    drawLines(GL_LINES, points, count - count % 2, colour, width);
}

void drawLineStrip(const Point3* points, std::size_t count, Rgb colour, float width) {
    drawLines(GL_LINE_STRIP, points, count, colour, width);
}

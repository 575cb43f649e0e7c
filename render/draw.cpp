// The draw pass over the display object table.
#include "render/draw.h"

#include <GL/gl.h>

namespace {

void emitVertices(GLenum primitive, const std::vector<Point3>& points) {
    glBegin(primitive);
    for (const Point3& p : points) {
        glVertex3d(p.x, p.y, p.z);
    }
    glEnd();
}

void emitPoint(const Point3& p) {
    glPointSize(3.0f);
    glBegin(GL_POINTS);
    glVertex3d(p.x, p.y, p.z);
    glEnd();
}

} // namespace

void drawDisplayObjects(const DisplayObjectTable& table, unsigned mode) {
    const bool selecting = mode == GL_SELECT;
    if (selecting) {
        // Exactly one name on the stack, so every hit record carries just the id.
        glInitNames();
        glPushName(0);
    }
    for (DisplayId id = 1; id < table.slotCount(); ++id) {
        const DisplayObject* object = table.find(id);
        if (object == nullptr || !object->visible || object->points.empty()) {
            continue;
        }
        if (selecting) {
            glLoadName(id);
        }
        glColor3ubv(object->color);
        switch (object->type) {
        case DisplayPoint:
            emitPoint(object->points[0]);
            break;
        case DisplayLabel:
            if (!selecting) {
                const Point3& p = object->points[0];
                const GLdouble position[3] = {p.x, p.y, p.z};
                glRasterPos3dv(position);
            }
            break;
        case DisplayPolyline:
        case DisplayLineStrip:
            emitVertices(GL_LINE_STRIP, object->points);
            break;
        case DisplayMarkedPolyline:
            emitVertices(GL_LINE_STRIP, object->points);
            glPointSize(3.0f);
            emitVertices(GL_POINTS, object->points);
            break;
        default:
            break;
        }
    }
}

void drawDisplayObjects(unsigned mode) {
    drawDisplayObjects(displayObjectTable(), mode);
}

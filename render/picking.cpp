// Selection-mode picking, window/world projection and nearest-vertex search.
#include "render/picking.h"

#include "render/draw.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

ViewportRect gViewport;
std::array<double, 16> gSavedProjection{};
// Ids of the latest pick's hit records in record order; popped from the back.
std::vector<DisplayId> gPickedIds;
int gPickFuzziness = 4;

// Each hit record is name count, min depth, max depth, then the names: the draw pass keeps one.
constexpr std::size_t kWordsPerHit = 4;

void currentModelview(GLdouble modelview[16]) {
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
}

GLint viewportArray(GLint out[4]) {
    out[0] = gViewport.x;
    out[1] = gViewport.y;
    out[2] = gViewport.width;
    out[3] = gViewport.height;
    return gViewport.height;
}

// Collects the last name of each hit record, stopping at a record that would run past the words
// the pick filled.
void readHits(const GLuint* buffer, std::size_t words, GLint hitCount) {
    gPickedIds.clear();
    std::size_t word = 0;
    for (GLint hit = 0; hit < hitCount; ++hit) {
        if (word + 3 > words) {
            break;
        }
        const GLuint names = buffer[word];
        const std::size_t next = word + 3 + names;
        if (names == 0 || next > words) {
            word = next;
            continue;
        }
        gPickedIds.push_back(buffer[next - 1]);
        word = next;
    }
}

bool fitsInt(double v) {
    return std::isfinite(v) && v > INT_MIN - 1.0 && v < INT_MAX + 1.0;
}

} // namespace

void setViewportRect(int x, int y, int width, int height) {
    gViewport = {x, y, width, height};
}

ViewportRect viewportRect() {
    return gViewport;
}

const std::array<double, 16>& savedProjection() {
    return gSavedProjection;
}

void pickAt(const DisplayObjectTable& table, int x, int y, PickCulling culling) {
    glMatrixMode(GL_PROJECTION);
    glGetDoublev(GL_PROJECTION_MATRIX, gSavedProjection.data());
    glPushMatrix();
    glLoadIdentity();
    GLint viewport[4];
    const GLint height = viewportArray(viewport);
    const GLdouble side = 2.0 * gPickFuzziness;
    gluPickMatrix(x, static_cast<GLdouble>(height) - y, side, side, viewport);
    glMultMatrixd(gSavedProjection.data());

    // Room for one record per live object, so a crowded window cannot overflow the buffer. Left
    // uninitialised and let go after the pick: only the pages the hit records reach are ever
    // touched, where zeroing it held 16 MB from the first pick on for a million points.
    const std::size_t words = kWordsPerHit * (static_cast<std::size_t>(table.liveCount()) + 1);
    const std::unique_ptr<GLuint[]> buffer(new GLuint[words]);
    glSelectBuffer(static_cast<GLsizei>(words), buffer.get());
    glRenderMode(GL_SELECT);
    SelectCulling select;
    select.skipOutside = culling == PickCulling::SkipOutside;
    // The pick window spans two normalised device units over `side` pixels. A point is kept
    // while its square, plus a pixel to spare, could reach the window.
    const double margin = (kDisplayPointSize / 2.0 + 1.0) * 2.0 / side;
    select.pointMarginX = margin;
    select.pointMarginY = margin;
    drawDisplayObjects(table, GL_SELECT, select);
    const GLint hitCount = glRenderMode(GL_RENDER);
    readHits(buffer.get(), words, hitCount);

    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void pickAt(const DisplayObjectTable& table, int x, int y) {
    pickAt(table, x, y, PickCulling::SkipOutside);
}

void pickAt(int x, int y) {
    pickAt(displayObjectTable(), x, y);
}

DisplayId nextPickedId() {
    if (gPickedIds.empty()) {
        return 0;
    }
    const DisplayId id = gPickedIds.back();
    gPickedIds.pop_back();
    return id;
}

bool unprojectWindowPoint(int x, int y, Point3 out[2]) {
    GLdouble modelview[16];
    currentModelview(modelview);
    GLint viewport[4];
    const double winY = static_cast<double>(viewportArray(viewport)) - y;
    if (gluUnProject(x, winY, 0.0, modelview, gSavedProjection.data(), viewport, &out[0].x,
                     &out[0].y, &out[0].z) != GL_TRUE) {
        return false;
    }
    return gluUnProject(x, winY, 1.0, modelview, gSavedProjection.data(), viewport, &out[1].x,
                        &out[1].y, &out[1].z) == GL_TRUE;
}

bool projectToWindow(const Point3& p, int& wx, int& wy) {
    GLdouble modelview[16];
    currentModelview(modelview);
    GLint viewport[4];
    const GLint height = viewportArray(viewport);
    GLdouble winX = 0.0;
    GLdouble winY = 0.0;
    GLdouble winZ = 0.0;
    if (gluProject(p.x, p.y, p.z, modelview, gSavedProjection.data(), viewport, &winX, &winY,
                   &winZ) != GL_TRUE) {
        return false;
    }
    // A point near the eye plane projects arbitrarily far; such a position is no pixel.
    if (!fitsInt(winX) || !fitsInt(winY)) {
        return false;
    }
    const std::int64_t flipped = static_cast<std::int64_t>(height) - static_cast<int>(winY);
    if (flipped < INT_MIN || flipped > INT_MAX) {
        return false;
    }
    wx = static_cast<int>(winX);
    wy = static_cast<int>(flipped);
    return true;
}

std::uint32_t nearestDisplayVertex(const DisplayObjectTable& table, DisplayId id, int x, int y) {
    const DisplayObject* object = table.find(id);
    if (object == nullptr ||
        (object->type != DisplayPolyline && object->type != DisplayMarkedPolyline)) {
        return 0;
    }
    std::uint32_t best = 0;
    bool found = false;
    double bestDistance = 0.0;
    for (std::uint32_t i = 0; i < object->points.size(); ++i) {
        int wx = 0;
        int wy = 0;
        if (!projectToWindow(object->points[i], wx, wy)) {
            continue;
        }
        // In doubles: far-off positions would overflow an integer square. Distances between
        // real pixels are exact, so ties still go to the lower index.
        const double dx = static_cast<double>(wx) - x;
        const double dy = static_cast<double>(wy) - y;
        const double distance = dx * dx + dy * dy;
        if (!found || distance < bestDistance) {
            found = true;
            best = i;
            bestDistance = distance;
        }
    }
    return best + 1;
}

std::uint32_t nearestDisplayVertex(DisplayId id, int x, int y) {
    return nearestDisplayVertex(displayObjectTable(), id, x, y);
}

int pickFuzziness() {
    return gPickFuzziness;
}

void increasePickFuzziness() {
    if (gPickFuzziness <= INT_MAX / 2) {
        gPickFuzziness *= 2;
    }
}

void decreasePickFuzziness() {
    if (gPickFuzziness > 1) {
        gPickFuzziness /= 2;
    }
}

// The draw pass over the display object table.
#include "render/draw.h"

#include "render/point_runs.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

float& pointSize() {
    static float size = kDisplayPointSize;
    return size;
}

} // namespace

void setDisplayPointSize(float pixels) {
    pointSize() = pixels;
}

float displayPointSize() {
    return pointSize();
}

namespace {

// Vertex arrays, not glBegin and glEnd: Mesa keeps buffers of immediate-mode vertices that it
// never gives back, so that every pick and every frame after a change held more memory.
void emitArray(GLenum primitive, const Point3* points, std::size_t count) {
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_DOUBLE, sizeof(Point3), points);
    glDrawArrays(primitive, 0, static_cast<GLsizei>(count));
    glPopClientAttrib();
}

void emitVertices(GLenum primitive, const DisplayPoints& points) {
    emitArray(primitive, points.data(), points.size());
}

void emitPoint(const Point3& p) {
    glPointSize(displayPointSize());
    emitArray(GL_POINTS, &p, 1);
}

// Decides, on the CPU, which objects lie wholly beyond one face of the clip volume. OpenGL
// discards a line segment whose two ends are beyond the same face and a point whose centre is
// outside, so such an object makes no hit. An object is only left out when each point is
// outside by more than the rounding of OpenGL's single-precision transform could move it.
class ClipVolume {
public:
    ClipVolume() {
        GLdouble projection[16];
        GLdouble modelview[16];
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        for (int col = 0; col < 4; ++col) {
            for (int row = 0; row < 4; ++row) {
                double sum = 0.0;
                double bound = 0.0;
                for (int k = 0; k < 4; ++k) {
                    sum += projection[k * 4 + row] * modelview[col * 4 + k];
                    bound += std::fabs(projection[k * 4 + row]) * std::fabs(modelview[col * 4 + k]);
                }
                clip_[col * 4 + row] = sum;
                bound_[col * 4 + row] = bound;
            }
        }
        // With depth clamping nothing is discarded for its depth.
        clipDepth_ = glIsEnabled(GL_DEPTH_CLAMP) == GL_FALSE;
    }

    // True when every point lies beyond one and the same face, the x and y faces moved out by
    // the margins (normalised device units).
    bool allBeyondOneFace(const DisplayPoints& points, double marginX, double marginY) const {
        unsigned common = ~0u;
        for (const Point3& p : points) {
            common &= outcode(p, 1.0 + marginX, 1.0 + marginY);
            if (common == 0) {
                return false;
            }
        }
        return !points.empty();
    }
    bool beyondOneFace(const Point3& p, double marginX, double marginY) const {
        return outcode(p, 1.0 + marginX, 1.0 + marginY) != 0;
    }

private:
    // One bit per face the point is certainly beyond; none when it is not certain, which
    // includes w <= 0 (the point is behind the eye, where the faces cross) and values that
    // single precision cannot hold.
    unsigned outcode(const Point3& p, double scaleX, double scaleY) const {
        constexpr double kFloatRange = 1e37;
        if (!(std::fabs(p.x) < kFloatRange && std::fabs(p.y) < kFloatRange &&
              std::fabs(p.z) < kFloatRange)) {
            return 0;
        }
        double c[4];
        double e[4];
        const double ax = std::fabs(p.x);
        const double ay = std::fabs(p.y);
        const double az = std::fabs(p.z);
        for (int row = 0; row < 4; ++row) {
            c[row] =
                clip_[row] * p.x + clip_[4 + row] * p.y + clip_[8 + row] * p.z + clip_[12 + row];
            e[row] =
                bound_[row] * ax + bound_[4 + row] * ay + bound_[8 + row] * az + bound_[12 + row];
        }
        const double w = c[3];
        if (!(w > 0.0) || !std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2]) ||
            !std::isfinite(w)) {
            return 0;
        }
        const double limitX = w * scaleX + kRounding * (e[0] + e[3]);
        const double limitY = w * scaleY + kRounding * (e[1] + e[3]);
        const double limitZ = w + kRounding * (e[2] + e[3]);
        unsigned code = 0;
        code |= c[0] > limitX ? 1u : 0u;
        code |= c[0] < -limitX ? 2u : 0u;
        code |= c[1] > limitY ? 4u : 0u;
        code |= c[1] < -limitY ? 8u : 0u;
        if (clipDepth_) {
            code |= c[2] > limitZ ? 16u : 0u;
            code |= c[2] < -limitZ ? 32u : 0u;
        }
        return code;
    }

    // Relative to the sum of the magnitudes that make up a clip coordinate: far above the few
    // single-precision roundings of the vertex, the matrices and their products.
    static constexpr double kRounding = 1e-5;
    // projection * modelview and |projection| * |modelview|, column order.
    double clip_[16];
    double bound_[16];
    bool clipDepth_ = true;
};

bool cannotBeHit(const ClipVolume& volume, const DisplayObject& object,
                 const SelectCulling& culling) {
    switch (object.type) {
    case DisplayPolyline:
    case DisplayLineStrip:
        return volume.allBeyondOneFace(object.points, 0.0, 0.0);
    case DisplayPoint:
    case DisplayMarkedPolyline:
        return volume.allBeyondOneFace(object.points, culling.pointMarginX, culling.pointMarginY);
    default:
        return false;
    }
}

} // namespace

namespace {

// Consecutive point objects are sent as vertex arrays of single-precision coordinates (what
// OpenGL holds them in), the point size set once: for tens of thousands of control points,
// per-vertex calls are most of a paint under a software renderer, and in immediate mode one
// point of another colour (the dragged one) made Mesa do about 7 % more work for the whole
// paint. Long pieces of one colour go as a call each, the short pieces between them (a
// falloff's blend) as one call with a colour per vertex (see forEachPointRun). The vertices
// reach OpenGL in the same order with the same colours, so the pixels are the same.
class PointBatch {
public:
    PointBatch() {
        xyz().clear();
        pieces().clear();
    }
    PointBatch(const PointBatch&) = delete;
    PointBatch& operator=(const PointBatch&) = delete;

    void add(const Point3& p, const std::uint8_t color[3]) {
        std::vector<float>& points = xyz();
        std::vector<PointPiece>& runs = pieces();
        if (runs.empty() || color[0] != runs.back().color[0] || color[1] != runs.back().color[1] ||
            color[2] != runs.back().color[2]) {
            PointPiece piece;
            piece.first = static_cast<std::uint32_t>(points.size() / 3);
            piece.color[0] = color[0];
            piece.color[1] = color[1];
            piece.color[2] = color[2];
            runs.push_back(piece);
        }
        ++runs.back().count;
        points.push_back(static_cast<float>(p.x));
        points.push_back(static_cast<float>(p.y));
        points.push_back(static_cast<float>(p.z));
    }
    void close() {
        std::vector<float>& points = xyz();
        const std::vector<PointPiece>& runs = pieces();
        if (points.empty()) {
            return;
        }
        if (!sized_) {
            glPointSize(displayPointSize());
            sized_ = true;
        }
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        forEachPointRun(runs, [&](std::size_t begin, std::size_t end) {
            const PointPiece& head = runs[begin];
            glVertexPointer(3, GL_FLOAT, 0, points.data() + 3 * std::size_t{head.first});
            if (end == begin + 1) {
                glColor3ubv(head.color);
                glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(head.count));
                return;
            }
            std::vector<std::uint8_t>& colours = rgb();
            colours.clear();
            for (std::size_t k = begin; k < end; ++k) {
                for (std::uint32_t n = 0; n < runs[k].count; ++n) {
                    colours.insert(colours.end(), runs[k].color, runs[k].color + 3);
                }
            }
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(3, GL_UNSIGNED_BYTE, 0, colours.data());
            glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(colours.size() / 3));
            glDisableClientState(GL_COLOR_ARRAY);
            // The current colour after a colour array is undefined; the last point's, as a
            // call per colour leaves it.
            glColor3ubv(runs[end - 1].color);
        });
        glPopClientAttrib();
        points.clear();
        pieces().clear();
    }
    // Another object set the point size, or left it as it needs.
    void pointSizeSet() { sized_ = true; }

private:
    // Kept between passes, so that a paint allocates nothing.
    static std::vector<float>& xyz() {
        static std::vector<float> buffer;
        return buffer;
    }
    static std::vector<PointPiece>& pieces() {
        static std::vector<PointPiece> buffer;
        return buffer;
    }
    static std::vector<std::uint8_t>& rgb() {
        static std::vector<std::uint8_t> buffer;
        return buffer;
    }
    bool sized_ = false;
};

void drawPass(const DisplayObjectTable& table, unsigned mode, const SelectCulling& culling,
              bool batchPoints) {
    const bool selecting = mode == GL_SELECT;
    const bool skipping = selecting && culling.skipOutside;
    // Selection needs each object under its own name.
    const bool batching = batchPoints && !selecting;
    std::optional<ClipVolume> volume;
    if (skipping) {
        volume.emplace();
    }
    if (selecting) {
        // Exactly one name on the stack, so every hit record carries just the id.
        glInitNames();
        glPushName(0);
    }
    PointBatch batch;
    // A visible point object, whether it has a slot of its own or belongs to a stretch.
    const auto drawPoint = [&](DisplayId id, const Point3& p, const std::uint8_t color[3]) {
        if (skipping && volume->beyondOneFace(p, culling.pointMarginX, culling.pointMarginY)) {
            return;
        }
        if (batching) {
            batch.add(p, color);
            return;
        }
        batch.close();
        if (selecting) {
            glLoadName(id);
        }
        glColor3ubv(color);
        emitPoint(p);
    };
    const auto drawObject = [&](DisplayId id, const DisplayObject& shown) {
        const DisplayObject* object = &shown;
        if (!object->visible || object->points.empty()) {
            return;
        }
        if (object->type == DisplayPoint) {
            drawPoint(id, object->points[0], object->color);
            return;
        }
        if (skipping && cannotBeHit(*volume, *object, culling)) {
            return;
        }
        batch.close();
        if (selecting) {
            glLoadName(id);
        }
        glColor3ubv(object->color);
        switch (object->type) {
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
            glPointSize(displayPointSize());
            batch.pointSizeSet();
            emitVertices(GL_POINTS, object->points);
            break;
        default:
            break;
        }
    };
    table.forEachLive(drawObject, drawPoint);
    batch.close();
}

} // namespace

void drawDisplayObjects(const DisplayObjectTable& table, unsigned mode,
                        const SelectCulling& culling) {
    drawPass(table, mode, culling, true);
}

void drawDisplayObjectsSeparately(const DisplayObjectTable& table) {
    drawPass(table, GL_RENDER, SelectCulling{}, false);
}

void drawDisplayObjects(const DisplayObjectTable& table, unsigned mode) {
    drawDisplayObjects(table, mode, SelectCulling{});
}

void drawDisplayObjects(unsigned mode) {
    drawDisplayObjects(displayObjectTable(), mode);
}

// The frame of a turn on a large surface: the display objects drawn as the view draws them now
// (kept between frames in a vertex buffer), as they were drawn before (converted and sent every
// frame), as the editor drew them before the kept buffers and the 1-pixel points of dense grids
// (today's), and by the yardstick, a minimal program that draws the same primitives the same way on
// the same driver (one vertex buffer a colour for the points, one call each; the curves from one
// vertex buffer, one call each). Each frame turns the camera a little and waits for the driver.
// The kept pass sends a dense call's points that can win a pixel only; the yardstick sends all.
// Beside it, undo of a drag against the drag's release, and the full update undo did before.
// The ratios are printed after the run.
#include "bench/bench_surfaces.h"
#include "bench/bench_units.h"
#include "render/draw.h"
#include "render/draw_cache.h"
#include "render/picking.h"
#include "surface/bspline_surface.h"
#include "tests/support/offscreen_gl.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A surface of side x side control points shown on an empty table in an offscreen context.
struct Scene {
    Scene(benchmark::State& state, int side) : gl(800, 600), surface(bumpySurfaceData(side)) {
        freeAllDisplayObjects();
        if (!gl.ok()) {
            state.SkipWithError("no offscreen OpenGL context");
            return;
        }
        setViewportRect(0, 0, gl.width(), gl.height());
        glViewport(0, 0, gl.width(), gl.height());
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-side, side, -side, side, -4.0 * side, 4.0 * side);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
        surface.update();
    }
    ~Scene() { freeAllDisplayObjects(); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // One step of a turn, then the frame drawn by draw and finished.
    template <typename Draw> void frame(Draw&& draw) {
        glMatrixMode(GL_MODELVIEW);
        glRotated(0.5, 0.3, 1.0, 0.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw();
        glFinish();
    }

    OffscreenGL gl;
    BSplineSurface surface;
};

// The yardstick's data: the table's points by colour and its polylines, in vertex buffers made
// once.
class Floor {
public:
    Floor() {
        std::map<std::array<std::uint8_t, 3>, std::vector<float>> points;
        std::vector<float> lines;
        const auto add = [](std::vector<float>& to, const Point3& p) {
            to.push_back(static_cast<float>(p.x));
            to.push_back(static_cast<float>(p.y));
            to.push_back(static_cast<float>(p.z));
        };
        displayObjectTable().forEachLive(
            [&](DisplayId, const DisplayObject& object) {
                if (!object.visible || object.points.empty()) {
                    return;
                }
                if (object.type == DisplayPoint) {
                    add(points[{object.color[0], object.color[1], object.color[2]}],
                        object.points[0]);
                } else if (object.type != DisplayLabel) {
                    strips_.push_back({static_cast<GLint>(lines.size() / 3),
                                       static_cast<GLsizei>(object.points.size()),
                                       {object.color[0], object.color[1], object.color[2]}});
                    for (const Point3& p : object.points) {
                        add(lines, p);
                    }
                }
            },
            [&](DisplayId, const Point3& p, const std::uint8_t color[3]) {
                add(points[{color[0], color[1], color[2]}], p);
            });
        for (const auto& [colour, xyz] : points) {
            GLuint buffer = 0;
            glGenBuffers(1, &buffer);
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(xyz.size() * sizeof(float)),
                         xyz.data(), GL_STATIC_DRAW);
            pointSets_.push_back({buffer, static_cast<GLsizei>(xyz.size() / 3), colour});
        }
        glGenBuffers(1, &lineBuffer_);
        glBindBuffer(GL_ARRAY_BUFFER, lineBuffer_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lines.size() * sizeof(float)),
                     lines.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    ~Floor() {
        for (const PointSet& set : pointSets_) {
            glDeleteBuffers(1, &set.buffer);
        }
        glDeleteBuffers(1, &lineBuffer_);
    }
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    void draw() const {
        glEnableClientState(GL_VERTEX_ARRAY);
        glPointSize(displayPointSize());
        for (const PointSet& set : pointSets_) {
            glColor3ubv(set.colour.data());
            glBindBuffer(GL_ARRAY_BUFFER, set.buffer);
            glVertexPointer(3, GL_FLOAT, 0, nullptr);
            glDrawArrays(GL_POINTS, 0, set.count);
        }
        glBindBuffer(GL_ARRAY_BUFFER, lineBuffer_);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        for (const Strip& strip : strips_) {
            glColor3ubv(strip.colour.data());
            glDrawArrays(GL_LINE_STRIP, strip.first, strip.count);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDisableClientState(GL_VERTEX_ARRAY);
    }

private:
    struct PointSet {
        GLuint buffer;
        GLsizei count;
        std::array<std::uint8_t, 3> colour;
    };
    struct Strip {
        GLint first;
        GLsizei count;
        std::array<std::uint8_t, 3> colour;
    };
    std::vector<PointSet> pointSets_;
    std::vector<Strip> strips_;
    GLuint lineBuffer_ = 0;
};

void BM_TurnKept(benchmark::State& state, int side);
void BM_TurnFloor(benchmark::State& state, int side);

// The pass as the editor drew it before the kept buffers and before dense grids had 1-pixel
// points: every frame, each run of points of one colour converted to single precision and sent
// as a vertex array of memory at the usual size, each polyline in immediate mode, vertex by
// vertex.
class Today {
public:
    void draw() {
        const auto flush = [&] {
            if (xyz_.empty()) {
                return;
            }
            glColor3ubv(colour_);
            if (!sized_) {
                glPointSize(kDisplayPointSize);
                sized_ = true;
            }
            glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
            glEnableClientState(GL_VERTEX_ARRAY);
            glVertexPointer(3, GL_FLOAT, 0, xyz_.data());
            glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(xyz_.size() / 3));
            glPopClientAttrib();
            xyz_.clear();
        };
        sized_ = false;
        const auto point = [&](DisplayId, const Point3& p, const std::uint8_t color[3]) {
            if (xyz_.empty() || color[0] != colour_[0] || color[1] != colour_[1] ||
                color[2] != colour_[2]) {
                flush();
                std::copy(color, color + 3, colour_);
            }
            xyz_.push_back(static_cast<float>(p.x));
            xyz_.push_back(static_cast<float>(p.y));
            xyz_.push_back(static_cast<float>(p.z));
        };
        displayObjectTable().forEachLive(
            [&](DisplayId id, const DisplayObject& object) {
                if (!object.visible || object.points.empty()) {
                    return;
                }
                if (object.type == DisplayPoint) {
                    point(id, object.points[0], object.color);
                    return;
                }
                flush();
                glColor3ubv(object.color);
                if (object.type == DisplayPolyline || object.type == DisplayLineStrip ||
                    object.type == DisplayMarkedPolyline) {
                    glBegin(GL_LINE_STRIP);
                    for (const Point3& p : object.points) {
                        glVertex3d(p.x, p.y, p.z);
                    }
                    glEnd();
                }
                if (object.type == DisplayMarkedPolyline) {
                    glPointSize(kDisplayPointSize);
                    sized_ = true;
                    glBegin(GL_POINTS);
                    for (const Point3& p : object.points) {
                        glVertex3d(p.x, p.y, p.z);
                    }
                    glEnd();
                }
            },
            point);
        flush();
    }

private:
    std::vector<float> xyz_;
    std::uint8_t colour_[3] = {0, 0, 0};
    bool sized_ = false;
};

// The point size the editor gives a grid of this side after Open, for the length of a
// benchmark.
class OpenedPointSize {
public:
    explicit OpenedPointSize(int side) {
        setDisplayPointSize(static_cast<long long>(side) * side > 10000 ? 1.0f : kDisplayPointSize);
    }
    ~OpenedPointSize() { setDisplayPointSize(kDisplayPointSize); }
    OpenedPointSize(const OpenedPointSize&) = delete;
    OpenedPointSize& operator=(const OpenedPointSize&) = delete;
};

void BM_TurnToday(benchmark::State& state, int side) {
    Scene scene(state, side);
    if (!scene.gl.ok()) {
        return;
    }
    Today today;
    for (auto _ : state) {
        scene.frame([&] { today.draw(); });
    }
}

// The kept pass and the yardstick with the point size the editor gives the grid after Open.
void BM_TurnOpened(benchmark::State& state, int side) {
    const OpenedPointSize size(side);
    BM_TurnKept(state, side);
}

void BM_TurnFloorOpened(benchmark::State& state, int side) {
    const OpenedPointSize size(side);
    BM_TurnFloor(state, side);
}

// Points the kept pass sent in the last frame of a turn after Open at 1000 x 1000.
std::size_t openedPointsSent = 0;

void BM_TurnKept(benchmark::State& state, int side) {
    Scene scene(state, side);
    if (!scene.gl.ok()) {
        return;
    }
    DisplayDrawCache cache;
    for (auto _ : state) {
        scene.frame([&] { cache.draw(displayObjectTable()); });
    }
    if (side == 1000 && displayPointSize() == 1.0f) {
        openedPointsSent = cache.pointsSent();
    }
    cache.releaseBuffers();
}

void BM_TurnBefore(benchmark::State& state, int side) {
    Scene scene(state, side);
    if (!scene.gl.ok()) {
        return;
    }
    for (auto _ : state) {
        scene.frame([] { drawDisplayObjects(GL_RENDER); });
    }
}

void BM_TurnFloor(benchmark::State& state, int side) {
    Scene scene(state, side);
    if (!scene.gl.ok()) {
        return;
    }
    const Floor floor;
    for (auto _ : state) {
        scene.frame([&] { floor.draw(); });
    }
}

// A drag's release on a 1000 x 1000 surface: the point moved and followed as a drag does, then
// (timed) the release.
void BM_Release(benchmark::State& state, int side) {
    Scene scene(state, side);
    BSplineSurface& s = scene.surface;
    double sign = 1.0;
    for (auto _ : state) {
        state.PauseTiming();
        s.selectControlPoint(s.getControlPointIds().idAt(side / 2, side / 3));
        s.dragSelectedPoint({0.01 * sign, 0.02, 0.05 * sign});
        s.followDrag();
        sign = -sign;
        state.ResumeTiming();
        s.finishDrag();
    }
}

// Undo (or redo) of that move, as the view shows the history's step.
void BM_UndoMove(benchmark::State& state, int side) {
    Scene scene(state, side);
    BSplineSurface& s = scene.surface;
    const Point3 from = s.controlGrid()[side / 3][side / 2];
    const Point3 to = from + Point3(0.01, 0.02, 0.05);
    bool back = false;
    for (auto _ : state) {
        s.setControlPoint(side / 3, side / 2, back ? from : to);
        s.followPointChange(side / 3, side / 2);
        back = !back;
    }
}

// What undo did before: a full update.
void BM_FullUpdate(benchmark::State& state, int side) {
    Scene scene(state, side);
    for (auto _ : state) {
        scene.surface.update();
    }
}

void printRatios(const FastestRuns& runs) {
    std::printf("\nA turn's frame of the display objects (offscreen Mesa):\n");
    for (const int side : {200, 1000}) {
        const auto time = [&](const char* name) {
            return runs.seconds(std::string(name) + "/" + std::to_string(side));
        };
        const double kept = time("TurnKept");
        const double floor = time("TurnFloor");
        const double before = time("TurnBefore");
        std::printf("  %4d x %-4d  kept %7.2f ms  against the minimal program %7.2f ms: %.2fx;"
                    "  drawn as before %7.2f ms: %.2fx faster now\n",
                    side, side, kept * 1e3, floor * 1e3, kept / floor, before * 1e3, before / kept);
    }
    // As the editor draws a turn after Open (1-pixel points on a dense grid) against the pass
    // before this work, drawn at the usual point size.
    const double opened = runs.seconds("TurnOpened/1000");
    const double today = runs.seconds("TurnToday/1000");
    const double openedFloor = runs.seconds("TurnFloorOpened/1000");
    std::printf("A turn's frame at 1000 x 1000 against today's: as drawn after Open %.2f ms, "
                "today's %.2f ms: %.2fx faster (2 wanted); against the minimal program with the "
                "same point size %.2f ms: %.2fx\n",
                opened * 1e3, today * 1e3, today / opened, openedFloor * 1e3, opened / openedFloor);
    std::printf(
        "  points sent a frame after Open: %zu of 1000000 (the others cannot win a pixel)\n",
        openedPointsSent);
    const double release = runs.seconds("Release/1000");
    const double undo = runs.seconds("UndoMove/1000");
    const double update = runs.seconds("FullUpdate/1000");
    std::printf("Undo of a drag at 1000 x 1000 %.2f ms against the drag's release %.2f ms: %.2fx "
                "(1.2 wanted); a full update, as undo did before: %.2f ms\n",
                undo * 1e3, release * 1e3, undo / release, update * 1e3);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    using Function = void (*)(benchmark::State&, int);
    for (const auto& [name, function] : {std::pair<const char*, Function>{"TurnKept", BM_TurnKept},
                                         {"TurnFloor", BM_TurnFloor},
                                         {"TurnBefore", BM_TurnBefore},
                                         {"TurnToday", BM_TurnToday},
                                         {"TurnOpened", BM_TurnOpened},
                                         {"TurnFloorOpened", BM_TurnFloorOpened}}) {
        for (const int side : {200, 1000}) {
            benchmark::RegisterBenchmark(
                (std::string(name) + "/" + std::to_string(side)).c_str(),
                [function = function, side](benchmark::State& state) { function(state, side); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
        }
    }
    for (const auto& [name, function] : {std::pair<const char*, Function>{"Release", BM_Release},
                                         {"UndoMove", BM_UndoMove},
                                         {"FullUpdate", BM_FullUpdate}}) {
        benchmark::RegisterBenchmark(
            (std::string(name) + "/1000").c_str(),
            [function = function](benchmark::State& state) { function(state, 1000); })
            ->Unit(benchmark::kMillisecond);
    }
    FastestRuns reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}

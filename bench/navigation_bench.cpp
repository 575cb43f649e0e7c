// Benchmarks of navigation on a 200 x 200 surface in a 200 x 200 window: a wheel notch with Zoom
// at Cursor (the zoom range from the control points, the zoom, the matrices loaded) and the
// pivot of a turn (the depth under the cursor read and taken back to the scene), each against a
// paint; and picking a control point in perspective against the orthographic pick.
#include "app/camera.h"
#include "bench/bench_surfaces.h"
#include "bench/bench_units.h"
#include "render/camera_draw.h"
#include "render/draw.h"
#include "render/picking.h"
#include "surface/bspline_surface.h"
#include "tests/support/offscreen_gl.h"

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kSide = 200;
constexpr int kWindow = 200;

// The surface drawn through a fitted, turned camera, on an empty display table.
struct Scene {
    Scene(benchmark::State& state, Camera::Projection projection)
        : gl(kWindow, kWindow), surface(bumpySurfaceData(kSide)) {
        if (!gl.ok()) {
            state.SkipWithError("no offscreen OpenGL context");
            return;
        }
        freeAllDisplayObjects();
        setViewportRect(0, 0, kWindow, kWindow);
        glViewport(0, 0, kWindow, kWindow);
        glEnable(GL_DEPTH_TEST);
        surface.update();
        for (const std::vector<Point3>& row : surface.controlGrid()) {
            points.insert(points.end(), row.begin(), row.end());
        }
        boundingSphere(surface.controlGrid(), centre, radius);
        camera.setViewport(kWindow, kWindow);
        camera.turn(35, -20);
        camera.setSceneSphere(centre, radius);
        camera.fit(points, 0.05);
        // Switched as 5 does: the scene keeps its size about the middle.
        camera.setProjection(projection, centre);
        load();
    }
    ~Scene() { freeAllDisplayObjects(); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    bool ok() const { return gl.ok(); }
    void load() const { loadCameraMatrices(camera.projectionMatrix(), camera.model()); }
    static void paint() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawDisplayObjects(GL_RENDER);
        glFinish();
    }
    // Where the control point in the middle of the grid shows.
    Point3 middlePoint() const {
        return camera.toWindow(surface.controlGrid()[kSide / 2][kSide / 2]);
    }

    OffscreenGL gl;
    BSplineSurface surface;
    std::vector<Point3> points;
    Point3 centre;
    double radius = 0.0;
    Camera camera;
};

void BM_Paint(benchmark::State& state) {
    Scene scene(state, Camera::Projection::Orthographic);
    if (!scene.ok()) {
        return;
    }
    for (auto _ : state) {
        Scene::paint();
    }
}

// A notch forward and a notch back, so the camera stays where it was: counted as two notches.
void BM_WheelNotchAtCursor(benchmark::State& state) {
    Scene scene(state, Camera::Projection::Orthographic);
    if (!scene.ok()) {
        return;
    }
    const Point3 at = scene.middlePoint();
    for (auto _ : state) {
        for (const double factor : {1.4, 1 / 1.4}) {
            Point3 centre;
            double radius = 0.0;
            boundingSphere(scene.surface.controlGrid(), centre, radius);
            const auto [least, greatest] =
                zoomRangeOf(scene.surface.controlGrid(), radius + 1.0, kWindow / 200.0, kWindow);
            scene.camera.setZoomRange(least, greatest);
            scene.camera.zoomAt(factor, at.x, at.y);
            // The matrices loaded after it follow the scene's sphere, found again.
            boundingSphere(scene.surface.controlGrid(), centre, radius);
            scene.camera.setSceneSphere(centre, radius);
            scene.load();
        }
    }
    state.SetItemsProcessed(2 * state.iterations());
}

// The pivot at the start of a turn: the depths about the cursor read, the scene point, the
// sphere check.
void BM_PivotAtCursor(benchmark::State& state) {
    Scene scene(state, Camera::Projection::Orthographic);
    if (!scene.ok()) {
        return;
    }
    Scene::paint();
    const Point3 at = scene.middlePoint();
    const int x = static_cast<int>(at.x);
    const int y = static_cast<int>(at.y);
    for (auto _ : state) {
        // The pick window of 9 x 9 pixels about the cursor, as the view reads it.
        GLfloat depths[81];
        glReadPixels(x - 4, kWindow - 1 - y - 4, 9, 9, GL_DEPTH_COMPONENT, GL_FLOAT, depths);
        GLfloat depth = 1.0f;
        for (const GLfloat d : depths) {
            depth = d < depth ? d : depth;
        }
        Point3 centre;
        double radius = 0.0;
        boundingSphere(scene.surface.controlGrid(), centre, radius);
        const Point3 p = scene.camera.toScene(x + 0.5, y + 0.5, depth);
        benchmark::DoNotOptimize(length(p - centre) <= 2.0 * radius ? p : centre);
    }
}

void pickMiddle(benchmark::State& state, Camera::Projection projection) {
    Scene scene(state, projection);
    if (!scene.ok()) {
        return;
    }
    const Point3 at = scene.middlePoint();
    DisplayId hit = 0;
    for (auto _ : state) {
        pickAt(static_cast<int>(at.x), static_cast<int>(at.y));
        hit = nextPickedId();
        benchmark::DoNotOptimize(hit);
    }
    if (hit == 0) {
        state.SkipWithError("the pick found nothing");
    }
}

void BM_PickOrthographic(benchmark::State& state) {
    pickMiddle(state, Camera::Projection::Orthographic);
}

void BM_PickPerspective(benchmark::State& state) {
    pickMiddle(state, Camera::Projection::Perspective);
}

void printRatios(const FastestRuns& runs) {
    const auto time = [&runs](const char* name) { return runs.seconds(name); };
    const double paint = time("Paint");
    std::printf("\nAt %d x %d bicubic control points in a %d x %d window, against a paint of "
                "%.2f ms:\n",
                kSide, kSide, kWindow, kWindow, paint * 1e3);
    const double notch = time("WheelNotchAtCursor") / 2.0;
    std::printf("  a wheel notch with Zoom at Cursor   %8.1f us  %.3fx\n", notch * 1e6,
                notch / paint);
    std::printf("  the pivot at the start of a turn    %8.1f us  %.3fx\n",
                time("PivotAtCursor") * 1e6, time("PivotAtCursor") / paint);
    std::printf("Picking a control point in perspective %.1f us against orthographic %.1f us: "
                "%.2fx\n",
                time("PickPerspective") * 1e6, time("PickOrthographic") * 1e6,
                time("PickPerspective") / time("PickOrthographic"));
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    struct Entry {
        const char* name;
        void (*function)(benchmark::State&);
    };
    const Entry entries[] = {{"Paint", BM_Paint},
                             {"WheelNotchAtCursor", BM_WheelNotchAtCursor},
                             {"PivotAtCursor", BM_PivotAtCursor},
                             {"PickOrthographic", BM_PickOrthographic},
                             {"PickPerspective", BM_PickPerspective}};
    for (const Entry& e : entries) {
        benchmark::RegisterBenchmark(e.name, e.function)->Unit(benchmark::kMicrosecond);
    }
    FastestRuns reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}

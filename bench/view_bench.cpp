// Benchmarks of what the view adds to a full update: the analysis values over the shading
// samples and their colour map, each against a full update, Fit against one pass over the
// control points, and one move of a drag (the point moved, the curves it reaches and the frame
// redrawn, the picture drawn) against a full update and a draw pass; the ratios are printed
// after the run.
#include "bench/bench_surfaces.h"
#include "bench/bench_units.h"
#include "render/colour_map.h"
#include "render/draw.h"
#include "render/picking.h"
#include "render/view_fit.h"
#include "surface/bspline_surface.h"
#include "surface/surface_samples.h"
#include "tests/support/offscreen_gl.h"

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 200;

void BM_FullUpdate(benchmark::State& state) {
    benchmarkFullUpdate(state, kSide);
}

void BM_Analysis(benchmark::State& state) {
    const BSplineSurface s(bumpySurfaceData(kSide));
    std::size_t samples = 0;
    for (auto _ : state) {
        const LatticeSamples analysed = shadingSamples(s);
        samples = analysed.points.size();
        benchmark::DoNotOptimize(analysed.gaussian.data());
    }
    state.counters["samples"] = static_cast<double>(samples);
}

void BM_ColourMap(benchmark::State& state) {
    const LatticeSamples analysed = shadingSamples(BSplineSurface(bumpySurfaceData(kSide)));
    for (auto _ : state) {
        const ValueColours coloured = colourByValue(analysed.gaussian, "Gaussian Curvature");
        benchmark::DoNotOptimize(coloured.colours.data());
    }
}

void BM_Zebra(benchmark::State& state) {
    const LatticeSamples analysed = shadingSamples(BSplineSurface(bumpySurfaceData(kSide)));
    for (auto _ : state) {
        const std::vector<float> stripes = zebraCoordinates(analysed.normals, 16);
        benchmark::DoNotOptimize(stripes.data());
    }
}

// A camera turned about both axes, as a user leaves it.
Matrix4 turnedCamera() {
    const double a = 0.4, b = -1.1, ca = std::cos(a), sa = std::sin(a), cb = std::cos(b),
                 sb = std::sin(b);
    return {cb, sa * sb, -ca * sb, 0, 0, ca, sa, 0, sb, -sa * cb, ca * cb, 0, 3, -2, 0, 1};
}

void BM_Fit(benchmark::State& state) {
    const BSplineSurface s(bumpySurfaceData(kSide));
    const Matrix4 camera = turnedCamera();
    for (auto _ : state) {
        EyeExtent extent(camera);
        for (const std::vector<Point3>& row : s.controlGrid()) {
            extent.add(row.data(), row.size());
        }
        benchmark::DoNotOptimize(extent.fit(200, 100, 6000, 0.05));
    }
}

// The least a fit must do: one pass over the control points that bounds them.
void BM_ControlPointPass(benchmark::State& state) {
    const BSplineSurface s(bumpySurfaceData(kSide));
    for (auto _ : state) {
        double low[3] = {std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::infinity()};
        double high[3] = {-low[0], -low[1], -low[2]};
        for (const std::vector<Point3>& row : s.controlGrid()) {
            for (const Point3& p : row) {
                low[0] = std::min(low[0], p.x);
                high[0] = std::max(high[0], p.x);
                low[1] = std::min(low[1], p.y);
                high[1] = std::max(high[1], p.y);
                low[2] = std::min(low[2], p.z);
                high[2] = std::max(high[2], p.z);
            }
        }
        benchmark::DoNotOptimize(low);
        benchmark::DoNotOptimize(high);
    }
}

// A 200 x 200 surface updated on an empty table, in view of an offscreen context.
struct DrawnSurface {
    explicit DrawnSurface(benchmark::State& state)
        : gl(800, 600), surface(bumpySurfaceData(kSide)) {
        if (!gl.ok()) {
            state.SkipWithError("no offscreen OpenGL context");
            return;
        }
        setViewportRect(0, 0, gl.width(), gl.height());
        glViewport(0, 0, gl.width(), gl.height());
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, kSide, -1, kSide, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        surface.update();
    }
    bool ok() const { return gl.ok(); }
    static void draw() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawDisplayObjects(GL_RENDER);
        glFinish();
    }

    const EmptyTable empty;
    OffscreenGL gl;
    BSplineSurface surface;
};

// Today's cost of showing a change: a full update and a draw pass.
void BM_UpdateAndDraw(benchmark::State& state) {
    DrawnSurface shown(state);
    if (!shown.ok()) {
        return;
    }
    for (auto _ : state) {
        shown.surface.update();
        DrawnSurface::draw();
    }
}

// Moves of a live drag on surface s: the point moved, the curves it reaches and the frame
// follow, and with `drawn` the picture is drawn.
void dragMoves(benchmark::State& state, BSplineSurface& s, bool drawn) {
    s.selectControlPoint(s.getControlPointIds().idAt(kSide / 2, kSide / 3));
    double sign = 1.0;
    for (auto _ : state) {
        s.dragSelectedPoint({0.01 * sign, 0.02, 0.05 * sign});
        s.followDrag();
        if (drawn) {
            DrawnSurface::draw();
        }
        sign = -sign;
    }
}

void BM_DragMove(benchmark::State& state) {
    DrawnSurface shown(state);
    if (shown.ok()) {
        dragMoves(state, shown.surface, true);
    }
}

// The same moves without the draw: what the surface redoes for them.
void BM_DragUpdate(benchmark::State& state) {
    const EmptyTable empty;
    BSplineSurface s(bumpySurfaceData(kSide));
    s.update();
    dragMoves(state, s, false);
}

// Prints how the view's additions compare with their yardsticks, from the fastest runs.
void printRatios(const FastestRuns& runs) {
    const auto time = [&runs](const char* name) { return runs.seconds(name); };
    const double update = time("FullUpdate");
    std::printf("\nAt %d x %d bicubic control points, against a full update of %.1f us:\n", kSide,
                kSide, update * 1e6);
    std::printf("  analysis values over the shading samples %8.1f us  %.2fx\n",
                time("Analysis") * 1e6, time("Analysis") / update);
    std::printf("  colour map of one analysis value         %8.1f us  %.2fx\n",
                time("ColourMap") * 1e6, time("ColourMap") / update);
    std::printf("  zebra stripe coordinates                 %8.1f us  %.2fx\n", time("Zebra") * 1e6,
                time("Zebra") / update);
    const double pass = time("ControlPointPass");
    std::printf("Fit %.1f us against one pass over the control points %.1f us: %.2fx\n",
                time("Fit") * 1e6, pass * 1e6, time("Fit") / pass);
    const double yardstick = time("UpdateAndDraw");
    std::printf("A drag move (point, curves, frame, draw) %.2f ms against a full update and a "
                "draw pass %.2f ms: %.2fx\n",
                time("DragMove") * 1e3, yardstick * 1e3, time("DragMove") / yardstick);
    std::printf("  of which the point, curves and frame %.1f us against a full update: %.2fx\n",
                time("DragUpdate") * 1e6, time("DragUpdate") / update);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    struct Entry {
        const char* name;
        void (*function)(benchmark::State&);
    };
    const Entry entries[] = {{"FullUpdate", BM_FullUpdate},
                             {"Analysis", BM_Analysis},
                             {"ColourMap", BM_ColourMap},
                             {"Zebra", BM_Zebra},
                             {"Fit", BM_Fit},
                             {"ControlPointPass", BM_ControlPointPass},
                             {"UpdateAndDraw", BM_UpdateAndDraw},
                             {"DragMove", BM_DragMove},
                             {"DragUpdate", BM_DragUpdate}};
    for (const Entry& e : entries) {
        benchmark::RegisterBenchmark(e.name, e.function)->Unit(benchmark::kMicrosecond);
    }
    FastestRuns reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}

// Benchmarks of moving many control points: one move of a drag of a selection of 1, 100 and
// 10,000 points of a 200 x 200 bicubic surface, with and without a falloff of radius 5 (the
// points placed, the curves they reach and the frame redrawn, the colours shown, and with the
// picture painted by the view's kept pass, or by the batched draw pass it replays), against a
// full update (and a full update and the same paint); a rubber band over
// every point of a 1000 x 1000 surface against a full update of it; and the bytes an undo step
// of a 10,000-point drag holds per point. The ratios are printed after the run.
#include "app/undo_history.h"
#include "bench/bench_surfaces.h"
#include "bench/bench_units.h"
#include "render/draw.h"
#include "render/draw_cache.h"
#include "render/picking.h"
#include "surface/bspline_surface.h"
#include "surface/point_move.h"
#include "surface/point_selection.h"
#include "tests/support/offscreen_gl.h"

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// FastestRuns by the whole name, arguments included ("Move/100/5").
class FastestByName : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            const double seconds = run.GetAdjustedRealTime() * unitSeconds(run.time_unit);
            const std::string name = run.benchmark_name();
            const auto found = fastest_.find(name);
            if (found == fastest_.end() || seconds < found->second) {
                fastest_[name] = seconds;
            }
        }
    }
    double seconds(const std::string& name) const {
        const auto found = fastest_.find(name);
        return found == fastest_.end() ? NAN : found->second;
    }

private:
    std::map<std::string, double> fastest_;
};

constexpr int kSide = 200;
constexpr int kBigSide = 1000;

// How a picture is drawn: the batched pass over the table, or the pass the view keeps between
// frames (which records the table anew whenever it changed, as on every move of a drag).
enum class Paint { Batched, Kept };

// A 200 x 200 surface updated on an empty table, in view of an offscreen context.
struct DrawnSurface {
    explicit DrawnSurface(benchmark::State& state, int side = kSide)
        : gl(800, 600), surface(bumpySurfaceData(side)) {
        if (!gl.ok()) {
            state.SkipWithError("no offscreen OpenGL context");
            return;
        }
        setViewportRect(0, 0, gl.width(), gl.height());
        glViewport(0, 0, gl.width(), gl.height());
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, side, -1, side, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        surface.update();
    }
    ~DrawnSurface() {
        if (gl.ok()) {
            cache.releaseBuffers();
        }
    }
    DrawnSurface(const DrawnSurface&) = delete;
    DrawnSurface& operator=(const DrawnSurface&) = delete;
    bool ok() const { return gl.ok(); }
    void draw(Paint paint) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (paint == Paint::Kept) {
            cache.draw(displayObjectTable());
        } else {
            drawDisplayObjects(GL_RENDER);
        }
        glFinish();
    }

    const EmptyTable empty;
    OffscreenGL gl;
    BSplineSurface surface;
    DisplayDrawCache cache;
};

// A square block of `count` points (1, 100 or 10,000) in the middle of the grid.
PointSelection block(int count) {
    PointSelection s(kSide, kSide);
    int side = 1;
    while (side * side < count) {
        ++side;
    }
    const int first = (kSide - side) / 2;
    for (int row = first; row < first + side; ++row) {
        for (int column = first; column < first + side; ++column) {
            s.set(row, column, true);
        }
    }
    return s;
}

void BM_FullUpdate(benchmark::State& state) {
    benchmarkFullUpdate(state, kSide);
}

void updatesAndDraws(benchmark::State& state, Paint paint) {
    DrawnSurface shown(state);
    if (!shown.ok()) {
        return;
    }
    for (auto _ : state) {
        shown.surface.update();
        shown.draw(paint);
    }
}

void BM_UpdateAndDraw(benchmark::State& state) {
    updatesAndDraws(state, Paint::Batched);
}

void BM_UpdateAndPaint(benchmark::State& state) {
    updatesAndDraws(state, Paint::Kept);
}

// Moves of a live drag of the block: placed, followed, coloured, and with `drawn` the picture.
void moves(benchmark::State& state, BSplineSurface& s, DrawnSurface* drawn, Paint paint) {
    const PointSelection selection = block(static_cast<int>(state.range(0)));
    const PointMove move(s, selection, {static_cast<double>(state.range(1)), FalloffShape::Smooth},
                         false);
    const std::array<int, 4> box = move.indexBox();
    SelectionColours shown;
    std::string reason;
    double sign = 1.0;
    for (auto _ : state) {
        move.moveBy(s, {0.01 * sign, 0.02, 0.05 * sign}, reason);
        s.followMove(box[0], box[1], box[2], box[3]);
        showSelectionColours(s, selection, &move, shown);
        if (drawn != nullptr) {
            drawn->draw(paint);
        }
        sign = -sign;
    }
    state.counters["moved"] = static_cast<double>(move.targets().size());
}

void BM_MoveAndDraw(benchmark::State& state) {
    DrawnSurface shown(state);
    if (shown.ok()) {
        moves(state, shown.surface, &shown, Paint::Batched);
    }
}

void BM_MoveAndPaint(benchmark::State& state) {
    DrawnSurface shown(state);
    if (shown.ok()) {
        moves(state, shown.surface, &shown, Paint::Kept);
    }
}

void BM_Move(benchmark::State& state) {
    const EmptyTable empty;
    BSplineSurface s(bumpySurfaceData(kSide));
    s.update();
    moves(state, s, nullptr, Paint::Batched);
}

void BM_BigFullUpdate(benchmark::State& state) {
    const EmptyTable empty;
    BSplineSurface s(bumpySurfaceData(kBigSide));
    s.update();
    for (auto _ : state) {
        s.update();
    }
}

// A rubber band around the whole 1000 x 1000 surface, seen from the top in an 800 x 600 view.
void BM_BigRubberBand(benchmark::State& state) {
    const BSplineSurface s(bumpySurfaceData(kBigSide));
    WindowProjection view;
    view.modelview = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double k = 2.0 / (kBigSide + 2);
    view.projection = {k, 0, 0, 0, 0, k, 0, 0, 0, 0, -0.01, 0, -1 + k, -1 + k, 0, 1};
    view.viewportWidth = 800;
    view.viewportHeight = 600;
    // The blocks are built when the band starts (BigBandBlocks); this is its release.
    const GridBlocks blocks(s.controlGrid());
    std::size_t found = 0;
    // The view keeps its selection and clears it for a band that replaces it.
    PointSelection selection(kBigSide, kBigSide);
    for (auto _ : state) {
        selection.clear();
        selectInWindowRect(selection, s.controlGrid(), blocks, view, -1, -1, 801, 601);
        found = selection.count();
        benchmark::DoNotOptimize(found);
    }
    state.counters["selected"] = static_cast<double>(found);
}

void BM_BigBandBlocks(benchmark::State& state) {
    const BSplineSurface s(bumpySurfaceData(kBigSide));
    for (auto _ : state) {
        const GridBlocks blocks(s.controlGrid());
        benchmark::DoNotOptimize(blocks.blocks().data());
    }
}

// The same with the reference that Open keeps in the editor, which hears of every moved point.
void BM_MoveKept(benchmark::State& state) {
    const EmptyTable empty;
    BSplineSurface s(bumpySurfaceData(kSide));
    s.update();
    const std::shared_ptr<KeptSurface> reference = s.keep();
    moves(state, s, nullptr, Paint::Batched);
}

void printRatios(const FastestByName& runs) {
    const auto time = [&runs](const std::string& name) { return runs.seconds(name); };
    const double update = time("FullUpdate");
    const double updateAndDraw = time("UpdateAndDraw");
    const double updateAndPaint = time("UpdateAndPaint");
    std::printf("\nA drag move of a selection of a %d x %d bicubic surface, against a full "
                "update of %.2f ms (and a full update and the view's kept paint pass of %.2f ms, "
                "or the batched draw pass of %.2f ms):\n",
                kSide, kSide, update * 1e3, updateAndPaint * 1e3, updateAndDraw * 1e3);
    for (const int count : {1, 100, 10000}) {
        for (const int radius : {0, 5}) {
            char args[32];
            std::snprintf(args, sizeof args, "/%d/%d", count, radius);
            const double move = time(std::string("Move") + args);
            const double painted = time(std::string("MoveAndPaint") + args);
            const double drawn = time(std::string("MoveAndDraw") + args);
            const double kept = time(std::string("MoveKept") + args);
            std::printf("  %5d points, falloff %d: move %5.2f ms %.2fx   with its paint %6.2f "
                        "ms %.2fx   (batched pass %6.2f ms %.2fx)   move with the reference "
                        "kept %.2fx\n",
                        count, radius, move * 1e3, move / update, painted * 1e3,
                        painted / updateAndPaint, drawn * 1e3, drawn / updateAndDraw,
                        kept / update);
        }
    }
    std::printf("A rubber band over all %d x %d points %.2f ms against a full update of it "
                "%.2f ms: %.2fx\n",
                kBigSide, kBigSide, time("BigRubberBand") * 1e3, time("BigFullUpdate") * 1e3,
                time("BigRubberBand") / time("BigFullUpdate"));
    std::printf("  (its block boxes, built when the band starts: %.2f ms)\n",
                time("BigBandBlocks") * 1e3);
    // The undo step of a 10,000-point drag.
    std::vector<PointChange> changes(10000);
    MovePointsStep step("Move Points", std::move(changes));
    std::printf("The undo step of a 10000-point drag holds %zu bytes: %.1f bytes a point\n",
                step.bytes(), static_cast<double>(step.bytes()) / 10000.0);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("FullUpdate", BM_FullUpdate)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("UpdateAndDraw", BM_UpdateAndDraw)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("UpdateAndPaint", BM_UpdateAndPaint)
        ->Unit(benchmark::kMillisecond);
    for (auto* b : {benchmark::RegisterBenchmark("Move", BM_Move),
                    benchmark::RegisterBenchmark("MoveKept", BM_MoveKept),
                    benchmark::RegisterBenchmark("MoveAndDraw", BM_MoveAndDraw),
                    benchmark::RegisterBenchmark("MoveAndPaint", BM_MoveAndPaint)}) {
        b->ArgsProduct({{1, 100, 10000}, {0, 5}})->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BigFullUpdate", BM_BigFullUpdate)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BigRubberBand", BM_BigRubberBand)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BigBandBlocks", BM_BigBandBlocks)->Unit(benchmark::kMillisecond);
    FastestByName reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}

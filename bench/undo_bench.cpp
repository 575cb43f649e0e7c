// Benchmarks of the undo history: the memory that many drags keep, and the time to undo and
// redo one drag, alone and with the update that shows it, for grids from 10 x 10 to 1000 x 1000.
#include "app/undo_history.h"
#include "render/display_table.h"
#include "surface/bspline_surface.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>

namespace {

const int kSizes[] = {10, 100, 1000};

SurfaceFileData gridData(int n) {
    SurfaceFileData data;
    data.orderU = 4;
    data.orderV = 4;
    data.grid.resize(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            data.grid[j].emplace_back(i, j, std::sin(0.1 * i) * std::cos(0.07 * j));
        }
    }
    return data;
}

// One drag as the view records it: the point moved, then its step.
void drag(BSplineSurface& s, UndoHistory& h, int k, int n) {
    const int row = k % n;
    const int column = (k / n) % n;
    const Point3 from = s.getGrid()[row][column];
    const Point3 to = from + Point3(0.5, 0.25, 1.0);
    s.setControlPoint(row, column, to);
    h.push(std::make_unique<MovePointStep>(row, column, from, to));
}

std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

void BM_UndoRedoDrag(benchmark::State& state, int n) {
    BSplineSurface s(gridData(n));
    UndoHistory h;
    drag(s, h, 7, n);
    for (auto _ : state) {
        h.undo(s);
        h.redo(s);
    }
    benchmark::DoNotOptimize(s.getEvalPoint());
}

// Undo and redo each followed by the update the editor runs to show the point where it is.
void BM_UndoRedoDragShown(benchmark::State& state, int n) {
    freeAllDisplayObjects();
    auto s = std::make_unique<BSplineSurface>(gridData(n));
    s->update();
    UndoHistory h;
    drag(*s, h, 7, n);
    s->update();
    for (auto _ : state) {
        h.undo(*s);
        s->update();
        h.redo(*s);
        s->update();
    }
    s.reset();
    freeAllDisplayObjects();
}

struct Figures {
    std::map<std::string, double> seconds;
};

class Reporter : public benchmark::ConsoleReporter {
public:
    explicit Reporter(Figures& figures) : figures(figures) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            const double t = run.GetAdjustedRealTime() * 1e-9; // nanoseconds by default
            double& best = figures.seconds[run.run_name.str()];
            if (best == 0.0 || t < best) {
                best = t;
            }
        }
    }

private:
    Figures& figures;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int n : kSizes) {
        benchmark::RegisterBenchmark(("UndoRedoDrag/" + std::to_string(n)).c_str(),
                                     BM_UndoRedoDrag, n);
        benchmark::RegisterBenchmark(("UndoRedoDragShown/" + std::to_string(n)).c_str(),
                                     BM_UndoRedoDragShown, n);
    }
    Figures figures;
    Reporter reporter(figures);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Memory of 10,000 drags on a 1000 x 1000 surface: what the history keeps, counted by the
    // allocator, beside the grid itself.
    {
        BSplineSurface s(gridData(1000));
        const std::size_t before = heapInUse();
        UndoHistory h;
        for (int k = 0; k < 10000; ++k) {
            drag(s, h, k, 1000);
        }
        const double kept = static_cast<double>(heapInUse() - before) / 1048576.0;
        std::printf("\nUndo history after 10,000 drags on 1000 x 1000: %zu steps kept, %.3f MiB "
                    "allocated (%.3f MiB counted by the history); the grid is %.1f MiB\n",
                    h.count(), kept, h.bytes() / 1048576.0,
                    1000.0 * 1000.0 * sizeof(Point3) / 1048576.0);
    }
    const auto at = [&figures](const char* name, int n) {
        return figures.seconds[std::string(name) + "/" + std::to_string(n)];
    };
    std::printf("Undo + redo of one drag step%30s%24s\n", "history alone", "with the update");
    for (int n : kSizes) {
        std::printf("%5d x %-5d %38.1f ns %20.2f ms\n", n, n, at("UndoRedoDrag", n) * 1e9,
                    at("UndoRedoDragShown", n) * 1e3);
    }
    std::printf("history alone, 1000 x 1000 against 10 x 10: %.2fx\n",
                at("UndoRedoDrag", 1000) / at("UndoRedoDrag", 10));
    return 0;
}

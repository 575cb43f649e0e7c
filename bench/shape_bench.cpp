// Benchmarks of the shape operations on n x n surfaces of order 4: degree elevation and
// refinement per output control point against today's single knot insertion per point, their
// growth from 50 x 50 to 400 x 400, and the removal of one knot against one insertion.
#include "bench/bench_units.h"
#include "surface/bspline_surface.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Times knot insertion, degree elevation, refinement and knot removal on square grids and compares
// them by time per resulting point. registerAll gives each pair of operation and size a name such
// as "Insert/50", timeOperation runs it and attaches the per_point counter, and ShapeReporter
// stores the fastest run under that name. Once all have run, printTables looks the figures up by
// the same names, so the prefixes must agree in both places, and the sizes 50 and 400 must stay in
// this list for the growth line. A benchmark that did not run shows as nan.
const int kSizes[] = {50, 100, 200, 400};

// The heights vary with both indices and depend on nothing else, so every run works on the same
// uneven grid. No knots are set here.
SurfaceFileData bumpy(int n) {
    SurfaceFileData data;
    data.orderU = 4;
    data.orderV = 4;
    data.grid.assign(n, std::vector<Point3>(n));
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            data.grid[j][i] = Point3(i, j, std::sin(0.7 * i + 0.3) * std::cos(1.3 * j - 0.2));
        }
    }
    return data;
}

// The same surface with 0.37 inserted once in U, as data: removing 0.37 gives bumpy(n) back.
SurfaceFileData withInsertedKnot(int n) {
    BSplineSurface s(bumpy(n));
    s.insertSurfaceKnot(ParamDirection::U, 0.37);
    SurfaceFileData data;
    data.orderU = 4;
    data.orderV = 4;
    // The knots have to travel with the grid: 0.37 must be among them for the removal to find it.
    data.knotsU = s.getKnotsU();
    data.knotsV = s.getKnotsV();
    data.grid = s.getGrid();
    return data;
}

// Runs `operation` on a fresh surface from data in every iteration (the copy not timed) and
// reports the time per control point of the result.
template <class Operation>
void timeOperation(benchmark::State& state, const SurfaceFileData& data, Operation operation) {
    // Declared outside the loop so that the assignment below, which also gives up the previous
    // result, falls into paused time.
    BSplineSurface s;
    std::size_t points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s = BSplineSurface(data);
        state.ResumeTiming();
        operation(s);
        state.PauseTiming();
        const ControlGrid g = s.getGrid();
        // Counted after the operation, so it is the size of the result: one insertion in U turns
        // 50 x 50 into 50 x 51, or 2550 points.
        points = g.size() * g[0].size();
        state.ResumeTiming();
    }
    // The rate multiplies the points by the iterations and divides by the time; kInvert turns that
    // into seconds per point. 2550 points in 51 microseconds an iteration give 20 ns.
    state.counters["per_point"] = benchmark::Counter(static_cast<double>(points),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// The yardstick for the others: the tables print their times as multiples of this one.
void BM_Insert(benchmark::State& state, int n) {
    timeOperation(state, bumpy(n),
                  [](BSplineSurface& s) { s.insertSurfaceKnot(ParamDirection::U, 0.37); });
}

void BM_Elevate(benchmark::State& state, int n) {
    timeOperation(state, bumpy(n), [](BSplineSurface& s) {
        std::string reason;
        s.elevateDegree(ParamDirection::U, 1, reason);
    });
}

// As BM_Elevate, but in V, where neighbouring control points lie in different rows of the grid.
void BM_ElevateV(benchmark::State& state, int n) {
    timeOperation(state, bumpy(n), [](BSplineSurface& s) {
        std::string reason;
        s.elevateDegree(ParamDirection::V, 1, reason);
    });
}

void BM_Refine(benchmark::State& state, int n) {
    timeOperation(state, bumpy(n), [](BSplineSurface& s) {
        std::string reason;
        s.refine(ParamDirection::U, 2, reason);
    });
}

void BM_Remove(benchmark::State& state, int n) {
    timeOperation(state, withInsertedKnot(n), [](BSplineSurface& s) {
        std::string reason;
        // Each iteration needs its own copy holding 0.37, since a successful removal uses the knot
        // up. A refusal prints its reason and the loop goes on, with the attempt still in the
        // timing.
        if (!s.removeKnot(ParamDirection::U, 0.37, 1, s.defaultRemovalTolerance(), reason)) {
            std::fprintf(stderr, "%s\n", reason.c_str());
        }
    });
}

// Keeps the fastest run of each benchmark (on a shared machine other work only adds time) and
// prints the ratios at the end.
class ShapeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the library also reports aggregates such as mean and median; those
            // are not runs and must not compete for the best time.
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            Best& b = best[run.run_name.str()];
            // The adjusted time is per iteration in the unit of the run, here milliseconds, so it
            // is brought to seconds before it is stored.
            const double seconds = run.GetAdjustedRealTime() * unitSeconds(run.time_unit);
            const auto counter = run.counters.find("per_point");
            const double perPoint = counter == run.counters.end() ? NAN : counter->second.value;
            // Written as a negation because a new entry holds NAN: every comparison with NAN is
            // false, so the first run is accepted, which seconds < b.seconds would never do.
            if (!(b.seconds <= seconds)) {
                b.seconds = seconds;
                // Taken from the same run as the time, so the two figures of an entry belong
                // together.
                b.perPoint = perPoint;
            }
        }
    }

    // Call it after the benchmarks have run, as it reads only what ReportRuns has stored.
    void printTables() const {
        std::printf("\nPer control point of the result, order 4 (one knot insertion: per point of "
                    "the grid it gives)\n");
        std::printf("%-10s %14s %14s %14s %14s\n", "grid", "insert U", "elevate U", "elevate V",
                    "refine U x2");
        for (int n : kSizes) {
            const std::string s = std::to_string(n);
            const double insert = perPoint("Insert/" + s);
            std::printf("%4d x %-4d %11.2f ns %s %s %s\n", n, n, insert * 1e9,
                        against(perPoint("Elevate/" + s), insert).c_str(),
                        against(perPoint("ElevateV/" + s), insert).c_str(),
                        against(perPoint("Refine/" + s), insert).c_str());
        }
        std::printf("growth per point from 50 x 50 to 400 x 400: insert %.2fx, elevate %.2fx, "
                    "refine %.2fx\n",
                    growth("Insert/"), growth("Elevate/"), growth("Refine/"));
        std::printf("\nRemoving one knot in U against inserting one (whole operation)\n");
        for (int n : kSizes) {
            const std::string s = std::to_string(n);
            const double insert = seconds("Insert/" + s);
            const double remove = seconds("Remove/" + s);
            // Times of the whole operation, not per point: 0.2 ms to insert and 0.3 ms to remove
            // print as 1.50x.
            std::printf("%4d x %-4d insert %8.3f ms   remove %8.3f ms (%.2fx)\n", n, n,
                        insert * 1e3, remove * 1e3, remove / insert);
        }
    }

private:
    struct Best {
        double seconds = NAN;
        double perPoint = NAN;
    };

    double seconds(const std::string& name) const {
        const auto b = best.find(name);
        // NAN passes through the ratios and prints as nan, so a filtered run still gets its full
        // table.
        return b == best.end() ? NAN : b->second.seconds;
    }
    double perPoint(const std::string& name) const {
        const auto b = best.find(name);
        return b == best.end() ? NAN : b->second.perPoint;
    }
    // From 50 to 400 the grid has 64 times the points; 1.00x means that the time grew exactly in
    // step with them.
    double growth(const std::string& prefix) const {
        return perPoint(prefix + "400") / perPoint(prefix + "50");
    }
    // "t ns (ratio x)": ours per point and as a multiple of the insertion's.
    static std::string against(double ours, double insert) {
        char buffer[64];
        // 30 ns against an insertion of 20 ns gives "30.00 ns (1.50x)". snprintf cuts off anything
        // beyond the buffer.
        std::snprintf(buffer, sizeof buffer, "%6.2f ns (%.2fx)", ours * 1e9, ours / insert);
        return buffer;
    }

    std::map<std::string, Best> best;
};

void registerAll() {
    for (int n : kSizes) {
        const std::string s = std::to_string(n);
        for (const auto& [name, function] :
             std::vector<std::pair<std::string, void (*)(benchmark::State&, int)>>{
                 {"Insert/", BM_Insert},
                 {"Elevate/", BM_Elevate},
                 {"ElevateV/", BM_ElevateV},
                 {"Refine/", BM_Refine},
                 {"Remove/", BM_Remove}}) {
            // n is bound to the benchmark as an extra argument, so it does not become part of the
            // name; the size in the name comes from s alone.
            benchmark::RegisterBenchmark((name + s).c_str(), function, n)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Initialize comes first because it takes the library's own flags, such as the filter, out of
    // argv before anything runs.
    benchmark::Initialize(&argc, argv);
    registerAll();
    ShapeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTables();
    benchmark::Shutdown();
    return 0;
}

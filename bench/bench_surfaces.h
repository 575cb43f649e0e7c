// The surfaces the benchmark programs measure on.
#pragma once

#include "io/surface_file_data.h"
#include "render/display_table.h"
#include "surface/bspline_surface.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// A bicubic surface over n x n control points (x = column, y = row) with a gentle relief, its
// knots left to the default clamped uniform ones.
inline SurfaceFileData bumpySurfaceData(int n) {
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

// Starts and ends on an empty display table, so that an update sees only its own surface.
struct EmptyTable {
    EmptyTable() { freeAllDisplayObjects(); }
    ~EmptyTable() { freeAllDisplayObjects(); }
    EmptyTable(const EmptyTable&) = delete;
    EmptyTable& operator=(const EmptyTable&) = delete;
};

// The yardstick the surface benchmarks give their ratios against: the full update of
// bumpySurfaceData(side), on an empty table.
inline void benchmarkFullUpdate(benchmark::State& state, int side) {
    const EmptyTable empty;
    BSplineSurface s(bumpySurfaceData(side));
    s.update();
    for (auto _ : state) {
        s.update();
    }
}

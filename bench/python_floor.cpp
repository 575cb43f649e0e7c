// The C++ side of the Python module's benchmark: the same evaluations the module runs, called
// directly, so that bench/python_bench.py can give the module's figures as ratios to them.
//   velorin-python-floor FILE PAIRS THREADS LATTICE
// evaluates FILE with SurfaceProbe::sumPoint, as the module's evaluate does, at PAIRS parameter
// pairs (u = frac(k phi), v = frac(k sqrt 2)) on one thread and on THREADS, and samples a
// LATTICE x LATTICE lattice; prints the fastest of five runs of each, in seconds, as one JSON
// object.
#include "io/surface_file_reader.h"
#include "surface/bspline_surface.h"
#include "surface/surface_probe.h"
#include "surface/surface_samples.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <thread>
#include <vector>

namespace {

template <class Work> double fastest(Work work) {
    double best = 1e300;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: velorin-python-floor FILE PAIRS THREADS LATTICE\n");
        return 2;
    }
    SurfaceFileReader reader;
    if (!reader.read(argv[1])) {
        std::fprintf(stderr, "%s: %s\n", argv[1], reader.error().c_str());
        return 1;
    }
    const BSplineSurface surface(std::move(reader.data));
    const SurfaceProbe probe(surface);
    if (!probe.valid()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], probe.reason().c_str());
        return 1;
    }
    const long n = std::atol(argv[2]);
    const int threads = std::max(1, std::atoi(argv[3]));
    const int lattice = std::max(2, std::atoi(argv[4]));
    std::vector<double> u(static_cast<std::size_t>(n));
    std::vector<double> v(static_cast<std::size_t>(n));
    for (long k = 0; k < n; ++k) {
        double whole = 0.0;
        u[static_cast<std::size_t>(k)] = std::modf(k * 0.6180339887498949, &whole);
        v[static_cast<std::size_t>(k)] = std::modf(k * 1.4142135623730951, &whole);
    }
    std::vector<double> out(3 * static_cast<std::size_t>(n));
    auto range = [&](long begin, long end) {
        for (long k = begin; k < end; ++k) {
            const Point3 p =
                probe.sumPoint(u[static_cast<std::size_t>(k)], v[static_cast<std::size_t>(k)]);
            out[3 * static_cast<std::size_t>(k)] = p.x;
            out[3 * static_cast<std::size_t>(k) + 1] = p.y;
            out[3 * static_cast<std::size_t>(k) + 2] = p.z;
        }
    };
    const double one = fastest([&] { range(0, n); });
    const double many = fastest([&] {
        std::vector<std::thread> pool;
        const long chunk = (n + threads - 1) / threads;
        for (int t = 1; t < threads; ++t) {
            const long begin = std::min(n, t * chunk);
            pool.emplace_back(range, begin, std::min(n, begin + chunk));
        }
        range(0, std::min(n, chunk));
        for (std::thread& t : pool) {
            t.join();
        }
    });
    const std::vector<double> r = surface.getParamRanges();
    const std::vector<double> us = latticeParams(r[0], r[1], lattice);
    const std::vector<double> vs = latticeParams(r[2], r[3], lattice);
    std::vector<double> grid(3 * static_cast<std::size_t>(lattice) * lattice);
    const double sampled = fastest([&] {
        sampleLattice(surface, us, vs, [&](int j, const SampleValues* values) {
            for (int i = 0; i < lattice; ++i) {
                double* at = grid.data() + (static_cast<std::size_t>(i) * lattice + j) * 3;
                at[0] = values[i].point.x;
                at[1] = values[i].point.y;
                at[2] = values[i].point.z;
            }
        });
    });
    // What one control grid of lattice x lattice points costs the heap, the unit in which the
    // module's copies of an array are counted.
    const std::size_t heapBefore = mallinfo2().uordblks + mallinfo2().hblkhd;
    ControlGrid copy(static_cast<std::size_t>(lattice),
                     std::vector<Point3>(static_cast<std::size_t>(lattice)));
    const std::size_t heapAfter = mallinfo2().uordblks + mallinfo2().hblkhd;
    std::printf("{\"pairs\": %ld, \"threads\": %d, \"eval_one_thread\": %.6g, "
                "\"eval_threads\": %.6g, \"lattice\": %d, \"lattice_time\": %.6g, "
                "\"grid_heap_bytes\": %zu}\n",
                n, threads, one, many, lattice, sampled, heapAfter - heapBefore);
    return 0;
}

// Closest points of many measured points, started from their neighbours' and spread over
// threads, each thread with its own projector.
#include "surface/point_deviation.h"

#include "surface/arcs.h"
#include "surface/deviation.h"
#include "surface/surface_samples.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace {

// Lines a direction of the lattice the first searches of a thread start from.
constexpr int kStartLines = 17;
// Points a thread takes at the least: fewer are not worth a thread.
constexpr std::size_t kPointsPerThread = 20000;

struct StartLattice {
    std::vector<Point3> points;
    std::vector<ParamPoint> params;

    // Plain scan over squared distances, which order the samples as the true distances would
    // without a square root. On a tie the earlier sample stays, and with no samples the result is
    // a default ParamPoint.
    ParamPoint nearest(const Point3& p) const {
        double best = HUGE_VAL;
        ParamPoint at = params.empty() ? ParamPoint{} : params.front();
        for (std::size_t k = 0; k < points.size(); ++k) {
            const Point3 r = points[k] - p;
            const double d = dot(r, r);
            if (d < best) {
                best = d;
                at = params[k];
            }
        }
        return at;
    }
};

} // namespace

std::vector<double> pointDeviations(const BSplineSurface& surface,
                                    const std::vector<Point3>& points, int columns,
                                    const std::atomic<bool>* cancel,
                                    std::atomic<std::uint64_t>* progress) {
    // NaN goes in up front, so a point whose search fails or is never reached because of a cancel
    // needs no handling later.
    std::vector<double> values(points.size(), std::numeric_limits<double>::quiet_NaN());
    if (!surface.isUsable() || points.empty()) {
        return values;
    }
    const std::vector<double> r = surface.getParamRanges();
    const std::vector<double> us = latticeParams(r[0], r[1], kStartLines);
    const std::vector<double> vs = latticeParams(r[2], r[3], kStartLines);
    StartLattice lattice;
    sampleLattice(surface, us, vs, [&](int j, const SampleValues* row) {
        for (std::size_t i = 0; i < us.size(); ++i) {
            // A sample that is not finite is left out of both vectors together, so index k still
            // names a point and its own parameters.
            if (isFinitePoint(row[i].point)) {
                lattice.points.push_back(row[i].point);
                lattice.params.push_back({us[i], vs[static_cast<std::size_t>(j)]});
            }
        }
    });
    const std::size_t stride = columns > 1 ? static_cast<std::size_t>(columns) : 1;
    const auto work = [&](std::size_t begin, std::size_t end) {
        const SurfaceProjector projector(surface);
        // Where the searches of the last `stride` points ended, by their index modulo stride.
        std::vector<ParamPoint> ended(stride);
        std::vector<bool> have(stride, false);
        ParamPoint previous;
        bool havePrevious = false;
        constexpr std::size_t kStride = 4096;
        for (std::size_t k = begin; k < end; ++k) {
            if ((k - begin) % kStride == 0 && k > begin) {
                if (progress != nullptr) {
                    progress->fetch_add(kStride, std::memory_order_relaxed);
                }
                if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
                    return;
                }
            }
            // With a stride of 100, point 250 uses slot 50, last written by point 150, one row
            // earlier. If that search failed, the slot still holds the end of an older row's.
            const std::size_t slot = k % stride;
            const ParamPoint start = have[slot]     ? ended[slot]
                                     : havePrevious ? previous
                                                    : lattice.nearest(points[k]);
            const ClosestPoint c = projector.closest(points[k], start);
            if (c.found) {
                values[k] = c.distance;
                ended[slot] = c.at;
                have[slot] = true;
                previous = c.at;
                havePrevious = true;
            }
        }
    };
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
    const std::size_t cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    // The division rounds down: 19999 points give 0, raised to one part, and 50000 give at most
    // two.
    const std::size_t parts =
        std::max<std::size_t>(1, std::min(cores, points.size() / kPointsPerThread));
    if (parts == 1) {
        work(0, points.size());
        return values;
    }
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < parts; ++t) {
        // Each range ends where the next begins, so no point is skipped or measured twice: 70001
        // points in three parts split at 23333 and 46667. The threads write separate elements of
        // values and need no lock.
        threads.emplace_back(work, points.size() * t / parts, points.size() * (t + 1) / parts);
    }
    // The threads use this function's locals by reference, so they must be joined before it
    // returns.
    for (std::thread& thread : threads) {
        thread.join();
    }
    return values;
}

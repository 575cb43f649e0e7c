// Surfaces made from measured points: interpolation and least squares of a grid, least squares of
// scattered points, and the rebuild of a surface to other orders and counts, each with the
// deviation of its result. Plain values in and out: no display objects, no Qt.
#pragma once

#include "io/surface_file_data.h"
#include "kernel/point3.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the parameters of a grid's points follow from the distances between neighbours.
enum class FitParameterization { ChordLength, Centripetal, Uniform };

// The parameterization a command or a script names: "chord", "centripetal" or "uniform".
std::optional<FitParameterization> fitParameterizationNamed(std::string_view name);

// Points in the layout of a ".dat" points block: `rows` rows along V, each of `columns` points
// along U, row after row.
struct FitGrid {
    std::vector<Point3> points;
    int rows = 0;
    int columns = 0;
    const Point3& at(int row, int column) const {
        return points[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                      static_cast<std::size_t>(column)];
    }
};

struct FitOptions {
    // Orders in U and V; lowered to the point counts where those are fewer.
    int orderU = 4;
    int orderV = 4;
    // Control points in U and V for least squares; 0 for interpolation (grid only).
    int countU = 0;
    int countV = 0;
    FitParameterization parameterization = FitParameterization::ChordLength;
    // Weight of the fairing term (the squared second differences of the control net), relative
    // to the data: 0 for none, 1 where both weigh alike per term.
    double smoothing = 0.0;
    // Least squares of a grid: rounds of closest-point parameter correction after the plain fit.
    int correctionRounds = 4;
    // Least squares of a grid: rounds of reweighting toward the smallest maximum deviation
    // (Lawson's), after the corrections; the fit of the smallest maximum is kept.
    int minimaxRounds = 6;
    // Scattered points: at most this many fits, each after a parameter correction, stopping
    // when the RMS falls by less than 1 %.
    int scatteredRounds = 5;
    // For a fit on a thread of its own: set from another thread, the fit stops soon after and
    // returns false with kFitCancelled as the reason. Null: it runs to the end.
    const std::atomic<bool>* cancel = nullptr;
    // Counts the data points gone through, once a pass (a fit, a projection), for a progress
    // window. Null: not counted.
    std::atomic<std::uint64_t>* progress = nullptr;
};

// The reason a cancelled fit gives.
inline constexpr const char* kFitCancelled = "cancelled";

// What a fit gives: the surface (polynomial, clamped knots) and how far the data lie from it.
struct FitResult {
    SurfaceFileData surface;
    // Distances from the data points to the surface: at their fitted parameters for
    // interpolation, at their closest points otherwise.
    double maxDeviation = 0.0;
    double rmsDeviation = 0.0;
    // Fits solved after the first one (parameter corrections and reweightings).
    int rounds = 0;
};

// Global interpolation of a grid: the surface of options' orders with rows x columns control
// points through every point, parameters averaged over the rows and columns, knots by
// averaging. False with the reason for fewer than 2 points a way, coinciding points that leave
// no parameters, or a singular system.
bool interpolateGrid(const FitGrid& grid, const FitOptions& options, FitResult& result,
                     std::string& reason);

// Least squares of a grid into countU x countV control points (at least the orders, at most
// the point counts a way): knots by averaging for approximation, the corners through the
// corner points, rows then columns, then the parameters corrected by closest point and fitted
// again while the maximum deviation falls, then reweighted toward the smallest maximum.
bool approximateGrid(const FitGrid& grid, const FitOptions& options, FitResult& result,
                     std::string& reason);

// Least squares of points in no order into countU x countV control points: parameters from the
// best-fit plane of the points (or, with base, from the closest points on it), regularised,
// then corrected by closest point and fitted again (options.scatteredRounds).
bool fitScattered(const std::vector<Point3>& points, const FitOptions& options,
                  const SurfaceFileData* base, FitResult& result, std::string& reason);

// The surface sampled densely over its domain and fitted with options' orders and counts (the
// domain kept); to its own orders, counts and knots a polynomial surface comes back as it was.
// The deviation is that of dense samples of the original from the result (closest point).
bool rebuildSurface(const SurfaceFileData& original, const FitOptions& options, FitResult& result,
                    std::string& reason);

// The fewest control points, growing both ways together from the orders, whose rebuild lies
// within tolerance of the original; false when even the densest one tried does not.
bool rebuildWithinTolerance(const SurfaceFileData& original, const FitOptions& options,
                            double tolerance, FitResult& result, std::string& reason);

// The point of a polynomial or rational surface (complete knot vectors) nearest to p, searched
// from (u, v), which are left at its parameters; returns the distance. Local: from a poor
// start it may find a nearer point than its neighbours only.
double fittingClosestPoint(const SurfaceFileData& surface, const Point3& p, double& u, double& v);

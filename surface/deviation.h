// Closest points on a surface and the deviation of one surface from another: how far each
// sample of a surface lies from a reference surface, signed by the reference's normal.
#pragma once

#include "kernel/point3.h"
#include "surface/bspline_surface.h"

#include <cstddef>
#include <memory>
#include <vector>

// The point of a surface nearest to a given point.
struct ClosestPoint {
    // False when none was found (the surface is not usable, the search did not converge or
    // ended where the surface has no tangent plane and the point is not on it).
    bool found = false;
    ParamPoint at;
    Point3 point;
    // |given - point|, negative where the given point lies behind the surface (against its
    // normal Su x Sv at the closest point); 0 within the rounding of the surface's size.
    double distance = 0.0;
};

// Finds closest points on one surface, which must outlive it and stay unchanged. One projector
// serves one thread at a time (it samples its coarse lattice on first need).
class SurfaceProjector {
public:
    // Nothing is found on a surface that is not usable.
    explicit SurfaceProjector(const BSplineSurface& surface);
    ~SurfaceProjector();
    SurfaceProjector(const SurfaceProjector&) = delete;
    SurfaceProjector& operator=(const SurfaceProjector&) = delete;

    bool usable() const;
    // The closest point to p: Newton's method on the squared distance from `start` (clamped
    // into the domain), and where that fails, from the nearest point of the coarse lattice.
    // Converged to about 1e-14 of the domain in parameter.
    ClosestPoint closest(const Point3& p, ParamPoint start) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// The signed distance of every point to the reference, each searched from its own parameters:
// points[k] at params[k] (the same parameters taken in the reference's domain); NaN where no
// closest point was found.
std::vector<double> signedDeviations(const SurfaceProjector& reference,
                                     const std::vector<Point3>& points,
                                     const std::vector<ParamPoint>& params);

// The deviation of a surface from a reference over a lattice of samples.
struct DeviationSummary {
    // Over the samples with a closest point: the largest |d|, the root mean square and the
    // mean of d, and where the largest |d| is (in the surface's parameters).
    double max = 0.0;
    double rms = 0.0;
    double mean = 0.0;
    ParamPoint at;
    std::size_t samples = 0;
    // Samples of the surface without a value: no closest point, or no point of the surface.
    std::size_t unmatched = 0;
};

// Summarises signed distances (NaN counted as unmatched), params[k] being where values[k] was
// taken.
DeviationSummary summarizeDeviations(const std::vector<double>& values,
                                     const std::vector<ParamPoint>& params);

// The deviation of `surface` from `reference` over its grid x grid lattice (grid >= 2), both
// ends included. Every sample is unmatched when either surface is not usable.
DeviationSummary surfaceDeviation(const BSplineSurface& surface, const BSplineSurface& reference,
                                  int grid);

// From the nearest lattice sample on the screen to the exact parameters by Newton's method on
// the two window coordinates, whose Jacobian is the map's linear part times [Su Sv].
#include "surface/window_point.h"

#include "surface/surface_probe.h"

#include <algorithm>
#include <cmath>

// Turns a window position into surface parameters in two stages. First the lattice samples are
// mapped to the window, and the sample with the smallest depth among those close enough to the
// cursor gives a starting (u, v). Then Newton's method moves that start until the mapped surface
// point meets the cursor. The start picks the layer of a folded surface, since the iteration
// itself compares only x and y. A bad lattice, a cursor out of reach, a failed evaluation or a
// final miss above half a pixel returns nothing.
std::optional<ParamPoint> surfaceParamsAt(const BSplineSurface& surface,
                                          const LatticeSamples& samples, const WindowMap& map,
                                          double x, double y) {
    const SurfaceProbe evaluator(surface);
    const int columns = samples.columns;
    const int rows = samples.rows;
    // Two samples each way are needed because the start divides by columns - 1 and rows - 1.
    if (!evaluator.valid() || columns < 2 || rows < 2 ||
        samples.points.size() != static_cast<std::size_t>(columns) * rows) {
        return std::nullopt;
    }
    std::vector<Point3> shown(samples.points.size());
    for (std::size_t k = 0; k < shown.size(); ++k) {
        shown[k] = map.apply(samples.points[k]);
    }
    // The widest gap between neighbouring samples on the screen: a cursor farther than that
    // from every sample is off the surface, and within it of the nearest, several layers of a
    // folded surface may be under it.
    double spacing = 0.0;
    double nearest = HUGE_VAL;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const Point3& p = shown[static_cast<std::size_t>(j) * columns + i];
            if (i + 1 < columns) {
                const Point3& q = shown[static_cast<std::size_t>(j) * columns + i + 1];
                spacing = std::max(spacing, std::hypot(q.x - p.x, q.y - p.y));
            }
            if (j + 1 < rows) {
                const Point3& q = shown[static_cast<std::size_t>(j + 1) * columns + i];
                spacing = std::max(spacing, std::hypot(q.x - p.x, q.y - p.y));
            }
            nearest = std::min(nearest, std::hypot(p.x - x, p.y - y));
        }
    }
    if (!(nearest <= spacing + 0.5)) {
        return std::nullopt;
    }
    std::size_t best = shown.size();
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const double d = std::hypot(shown[k].x - x, shown[k].y - y);
        // The nearest sample itself passes this test, so best is a real index after the loop.
        if (d <= nearest + spacing && (best == shown.size() || shown[k].z < shown[best].z)) {
            best = k;
        }
    }
    const double ru = evaluator.uMax() - evaluator.uMin();
    const double rv = evaluator.vMax() - evaluator.vMin();
    const std::size_t bi = best % static_cast<std::size_t>(columns);
    const std::size_t bj = best / static_cast<std::size_t>(columns);
    // Columns spread evenly from uMin to uMax: column 5 of 21 over [0, 1] starts at 0.25.
    double u = evaluator.uMin() + ru * static_cast<double>(bi) / (columns - 1);
    double v = evaluator.vMin() + rv * static_cast<double>(bj) / (rows - 1);
    // Derivatives are directions, so the map's translation column is left out.
    const auto linear = [&map](const Point3& d, int r) {
        return map.rows[r][0] * d.x + map.rows[r][1] * d.y + map.rows[r][2] * d.z;
    };
    double residual = HUGE_VAL;
    for (int iteration = 0; iteration < 60; ++iteration) {
        SurfaceDerivatives d;
        if (!evaluator.derivatives(u, v, d)) {
            return std::nullopt;
        }
        const Point3 p = map.apply(d.point);
        const double fx = p.x - x;
        const double fy = p.y - y;
        residual = std::hypot(fx, fy);
        const double a = linear(d.su, 0);
        const double b = linear(d.sv, 0);
        const double c = linear(d.su, 1);
        const double e = linear(d.sv, 1);
        const double det = a * e - b * c;
        // Written as a negation so that NaN stops the iteration too; the point reached so far is
        // still judged by its residual.
        if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) {
            break;
        }
        // Cramer's rule for the 2 x 2 system that cancels fx and fy.
        const double du = -(e * fx - b * fy) / det;
        const double dv = -(a * fy - c * fx) / det;
        const double nu = std::clamp(u + du, evaluator.uMin(), evaluator.uMax());
        const double nv = std::clamp(v + dv, evaluator.vMin(), evaluator.vMax());
        // Measured after clamping, so a point held against the domain's edge counts as settled.
        const double step = std::max(std::fabs(nu - u) / ru, std::fabs(nv - v) / rv);
        u = nu;
        v = nv;
        if (step < 1e-12) {
            // The residual above belongs to the point before this last step, so it is measured
            // again.
            if (evaluator.derivatives(u, v, d)) {
                const Point3 q = map.apply(d.point);
                residual = std::hypot(q.x - x, q.y - y);
            }
            break;
        }
    }
    if (!(residual <= 0.5)) {
        return std::nullopt;
    }
    return ParamPoint{u, v};
}

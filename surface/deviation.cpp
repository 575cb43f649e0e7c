// Closest points by Newton's method on the squared distance, in parameter, with a line search
// and the domain's edges as bounds; the deviation between surfaces from them.
#include "surface/deviation.h"

#include "surface/arcs.h"
#include "surface/surface_probe.h"
#include "surface/surface_samples.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Coarse lattice lines per direction for the searches that Newton's method from the given
// parameters cannot finish.
constexpr int kCoarseLines = 33;

} // namespace

struct SurfaceProjector::Impl {
    SurfaceProbe surface;
    double uMin = 0.0, uMax = 0.0, vMin = 0.0, vMax = 0.0;
    // Distances below this are the surface's rounding: the point is on it.
    double onSurface = 0.0;
    const BSplineSurface& model;
    // The coarse lattice, sampled the first time a search needs it: most never do.
    mutable bool sampled = false;
    mutable std::vector<Point3> coarsePoints;
    mutable std::vector<ParamPoint> coarseParams;

    explicit Impl(const BSplineSurface& s) : surface(s), model(s) {}

    void sampleCoarse() const {
        if (sampled) {
            return;
        }
        sampled = true;
        const std::vector<double> us = latticeParams(uMin, uMax, kCoarseLines);
        const std::vector<double> vs = latticeParams(vMin, vMax, kCoarseLines);
        sampleLattice(model, us, vs, [&](int j, const SampleValues* row) {
            for (std::size_t i = 0; i < us.size(); ++i) {
                if (isFinitePoint(row[i].point)) {
                    coarsePoints.push_back(row[i].point);
                    coarseParams.push_back({us[i], vs[static_cast<std::size_t>(j)]});
                }
            }
        });
    }

    bool evaluate(double u, double v, SurfaceDerivatives& d) const {
        return surface.derivatives(u, v, d);
    }

    bool newton(const Point3& p, ParamPoint start, ClosestPoint& out) const;
};

SurfaceProjector::SurfaceProjector(const BSplineSurface& surface)
    : impl(std::make_unique<Impl>(surface)) {
    Impl& m = *impl;
    if (!m.surface.valid()) {
        return;
    }
    m.uMin = m.surface.uMin();
    m.uMax = m.surface.uMax();
    m.vMin = m.surface.vMin();
    m.vMax = m.surface.vMax();
    m.onSurface = 1e-14 * m.surface.size();
}

SurfaceProjector::~SurfaceProjector() = default;

bool SurfaceProjector::usable() const {
    return impl->surface.valid();
}

bool SurfaceProjector::Impl::newton(const Point3& p, ParamPoint start, ClosestPoint& out) const {
    const double ru = uMax - uMin;
    const double rv = vMax - vMin;
    double u = std::clamp(start.u, uMin, uMax);
    double v = std::clamp(start.v, vMin, vMax);
    // Most samples of a surface lie on its reference where they start: the point alone says so.
    Point3 q;
    if (surface.pointAt(u, v, q) && length(q - p) <= onSurface) {
        out = {true, {u, v}, q, 0.0};
        return true;
    }
    SurfaceDerivatives d;
    if (!evaluate(u, v, d)) {
        return false;
    }
    bool converged = false;
    for (int iteration = 0; iteration < 100 && !converged; ++iteration) {
        const Point3 r = d.point - p;
        const double dist2 = dot(r, r);
        if (std::sqrt(dist2) <= onSurface) {
            converged = true;
            break;
        }
        const double gu = dot(r, d.su);
        const double gv = dot(r, d.sv);
        const double E = dot(d.su, d.su);
        const double F = dot(d.su, d.sv);
        const double G = dot(d.sv, d.sv);
        // The Hessian of the squared distance where it is positive definite, else its
        // Gauss-Newton part, which is wherever the tangents span a plane.
        double a = E + dot(r, d.suu);
        double b = F + dot(r, d.suv);
        double c = G + dot(r, d.svv);
        if (!(a > 0 && a * c - b * b > 1e-12 * a * c)) {
            a = E;
            b = F;
            c = G;
        }
        const double det = a * c - b * b;
        double du = 0.0;
        double dv = 0.0;
        if (det > 1e-24 * (E * G) && E > 0 && G > 0) {
            du = -(c * gu - b * gv) / det;
            dv = -(a * gv - b * gu) / det;
        } else if (G > 0 && !(E > 1e-24 * G)) {
            // An edge collapsed to a point (a pole): along it only v moves the point.
            dv = -gv / (c > 0 ? c : G);
        } else if (E > 0 && !(G > 1e-24 * E)) {
            du = -gu / (a > 0 ? a : E);
        }
        // A bound that the step would cross holds that parameter: the other one steps alone.
        const bool holdU = (u <= uMin && du < 0) || (u >= uMax && du > 0);
        const bool holdV = (v <= vMin && dv < 0) || (v >= vMax && dv > 0);
        if (holdU && holdV) {
            du = dv = 0.0;
        } else if (holdU) {
            du = 0.0;
            dv = c > 0 ? -gv / c : (G > 0 ? -gv / G : 0.0);
        } else if (holdV) {
            dv = 0.0;
            du = a > 0 ? -gu / a : (E > 0 ? -gu / E : 0.0);
        }
        if (!(std::isfinite(du) && std::isfinite(dv))) {
            return false;
        }
        // Where no step is known (no tangent plane), the point must be on the surface.
        if (du == 0.0 && dv == 0.0) {
            if (det > 0 || holdU || holdV) {
                converged = true;
                break;
            }
            return false;
        }
        // Halve the step until the distance does not grow.
        bool accepted = false;
        double nu = u;
        double nv = v;
        SurfaceDerivatives next;
        for (int halving = 0; halving < 40; ++halving) {
            nu = std::clamp(u + du, uMin, uMax);
            nv = std::clamp(v + dv, vMin, vMax);
            if (evaluate(nu, nv, next)) {
                const Point3 nr = next.point - p;
                if (dot(nr, nr) <= dist2) {
                    accepted = true;
                    break;
                }
            }
            du *= 0.5;
            dv *= 0.5;
        }
        const double step = std::max(std::fabs(nu - u) / ru, std::fabs(nv - v) / rv);
        if (!accepted) {
            // No step lowers the distance: a minimum to rounding, unless the full step was a
            // large one.
            converged = std::max(std::fabs(du) * std::pow(2.0, 40) / ru,
                                 std::fabs(dv) * std::pow(2.0, 40) / rv) < 1e-8;
            break;
        }
        u = nu;
        v = nv;
        d = next;
        converged = step <= 1e-14;
    }
    if (!converged) {
        return false;
    }
    out.found = true;
    out.at = {u, v};
    out.point = d.point;
    const Point3 offset = p - d.point;
    const double distance = length(offset);
    const Point3 n = cross(d.su, d.sv);
    // Within the surface's rounding the point is on it.
    out.distance = distance <= onSurface ? 0.0 : dot(offset, n) < 0 ? -distance : distance;
    return true;
}

ClosestPoint SurfaceProjector::closest(const Point3& p, ParamPoint start) const {
    ClosestPoint out;
    const Impl& m = *impl;
    if (!m.surface.valid() || !isFinitePoint(p)) {
        return out;
    }
    if (m.newton(p, start, out)) {
        return out;
    }
    m.sampleCoarse();
    double best = HUGE_VAL;
    std::size_t nearest = m.coarsePoints.size();
    for (std::size_t k = 0; k < m.coarsePoints.size(); ++k) {
        const Point3 r = m.coarsePoints[k] - p;
        const double d = dot(r, r);
        if (d < best) {
            best = d;
            nearest = k;
        }
    }
    if (nearest < m.coarsePoints.size()) {
        m.newton(p, m.coarseParams[nearest], out);
    }
    return out;
}

std::vector<double> signedDeviations(const SurfaceProjector& reference,
                                     const std::vector<Point3>& points,
                                     const std::vector<ParamPoint>& params) {
    std::vector<double> values(points.size(), std::numeric_limits<double>::quiet_NaN());
    for (std::size_t k = 0; k < points.size() && k < params.size(); ++k) {
        const ClosestPoint c = reference.closest(points[k], params[k]);
        if (c.found) {
            values[k] = c.distance;
        }
    }
    return values;
}

DeviationSummary summarizeDeviations(const std::vector<double>& values,
                                     const std::vector<ParamPoint>& params) {
    DeviationSummary s;
    double sum = 0.0;
    double squares = 0.0;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const double d = values[k];
        if (!std::isfinite(d)) {
            ++s.unmatched;
            continue;
        }
        ++s.samples;
        sum += d;
        squares += d * d;
        if (std::fabs(d) > s.max || s.samples == 1) {
            s.max = std::fabs(d);
            if (k < params.size()) {
                s.at = params[k];
            }
        }
    }
    if (s.samples > 0) {
        s.mean = sum / static_cast<double>(s.samples);
        s.rms = std::sqrt(squares / static_cast<double>(s.samples));
    }
    return s;
}

DeviationSummary surfaceDeviation(const BSplineSurface& surface, const BSplineSurface& reference,
                                  int grid) {
    const std::size_t all = static_cast<std::size_t>(grid) * static_cast<std::size_t>(grid);
    if (!surface.isUsable() || !reference.isUsable() || grid < 2) {
        DeviationSummary none;
        none.unmatched = grid >= 2 ? all : 0;
        return none;
    }
    const std::vector<double> r = surface.getParamRanges();
    const std::vector<double> us = latticeParams(r[0], r[1], grid);
    const std::vector<double> vs = latticeParams(r[2], r[3], grid);
    std::vector<Point3> points(all);
    std::vector<ParamPoint> params(all);
    sampleLattice(surface, us, vs, [&](int j, const SampleValues* row) {
        for (std::size_t i = 0; i < us.size(); ++i) {
            const std::size_t k = static_cast<std::size_t>(j) * us.size() + i;
            points[k] = row[i].point;
            params[k] = {us[i], vs[static_cast<std::size_t>(j)]};
        }
    });
    const SurfaceProjector projector(reference);
    return summarizeDeviations(signedDeviations(projector, points, params), params);
}

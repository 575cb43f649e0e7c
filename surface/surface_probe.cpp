/*
 * Evaluates one surface at single parameter pairs by an evaluation path that the constructor picks
 * once and the const methods then only read. A rational surface goes through the rational
 * evaluator, a polynomial one through the shared-basis evaluator where the surface allows it, and
 * the rest through the surface's own calls. point() and derivatives() test these paths in the same
 * order, and geometry() builds the normal and curvatures on derivatives(). sumPoint() is a
 * separate direct sum that falls back to point(). point() and sumPoint() do not test valid(), so
 * the caller must.
 */
#include "surface/surface_probe.h"

#include "kernel/basis.h"
#include "kernel/number_text.h"
#include "surface/arcs.h"
#include "surface/frame_geometry.h"
#include "surface/rational_evaluation.h"
#include "surface/surface_evaluator.h"

#include <algorithm>
#include <cmath>
#include <exception>

SurfaceProbe::SurfaceProbe(const BSplineSurface& s) : surface(s) {
    if (!s.isUsable()) {
        reason_ = s.unusableReason();
        // valid() looks only at whether reason_ is empty, so an unusable surface without a stated
        // reason would pass as valid if no text were set here.
        if (reason_.empty()) {
            reason_ = "the surface cannot be drawn";
        }
        return;
    }
    const std::vector<double> r = s.getParamRanges();
    for (int i = 0; i < 4; ++i) {
        range[i] = r[static_cast<std::size_t>(i)];
    }
    Point3 low;
    Point3 high;
    if (s.controlBox(low, high)) {
        size_ = std::max(length(high - low), s.gridMagnitude);
    }
    if (s.isRational()) {
        rational = std::make_unique<RationalEvaluator>(s.rationalEvaluator());
    } else if (s.evaluatesFast()) {
        fast = std::make_unique<SurfaceEvaluator>(s.orderU, s.orderV, s.knotsU, s.knotsV, *s.grid);
        const auto [columns, rows] = s.getControlPointCounts();
        // sumPoint() indexes knots and control points directly into arrays of kPlainOrder entries,
        // so both the orders and the knot counts must fit: 4 columns of order 4 need exactly 8
        // knots.
        plain = s.orderU <= kPlainOrder && s.orderV <= kPlainOrder &&
                s.knotsU.size() == static_cast<std::size_t>(columns + s.orderU) &&
                s.knotsV.size() == static_cast<std::size_t>(rows + s.orderV);
    }
}

// Defined here because the header only declares the evaluator classes, and unique_ptr needs the
// complete types to delete them.
SurfaceProbe::~SurfaceProbe() = default;

namespace {

// The span of t in knots U of degree p over count control points: U[span] <= t < U[span + 1],
// at the closing end the last span of non-zero length.
int spanOf(const KnotVector& U, int p, int count, double t) {
    int s = findSpan(count - 1, p, t, U);
    // Steps back over empty spans, which would make basisValues() divide by zero. With knots 0 0 0
    // 1 1 1 1, p = 2 and t = 1, span 3 is empty and the result is 2. Stopping at p keeps the
    // window's first index, s - p, from going negative.
    while (s > p && !(U[static_cast<std::size_t>(s)] < U[static_cast<std::size_t>(s) + 1])) {
        --s;
    }
    return s;
}

// The p + 1 basis values of span s at t (the triangular scheme of Cox and de Boor), which at the
// closing end gives the last span's values; kernel's nonZeroBasis follows the recursion, which is
// 0 there.
void basisValues(const KnotVector& U, int s, int p, double t, double* N) {
    // Entry 0 of both arrays stays unused, so degree p needs p + 1 entries and may be at most
    // kPlainOrder - 1.
    double left[kPlainOrder];
    double right[kPlainOrder];
    N[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = t - U[static_cast<std::size_t>(s + 1 - j)];
        right[j] = U[static_cast<std::size_t>(s + j)] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            // The divisor is U[s + r + 1] - U[s + 1 - j + r], a stretch that contains span s, so
            // it is positive when that span is not empty. For knots 0 0 1 1, p = 1, s = 1 and t =
            // 0.25 the values become 0.75 and 0.25.
            const double temp = N[r] / (right[r + 1] + left[j - r]);
            N[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        N[j] = saved;
    }
}

std::string outside(const char* name, double t, double low, double high) {
    return std::string(name) + " = " + shortestText(t) + " lies outside the domain [" +
           shortestText(low) + ", " + shortestText(high) + "]";
}

} // namespace

std::string SurfaceProbe::outsideDomain(double u, double v) const {
    // The negated test also catches NaN, for which both comparisons are false. When both
    // parameters are outside, only u is reported.
    if (!(u >= range[0] && u <= range[1])) {
        return outside("u", u, range[0], range[1]);
    }
    if (!(v >= range[2] && v <= range[3])) {
        return outside("v", v, range[2], range[3]);
    }
    return {};
}

Point3 SurfaceProbe::point(double u, double v) const {
    // As pointAt, which takes the same three ways.
    if (rational) {
        return rational->at(u, v).point;
    }
    if (fast) {
        return fast->point(u, v);
    }
    return surface.pointAt(u, v);
}

Point3 SurfaceProbe::sumPoint(double u, double v) const {
    if (!plain) {
        return point(u, v);
    }
    const BSplineSurface& s = surface;
    const int p = s.orderU - 1;
    const int q = s.orderV - 1;
    const auto [columns, rows] = s.getControlPointCounts();
    const int su = spanOf(s.knotsU, p, columns, u);
    const int sv = spanOf(s.knotsV, q, rows, v);
    double nu[kPlainOrder];
    double nv[kPlainOrder];
    basisValues(s.knotsU, su, p, u, nu);
    basisValues(s.knotsV, sv, q, v, nv);
    const ControlGrid& grid = *s.grid;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    for (int b = 0; b <= q; ++b) {
        // Span sv reads the rows sv - q to sv: for q = 3 and span 5, rows 2 to 5. Each row is
        // first summed along u, then weighted by its v basis value.
        const std::vector<Point3>& row = grid[static_cast<std::size_t>(sv - q + b)];
        double rx = 0.0;
        double ry = 0.0;
        double rz = 0.0;
        for (int a = 0; a <= p; ++a) {
            const Point3& c = row[static_cast<std::size_t>(su - p + a)];
            rx += nu[a] * c.x;
            ry += nu[a] * c.y;
            rz += nu[a] * c.z;
        }
        x += nv[b] * rx;
        y += nv[b] * ry;
        z += nv[b] * rz;
    }
    return {x, y, z};
}

bool SurfaceProbe::pointAt(double u, double v, Point3& p) const {
    if (!valid()) {
        return false;
    }
    try {
        p = point(u, v);
    } catch (const std::exception&) {
        return false;
    }
    // p has already been overwritten when this gives false for a point that is not finite.
    return isFinitePoint(p);
}

bool SurfaceProbe::derivatives(double u, double v, SurfaceDerivatives& d) const {
    if (!valid()) {
        return false;
    }
    try {
        if (rational) {
            d = rational->at(u, v);
        } else if (fast) {
            SurfaceEvaluator::Frame f;
            if (!fast->frame(u, v, f)) {
                return false;
            }
            // The values are assigned by position, so their order must match the members of
            // SurfaceDerivatives, with suv last.
            d = {f.point, f.su, f.sv, f.suu, f.svv, f.suv};
        } else {
            // Coordinates so large that the shared basis could overflow: the curves, one by one.
            d.point = surface.pointAt(u, v);
            d.su = surface.firstDerivative(ParamDirection::U, u, v);
            d.sv = surface.firstDerivative(ParamDirection::V, u, v);
            d.suu = surface.partialDerivative(DerivativeKind::Duu, u, v);
            d.svv = surface.partialDerivative(DerivativeKind::Dvv, u, v);
            d.suv = surface.partialDerivative(DerivativeKind::Duv, u, v);
        }
    } catch (const std::exception&) {
        return false;
    }
    return isFinitePoint(d.point) && isFinitePoint(d.su) && isFinitePoint(d.sv) &&
           isFinitePoint(d.suu) && isFinitePoint(d.svv) && isFinitePoint(d.suv);
}

SurfaceGeometry SurfaceProbe::geometry(double u, double v) const {
    SurfaceGeometry g;
    if (!derivatives(u, v, g)) {
        // A fresh value is returned because derivatives() may have filled part of g before it
        // failed.
        return SurfaceGeometry();
    }
    g.evaluated = true;
    g.hasNormal = tangentPlane(g.su, g.sv, g.normal);
    // Where the tangents span no plane the point and derivatives still hold, so evaluated stays
    // true and only the normal and curvatures are left at their defaults.
    if (!g.hasNormal) {
        return g;
    }
    const FrameCurvature c = curvatureAt(g.su, g.sv, g.suu, g.svv, g.suv, g.normal);
    g.hasCurvature = c.computed;
    g.k1 = c.k1;
    g.k2 = c.k2;
    unitPrincipalDirectionsOf(c, g.normal, g.su, g.e1, g.e2);
    return g;
}

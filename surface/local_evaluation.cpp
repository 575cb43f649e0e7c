// Chooses the evaluation once: the shared-basis one for a polynomial surface whose sums cannot
// overflow, the homogeneous one for a rational surface, the curve reduction otherwise.
#include "surface/local_evaluation.h"

#include "surface/arcs.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <tuple>

namespace {

// Below this coordinate no weighted sum of a polynomial surface's points can overflow, which
// the shared-basis evaluation needs (as the surface's own choice of it).
constexpr double kLargestFastCoordinate = 1e280;

} // namespace

// Fills at most one of the two evaluators, and which one is filled is how at() and pointAt() later
// choose their path. An unusable surface returns early, leaving m_usable false and the domain and
// size at 0.
LocalEvaluator::LocalEvaluator(const BSplineSurface& surface) : m_surface(surface) {
    if (!surface.isUsable()) {
        return;
    }
    const auto [orderU, orderV] = surface.getOrders();
    m_knotsU = surface.getKnotsU();
    m_knotsV = surface.getKnotsV();
    const std::vector<double> r = surface.getParamRanges();
    uMin = r[0];
    uMax = r[1];
    vMin = r[2];
    vMax = r[3];
    // The box around the control points; the largest coordinate is at one of its corners.
    double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    // The bounds start inverted so that the first point sets them. A NaN coordinate fails both
    // comparisons below and leaves them as they were.
    double high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const auto& row : surface.controlGrid()) {
        for (const Point3& q : row) {
            low[0] = q.x < low[0] ? q.x : low[0];
            low[1] = q.y < low[1] ? q.y : low[1];
            low[2] = q.z < low[2] ? q.z : low[2];
            high[0] = q.x > high[0] ? q.x : high[0];
            high[1] = q.y > high[1] ? q.y : high[1];
            high[2] = q.z > high[2] ? q.z : high[2];
        }
    }
    double magnitude = 0.0;
    for (int a = 0; a < 3; ++a) {
        magnitude = std::max({magnitude, std::fabs(low[a]), std::fabs(high[a])});
    }
    // A box from (1000, 0, 0) to (1001, 0, 0) has diagonal 1 but magnitude 1000, so size is 1000.
    size =
        std::max(length(Point3(high[0] - low[0], high[1] - low[1], high[2] - low[2])), magnitude);
    // A rational surface takes its evaluator whatever its magnitude. A polynomial one above the
    // limit leaves both empty, which sends at() to the surface itself.
    if (surface.isRational()) {
        m_rational.emplace(orderU, orderV, m_knotsU, m_knotsV, surface.controlGrid(),
                           surface.weightGrid());
        m_rational->weightScale = surface.homogeneousWeightScale();
    } else if (magnitude <= kLargestFastCoordinate) {
        m_polynomial.emplace(orderU, orderV, m_knotsU, m_knotsV, surface.controlGrid());
        m_polynomial->magnitude = magnitude;
    }
    m_usable = true;
}

// A false return may still have written some or all of d, so callers must not read it then.
bool LocalEvaluator::at(double u, double v, LocalDerivatives& d) const {
    if (!m_usable) {
        return false;
    }
    try {
        if (m_polynomial) {
            SurfaceEvaluator::Frame f;
            if (!m_polynomial->frame(u, v, f)) {
                return false;
            }
            // Filled by position, with the mixed derivative last: all six are Point3, so
            // reordering the fields of LocalDerivatives would swap values without a compile error.
            d = {f.point, f.su, f.sv, f.suu, f.svv, f.suv};
        } else if (m_rational) {
            const SurfaceDerivatives r = m_rational->at(u, v);
            d = {r.point, r.su, r.sv, r.suu, r.svv, r.suv};
        } else {
            d.point = m_surface.pointAt(u, v);
            d.su = m_surface.partialDerivative(DerivativeKind::Du, u, v);
            d.sv = m_surface.partialDerivative(DerivativeKind::Dv, u, v);
            d.suu = m_surface.partialDerivative(DerivativeKind::Duu, u, v);
            d.svv = m_surface.partialDerivative(DerivativeKind::Dvv, u, v);
            d.suv = m_surface.partialDerivative(DerivativeKind::Duv, u, v);
        }
    } catch (const std::exception&) {
        return false;
    }
    // An overflow need not throw, so the results are tested too; one derivative that is not finite
    // rejects the point with it.
    return isFinitePoint(d.point) && isFinitePoint(d.su) && isFinitePoint(d.sv) &&
           isFinitePoint(d.suu) && isFinitePoint(d.svv) && isFinitePoint(d.suv);
}

// Needs no test of m_usable: m_polynomial is set only for a usable surface, and otherwise at()
// makes the test.
bool LocalEvaluator::pointAt(double u, double v, Point3& p) const {
    if (!m_polynomial) {
        LocalDerivatives d;
        if (!at(u, v, d)) {
            return false;
        }
        p = d.point;
        return true;
    }
    try {
        p = m_polynomial->point(u, v);
    } catch (const std::exception&) {
        return false;
    }
    // Here p is already written, even when the answer is false; the path through at() leaves p
    // untouched on failure.
    return isFinitePoint(p);
}

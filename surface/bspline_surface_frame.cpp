// The frame at the evaluation point: tangent and normal segments and the curvature circles.
#include "surface/bspline_surface.h"

#include "surface/arcs.h"
#include "surface/frame_geometry.h"
#include "surface/rational_evaluation.h"
#include "surface/surface_evaluator.h"

#include <cmath>
#include <exception>

namespace {

// A two-point segment, or 0 when an end is not a number (a zero vector normalised).
DisplayId createSegment(const Point3& from, const Point3& to) {
    if (!isFinitePoint(from) || !isFinitePoint(to)) {
        return 0;
    }
    const Point3 points[2] = {from, to};
    return createPolylineObject(points, 2, DisplayPolyline);
}

} // namespace

bool spanPlane(const Point3& su, const Point3& sv) {
    Point3 normal;
    return tangentPlane(su, sv, normal);
}

bool tangentPlane(const Point3& su, const Point3& sv, Point3& normal) {
    const double lu = length(su);
    const double lv = length(sv);
    if (withinTolerance(lu, 0.0, kTolerance) || withinTolerance(lv, 0.0, kTolerance)) {
        return false;
    }
    const Point3 n = cross(su, sv);
    const double c = length(n);
    if (!(c >= kTolerance * lu * lv && std::isfinite(c))) {
        return false;
    }
    // normalized(n), its length being c.
    normal = n / c;
    return true;
}

Point3 principalDirectionAt(const Point3& su, const Point3& sv, double E, double F, double G,
                            double L, double M, double N, double k, bool& umbilic) {
    umbilic = false;
    if (std::fabs(k) < kTolerance) {
        return Point3();
    }
    // The two rows of (L - kE) du + (M - kF) dv = 0 and (M - kF) du + (N - kG) dv = 0, which
    // give the same direction; one of them vanishes where the parameter lines are principal, so
    // the longer one is taken.
    const double g1 = L - k * E;
    const double h1 = M - k * F;
    const double g2 = M - k * F;
    const double h2 = N - k * G;
    const double l1 = std::sqrt(h1 * h1 + g1 * g1);
    const double l2 = std::sqrt(h2 * h2 + g2 * g2);
    const bool second = l2 > l1;
    const double g = second ? g2 : g1;
    const double h = second ? h2 : h1;
    const double l = second ? l2 : l1;
    // Both rows vanish, against the size of k times the metric, only at an umbilic, where every
    // direction is principal.
    if (!(l >= kTolerance * std::fabs(k) * (E + G))) {
        umbilic = l >= 0.0;
        return Point3();
    }
    const double du = h / l;
    const double dv = -g / l;
    const double w = std::sqrt(du * du + dv * dv);
    // Written so that a value that is not a number gives no direction either.
    if (!(w >= kTolerance)) {
        return Point3();
    }
    return su * (du / w) + sv * (dv / w);
}

FrameCurvature curvatureAt(const Point3& su, const Point3& sv, const Point3& suu, const Point3& svv,
                           const Point3& suv, const Point3& n) {
    const double E = dot(su, su);
    const double F = dot(su, sv);
    const double G = dot(sv, sv);
    const double L = dot(suu, n);
    const double M = dot(suv, n);
    const double N = dot(svv, n);
    double k1 = 0.0;
    double k2 = 0.0;
    principalCurvatures(su, sv, n, L, M, N, k1, k2);
    bool umbilic1 = false;
    bool umbilic2 = false;
    Point3 d1 = principalDirectionAt(su, sv, E, F, G, L, M, N, k1, umbilic1);
    Point3 d2 = principalDirectionAt(su, sv, E, F, G, L, M, N, k2, umbilic2);
    // At an umbilic any two perpendicular directions are principal: d1 along Su, d2 = n x d1.
    if (umbilic1 && umbilic2) {
        d1 = su;
    } else if (umbilic1) {
        d1 = cross(d2, n);
    }
    if (umbilic2) {
        d2 = cross(n, d1);
    }
    return {true, suu, svv, suv, k1, k2, d1, d2};
}

void BSplineSurface::updateFrame(double u, double v) {
    // The point and all five derivatives from one pass over the spans.
    SurfaceEvaluator::Frame f;
    bool evaluated = false;
    if (isRational()) {
        if (!isUsable()) {
            return;
        }
        try {
            const SurfaceDerivatives d = rationalEvaluator().at(u, v);
            f = {d.point, d.su, d.sv, d.suu, d.svv, d.suv};
            // Sums that overflow give no frame rather than one of values that are no numbers.
            evaluated = isFinitePoint(d.point) && isFinitePoint(d.su) && isFinitePoint(d.sv) &&
                        isFinitePoint(d.suu) && isFinitePoint(d.svv) && isFinitePoint(d.suv);
        } catch (const std::exception&) {
            // As a point that cannot be evaluated: no tangents, no normal, no circles.
        }
    } else if (evaluatesFast()) {
        // evaluatesFast implies isUsable, and each walks the knots: one of them is enough here.
        evaluated = SurfaceEvaluator(orderU, orderV, knotsU, knotsV, *grid).frame(u, v, f);
    } else {
        if (!isUsable()) {
            return;
        }
        buildTangentSegments(u, v);
        buildNormalSegment();
        buildCurvatureCircles(u, v);
        return;
    }
    freeDisplayObject(tangentUId);
    freeDisplayObject(tangentVId);
    tangentUId = 0;
    tangentVId = 0;
    if (evaluated) {
        placeTangentSegments(f.point, f.su, f.sv);
    } else {
        derivU = Point3();
        derivV = Point3();
    }
    buildNormalSegment();
    freeDisplayObject(circle1Id);
    freeDisplayObject(circle2Id);
    circle1Id = 0;
    circle2Id = 0;
    curvature = FrameCurvature();
    if (spanPlane(derivU, derivV)) {
        placeCurvatureCircles(f.suu, f.svv, f.suv);
    }
}

void BSplineSurface::buildTangentSegments(double u, double v) {
    freeDisplayObject(tangentUId);
    freeDisplayObject(tangentVId);
    tangentUId = 0;
    tangentVId = 0;
    Point3 P;
    try {
        P = pointAt(u, v);
    } catch (const std::exception&) {
        derivU = Point3();
        derivV = Point3();
        return;
    }
    const Point3 Su = firstDerivative(ParamDirection::U, u, v);
    const Point3 Sv = firstDerivative(ParamDirection::V, u, v);
    placeTangentSegments(P, Su, Sv);
}

void BSplineSurface::placeTangentSegments(const Point3& P, const Point3& Su, const Point3& Sv) {
    const DisplayId uId = createSegment(P, P + normalized(Su));
    setDisplayObjectColor(uId, 255, 0, 0);
    const DisplayId vId = createSegment(P, P + normalized(Sv));
    setDisplayObjectColor(vId, 0, 0, 255);
    surfacePoint = P;
    derivU = Su;
    derivV = Sv;
    tangentUId = uId;
    tangentVId = vId;
}

void BSplineSurface::buildNormalSegment() {
    freeDisplayObject(normalId);
    normalId = 0;
    // Parallel tangents have no normal; unitNormal keeps its last value.
    Point3 normal;
    if (!tangentPlane(derivU, derivV, normal)) {
        return;
    }
    unitNormal = normal;
    normalId = createSegment(surfacePoint, surfacePoint + unitNormal);
    setDisplayObjectColor(normalId, 255, 128, 0);
}

void BSplineSurface::buildCurvatureCircles(double u, double v) {
    freeDisplayObject(circle1Id);
    freeDisplayObject(circle2Id);
    circle1Id = 0;
    circle2Id = 0;
    curvature = FrameCurvature();
    // Without a tangent plane there is no normal and so no curvature.
    if (!spanPlane(derivU, derivV)) {
        return;
    }
    const Point3 Suu = partialDerivative(DerivativeKind::Duu, u, v);
    const Point3 Svv = partialDerivative(DerivativeKind::Dvv, u, v);
    const Point3 Suv = partialDerivative(DerivativeKind::Duv, u, v);
    placeCurvatureCircles(Suu, Svv, Suv);
}

void BSplineSurface::placeCurvatureCircles(const Point3& Suu, const Point3& Svv,
                                           const Point3& Suv) {
    const Point3 n = unitNormal;
    curvature = curvatureAt(derivU, derivV, Suu, Svv, Suv, n);
    const double k1 = curvature.k1;
    const double k2 = curvature.k2;
    const Point3 d1 = curvature.d1;
    const Point3 d2 = curvature.d2;

    const Point3 P = surfacePoint;
    if (!withinTolerance(length(d1), 0.0, kTolerance)) {
        const double r = 1 / k1;
        circle1Id =
            makeCircle(P + r * normalized(n), normalized(n), cross(n, normalized(d1)), r, 360);
        setDisplayObjectColor(circle1Id, 1, 1, 1);
    }
    if (!withinTolerance(length(d2), 0.0, kTolerance) &&
        withinTolerance(dot(d1, d2), 0.0, kTolerance)) {
        const double r = 1 / k2;
        circle2Id =
            makeCircle(P + r * normalized(n), normalized(n), cross(n, normalized(d2)), r, 360);
        setDisplayObjectColor(circle2Id, 255, 50, 255);
    }
}

bool BSplineSurface::frameHasNormal() const {
    return spanPlane(derivU, derivV);
}

void unitPrincipalDirectionsOf(const FrameCurvature& c, const Point3& n, const Point3& su,
                               Point3& e1, Point3& e2) {
    const bool has1 = !withinTolerance(length(c.d1), 0.0, kTolerance);
    const bool has2 = !withinTolerance(length(c.d2), 0.0, kTolerance);
    if (has1) {
        e1 = normalized(c.d1);
    } else if (has2) {
        // n x (d2 x n) = d2 for d2 in the tangent plane.
        e1 = normalized(cross(c.d2, n));
    } else {
        e1 = normalized(su);
    }
    e2 = has2 ? normalized(c.d2) : cross(n, e1);
}

bool BSplineSurface::unitPrincipalDirections(Point3& e1, Point3& e2) const {
    if (!frameHasNormal() || !curvature.computed) {
        return false;
    }
    unitPrincipalDirectionsOf(curvature, unitNormal, derivU, e1, e2);
    return true;
}

Point3 BSplineSurface::principalDirection(double E, double F, double G, double L, double M,
                                          double N, double k) const {
    bool umbilic = false;
    return principalDirectionAt(derivU, derivV, E, F, G, L, M, N, k, umbilic);
}

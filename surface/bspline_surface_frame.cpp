// The frame at the evaluation point: tangent and normal segments and the curvature circles.
#include "surface/bspline_surface.h"

#include "surface/arcs.h"
#include "surface/frame_geometry.h"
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

Point3 principalDirectionAt(const Point3& su, const Point3& sv, double E, double F, double L,
                            double M, double k) {
    if (std::fabs(k) < kTolerance) {
        return Point3();
    }
    const double g = L - k * E;
    const double h = M - k * F;
    const double l = std::sqrt(h * h + g * g);
    double du = 0.0;
    double dv = 0.0;
    if (l != 0.0) {
        du = h / l;
        dv = -g / l;
    }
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
    const double a = E * G - F * F;
    const double b = -(E * N + G * L - 2 * F * M);
    const double c = L * N - M * M;
    // With E G - F^2 > 0 the discriminant is never negative; a negative value is rounding
    // (at an umbilic, where it is zero).
    double discriminant = b * b - 4 * a * c;
    if (discriminant < 0.0) {
        discriminant = 0.0;
    }
    const double s = std::sqrt(discriminant);
    const double k1 = (-b - s) / (2 * a);
    const double k2 = (-b + s) / (2 * a);
    const Point3 d1 = principalDirectionAt(su, sv, E, F, L, M, k1);
    const Point3 d2 = principalDirectionAt(su, sv, E, F, L, M, k2);
    return {true, suu, svv, suv, k1, k2, d1, d2};
}

void BSplineSurface::updateFrame(double u, double v) {
    // evaluatesFast implies isUsable, and each walks the knots: one of them is enough here.
    if (!evaluatesFast()) {
        if (!isUsable()) {
            return;
        }
        buildTangentSegments(u, v);
        buildNormalSegment();
        buildCurvatureCircles(u, v);
        return;
    }
    // The point and all five derivatives from one pass over the spans.
    SurfaceEvaluator::Frame f;
    const bool evaluated = SurfaceEvaluator(orderU, orderV, knotsU, knotsV, *grid).frame(u, v, f);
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

Point3 BSplineSurface::principalDirection(double E, double F, double L, double M, double k) const {
    return principalDirectionAt(derivU, derivV, E, F, L, M, k);
}

// The frame's geometry from the derivatives at a point, before any display object: whether the
// tangents span a plane, the principal curvatures and their directions. Internal to the surface.
#pragma once

#include "surface/bspline_surface.h"

#include <cmath>

// The tangents span a tangent plane: neither is (nearly) zero and they are not parallel, the
// sine of their angle being at least kTolerance.
bool spanPlane(const Point3& su, const Point3& sv);
// spanPlane, and then the unit normal normalized(cross(su, sv)) into normal.
bool tangentPlane(const Point3& su, const Point3& sv, Point3& normal);

// The direction in the tangent plane of su and sv of the principal curvature k, from the first
// and second fundamental forms, taken from the better-conditioned of the two equations it
// solves; the zero vector when |k| < kTolerance or there is none. At an umbilic, where both
// equations vanish, the zero vector with umbilic set.
Point3 principalDirectionAt(const Point3& su, const Point3& sv, double E, double F, double G,
                            double L, double M, double N, double k, bool& umbilic);

// The principal curvatures k1 <= k2 at a point with tangents su, sv (spanPlane must allow
// them), unit normal n and second fundamental form L, M, N (against n): the eigenvalues of the
// symmetric shape operator in the orthonormal basis e1 = su / |su|, e2 = n x e1 of the tangent
// plane. Its discriminant is a sum of squares, so at an umbilic both come out within a few
// units of rounding of each other instead of the square root of rounding that the quadratic
// in k keeps.
inline void principalCurvatures(const Point3& su, const Point3& sv, const Point3& n, double L,
                                double M, double N, double& k1, double& k2) {
    // [su sv] = [e1 e2] J with J = [[a, b], [0, c]]; the shape operator in (e1, e2) is
    // J^-T II J^-1, II = [[L, M], [M, N]].
    const double a = length(su);
    const Point3 e1 = su / a;
    const Point3 e2 = cross(n, e1);
    const double b = dot(sv, e1);
    const double c = dot(sv, e2);
    // J^-1 = [[p, q], [0, r]].
    const double p = 1.0 / a;
    const double r = 1.0 / c;
    const double q = -b * p * r;
    const double s11 = p * p * L;
    const double s12 = p * (q * L + r * M);
    const double s22 = q * (q * L + r * M) + r * (q * M + r * N);
    const double half = 0.5 * (s11 + s22);
    const double h = 0.5 * (s11 - s22);
    const double d = std::sqrt(h * h + s12 * s12);
    k1 = half - d;
    k2 = half + d;
}

// The curvatures at a point with these derivatives and unit normal n, which spanPlane(su, sv)
// must allow. At an umbilic d1 lies along su and d2 is n x d1.
FrameCurvature curvatureAt(const Point3& su, const Point3& sv, const Point3& suu, const Point3& svv,
                           const Point3& suv, const Point3& n);

// The unit principal directions of curvature c at a point with unit normal n and tangent su: e1
// for k1 and e2 = n x e1 where c gives no direction of its own; where neither curvature has one,
// e1 lies along su.
void unitPrincipalDirectionsOf(const FrameCurvature& c, const Point3& n, const Point3& su,
                               Point3& e1, Point3& e2);

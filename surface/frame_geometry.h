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

// The principal curvatures k1 <= k2 from the first and second fundamental forms, the roots of
// (EG - F^2) k^2 - (EN + GL - 2FM) k + (LN - M^2) = 0.
inline void principalCurvatures(double E, double F, double G, double L, double M, double N,
                                double& k1, double& k2) {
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
    k1 = (-b - s) / (2 * a);
    k2 = (-b + s) / (2 * a);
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

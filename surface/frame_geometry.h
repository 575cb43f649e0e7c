// The frame's geometry from the derivatives at a point, before any display object: whether the
// tangents span a plane, the principal curvatures and their directions. Internal to the surface.
#pragma once

#include "surface/bspline_surface.h"

// The tangents span a tangent plane: neither is (nearly) zero and they are not parallel, the
// sine of their angle being at least kTolerance.
bool spanPlane(const Point3& su, const Point3& sv);
// spanPlane, and then the unit normal normalized(cross(su, sv)) into normal.
bool tangentPlane(const Point3& su, const Point3& sv, Point3& normal);

// The direction in the tangent plane of su and sv of the principal curvature k, from the first
// and second fundamental forms' E, F, L and M; the zero vector when there is none.
Point3 principalDirectionAt(const Point3& su, const Point3& sv, double E, double F, double L,
                            double M, double k);

// The curvatures at a point with these derivatives and unit normal n, which spanPlane(su, sv)
// must allow.
FrameCurvature curvatureAt(const Point3& su, const Point3& sv, const Point3& suu, const Point3& svv,
                           const Point3& suv, const Point3& n);

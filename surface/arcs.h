// Circular and spiral arcs as display polylines (the osculating circles of the frame).
#pragma once

#include "kernel/point3.h"
#include "render/display_table.h"

#include <cmath>

// Full turn in radians.
inline constexpr double kFullTurn = 6.283185307179586;

// A polyline of up to segments + 1 points center + r cos(t) e1 + r sin(t) e2, with
// e1 = normalized(axis), e2 = normalized(cross(planeNormal, e1)), t ascending between the two
// angles and r running from the radius at the lower angle to the one at the upper. Returns 0,
// creating nothing, when segments < 1, the angles are (nearly) equal, a value is not finite or
// axis and planeNormal give no plane.
DisplayId makeSpiralArc(const Point3& center, const Point3& axis, const Point3& planeNormal,
                        double startRadius, double endRadius, double startAngle, double endAngle,
                        int segments);
DisplayId makeArc(const Point3& center, const Point3& axis, const Point3& planeNormal,
                  double radius, double startAngle, double endAngle, int segments);
// A closed circle from angle 0 to a full turn: segments + 1 points, first and last coinciding.
DisplayId makeCircle(const Point3& center, const Point3& axis, const Point3& planeNormal,
                     double radius, int segments);

// True when every coordinate is a finite number.
inline bool isFinitePoint(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

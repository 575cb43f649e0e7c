// Circular and spiral arcs as display polylines.
#include "surface/arcs.h"

#include <cmath>
#include <cstdlib>
#include <vector>

DisplayId makeSpiralArc(const Point3& center, const Point3& axis, const Point3& planeNormal,
                        double startRadius, double endRadius, double startAngle, double endAngle,
                        int segments) {
    // A negative count would step the angle backwards and never reach the end.
    if (segments < 1) {
        return 0;
    }
    const double delta = endAngle - startAngle;
    double firstAngle = startAngle;
    double lastAngle = endAngle;
    double firstRadius = startRadius;
    double lastRadius = endRadius;
    if (!(delta >= 0.0)) {
        firstAngle = endAngle;
        lastAngle = startAngle;
        firstRadius = endRadius;
        lastRadius = startRadius;
    }
    const double dTheta = std::fabs(delta) / segments;
    const double dRadius = (lastRadius - firstRadius) / segments;
    const Point3 e1 = normalized(axis);
    const Point3 e2 = normalized(cross(planeNormal, e1));
    if (!(std::fabs(dTheta) >= kTolerance)) {
        return 0;
    }
    if (!std::isfinite(delta) || !std::isfinite(dRadius) || !isFinitePoint(e1) ||
        !isFinitePoint(e2) || !isFinitePoint(center)) {
        return 0;
    }

    std::vector<Point3> points;
    points.reserve(static_cast<std::size_t>(segments) + 1);
    double theta = firstAngle;
    double r = firstRadius;
    while (theta <= lastAngle && points.size() < static_cast<std::size_t>(segments) + 1) {
        const Point3 p = center + (r * std::cos(theta)) * e1 + (r * std::sin(theta)) * e2;
        if (!isFinitePoint(p)) {
            return 0;
        }
        points.push_back(p);
        theta = theta + dTheta;
        r = r + dRadius;
    }
    return createPolylineObject(points.data(), static_cast<std::uint32_t>(points.size()),
                                DisplayPolyline);
}

DisplayId makeArc(const Point3& center, const Point3& axis, const Point3& planeNormal,
                  double radius, double startAngle, double endAngle, int segments) {
    return makeSpiralArc(center, axis, planeNormal, radius, radius, startAngle, endAngle, segments);
}

DisplayId makeCircle(const Point3& center, const Point3& axis, const Point3& planeNormal,
                     double radius, int segments) {
    return makeArc(center, axis, planeNormal, radius, 0.0, kFullTurn, segments);
}

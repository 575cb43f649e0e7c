// Circular and spiral arcs as display polylines.
#include "surface/arcs.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Turn {
    double cosine;
    double sine;
};

// cos and sin of each angle from first, stepped by dTheta up to last, at most segments + 1 of
// them; the last sequence asked for is kept, since the angles alone decide it.
const std::vector<Turn>& turnSteps(double first, double last, double dTheta, int segments) {
    // Bit patterns, not values: sin(-0.0) is -0.0.
    struct Key {
        std::uint64_t first;
        std::uint64_t last;
        std::uint64_t dTheta;
        int segments;
        bool operator==(const Key&) const = default;
    };
    thread_local Key cached{0, 0, 0, 0};
    thread_local std::vector<Turn> steps;
    const Key key{std::bit_cast<std::uint64_t>(first), std::bit_cast<std::uint64_t>(last),
                  std::bit_cast<std::uint64_t>(dTheta), segments};
    if (key == cached && !steps.empty()) {
        return steps;
    }
    steps.clear();
    double theta = first;
    while (theta <= last && steps.size() < static_cast<std::size_t>(segments) + 1) {
        steps.push_back({std::cos(theta), std::sin(theta)});
        theta = theta + dTheta;
    }
    cached = key;
    return steps;
}

} // namespace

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

    // A frame update draws two circles of the same angles each time: their cosines and sines
    // are kept, and the points are built in a buffer that outlives the call.
    const std::vector<Turn>& turn = turnSteps(firstAngle, lastAngle, dTheta, segments);
    thread_local std::vector<Point3> buffer;
    buffer.resize(turn.size());
    Point3* points = buffer.data();
    // center + (r cos) e1 + (r sin) e2 written out coordinate by coordinate, in the order the
    // vector operators take; x - x is 0 for a finite x and not a number otherwise.
    double notFinite = 0.0;
    double r = firstRadius;
    for (std::size_t k = 0; k < turn.size(); ++k) {
        const double rc = r * turn[k].cosine;
        const double rs = r * turn[k].sine;
        Point3& p = points[k];
        p.x = (center.x + rc * e1.x) + rs * e2.x;
        p.y = (center.y + rc * e1.y) + rs * e2.y;
        p.z = (center.z + rc * e1.z) + rs * e2.z;
        notFinite += (p.x - p.x) + (p.y - p.y) + (p.z - p.z);
        r = r + dRadius;
    }
    if (notFinite != 0.0) {
        return 0;
    }
    return createPolylineObject(points, static_cast<std::uint32_t>(turn.size()), DisplayPolyline);
}

DisplayId makeArc(const Point3& center, const Point3& axis, const Point3& planeNormal,
                  double radius, double startAngle, double endAngle, int segments) {
    return makeSpiralArc(center, axis, planeNormal, radius, radius, startAngle, endAngle, segments);
}

DisplayId makeCircle(const Point3& center, const Point3& axis, const Point3& planeNormal,
                     double radius, int segments) {
    return makeArc(center, axis, planeNormal, radius, 0.0, kFullTurn, segments);
}

// The shared behaviour of curves: control-polygon edits and registering the samples.
#include "kernel/curve.h"

// Edits the weighted control polygon and hands the sampled polyline to the display table.
// makeDisplayObject calls the derived class's sample first, so it shows the current polygon;
// adding or removing points alone leaves samples unchanged.
DisplayId Curve::makeDisplayObject() {
    sample();
    if (samples.empty()) {
        return 0;
    }
    return createPolylineObject(samples.data(), static_cast<std::uint32_t>(samples.size()),
                                DisplayPolyline);
}

bool Curve::addControlPoint(const Point3& point, double weight, int index) {
    WeightedPoint added{point, weight};
    // Curves live in the plane z = 0.
    added.point.z = 0.0;
    // Tested before the range check, so the first point is accepted under any index, even 7.
    if (index == -1 || controlPoints.empty()) {
        controlPoints.push_back(added);
        return true;
    }
    if (index < 0 || static_cast<std::size_t>(index) > controlPoints.size()) {
        return false;
    }
    controlPoints.insert(controlPoints.begin() + index, added);
    return true;
}

void Curve::removeControlPoint(int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < controlPoints.size()) {
        controlPoints.erase(controlPoints.begin() + index);
    }
}

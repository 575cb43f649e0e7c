// The abstract one-parameter curve: a weighted control polygon and its sampled polyline.
#pragma once

#include "kernel/point3.h"
#include "render/display_table.h"

#include <string>
#include <vector>

struct WeightedPoint {
    Point3 point;
    double weight = 1.0;
};

class Curve {
public:
    Curve() = default;
    Curve(const Curve&) = default;
    Curve& operator=(const Curve&) = default;

    // Samples the curve and registers the samples as a polyline in the display object table.
    // Returns the new id, or 0 when there are fewer than two samples.
    virtual DisplayId makeDisplayObject();
    virtual ~Curve() = default;
    // Inserts before index (index == count appends; -1 or an empty polygon always appends).
    // z is forced to 0. False, changing nothing, for any other index.
    virtual bool addControlPoint(const Point3& point, double weight, int index);
    virtual std::string toObjectText(int id) const = 0;
    virtual std::string toKnotListText(int unused) const = 0;
    // Removes the point at index; does nothing for an index outside the polygon.
    virtual void removeControlPoint(int index);
    // Rebuilds samples from scratch.
    virtual void sample() = 0;

    // Output of the last sample(); read directly by the surface.
    std::vector<Point3> samples;

protected:
    std::vector<WeightedPoint> controlPoints;
};

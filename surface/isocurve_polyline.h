// What the two families of isoparametric curves (polynomial and rational) share about their
// polylines: the sample parameters, the buffers a rebuild hands on, and registration. Internal
// to the surface.
#pragma once

#include "kernel/point3.h"
#include "render/display_table.h"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

// Calls visit(t) for t = first, first + step, ... while t <= last, as a curve samples itself;
// stops where a step no longer advances t.
template <typename Visit>
void forEachSampleParam(double first, double last, double step, Visit visit) {
    double t = first;
    while (t <= last) {
        visit(t);
        const double next = step + t;
        if (next == t) {
            break;
        }
        t = next;
    }
}

// The buffer for the next curve's samples: the last of buffers (a curve the rebuild replaced),
// or a new one.
inline std::vector<Point3> takeBuffer(std::vector<std::vector<Point3>>& buffers) {
    std::vector<Point3> samples;
    if (!buffers.empty()) {
        samples = std::move(buffers.back());
        buffers.pop_back();
    }
    return samples;
}

// Registers samples as a polyline and returns its id. 0 when the table refuses them (the buffer
// goes back to buffers, for the next curve) or when they are not all finite (the object is
// freed again).
inline DisplayId registerPolyline(std::vector<Point3>&& samples, bool finite,
                                  std::vector<std::vector<Point3>>& buffers) {
    DisplayId id = displayObjectTable().createPolyline(std::move(samples), DisplayPolyline);
    if (id == 0) {
        buffers.push_back(std::move(samples));
    } else if (!finite) {
        freeDisplayObject(id);
        id = 0;
    }
    return id;
}

inline bool allFinite(const Point3* points, std::size_t count) {
    bool finite = true;
    for (std::size_t k = 0; k < count; ++k) {
        finite &=
            std::isfinite(points[k].x) & std::isfinite(points[k].y) & std::isfinite(points[k].z);
    }
    return finite;
}

// The defining data of one surface: orders, knot vectors, control grid and weights.
#pragma once

#include "kernel/knot_vector.h"
#include "kernel/point3.h"

#include <vector>

// Rows run along V; the points of a row run along U.
using ControlGrid = std::vector<std::vector<Point3>>;
// One weight per control point, in the grid's layout. Empty: every weight is 1.
using WeightGrid = std::vector<std::vector<double>>;

// A plain value record; it checks nothing, the surface decides whether the data is usable.
struct SurfaceFileData {
    int orderU = -1;
    int orderV = -1;
    KnotVector knotsU;
    KnotVector knotsV;
    ControlGrid grid;
    // Empty, or all 1, for a polynomial surface.
    WeightGrid weights;

    // Orders back to -1, all four sequences emptied.
    void clear() {
        orderU = -1;
        orderV = -1;
        knotsU.clear();
        knotsV.clear();
        grid.clear();
        weights.clear();
    }
};

// True when some weight is not 1 (a NaN included): the surface is rational.
inline bool anyWeightBesidesOne(const WeightGrid& weights) {
    for (const std::vector<double>& row : weights) {
        for (double w : row) {
            if (w != 1.0) {
                return true;
            }
        }
    }
    return false;
}

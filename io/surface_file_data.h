// The defining data of one surface: orders, knot vectors and control grid.
#pragma once

#include "kernel/knot_vector.h"
#include "kernel/point3.h"

#include <vector>

// Rows run along V; the points of a row run along U.
using ControlGrid = std::vector<std::vector<Point3>>;

// A plain value record; it checks nothing, the surface decides whether the data is usable.
struct SurfaceFileData {
    int orderU = -1;
    int orderV = -1;
    KnotVector knotsU;
    KnotVector knotsV;
    ControlGrid grid;

    // Orders back to -1, all three sequences emptied.
    void clear() {
        orderU = -1;
        orderV = -1;
        knotsU.clear();
        knotsV.clear();
        grid.clear();
    }
};

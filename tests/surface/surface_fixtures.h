// Small surfaces with known geometry, and checks on the display objects they create.
#pragma once

#include "io/surface_file_data.h"
#include "io/surface_file_reader.h"
#include "render/display_table.h"
#include "surface/bspline_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The surface of the file name in the repository's examples/ folder, read as Open reads it.
inline SurfaceFileData example(const std::string& name) {
    SurfaceFileReader reader;
    EXPECT_TRUE(reader.read(std::string(VELORIN_SOURCE_DIR) + "/examples/" + name))
        << reader.error();
    return reader.data;
}

inline SurfaceFileData makeData(int orderU, int orderV, KnotVector knotsU, KnotVector knotsV,
                                ControlGrid grid) {
    SurfaceFileData data;
    data.orderU = orderU;
    data.orderV = orderV;
    data.knotsU = std::move(knotsU);
    data.knotsV = std::move(knotsV);
    data.grid = std::move(grid);
    return data;
}

// The plane z = 0 over [-5, 5]^2, bilinear: S(u, v) = (10u - 5, 10v - 5, 0).
inline SurfaceFileData flatData() {
    return makeData(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1},
                    {{{-5, -5, 0}, {5, -5, 0}}, {{-5, 5, 0}, {5, 5, 0}}});
}

// Bent along v only: a parabola of height 1 in v at every u.
inline SurfaceFileData bentAlongVData() {
    return makeData(2, 3, {0, 0, 1, 1}, {0, 0, 0, 1, 1, 1},
                    {{{-5, -5, 0}, {5, -5, 0}}, {{-5, 0, 2}, {5, 0, 2}}, {{-5, 5, 0}, {5, 5, 0}}});
}

// The saddle z = x y over [-1, 1]^2: S(u, v) = (2u - 1, 2v - 1, (2u - 1)(2v - 1)).
inline SurfaceFileData saddleData() {
    return makeData(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1},
                    {{{-1, -1, 1}, {1, -1, -1}}, {{-1, 1, -1}, {1, 1, 1}}});
}

// A grid of rows x columns points (x = column, y = row) with the given height function.
template <typename Height> ControlGrid makeGrid(int rows, int columns, Height height) {
    ControlGrid grid;
    for (int j = 0; j < rows; ++j) {
        std::vector<Point3> row;
        for (int i = 0; i < columns; ++i) {
            row.push_back(Point3(i, j, height(i, j)));
        }
        grid.push_back(row);
    }
    return grid;
}

// The paraboloid z = x^2 + y^2 over [-1, 1]^2, biquadratic: x = 2u - 1, y = 2v - 1. Its centre
// is an umbilic with k = 2.
inline SurfaceFileData paraboloidData() {
    const double b[3] = {1, -1, 1};
    SurfaceFileData data =
        makeData(3, 3, {}, {}, makeGrid(3, 3, [&b](int i, int j) { return b[i] + b[j]; }));
    for (auto& row : data.grid) {
        for (Point3& p : row) {
            p.x -= 1;
            p.y -= 1;
        }
    }
    return data;
}

// The first live object of the process-wide table holding a coordinate that is not a finite
// number, or 0 when there is none.
inline DisplayId firstNonFiniteObject() {
    const DisplayObjectTable& table = displayObjectTable();
    for (DisplayId id = 1; id < table.slotCount(); ++id) {
        const DisplayObject* object = table.find(id);
        if (object == nullptr) {
            continue;
        }
        for (const Point3& p : object->points) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
                return id;
            }
        }
    }
    return 0;
}

// True when every live object of the process-wide table has finite points only.
inline bool allDisplayPointsFinite() {
    return firstNonFiniteObject() == 0;
}

inline std::vector<Point3> displayPoints(DisplayId id) {
    std::vector<Point3> points(displayObjectPointCount(id));
    copyDisplayObjectPoints(id, points.data());
    return points;
}

inline double distance(const Point3& a, const Point3& b) {
    return length(a - b);
}

// Same shape and the same coordinates, exactly.
inline bool sameGrid(const ControlGrid& a, const ControlGrid& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t j = 0; j < a.size(); ++j) {
        if (a[j].size() != b[j].size()) {
            return false;
        }
        for (std::size_t i = 0; i < a[j].size(); ++i) {
            const Point3& p = a[j][i];
            const Point3& q = b[j][i];
            if (p.x != q.x || p.y != q.y || p.z != q.z) {
                return false;
            }
        }
    }
    return true;
}

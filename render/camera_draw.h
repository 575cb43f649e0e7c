// The OpenGL side of the camera: loading its matrices, the pivot marker of a turn and the axis
// triad in the corner of the window.
#pragma once

#include "kernel/point3.h"

#include <array>

// Loads projection and modelview (column order) and leaves the modelview matrix mode current.
void loadCameraMatrices(const std::array<double, 16>& projection,
                        const std::array<double, 16>& modelview);

// A small square marker at a scene point, over everything drawn so far.
void drawPivotMarker(const Point3& p);

// Where the triad's axis ends show in the window, for their labels (GL pixels, y downward).
struct AxisTriadTips {
    std::array<std::array<double, 2>, 3> tips{};
};

// The triad: X red, Y green, Z blue, turned by the modelview's rotation (its scale and move
// left out), in a square of side pixels whose bottom-left corner is at (x, y) from the
// bottom-left of the viewport. Every state it changes is restored.
AxisTriadTips drawAxisTriad(const std::array<double, 16>& modelview, int x, int y, int side,
                            int viewportWidth, int viewportHeight);

// Light lines over the shading lattice, the class-A checks of a surface's fairness: isophotes
// (constant angle between the normal and a light at the eye), highlight lines (where the
// normal line meets one of parallel light lines above the surface) and reflection lines
// (parallel lines at infinity seen reflected in the surface), contoured with linear
// interpolation inside each cell.
#pragma once

#include "kernel/point3.h"
#include "surface/surface_samples.h"

#include <vector>

enum class LightLineKind { Isophotes, Highlight, Reflection };

// The eye's axes in world coordinates (unit, orthogonal): right, up, and toward the eye.
struct EyeFrame {
    Point3 right{1, 0, 0};
    Point3 up{0, 1, 0};
    Point3 toward{0, 0, 1};
};

// The scalar each kind contours at every sample, NaN where it has none (no normal, or a normal
// line parallel to the light plane), and the levels to draw for `density` lines (2 or more):
// - Isophotes: the angle in degrees between the normal and `toward`, every 160 / density
//   degrees (10 at 16);
// - Highlight: where the normal line meets the plane of the light lines, which run along world
//   x above the samples' box (a box diagonal over its top), across them in y; density lines
//   spread evenly over the box's extent in y;
// - Reflection: the angle about the eye's right axis of the direction from the eye reflected
//   in the normal, every pi / density; it turns full circle, so `period` is 2 pi.
struct LightField {
    std::vector<double> values;
    std::vector<double> levels;
    // 0, or the period of a value that wraps around (cells across the wrap are left out).
    double period = 0.0;
};
LightField lightField(LightLineKind kind, const LatticeSamples& samples, const EyeFrame& eye,
                      int density);

// The contour lines of values (one per sample of the lattice) at each level, as segment pairs:
// each of a cell's two triangles that a level crosses gives one segment, its ends linearly
// interpolated along the triangle's edges. Triangles with a value that is not finite, or
// spanning more than half a period, give none.
std::vector<Point3> contourSegments(const LatticeSamples& samples, const LightField& field);
// The same into out, reusing its storage.
void contourSegmentsInto(const LatticeSamples& samples, const LightField& field,
                         std::vector<Point3>& out);

// Cameras that frame what is shown: modelview matrices, in OpenGL column order, that keep a
// view's rotation and scale and move it so that given points fill an orthographic view, and the
// rotations of the standard views. No OpenGL.
#pragma once

#include "kernel/point3.h"

#include <array>
#include <cstddef>

using Matrix4 = std::array<double, 16>;

// a b, both in column order: b applied first.
Matrix4 multiply(const Matrix4& a, const Matrix4& b);

// The extent in eye space, under the rotation of a modelview, of the points added to it.
class EyeExtent {
public:
    // The rotation is the modelview's 3 x 3 part divided by its scale (a uniform scale times a
    // rotation, as the camera operations keep it); the identity when that part is degenerate.
    explicit EyeExtent(const Matrix4& modelview);

    // Points that are not finite are skipped.
    void add(const Point3* points, std::size_t count);
    bool empty() const { return !(low_[0] <= high_[0]); }

    // The modelview with the same rotation that scales and moves the points into the middle of
    // the box |x| <= halfWidth, |y| <= halfHeight, |z| <= halfDepth of eye space, filling it but
    // for `margin` (a fraction of each half) on the tighter sides. The points' own extent, not
    // the box, decides: a single point is centred at the modelview's present scale. With no
    // points added, the modelview as given.
    Matrix4 fit(double halfWidth, double halfHeight, double halfDepth, double margin) const;

private:
    Matrix4 modelview_;
    double rotation_[9];
    double scale_ = 1.0;
    double low_[3];
    double high_[3];
};

// The standard directions of view. Top looks down the z axis with y up, as the first look does;
// Front looks along +y and Right along -x, each with z up; the others from the opposite side.
enum class StandardView { Front, Back, Right, Left, Top, Bottom };

// The rotation of a standard view as a modelview (no scale, no translation).
Matrix4 standardRotation(StandardView view);

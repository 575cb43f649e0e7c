// A homogeneous point (x w, y w, z w, w): a weighted control point as the rational curves and
// surfaces combine it, so that their operations are those of polynomial ones in four coordinates.
#pragma once

#include "kernel/point3.h"

#include <cmath>

struct Point4 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 0.0;

    constexpr Point4() = default;
    constexpr Point4(double px, double py, double pz, double pw) : x(px), y(py), z(pz), w(pw) {}

    constexpr Point4& operator+=(const Point4& b) {
        x += b.x;
        y += b.y;
        z += b.z;
        w += b.w;
        return *this;
    }
};

constexpr Point4 operator+(const Point4& a, const Point4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
constexpr Point4 operator-(const Point4& a, const Point4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
constexpr Point4 operator*(const Point4& a, double s) {
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}
constexpr Point4 operator*(double s, const Point4& a) {
    return a * s;
}
// The length in all four coordinates.
inline double length(const Point4& a) {
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z + a.w * a.w);
}

// The control point p of weight w in homogeneous form.
constexpr Point4 homogeneous(const Point3& p, double w) {
    return {p.x * w, p.y * w, p.z * w, w};
}
// The point a homogeneous one stands for; not a number when its weight is 0.
constexpr Point3 cartesian(const Point4& h) {
    return {h.x / h.w, h.y / h.w, h.z / h.w};
}

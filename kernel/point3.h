// The point and vector record shared by the whole system, with its arithmetic.
#pragma once

#include <cmath>
#include <cstdint>

struct Point3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    // Always zero; kept so the record has the layout the display table copies.
    std::int32_t reserved[3] = {0, 0, 0};

    constexpr Point3() = default;
    constexpr Point3(double px, double py, double pz) : x(px), y(py), z(pz) {}

    // In place: the left operand keeps its reserved fields.
    constexpr Point3& operator+=(const Point3& b) {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    constexpr Point3& operator-=(const Point3& b) {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
};

constexpr Point3 operator+(const Point3& a, const Point3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Point3 operator-(const Point3& a, const Point3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Point3 operator*(const Point3& v, double s) { return {v.x * s, v.y * s, v.z * s}; }
constexpr Point3 operator*(double s, const Point3& v) { return v * s; }
// Division multiplies by the reciprocal, formed once.
constexpr Point3 operator/(const Point3& v, double s) { return v * (1.0 / s); }

constexpr double dot(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Point3 cross(const Point3& a, const Point3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const Point3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// No check for the zero vector: its normalised form is NaN in every coordinate.
inline Point3 normalized(const Point3& v) { return v / length(v); }

// Points order by length, not by coordinates: equally long points are equivalent.
inline bool operator<(const Point3& a, const Point3& b) { return length(a) < length(b); }

// The one threshold of every near-zero and near-equal test.
inline constexpr double kTolerance = 0.0001;

// True exactly when |a - b| < tolerance; false for a NaN operand.
inline bool withinTolerance(double a, double b, double tolerance) {
    return std::fabs(a - b) < tolerance;
}

// min(max(value, low), high), applying the lower bound first; low > high gives high.
constexpr double clampToRange(double value, double low, double high) {
    const double m = value > low ? value : low;
    return high <= m ? high : m;
}

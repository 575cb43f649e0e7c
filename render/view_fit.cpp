// The eye-space extent of points under a camera's rotation, the camera that fits them, and the
// standard views' rotations.
#include "render/view_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

EyeExtent::EyeExtent(const Matrix4& modelview) : modelview_(modelview) {
    // Column c of the 3 x 3 part is modelview[4c .. 4c + 2]; each has the length of the scale.
    double scale = 0.0;
    for (int c = 0; c < 3; ++c) {
        const double* column = modelview.data() + 4 * c;
        scale += std::sqrt(column[0] * column[0] + column[1] * column[1] + column[2] * column[2]);
    }
    scale /= 3.0;
    const bool degenerate = !(scale > 1e-300) || !std::isfinite(scale);
    scale_ = degenerate ? 1.0 : scale;
    // rotation_ row by row: eye coordinate r is the sum over c of rotation_[3r + c] * p[c].
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            rotation_[3 * r + c] = degenerate ? (r == c ? 1.0 : 0.0) : modelview[4 * c + r] / scale;
        }
    }
    for (int k = 0; k < 3; ++k) {
        low_[k] = std::numeric_limits<double>::infinity();
        high_[k] = -std::numeric_limits<double>::infinity();
    }
}

void EyeExtent::add(const Point3* points, std::size_t count) {
    const double* m = rotation_;
    double low[3] = {low_[0], low_[1], low_[2]};
    double high[3] = {high_[0], high_[1], high_[2]};
    // A comparison with NaN is false, so a point that is not a number (whose eye coordinates all
    // are NaN) changes nothing here; an infinite one is found afterwards, and only then are the
    // points looked at one by one.
    for (std::size_t k = 0; k < count; ++k) {
        const Point3& p = points[k];
        const double e[3] = {m[0] * p.x + m[1] * p.y + m[2] * p.z,
                             m[3] * p.x + m[4] * p.y + m[5] * p.z,
                             m[6] * p.x + m[7] * p.y + m[8] * p.z};
        for (int r = 0; r < 3; ++r) {
            low[r] = e[r] < low[r] ? e[r] : low[r];
            high[r] = e[r] > high[r] ? e[r] : high[r];
        }
    }
    // Finite points never reach -inf as a least or +inf as a greatest coordinate.
    bool finite = true;
    for (int r = 0; r < 3; ++r) {
        finite = finite && low[r] != -HUGE_VAL && high[r] != HUGE_VAL;
    }
    if (!finite) {
        for (std::size_t k = 0; k < count; ++k) {
            const Point3& p = points[k];
            const double e[3] = {m[0] * p.x + m[1] * p.y + m[2] * p.z,
                                 m[3] * p.x + m[4] * p.y + m[5] * p.z,
                                 m[6] * p.x + m[7] * p.y + m[8] * p.z};
            if (!std::isfinite(e[0] + e[1] + e[2])) {
                continue;
            }
            for (int r = 0; r < 3; ++r) {
                low_[r] = std::min(low_[r], e[r]);
                high_[r] = std::max(high_[r], e[r]);
            }
        }
        return;
    }
    for (int k = 0; k < 3; ++k) {
        low_[k] = low[k];
        high_[k] = high[k];
    }
}

Matrix4 EyeExtent::fit(double halfWidth, double halfHeight, double halfDepth, double margin) const {
    if (empty()) {
        return modelview_;
    }
    const double room = 1.0 - margin;
    const double halves[3] = {halfWidth, halfHeight, halfDepth};
    double scale = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 3; ++k) {
        const double half = 0.5 * (high_[k] - low_[k]);
        if (half > 0.0) {
            scale = std::min(scale, room * halves[k] / half);
        }
    }
    if (!std::isfinite(scale) || !(scale > 0.0)) {
        scale = scale_;
    }
    Matrix4 m{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m[4 * c + r] = scale * rotation_[3 * r + c];
        }
        m[12 + r] = -scale * 0.5 * (low_[r] + high_[r]);
    }
    m[15] = 1.0;
    return m;
}

Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 m{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += a[4 * k + r] * b[4 * c + k];
            }
            m[4 * c + r] = sum;
        }
    }
    return m;
}

Matrix4 standardRotation(StandardView view) {
    // Rows: the world directions that point right, up and towards the viewer.
    struct Axes {
        Point3 right, up, toward;
    };
    Axes a;
    switch (view) {
    case StandardView::Top:
        a = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        break;
    case StandardView::Bottom:
        a = {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
        break;
    case StandardView::Front:
        a = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
        break;
    case StandardView::Back:
        a = {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
        break;
    case StandardView::Right:
        a = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
        break;
    case StandardView::Left:
        a = {{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}};
        break;
    }
    const Point3 rows[3] = {a.right, a.up, a.toward};
    Matrix4 m{};
    for (int r = 0; r < 3; ++r) {
        m[0 + r] = rows[r].x;
        m[4 + r] = rows[r].y;
        m[8 + r] = rows[r].z;
    }
    m[15] = 1.0;
    return m;
}

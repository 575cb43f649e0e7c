// The camera's matrices and its window conversions, in double precision.
#include "app/camera.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

Matrix4 translation(const Point3& t) {
    Matrix4 m = Camera::identity();
    m[12] = t.x;
    m[13] = t.y;
    m[14] = t.z;
    return m;
}

// A rotation by degrees about a coordinate axis (0 x, 1 y).
Matrix4 rotation(double degrees, int axis) {
    const double c = std::cos(radians(degrees));
    const double s = std::sin(radians(degrees));
    Matrix4 m = Camera::identity();
    if (axis == 0) {
        m[5] = c;
        m[6] = s;
        m[9] = -s;
        m[10] = c;
    } else {
        m[0] = c;
        m[2] = -s;
        m[8] = s;
        m[10] = c;
    }
    return m;
}

// The scale by s about the eye point p: p + s (e - p).
Matrix4 scalingAbout(double s, const Point3& p) {
    Matrix4 m{};
    m[0] = s;
    m[5] = s;
    m[10] = s;
    m[12] = p.x * (1.0 - s);
    m[13] = p.y * (1.0 - s);
    m[14] = p.z * (1.0 - s);
    m[15] = 1.0;
    return m;
}

std::array<double, 4> transform(const Matrix4& m, double x, double y, double z, double w) {
    std::array<double, 4> out{};
    for (int r = 0; r < 4; ++r) {
        out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w;
    }
    return out;
}

} // namespace

bool invert(const Matrix4& m, Matrix4& inverse) {
    // Gauss-Jordan elimination with partial pivoting on [m | I], rows of the matrix.
    double a[4][8];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[4 * c + r];
            a[r][4 + c] = r == c ? 1.0 : 0.0;
        }
    }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r) {
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) {
                pivot = r;
            }
        }
        if (!(std::fabs(a[pivot][c]) > 0.0)) {
            return false;
        }
        std::swap(a[pivot], a[c]);
        const double scale = 1.0 / a[c][c];
        for (double& value : a[c]) {
            value *= scale;
        }
        for (int r = 0; r < 4; ++r) {
            if (r != c && a[r][c] != 0.0) {
                const double factor = a[r][c];
                for (int k = 0; k < 8; ++k) {
                    a[r][k] -= factor * a[c][k];
                }
            }
        }
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            inverse[4 * c + r] = a[r][4 + c];
        }
    }
    return true;
}

void Camera::setViewport(int width, int height) {
    if (width <= 0 || height <= 0) {
        return;
    }
    m_width = width;
    m_height = height;
    m_aspect = static_cast<double>(width) / static_cast<double>(height);
}

std::array<double, 3> Camera::halfExtents() const {
    // The shorter side spans 200 units; the depth range is symmetric about the eye plane for
    // every shape, 3000 times the longer side over the shorter both ways, so that a square or
    // tall window does not cut away what lies in front of z = 0.
    const double a = m_aspect;
    if (a > 1.0) {
        return {100.0 * a, 100.0, 3000.0 * a};
    }
    return {100.0, 100.0 / a, 3000.0 / a};
}

double Camera::eyeDistance() const {
    return halfExtents()[1] / std::tan(radians(kFieldOfView / 2.0));
}

void Camera::setProjection(Projection projection, const Point3& pivot) {
    if (projection == m_projection) {
        return;
    }
    m_projection = projection;
    // A move along the line of sight changes nothing in the orthographic picture.
    const Point3 eye = toEye(pivot);
    if (std::isfinite(eye.z)) {
        apply(translation({0.0, 0.0, -eye.z}));
    }
}

void Camera::setSceneSphere(const Point3& centre, double radius) {
    m_sceneCentre = centre;
    m_sceneRadius = std::isfinite(radius) && radius > 0.0 ? radius : 0.0;
}

Matrix4 Camera::projectionMatrix() const {
    const auto [w, h, d] = halfExtents();
    Matrix4 m{};
    if (m_projection == Projection::Orthographic) {
        // The box's depth grows when a zoom has made the scene deeper than it.
        double depth = d;
        const Point3 centre = toEye(m_sceneCentre);
        const double reach = (std::fabs(centre.z) + m_sceneRadius * zoomScale()) * 1.01;
        if (m_sceneRadius > 0.0 && std::isfinite(reach) && reach > depth) {
            depth = reach;
        }
        m[0] = 1.0 / w;
        m[5] = 1.0 / h;
        m[10] = -1.0 / depth;
        m[15] = 1.0;
        return m;
    }
    const double distance = eyeDistance();
    // Near and far hold the scene's sphere; what lies behind the eye cannot be shown anyway.
    double nearest = distance * 1e-2;
    double farthest = distance * 1e2;
    const Point3 centre = toEye(m_sceneCentre);
    const double radius = m_sceneRadius * zoomScale();
    if (radius > 0.0 && std::isfinite(centre.z) && std::isfinite(radius)) {
        farthest = (distance - centre.z + radius) * 1.01;
        if (!(farthest > 0.0)) {
            farthest = distance;
        }
        nearest = std::max((distance - centre.z - radius) * 0.99, farthest * 1e-4);
    }
    m[0] = distance / w;
    m[5] = distance / h;
    m[10] = -(farthest + nearest) / (farthest - nearest);
    m[11] = -1.0;
    m[14] = -2.0 * farthest * nearest / (farthest - nearest);
    // Then the eye moves back to its distance: frustum times a move by -distance along z.
    m[14] += m[10] * -distance;
    m[15] = distance;
    return m;
}

Point3 Camera::toEye(const Point3& scene) const {
    const auto e = transform(m_model, scene.x, scene.y, scene.z, 1.0);
    return {e[0], e[1], e[2]};
}

void Camera::apply(const Matrix4& increment) {
    m_model = multiply(increment, m_model);
}

void Camera::turn(double ax, double ay) {
    apply(multiply(rotation(ax, 0), rotation(ay, 1)));
}

void Camera::pan(double dx, double dy) {
    apply(translation({dx, dy, 0.0}));
}

void Camera::scale(double s) {
    apply(scalingAbout(s, {0.0, 0.0, 0.0}));
}

void Camera::turnAbout(double ax, double ay, const Point3& pivot) {
    const Point3 q = toEye(pivot);
    if (!std::isfinite(q.x + q.y + q.z)) {
        turn(ax, ay);
        return;
    }
    apply(multiply(translation(q),
                   multiply(multiply(rotation(ax, 0), rotation(ay, 1)), translation(-1.0 * q))));
}

Point3 Camera::eyeAtPlane(double x, double y) const {
    const std::array<double, 3> half = halfExtents();
    // Both projections show the same rectangle at eye depth 0.
    return {(2.0 * x / m_width - 1.0) * half[0], (1.0 - 2.0 * y / m_height) * half[1], 0.0};
}

double Camera::zoomAt(double factor, double x, double y) {
    if (!std::isfinite(factor) || !(factor > 0.0)) {
        return 1.0;
    }
    const double now = zoomScale();
    if (m_greatestScale > 0.0 && factor > 1.0 && now * factor > m_greatestScale) {
        factor = std::max(1.0, m_greatestScale / now);
    }
    if (m_leastScale > 0.0 && factor < 1.0 && now * factor < m_leastScale) {
        factor = std::min(1.0, m_leastScale / now);
    }
    if (factor == 1.0) {
        return 1.0;
    }
    // The cursor's ray meets eye depth 0 here; a scale about a point of the ray maps the ray
    // onto itself, so whatever shows under the cursor stays there in both projections.
    apply(scalingAbout(factor, eyeAtPlane(x, y)));
    return factor;
}

void Camera::setZoomRange(double least, double greatest) {
    m_leastScale = std::isfinite(least) && least > 0.0 ? least : 0.0;
    m_greatestScale = std::isfinite(greatest) && greatest > 0.0 ? greatest : 0.0;
}

double Camera::zoomScale() const {
    double scale = 0.0;
    for (int c = 0; c < 3; ++c) {
        const double* column = m_model.data() + 4 * c;
        scale += std::sqrt(column[0] * column[0] + column[1] * column[1] + column[2] * column[2]);
    }
    return scale / 3.0;
}

void Camera::fit(const std::vector<Point3>& points, double margin) {
    EyeExtent extent(m_model);
    extent.add(points.data(), points.size());
    const auto [w, h, d] = halfExtents();
    m_model = extent.fit(w, h, d, margin);
    if (m_projection != Projection::Perspective || extent.empty()) {
        return;
    }
    // Points in front of eye depth 0 show larger: the greatest scale that keeps each inside.
    // At scale s a point of eye coordinates s q shows at s q_x D / (D - s q_z) across.
    const double s = zoomScale();
    if (!(s > 0.0)) {
        return;
    }
    const double room = 1.0 - margin;
    const double distance = eyeDistance();
    double best = s;
    for (const Point3& p : points) {
        const Point3 e = toEye(p);
        if (!std::isfinite(e.x + e.y + e.z)) {
            continue;
        }
        const Point3 q = e / s;
        for (const auto& [across, half] : {std::pair{q.x, w}, std::pair{q.y, h}}) {
            const double denominator = std::fabs(across) * distance + room * half * q.z;
            if (denominator > 0.0) {
                best = std::min(best, room * half * distance / denominator);
            }
        }
        if (q.z > 0.0) {
            best = std::min(best, 0.9 * distance / q.z);
        }
    }
    if (best < s) {
        scale(best / s);
    }
}

Point3 Camera::toWindow(const Point3& scene) const {
    const auto clip =
        transform(multiply(projectionMatrix(), m_model), scene.x, scene.y, scene.z, 1.0);
    const double nx = clip[0] / clip[3];
    const double ny = clip[1] / clip[3];
    const double nz = clip[2] / clip[3];
    return {(nx + 1.0) * 0.5 * m_width, m_height - (ny + 1.0) * 0.5 * m_height, (nz + 1.0) * 0.5};
}

std::array<std::array<double, 4>, 3> Camera::windowMapAbout(const Point3& about) const {
    const Matrix4 a = multiply(projectionMatrix(), m_model);
    const auto c = transform(a, about.x, about.y, about.z, 1.0);
    // Window x = W/2 (c0/c3 + 1), y = H - H/2 (c1/c3 + 1), depth = (c2/c3 + 1)/2; each
    // derivative by the quotient rule.
    const double scales[3] = {0.5 * m_width, -0.5 * m_height, 0.5};
    const Point3 at = toWindow(about);
    const double values[3] = {at.x, at.y, at.z};
    std::array<std::array<double, 4>, 3> rows{};
    for (int r = 0; r < 3; ++r) {
        double constant = values[r];
        for (int j = 0; j < 3; ++j) {
            const double derivative =
                scales[r] * (a[4 * j + r] * c[3] - c[r] * a[4 * j + 3]) / (c[3] * c[3]);
            rows[r][j] = derivative;
            constant -= derivative * (j == 0 ? about.x : j == 1 ? about.y : about.z);
        }
        rows[r][3] = constant;
    }
    return rows;
}

Point3 Camera::toScene(double x, double y, double depth) const {
    Matrix4 inverse{};
    if (!invert(multiply(projectionMatrix(), m_model), inverse)) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan, nan};
    }
    const auto p = transform(inverse, 2.0 * x / m_width - 1.0, 1.0 - 2.0 * y / m_height,
                             2.0 * depth - 1.0, 1.0);
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
}

Point3 Camera::toSceneAtDepthOf(double x, double y, const Point3& through) const {
    return toScene(x, y, toWindow(through).z);
}

namespace {

// The bounding box of the finite points, grown by each run of points added.
struct Box {
    double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    double high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};

    void add(const Point3* points, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
            const Point3& p = points[k];
            if (!std::isfinite(p.x + p.y + p.z)) {
                continue;
            }
            const double c[3] = {p.x, p.y, p.z};
            for (int i = 0; i < 3; ++i) {
                low[i] = std::min(low[i], c[i]);
                high[i] = std::max(high[i], c[i]);
            }
        }
    }
    bool sphere(Point3& centre, double& radius) const {
        if (!(low[0] <= high[0])) {
            return false;
        }
        centre = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
        radius = length(Point3{high[0], high[1], high[2]} - centre);
        return true;
    }
};

} // namespace

bool boundingSphere(const std::vector<std::vector<Point3>>& grid, Point3& centre, double& radius) {
    Box box;
    for (const std::vector<Point3>& row : grid) {
        box.add(row.data(), row.size());
    }
    return box.sphere(centre, radius);
}

bool boundingSphere(const std::vector<Point3>& points, Point3& centre, double& radius) {
    Box box;
    box.add(points.data(), points.size());
    return box.sphere(centre, radius);
}

void encloseSphere(Point3& centre, double& radius, const Point3& other, double otherRadius) {
    const double apart = length(other - centre);
    if (!std::isfinite(apart) || apart + otherRadius <= radius) {
        return;
    }
    if (apart + radius <= otherRadius) {
        centre = other;
        radius = otherRadius;
        return;
    }
    const double enclosing = 0.5 * (apart + radius + otherRadius);
    centre = centre + (other - centre) * ((enclosing - radius) / apart);
    radius = enclosing;
}

std::pair<double, double> zoomRangeOf(const std::vector<std::vector<Point3>>& grid, double radius,
                                      double pixelsPerUnit, double window) {
    // Squared distances, one root at the end.
    const auto squared = [](const Point3& a, const Point3& b) {
        const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return dx * dx + dy * dy + dz * dz;
    };
    double nearest = HUGE_VAL;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const std::vector<Point3>& row = grid[i];
        const std::vector<Point3>* next = i + 1 < grid.size() ? &grid[i + 1] : nullptr;
        const std::size_t below = next ? std::min(row.size(), next->size()) : 0;
        for (std::size_t j = 0; j < row.size(); ++j) {
            if (j + 1 < row.size()) {
                const double d = squared(row[j + 1], row[j]);
                nearest = d > 0.0 && d < nearest ? d : nearest;
            }
            if (j < below) {
                const double d = squared((*next)[j], row[j]);
                nearest = d > 0.0 && d < nearest ? d : nearest;
            }
        }
    }
    const double spacing = std::sqrt(nearest);
    const double size = 2.0 * radius * pixelsPerUnit;
    const double least = 1.0 / size;
    double greatest = 1e5 * window / size;
    if (std::isfinite(spacing)) {
        greatest = std::min(greatest, window / (spacing * pixelsPerUnit));
    }
    return {least, greatest};
}

// The light fields of each sample from its point and normal, and the contours by triangles.
#include "surface/light_lines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

bool hasNormal(const Point3& n) {
    return n.x != 0.0 || n.y != 0.0 || n.z != 0.0;
}

} // namespace

LightField lightField(LightLineKind kind, const LatticeSamples& samples, const EyeFrame& eye,
                      int density) {
    LightField field;
    density = std::max(density, 2);
    const std::size_t n = samples.points.size();
    field.values.assign(n, kNoValue);
    switch (kind) {
    case LightLineKind::Isophotes: {
        for (std::size_t k = 0; k < n; ++k) {
            const Point3& normal = samples.normals[k];
            if (hasNormal(normal)) {
                const double c = std::clamp(dot(normal, eye.toward), -1.0, 1.0);
                field.values[k] = std::acos(c) * 180.0 / std::numbers::pi;
            }
        }
        const double spacing = 160.0 / density;
        for (double level = spacing; level < 180.0 - 1e-9; level += spacing) {
            field.levels.push_back(level);
        }
        break;
    }
    case LightLineKind::Highlight: {
        Point3 low(HUGE_VAL, HUGE_VAL, HUGE_VAL);
        Point3 high(-HUGE_VAL, -HUGE_VAL, -HUGE_VAL);
        for (const Point3& p : samples.points) {
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
        if (n == 0) {
            break;
        }
        const double diagonal = length(high - low);
        const double plane = high.z + std::max(diagonal, 1e-300);
        for (std::size_t k = 0; k < n; ++k) {
            const Point3& normal = samples.normals[k];
            // The normal line P + s n meets z = plane where s = (plane - P.z) / n.z.
            if (hasNormal(normal) && std::fabs(normal.z) > 1e-12) {
                const Point3& p = samples.points[k];
                const double s = (plane - p.z) / normal.z;
                field.values[k] = p.y + s * normal.y;
            }
        }
        const double extent = high.y - low.y;
        for (int i = 0; i < density && extent > 0.0; ++i) {
            field.levels.push_back(low.y + (i + 0.5) * extent / density);
        }
        break;
    }
    case LightLineKind::Reflection: {
        for (std::size_t k = 0; k < n; ++k) {
            const Point3& normal = samples.normals[k];
            if (hasNormal(normal)) {
                // The ray from the eye, -toward, reflected in the normal.
                const Point3 r = normal * (2.0 * dot(normal, eye.toward)) - eye.toward;
                const double y = dot(r, eye.up);
                const double z = dot(r, eye.toward);
                field.values[k] = y == 0.0 && z == 0.0 ? 0.0 : std::atan2(y, z);
            }
        }
        const double spacing = std::numbers::pi / density;
        for (int i = -density; i < density; ++i) {
            field.levels.push_back((i + 0.5) * spacing);
        }
        field.period = 2.0 * std::numbers::pi;
        break;
    }
    }
    return field;
}

namespace {

// Where the level crosses the edge from a (value fa) to b (value fb), fa != fb: a + (b - a) t,
// coordinate by coordinate as Point3's operations form it.
void crossing(const Point3& a, const Point3& b, double fa, double fb, double level, Point3& out) {
    const double t = (level - fa) / (fb - fa);
    out.x = a.x + (b.x - a.x) * t;
    out.y = a.y + (b.y - a.y) * t;
    out.z = a.z + (b.z - a.z) * t;
}

// The segments of one triangle, written into out from used on (out grows as needed; the
// points past used are spare room, their fields as a Point3 has them).
void contourTriangle(const Point3* p[3], const double f[3], double low, double high,
                     const double* levels, std::size_t levelCount, std::vector<Point3>& out,
                     std::size_t& used) {
    // Levels are sorted: only those within [low, high) cross.
    const double* first = std::lower_bound(levels, levels + levelCount, low);
    const double* last = std::lower_bound(first, levels + levelCount, high);
    if (first == last) {
        return;
    }
    // Room for a segment per level, each crossing two edges.
    const std::size_t room = used + 2 * static_cast<std::size_t>(last - first);
    if (out.size() < room) {
        out.resize(std::max(room, 2 * out.size()));
    }
    Point3* ends = out.data() + used;
    for (const double* it = first; it != last; ++it) {
        const double c = *it;
        int found = 0;
        for (int e = 0; e < 3 && found < 2; ++e) {
            const int a = e;
            const int b = e == 2 ? 0 : e + 1;
            // An edge crosses when its ends lie on either side; an end exactly at the level
            // counts as above, so that a vertex on the level is taken once.
            if ((f[a] < c) != (f[b] < c)) {
                crossing(*p[a], *p[b], f[a], f[b], c, ends[found++]);
            }
        }
        if (found == 2) {
            ends += 2;
        }
    }
    used = static_cast<std::size_t>(ends - out.data());
}

} // namespace

std::vector<Point3> contourSegments(const LatticeSamples& samples, const LightField& field) {
    std::vector<Point3> out;
    contourSegmentsInto(samples, field, out);
    return out;
}

void contourSegmentsInto(const LatticeSamples& samples, const LightField& field,
                         std::vector<Point3>& out) {
    const int columns = samples.columns;
    const int rows = samples.rows;
    if (columns < 2 || rows < 2 || field.values.size() != samples.points.size() ||
        field.levels.empty()) {
        out.clear();
        return;
    }
    // The points out holds are written over, not made anew (a redraw contours into the
    // storage of the last lines); it is cut to what was written at the end.
    std::size_t used = 0;
    std::vector<double> levels = field.levels;
    std::sort(levels.begin(), levels.end());
    const auto at = [columns](int i, int j) {
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(columns) +
               static_cast<std::size_t>(i);
    };
    for (int j = 0; j + 1 < rows; ++j) {
        for (int i = 0; i + 1 < columns; ++i) {
            const std::size_t corner[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
            // The cell as two triangles, (0, 1, 2) and (0, 2, 3).
            const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (const auto& t : triangles) {
                const Point3* p[3];
                double f[3];
                bool usable = true;
                for (int k = 0; k < 3; ++k) {
                    p[k] = &samples.points[corner[t[k]]];
                    f[k] = field.values[corner[t[k]]];
                    usable = usable && std::isfinite(f[k]);
                }
                if (!usable) {
                    continue;
                }
                const double low = std::min(std::min(f[0], f[1]), f[2]);
                const double high = std::max(std::max(f[0], f[1]), f[2]);
                // Most triangles lie between two levels.
                if (low >= levels.back() || high < levels.front() ||
                    (field.period > 0.0 && high - low > 0.5 * field.period)) {
                    continue;
                }
                contourTriangle(p, f, low, high, levels.data(), levels.size(), out, used);
            }
        }
    }
    out.resize(used);
}

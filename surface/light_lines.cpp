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

// atan x for x >= 0 (infinity included): reduced to |x| <= tan(pi / 8) by atan x = pi / 4 +
// atan((x - 1) / (x + 1)) or pi / 2 - atan(1 / x), then a rational approximation of degree
// 4 / 5 in x^2; within 2 units of rounding of std::atan2, in a third of its time, which the
// reflection field takes at every sample.
double atanOfPositive(double x) {
    constexpr double kTan3PiOver8 = 2.41421356237309504880;
    // What pi / 2 as a double lacks.
    constexpr double kPiOver2Rest = 6.123233995736765886130e-17;
    constexpr double P[5] = {-8.750608600031904122785e-1, -1.615753718733365076637e1,
                             -7.500855792314704667340e1, -1.228866684490136173410e2,
                             -6.485021904942025371773e1};
    constexpr double Q[5] = {2.485846490142306297962e1, 1.650270098316988542046e2,
                             4.328810604912902668951e2, 4.853903996359136964868e2,
                             1.945506571482613964425e2};
    double base = 0.0;
    double rest = 0.0;
    if (x > kTan3PiOver8) {
        base = std::numbers::pi / 2;
        rest = kPiOver2Rest;
        x = -1.0 / x;
    } else if (x > 0.66) {
        base = std::numbers::pi / 4;
        rest = 0.5 * kPiOver2Rest;
        x = (x - 1.0) / (x + 1.0);
    }
    const double z = x * x;
    const double p = (((P[0] * z + P[1]) * z + P[2]) * z + P[3]) * z + P[4];
    const double q = ((((z + Q[0]) * z + Q[1]) * z + Q[2]) * z + Q[3]) * z + Q[4];
    return base + ((x * (z * p / q) + rest) + x);
}

// The angle of (x, y) in (-pi, pi], as std::atan2(y, x) gives it for (x, y) != (0, 0).
double angleOf(double y, double x) {
    const double a = atanOfPositive(std::fabs(y) / std::fabs(x));
    return std::copysign(x < 0.0 ? std::numbers::pi - a : a, y);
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
                field.values[k] = y == 0.0 && z == 0.0 ? 0.0 : angleOf(y, z);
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

// One edge of a triangle, from corner a (value fa) to b (value fb): a level crosses it at
// a + (b - a) t, t = (level - fa) / (fb - fa) taken as (level - fa) times the reciprocal of
// the rise, which all the levels crossing it share.
struct Edge {
    const Point3* a;
    const Point3* b;
    double fa;
    double fb;
};

// Two doubles in one register: the two ends of a segment side by side, or x and y of one.
typedef double Pair __attribute__((vector_size(16)));

// The crossings of the levels [first, last) with edges e and f, in that order, a segment per
// level, into ends. Each lane's operations are those of the scalar formula. The edges are read
// from the samples themselves (a copy just stored on the stack would stall the loads).
inline Point3* crossEdges(const Edge& e, const Edge& f, const double* first, const double* last,
                          Point3* ends) {
    const Point3& ea = *e.a;
    const Point3& fa = *f.a;
    const Pair from = {e.fa, f.fa};
    const Pair rise = 1.0 / (Pair{e.fb, f.fb} - from);
    const Pair eStart = {ea.x, ea.y}, eVector = Pair{e.b->x, e.b->y} - eStart;
    const Pair fStart = {fa.x, fa.y}, fVector = Pair{f.b->x, f.b->y} - fStart;
    const Pair zStart = {ea.z, fa.z}, zVector = Pair{e.b->z, f.b->z} - zStart;
    for (const double* it = first; it != last; ++it) {
        const Pair c = {*it, *it};
        const Pair t = (c - from) * rise;
        const Pair te = {t[0], t[0]};
        const Pair tf = {t[1], t[1]};
        const Pair a = eStart + eVector * te;
        const Pair b = fStart + fVector * tf;
        const Pair z = zStart + zVector * t;
        ends[0].x = a[0];
        ends[0].y = a[1];
        ends[0].z = z[0];
        ends[1].x = b[0];
        ends[1].y = b[1];
        ends[1].z = z[1];
        ends += 2;
    }
    return ends;
}

// Where each sample's value stands among the sorted levels: how many lie below it and how
// many at or below it; -1 for a value that is not finite.
struct LevelRanks {
    std::vector<int> below;
    std::vector<int> upTo;
};

// Calls visit(corner, f, order, first, split, last) for each of the lattice's triangles that a
// level crosses: its three samples and values, the corners in order of value (lo, mid, hi)
// and the levels' ranks. An edge crosses a level when its ends lie on either side, an end
// exactly at the level counting as above (a vertex on the level is taken once): the levels
// [first, split), in (f_lo, f_mid], have lo alone below them and cross the two edges at lo;
// those [split, last), in (f_mid, f_hi), have hi alone above them and cross the two at hi.
// Triangles with a value that is not finite, or spanning more than half a period, are left
// out.
template <typename Visit>
void forEachCrossedTriangle(int columns, int rows, const double* values, const LevelRanks& ranks,
                            double period, Visit&& visit) {
    const int* below = ranks.below.data();
    const int* upTo = ranks.upTo.data();
    const auto at = [columns](int i, int j) {
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(columns) +
               static_cast<std::size_t>(i);
    };
    for (int j = 0; j + 1 < rows; ++j) {
        for (int i = 0; i + 1 < columns; ++i) {
            const std::size_t cell[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
            // The cell as two triangles, (0, 1, 2) and (0, 2, 3).
            const std::size_t triangles[2][3] = {{cell[0], cell[1], cell[2]},
                                                 {cell[0], cell[2], cell[3]}};
            for (const auto& corner : triangles) {
                if (below[corner[0]] < 0 || below[corner[1]] < 0 || below[corner[2]] < 0) {
                    continue;
                }
                const double f[3] = {values[corner[0]], values[corner[1]], values[corner[2]]};
                int lo = 0, mid = 1, hi = 2;
                if (f[mid] < f[lo]) {
                    std::swap(lo, mid);
                }
                if (f[hi] < f[mid]) {
                    std::swap(mid, hi);
                    if (f[mid] < f[lo]) {
                        std::swap(lo, mid);
                    }
                }
                const int first = upTo[corner[lo]];
                const int last = below[corner[hi]];
                // Most triangles lie between two levels.
                if (first >= last || (period > 0.0 && f[hi] - f[lo] > 0.5 * period)) {
                    continue;
                }
                const int split = std::clamp(upTo[corner[mid]], first, last);
                const int order[3] = {lo, mid, hi};
                visit(corner, f, order, first, split, last);
            }
        }
    }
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
    const std::size_t n = samples.points.size();
    if (columns < 2 || rows < 2 || field.values.size() != n || field.levels.empty() ||
        static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) != n) {
        out.clear();
        return;
    }
    std::vector<double> levels = field.levels;
    std::sort(levels.begin(), levels.end());
    // Each sample's ranks once, for the six triangles it is a corner of.
    thread_local LevelRanks ranks;
    ranks.below.resize(n);
    ranks.upTo.resize(n);
    const double* values = field.values.data();
    // Both searches side by side, without a branch on the value: a search that branches on it
    // mispredicts half its steps.
    const double* sorted = levels.data();
    const std::size_t levelCount = levels.size();
    for (std::size_t k = 0; k < n; ++k) {
        const double v = values[k];
        const double* low = sorted;
        const double* high = sorted;
        std::size_t length = levelCount;
        while (length > 1) {
            const std::size_t half = length / 2;
            low = low[half] < v ? low + half : low;
            high = high[half] <= v ? high + half : high;
            length -= half;
        }
        const int below = static_cast<int>(low - sorted) + (*low < v ? 1 : 0);
        const int upTo = static_cast<int>(high - sorted) + (*high <= v ? 1 : 0);
        const bool finite = std::isfinite(v);
        ranks.below[k] = finite ? below : -1;
        ranks.upTo[k] = finite ? upTo : -1;
    }
    // A triangle's levels run from the lowest corner's upTo to the highest one's below, both
    // ranks growing with the value: the count needs no ordering of the corners.
    std::size_t segments = 0;
    const int* below = ranks.below.data();
    const int* upTo = ranks.upTo.data();
    const double period = field.period;
    const auto count = [&](std::size_t a, std::size_t b, std::size_t c) {
        const int first = std::min(std::min(upTo[a], upTo[b]), upTo[c]);
        const int last = std::max(std::max(below[a], below[b]), below[c]);
        if (std::min(std::min(below[a], below[b]), below[c]) < 0 || first >= last) {
            return;
        }
        if (period > 0.0) {
            const double low = std::min(std::min(values[a], values[b]), values[c]);
            const double high = std::max(std::max(values[a], values[b]), values[c]);
            if (high - low > 0.5 * period) {
                return;
            }
        }
        segments += static_cast<std::size_t>(last - first);
    };
    const std::size_t width = static_cast<std::size_t>(columns);
    for (std::size_t j = 0; j + 1 < static_cast<std::size_t>(rows); ++j) {
        for (std::size_t i = 0; i + 1 < width; ++i) {
            const std::size_t c0 = j * width + i;
            count(c0, c0 + 1, c0 + width + 1);
            count(c0, c0 + width + 1, c0 + width);
        }
    }
    out.resize(2 * segments);
    Point3* ends = out.data();
    const Point3* points = samples.points.data();
    const double* level = levels.data();
    forEachCrossedTriangle(
        columns, rows, values, ranks, field.period,
        [&](const std::size_t* corner, const double* f, const int* order, int first, int split,
            int last) {
            // Edge k runs from corner k to the next; the two edges at corner v, in edge order,
            // are the one into it and the one out of it.
            const auto edge = [&](int k) {
                const int next = k == 2 ? 0 : k + 1;
                return Edge{&points[corner[k]], &points[corner[next]], f[k], f[next]};
            };
            const auto at = [&](int v, const double* from, const double* to, Point3* e) {
                const int into = v == 0 ? 2 : v - 1;
                return crossEdges(edge(std::min(into, v)), edge(std::max(into, v)), from, to, e);
            };
            ends = at(order[0], level + first, level + split, ends);
            ends = at(order[2], level + split, level + last, ends);
        });
}

// Meshes of surface samples: the lattice evaluated on shared basis values, its normals, and the
// OBJ and binary STL files of its triangles.
#include "exchange/mesh_files.h"

#include "kernel/basis.h"
#include "kernel/point4.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// The basis functions of one direction at every sample parameter: for sample k the span and the
// p + 1 values and first derivatives of the functions that are not zero there.
struct DirectionBasis {
    int p = 0;
    std::vector<int> spans;
    std::vector<double> values;
    std::vector<double> slopes;
};

// The span of t in [U[p], U[count]]: U[s] <= t < U[s + 1] inside, the last non-empty span at the
// closing end.
int spanOf(const KnotVector& U, int p, int count, double t) {
    const auto first = U.begin() + p;
    const auto last = U.begin() + count + 1;
    int s = static_cast<int>(std::upper_bound(first, last, t) - U.begin()) - 1;
    s = std::clamp(s, p, count - 1);
    while (s > p && U[s] == U[s + 1]) {
        --s;
    }
    return s;
}

DirectionBasis basisAt(const KnotVector& U, int order, int count,
                       const std::vector<double>& params) {
    DirectionBasis b;
    b.p = order - 1;
    const std::size_t width = static_cast<std::size_t>(order);
    b.spans.reserve(params.size());
    b.values.reserve(params.size() * width);
    b.slopes.reserve(params.size() * width);
    BasisWorkspace ws;
    for (double t : params) {
        const int s = spanOf(U, b.p, count, t);
        basisDerivativesInto(s, t, b.p, 1, U, ws);
        b.spans.push_back(s);
        b.values.insert(b.values.end(), ws.ders.begin(), ws.ders.begin() + width);
        b.slopes.insert(b.slopes.end(), ws.ders.begin() + width, ws.ders.begin() + 2 * width);
    }
    return b;
}

// cells + 1 parameters from low to high, the last one exactly high.
std::vector<double> lattice(double low, double high, int cells) {
    std::vector<double> t(static_cast<std::size_t>(cells) + 1);
    for (int i = 0; i < cells; ++i) {
        t[i] = low + (high - low) * i / cells;
    }
    t[cells] = high;
    return t;
}

std::string knotCountRefusal(char direction, const KnotVector& knots, int order,
                             std::size_t count) {
    const std::size_t needed = count + static_cast<std::size_t>(order);
    if (knots.size() == needed) {
        return {};
    }
    return std::string("the ") + direction + " knot vector has " + std::to_string(knots.size()) +
           " knots, but " + std::to_string(count) + " control points of order " +
           std::to_string(order) + " need " + std::to_string(needed);
}

// Gives every singular sample the normalised average of the normals of its already known
// neighbours (of the eight around it), layer by layer outward from the regular samples.
void fillSingularNormals(int columns, int rows, std::vector<Point3>& normals,
                         std::vector<char>& known) {
    std::vector<int> layer;
    std::vector<char> queued(known.size(), 0);
    const auto forNeighbours = [&](int k, auto&& visit) {
        const int i = k % columns;
        const int j = k / columns;
        for (int dj = -1; dj <= 1; ++dj) {
            for (int di = -1; di <= 1; ++di) {
                const int ni = i + di;
                const int nj = j + dj;
                if ((di != 0 || dj != 0) && ni >= 0 && ni < columns && nj >= 0 && nj < rows) {
                    visit(nj * columns + ni);
                }
            }
        }
    };
    for (std::size_t k = 0; k < known.size(); ++k) {
        if (!known[k]) {
            continue;
        }
        forNeighbours(static_cast<int>(k), [&](int m) {
            if (!known[m] && !queued[m]) {
                queued[m] = 1;
                layer.push_back(m);
            }
        });
    }
    std::vector<int> next;
    while (!layer.empty()) {
        for (int k : layer) {
            Point3 sum;
            Point3 any;
            forNeighbours(k, [&](int m) {
                if (known[m]) {
                    sum += normals[m];
                    any = normals[m];
                }
            });
            const double l = length(sum);
            // Opposite neighbours can cancel; one of them is then as good as their average.
            normals[k] = l > 0.0 ? sum / l : any;
        }
        next.clear();
        for (int k : layer) {
            known[k] = 1;
        }
        for (int k : layer) {
            forNeighbours(k, [&](int m) {
                if (!known[m] && !queued[m]) {
                    queued[m] = 1;
                    next.push_back(m);
                }
            });
        }
        layer.swap(next);
    }
}

// Lines are put together on the stack and appended whole.
class LineWriter {
public:
    explicit LineWriter(std::string& out) : out(out) {}
    void text(const char* s, std::size_t n) {
        std::memcpy(cursor, s, n);
        cursor += n;
    }
    void number(double value) { cursor = std::to_chars(cursor, line + sizeof line, value).ptr; }
    void index(std::size_t value) { cursor = std::to_chars(cursor, line + sizeof line, value).ptr; }
    void put(char c) { *cursor++ = c; }
    // A tag and three numbers: "v x y z", "vn x y z".
    void vector(const char* tag, std::size_t n, const Point3& p) {
        text(tag, n);
        number(p.x);
        put(' ');
        number(p.y);
        put(' ');
        number(p.z);
        end();
    }
    void end() {
        *cursor++ = '\n';
        out.append(line, static_cast<std::size_t>(cursor - line));
        cursor = line;
    }

private:
    std::string& out;
    // Three numbers of at most 24 characters each, or nine indices, with their separators.
    char line[160];
    char* cursor = line;
};

std::string oneLine(const std::string& text) {
    std::string clean;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        clean += (u < 0x20 || u == 0x7f) ? '_' : c;
    }
    return clean;
}

void putLittleEndian(char*& p, std::uint32_t value) {
    for (int b = 0; b < 4; ++b) {
        *p++ = static_cast<char>((value >> (8 * b)) & 0xffu);
    }
}

void putFloat(char*& p, double value) {
    const float f = static_cast<float>(value);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    putLittleEndian(p, bits);
}

void putVector(char*& p, const Point3& v) {
    putFloat(p, v.x);
    putFloat(p, v.y);
    putFloat(p, v.z);
}

// Rows of triangles are reported this often.
constexpr int kRowsPerReport = 16;

// Calls sample(j, i, S, Su, Sv) for every sample of the lattice, row j by row, S and its two
// derivatives summed over the control points of grid (Point3, or the homogeneous Point4 of a
// rational surface), and rowDone(j) after each row; stops when rowDone returns false.
template <class Point, class Sample, class RowDone>
bool sampleGrid(const std::vector<std::vector<Point>>& grid, const DirectionBasis& bu,
                const DirectionBasis& bv, int cellsU, int cellsV, Sample sample, RowDone rowDone) {
    const int p = bu.p;
    const int q = bv.p;
    const std::size_t columns = grid[0].size();
    // The row's control points combined along V, and their derivative in v, per column.
    std::vector<Point> along(columns);
    std::vector<Point> alongSlope(columns);
    for (int j = 0; j <= cellsV; ++j) {
        const int sv = bv.spans[j];
        const double* nv = bv.values.data() + static_cast<std::size_t>(j) * (q + 1);
        const double* dv = bv.slopes.data() + static_cast<std::size_t>(j) * (q + 1);
        for (std::size_t c = 0; c < columns; ++c) {
            Point sum;
            Point slope;
            for (int b = 0; b <= q; ++b) {
                const Point& cp = grid[sv - q + b][c];
                sum += nv[b] * cp;
                slope += dv[b] * cp;
            }
            along[c] = sum;
            alongSlope[c] = slope;
        }
        for (int i = 0; i <= cellsU; ++i) {
            const int su = bu.spans[i];
            const double* nu = bu.values.data() + static_cast<std::size_t>(i) * (p + 1);
            const double* du = bu.slopes.data() + static_cast<std::size_t>(i) * (p + 1);
            Point s;
            Point sU;
            Point sV;
            for (int a = 0; a <= p; ++a) {
                const int c = su - p + a;
                s += nu[a] * along[c];
                sU += du[a] * along[c];
                sV += nu[a] * alongSlope[c];
            }
            sample(j, i, s, sU, sV);
        }
        if (!rowDone(j)) {
            return false;
        }
    }
    return true;
}

} // namespace

namespace {

// An edge of a clamped surface whose control points are all one point is that point: its
// samples are made exactly that point, which rounding in the evaluation would scatter by an
// ulp or two, so that the mesh closes there and its triangles without area can be told.
void snapCollapsedEdges(const SurfaceFileData& data, SurfaceSamples& samples) {
    const std::size_t rows = data.grid.size();
    const std::size_t columns = data.grid[0].size();
    const auto clamped = [](const KnotVector& knots, int order, bool atStart) {
        const std::size_t n = knots.size();
        for (int k = 1; k < order; ++k) {
            if (atStart ? knots[k] != knots[0] : knots[n - 1 - k] != knots[n - 1]) {
                return false;
            }
        }
        return true;
    };
    const auto same = [](const Point3& p, const Point3& q) {
        return p.x == q.x && p.y == q.y && p.z == q.z;
    };
    const std::size_t width = static_cast<std::size_t>(samples.cellsU) + 1;
    const std::size_t height = static_cast<std::size_t>(samples.cellsV) + 1;
    // The rows of control points at v = vMin and v = vMax, then the columns at u = uMin, uMax.
    for (const bool last : {false, true}) {
        const std::vector<Point3>& row = data.grid[last ? rows - 1 : 0];
        if (clamped(data.knotsV, data.orderV, !last) &&
            std::all_of(row.begin(), row.end(), [&](const Point3& c) { return same(c, row[0]); })) {
            const std::size_t j = last ? height - 1 : 0;
            std::fill_n(samples.points.begin() + static_cast<std::ptrdiff_t>(j * width), width,
                        row[0]);
        }
        const std::size_t column = last ? columns - 1 : 0;
        bool one = clamped(data.knotsU, data.orderU, !last);
        for (std::size_t r = 0; one && r < rows; ++r) {
            one = same(data.grid[r][column], data.grid[0][column]);
        }
        if (one) {
            const std::size_t i = last ? width - 1 : 0;
            for (std::size_t j = 0; j < height; ++j) {
                samples.points[j * width + i] = data.grid[0][column];
            }
        }
    }
}

} // namespace

bool sampleSurface(const SurfaceFileData& data, int cellsU, int cellsV,
                   const ProgressStage& progress, SurfaceSamples& samples, std::string& error) {
    const int rows = static_cast<int>(data.grid.size());
    const int columns = static_cast<int>(data.grid[0].size());
    error = knotCountRefusal('U', data.knotsU, data.orderU, static_cast<std::size_t>(columns));
    if (error.empty()) {
        error = knotCountRefusal('V', data.knotsV, data.orderV, static_cast<std::size_t>(rows));
    }
    if (!error.empty()) {
        return false;
    }
    const int p = data.orderU - 1;
    const int q = data.orderV - 1;
    samples.cellsU = cellsU;
    samples.cellsV = cellsV;
    samples.uMin = data.knotsU[p];
    samples.uMax = data.knotsU[columns];
    samples.vMin = data.knotsV[q];
    samples.vMax = data.knotsV[rows];
    samples.u = lattice(samples.uMin, samples.uMax, cellsU);
    samples.v = lattice(samples.vMin, samples.vMax, cellsV);
    const DirectionBasis bu = basisAt(data.knotsU, data.orderU, columns, samples.u);
    const DirectionBasis bv = basisAt(data.knotsV, data.orderV, rows, samples.v);

    // Tangents shorter than this share of the control net's size per unit of parameter count as
    // zero: at a collapsed edge rounding leaves them tiny but pointing anywhere.
    constexpr double kSingular = 1e-10;
    Point3 low = data.grid[0][0];
    Point3 high = low;
    for (const std::vector<Point3>& row : data.grid) {
        for (const Point3& c : row) {
            low = Point3(std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z));
            high = Point3(std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z));
        }
    }
    const double size = length(high - low);
    const double shortU = kSingular * size / (samples.uMax - samples.uMin);
    const double shortV = kSingular * size / (samples.vMax - samples.vMin);

    const std::size_t width = static_cast<std::size_t>(cellsU) + 1;
    const std::size_t count = width * (static_cast<std::size_t>(cellsV) + 1);
    samples.points.assign(count, Point3());
    samples.normals.assign(count, Point3());
    std::vector<char> regular(count, 0);
    bool anyRegular = false;
    bool finite = true;
    const auto place = [&](int j, int i, const Point3& s, const Point3& sU, const Point3& sV) {
        const std::size_t k = static_cast<std::size_t>(j) * width + i;
        samples.points[k] = s;
        finite = finite && std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z);
        const Point3 n = cross(sU, sV);
        const double lu = length(sU);
        const double lv = length(sV);
        const double ln = length(n);
        if (lu > shortU && lv > shortV && ln > kSingular * lu * lv && std::isfinite(ln)) {
            samples.normals[k] = n / ln;
            regular[k] = 1;
            anyRegular = true;
        }
    };
    const auto rowDone = [&](int j) {
        return j % kRowsPerReport != 0 || progress.report(static_cast<double>(j) / (cellsV + 1));
    };
    bool completed = false;
    if (anyWeightBesidesOne(data.weights)) {
        // The homogeneous sums A = w S and their derivatives give S' = (A' - w' S) / w. The
        // weights are scaled to at most 1, which leaves the surface and keeps w P finite.
        double largest = 0.0;
        for (const std::vector<double>& row : data.weights) {
            largest = std::max(largest, *std::max_element(row.begin(), row.end()));
        }
        std::vector<std::vector<Point4>> homogeneousGrid(data.grid.size());
        for (std::size_t j = 0; j < data.grid.size(); ++j) {
            for (std::size_t i = 0; i < data.grid[j].size(); ++i) {
                homogeneousGrid[j].push_back(
                    homogeneous(data.grid[j][i], data.weights[j][i] / largest));
            }
        }
        const auto xyz = [](const Point4& h) { return Point3(h.x, h.y, h.z); };
        completed = sampleGrid(
            homogeneousGrid, bu, bv, cellsU, cellsV,
            [&](int j, int i, const Point4& a, const Point4& aU, const Point4& aV) {
                const Point3 s = xyz(a) / a.w;
                place(j, i, s, (xyz(aU) - aU.w * s) / a.w, (xyz(aV) - aV.w * s) / a.w);
            },
            rowDone);
    } else {
        completed = sampleGrid(data.grid, bu, bv, cellsU, cellsV, place, rowDone);
    }
    if (!completed) {
        error = "cancelled";
        return false;
    }
    if (!finite) {
        error = "the surface's points are too large to be computed";
        return false;
    }
    if (!anyRegular) {
        error = "the surface has no normal anywhere (it collapses to a curve or a point)";
        return false;
    }
    fillSingularNormals(static_cast<int>(width), cellsV + 1, samples.normals, regular);
    snapCollapsedEdges(data, samples);
    return true;
}

namespace {

// The greatest distance, over sub samples of each cell, between the surface and the plane
// interpolation of its two triangles at the same parameters (which bounds the distance to the
// triangle): overall, at the cells' edges along u, and along v. fine holds sub x sub samples a
// cell.
struct Deviation {
    double all = 0.0;
    double alongU = 0.0;
    double alongV = 0.0;
};

Deviation meshDeviation(const SurfaceSamples& fine, int sub) {
    Deviation d;
    const std::size_t width = static_cast<std::size_t>(fine.cellsU) + 1;
    const auto at = [&](int i, int j) {
        return fine.points[static_cast<std::size_t>(j) * width + static_cast<std::size_t>(i)];
    };
    for (int J = 0; J <= fine.cellsV; ++J) {
        for (int I = 0; I <= fine.cellsU; ++I) {
            const int si = I % sub;
            const int sj = J % sub;
            if (si == 0 && sj == 0) {
                continue;
            }
            // The cell's corners a, b, c, d counter-clockwise, and where the sample lies in it;
            // a sample on the far edge of the last cell belongs to that cell.
            const int i0 = std::min(I - si, fine.cellsU - sub);
            const int j0 = std::min(J - sj, fine.cellsV - sub);
            const double s = static_cast<double>(I - i0) / sub;
            const double t = static_cast<double>(J - j0) / sub;
            const Point3 a = at(i0, j0);
            const Point3 b = at(i0 + sub, j0);
            const Point3 c = at(i0 + sub, j0 + sub);
            const Point3 dd = at(i0, j0 + sub);
            const Point3 plane =
                t <= s ? a + (b - a) * s + (c - b) * t : a + (c - dd) * s + (dd - a) * t;
            const double e = length(at(I, J) - plane);
            d.all = std::max(d.all, e);
            if (sj == 0) {
                d.alongU = std::max(d.alongU, e);
            }
            if (si == 0) {
                d.alongV = std::max(d.alongV, e);
            }
        }
    }
    return d;
}

std::size_t spansOf(const KnotVector& knots, int order, std::size_t count) {
    std::size_t spans = 0;
    for (std::size_t k = static_cast<std::size_t>(order) - 1; k < count; ++k) {
        spans += knots[k] < knots[k + 1] ? 1 : 0;
    }
    return spans;
}

} // namespace

bool cellsForTolerance(const SurfaceFileData& data, double tolerance, int& cellsU, int& cellsV,
                       std::string& error) {
    const ExchangeProgress none;
    const ProgressStage quiet{none, 0.0, 1.0};
    const std::size_t rows = data.grid.size();
    const std::size_t columns = rows == 0 ? 0 : data.grid[0].size();
    if (columns == 0 || data.knotsU.size() != columns + data.orderU ||
        data.knotsV.size() != rows + data.orderV) {
        error = "the surface cannot be sampled";
        return false;
    }
    // At least a cell a span; at most a mesh as large as one may be.
    long long nu = std::max<std::size_t>(1, spansOf(data.knotsU, data.orderU, columns));
    long long nv = std::max<std::size_t>(1, spansOf(data.knotsV, data.orderV, rows));
    // The sub samples miss the greatest deviation by a little: keep clear of the tolerance.
    constexpr double kMargin = 0.9;
    for (int round = 0; round < 16; ++round) {
        if (nu > kMaxMeshCellsPerDirection || nv > kMaxMeshCellsPerDirection ||
            nu * nv > kMaxMeshCells) {
            break;
        }
        // Four sub samples a cell each way, two for the largest meshes.
        const int sub = nu * nv * 16 <= 4000000 ? 4 : 2;
        SurfaceSamples fine;
        if (!sampleSurface(data, static_cast<int>(nu) * sub, static_cast<int>(nv) * sub, quiet,
                           fine, error)) {
            return false;
        }
        const Deviation d = meshDeviation(fine, sub);
        if (d.all <= kMargin * tolerance) {
            cellsU = static_cast<int>(nu);
            cellsV = static_cast<int>(nv);
            return true;
        }
        // The deviation falls with the square of the cell's size: refine the direction whose
        // edges stray, both when only the cells' insides do.
        const double limit = kMargin * tolerance / 2;
        double gu = d.alongU > limit ? std::sqrt(d.alongU / limit) : 1.0;
        double gv = d.alongV > limit ? std::sqrt(d.alongV / limit) : 1.0;
        if (gu == 1.0 && gv == 1.0) {
            gu = gv = std::sqrt(d.all / (kMargin * tolerance));
        }
        // The factors come from the deviation measured, so a grid beyond the bounds is what
        // the tolerance needs: refused at once, before a grid that size is sampled.
        const double nextU = std::ceil(static_cast<double>(nu) * gu * 1.05);
        const double nextV = std::ceil(static_cast<double>(nv) * gv * 1.05);
        if (nextU > kMaxMeshCellsPerDirection || nextV > kMaxMeshCellsPerDirection ||
            nextU * nextV > static_cast<double>(kMaxMeshCells)) {
            break;
        }
        nu = std::max(nu + (gu > 1.0 ? 1 : 0), static_cast<long long>(nextU));
        nv = std::max(nv + (gv > 1.0 ? 1 : 0), static_cast<long long>(nextV));
    }
    error = "a tolerance of " + std::to_string(tolerance) +
            " needs more cells than a mesh may have (" + std::to_string(kMaxMeshCells) + ")";
    return false;
}

namespace {

// A triangle with two corners at one point has no area: at an edge of the surface collapsed to
// a point (a sphere's pole) every cell has one. Leaving it out keeps the mesh closed there, as
// its other triangle shares both of its real edges.
bool collapsed(const SurfaceSamples& samples, std::size_t a, std::size_t b, std::size_t c) {
    const Point3& pa = samples.points[a];
    const Point3& pb = samples.points[b];
    const Point3& pc = samples.points[c];
    const auto same = [](const Point3& p, const Point3& q) {
        return p.x == q.x && p.y == q.y && p.z == q.z;
    };
    return same(pa, pb) || same(pb, pc) || same(pa, pc);
}

// Calls triangle(a, b, c) for both triangles of every cell, corners wound counter-clockwise in
// (u, v), sample indices from 0, leaving out those without area; rowDone(j) after each row of
// cells, false to stop.
template <typename Triangle, typename RowDone>
bool forEachTriangle(const SurfaceSamples& samples, Triangle triangle, RowDone rowDone) {
    const std::size_t width = static_cast<std::size_t>(samples.cellsU) + 1;
    for (int j = 0; j < samples.cellsV; ++j) {
        for (int i = 0; i < samples.cellsU; ++i) {
            // Corners a, b, c, d counter-clockwise in (u, v).
            const std::size_t a = static_cast<std::size_t>(j) * width + i;
            const std::size_t b = a + 1;
            const std::size_t c = b + width;
            const std::size_t d = a + width;
            if (!collapsed(samples, a, b, c)) {
                triangle(a, b, c);
            }
            if (!collapsed(samples, a, c, d)) {
                triangle(a, c, d);
            }
        }
        if (!rowDone(j)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::size_t meshTriangleCount(const SurfaceSamples& samples) {
    std::size_t count = 0;
    forEachTriangle(
        samples, [&count](std::size_t, std::size_t, std::size_t) { ++count; },
        [](int) { return true; });
    return count;
}

bool objText(const SurfaceSamples& samples, const std::string& source, const std::string& name,
             const ProgressStage& progress, std::string& out) {
    const std::size_t count = samples.points.size();
    out.clear();
    // At most what the lines of a sample and its two triangles take (three lines of numbers of
    // up to 24 characters, two of up to nine indices of up to 10 digits), so that the text is
    // never moved; pages of the reserve that stay unused are never touched.
    out.reserve(count * (77 + 53 + 77 + 2 * 98) + 1024 + source.size() + name.size());
    out += "# Velorin surface mesh of " + std::to_string(samples.cellsU) + " x " +
           std::to_string(samples.cellsV) + " cells, from " + oneLine(source) + "\n";
    out += "o " + (name.empty() ? std::string("surface") : oneLine(name)) + "\n";
    LineWriter line(out);
    for (const Point3& p : samples.points) {
        line.vector("v ", 2, p);
    }
    for (int j = 0; j <= samples.cellsV; ++j) {
        const double t = static_cast<double>(j) / samples.cellsV;
        for (int i = 0; i <= samples.cellsU; ++i) {
            line.text("vt ", 3);
            line.number(static_cast<double>(i) / samples.cellsU);
            line.put(' ');
            line.number(t);
            line.end();
        }
    }
    for (const Point3& n : samples.normals) {
        line.vector("vn ", 3, n);
    }
    if (!progress.report(0.5)) {
        return false;
    }
    const auto corner = [&](std::size_t k) {
        line.put(' ');
        line.index(k);
        line.put('/');
        line.index(k);
        line.put('/');
        line.index(k);
    };
    // OBJ counts from 1.
    return forEachTriangle(
        samples,
        [&](std::size_t a, std::size_t b, std::size_t c) {
            line.put('f');
            corner(a + 1);
            corner(b + 1);
            corner(c + 1);
            line.end();
        },
        [&](int j) {
            return j % kRowsPerReport != 0 ||
                   progress.report(0.5 + 0.5 * static_cast<double>(j) / samples.cellsV);
        });
}

bool stlBytes(const SurfaceSamples& samples, const std::string& source,
              const ProgressStage& progress, std::string& out) {
    const auto triangles = static_cast<std::uint32_t>(meshTriangleCount(samples));
    constexpr std::size_t kHeader = 80;
    constexpr std::size_t kTriangle = 50;
    out.assign(kHeader + 4 + kTriangle * triangles, '\0');
    const std::string header = "Velorin binary STL of " + oneLine(source);
    std::memcpy(out.data(), header.data(), std::min(header.size(), kHeader));
    char* p = out.data() + kHeader;
    putLittleEndian(p, triangles);
    const auto triangle = [&](std::size_t a, std::size_t b, std::size_t c) {
        const Point3& pa = samples.points[a];
        const Point3& pb = samples.points[b];
        const Point3& pc = samples.points[c];
        Point3 n = cross(pb - pa, pc - pa);
        double l = length(n);
        if (!(l > 0.0)) {
            n = samples.normals[a] + samples.normals[b] + samples.normals[c];
            l = length(n);
        }
        putVector(p, l > 0.0 ? n / l : n);
        putVector(p, pa);
        putVector(p, pb);
        putVector(p, pc);
        p += 2;
    };
    return forEachTriangle(samples, triangle, [&](int j) {
        return j % kRowsPerReport != 0 || progress.report(static_cast<double>(j) / samples.cellsV);
    });
}

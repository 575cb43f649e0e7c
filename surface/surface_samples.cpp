// The surface on a lattice of parameters: the basis of every lattice parameter is computed once
// per direction, each lattice row reduces the control grid to one curve per column, and each
// sample sums the few columns its span reads.
#include "surface/surface_samples.h"

#include "kernel/basis.h"
#include "surface/frame_geometry.h"
#include "surface/rational_evaluation.h"
#include "surface/window_basis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Three coordinates without Point3's reserved fields, for the sums of a lattice row.
struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// The basis of one direction at each lattice parameter, as the surface evaluates it: the window
// of p + 1 control points it reads (inside the control points), and the values and first two
// derivatives of its rational basis functions R = N / w, w being the sum of the N that have a
// control point. At the closing end of the range the last span gives them.
struct LatticeBasis {
    int p = 0;
    std::vector<int> start;
    // 3 (p + 1) per parameter: R, then R', then R''.
    std::vector<double> values;
    std::vector<char> valid;

    const double* at(std::size_t k) const { return values.data() + 3 * (p + 1) * k; }
};

LatticeBasis latticeBasis(const KnotVector& U, int order, int count,
                          const std::vector<double>& ts) {
    LatticeBasis b;
    const int p = order - 1;
    b.p = p;
    const std::size_t columns = static_cast<std::size_t>(p) + 1;
    b.start.resize(ts.size());
    b.values.assign(3 * columns * ts.size(), 0.0);
    b.valid.assign(ts.size(), 0);
    BasisWorkspace ws;
    for (std::size_t k = 0; k < ts.size(); ++k) {
        double* R = b.values.data() + 3 * columns * k;
        if (windowBasis(U, p, count, ts[k], 2, ws, b.start[k], R)) {
            b.valid[k] = 1;
        } else {
            std::fill(R, R + 3 * columns, 0.0);
        }
    }
    return b;
}

inline Vec3 plusScaled(const Vec3& a, const Vec3& p, double s) {
    return {a.x + p.x * s, a.y + p.y * s, a.z + p.z * s};
}

Point3 toPoint(const Vec3& a) {
    return {a.x, a.y, a.z};
}

// Normal and curvatures from the derivatives at a sample.
void analyse(const Vec3& su, const Vec3& sv, const Vec3& suu, const Vec3& svv, const Vec3& suv,
             SampleValues& out) {
    const Point3 Su = toPoint(su);
    const Point3 Sv = toPoint(sv);
    Point3 n;
    if (!tangentPlane(Su, Sv, n)) {
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        out.normal = Point3();
        out.gaussian = out.mean = out.k1 = out.k2 = nan;
        out.regular = false;
        return;
    }
    double k1 = 0.0;
    double k2 = 0.0;
    principalCurvatures(Su, Sv, n, dot(toPoint(suu), n), dot(toPoint(suv), n), dot(toPoint(svv), n),
                        k1, k2);
    out.normal = n;
    out.k1 = k1;
    out.k2 = k2;
    out.gaussian = k1 * k2;
    out.mean = 0.5 * (k1 + k2);
    out.regular = true;
}

Point4 plusScaled(const Point4& a, const Point4& p, double s) {
    return {a.x + p.x * s, a.y + p.y * s, a.z + p.z * s, a.w + p.w * s};
}

// The control points of the rows a lattice row reads, as Vec3 (polynomial) or, with the
// weights, as homogeneous Point4 (rational).
class PolynomialRows {
public:
    using Point = Vec3;
    explicit PolynomialRows(const ControlGrid& grid) : grid(grid) {}
    void select(int first, int count) {
        lines.resize(static_cast<std::size_t>(count));
        for (int o = 0; o < count; ++o) {
            lines[o] = grid[static_cast<std::size_t>(first + o)].data();
        }
    }
    Vec3 at(int o, int i) const {
        const Point3& q = lines[o][i];
        return {q.x, q.y, q.z};
    }

private:
    const ControlGrid& grid;
    std::vector<const Point3*> lines;
};

class RationalRows {
public:
    using Point = Point4;
    RationalRows(const ControlGrid& grid, const WeightGrid& weights, double scale)
        : grid(grid), weights(weights), scale(scale) {}
    void select(int first, int count) {
        lines.resize(static_cast<std::size_t>(count));
        lineWeights.resize(static_cast<std::size_t>(count));
        for (int o = 0; o < count; ++o) {
            lines[o] = grid[static_cast<std::size_t>(first + o)].data();
            lineWeights[o] = weights[static_cast<std::size_t>(first + o)].data();
        }
    }
    Point4 at(int o, int i) const { return homogeneous(lines[o][i], lineWeights[o][i] * scale); }

private:
    const ControlGrid& grid;
    const WeightGrid& weights;
    double scale;
    std::vector<const Point3*> lines;
    std::vector<const double*> lineWeights;
};

// The values of one sample from its sums (point, Su, Sv, Suu, Svv, Suv).
void finish(const Vec3* sums, SampleValues& out) {
    out.point = toPoint(sums[0]);
    analyse(sums[1], sums[2], sums[3], sums[4], sums[5], out);
}

// The rational surface's from the homogeneous sums, by the quotient rule.
void finish(const Point4* sums, SampleValues& out) {
    const SurfaceDerivatives d = quotientDerivatives(sums);
    const auto vec = [](const Point3& p) { return Vec3{p.x, p.y, p.z}; };
    out.point = d.point;
    analyse(vec(d.su), vec(d.sv), vec(d.suu), vec(d.svv), vec(d.suv), out);
}

// sampleLattice's rows over the control points that rows gives.
template <class Rows>
void latticeRows(Rows& rows, int columns, const LatticeBasis& bu, const LatticeBasis& bv,
                 std::size_t uCount, std::size_t vCount,
                 const std::function<void(int j, const SampleValues* values)>& row) {
    using P = typename Rows::Point;
    const int pU = bu.p;
    const int pV = bv.p;
    const std::size_t nU = static_cast<std::size_t>(pU) + 1;
    const std::size_t nV = static_cast<std::size_t>(pV) + 1;

    // The curve of each control column at the row's v: its point and first two derivatives.
    std::vector<P> c0(columns);
    std::vector<P> c1(columns);
    std::vector<P> c2(columns);
    std::vector<SampleValues> values(uCount);
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    SampleValues singular;
    singular.gaussian = singular.mean = singular.k1 = singular.k2 = nan;
    for (std::size_t j = 0; j < vCount; ++j) {
        if (!bv.valid[j]) {
            std::fill(values.begin(), values.end(), singular);
            row(static_cast<int>(j), values.data());
            continue;
        }
        const double* R = bv.at(j);
        const double* R1 = R + nV;
        const double* R2 = R1 + nV;
        rows.select(bv.start[j], pV + 1);
        // Column by column, the sums kept in registers over the p + 1 rows.
        for (int i = 0; i < columns; ++i) {
            P a{}, b{}, c{};
            for (int o = 0; o <= pV; ++o) {
                const P p = rows.at(o, i);
                a = plusScaled(a, p, R[o]);
                b = plusScaled(b, p, R1[o]);
                c = plusScaled(c, p, R2[o]);
            }
            c0[i] = a;
            c1[i] = b;
            c2[i] = c;
        }
        for (std::size_t k = 0; k < uCount; ++k) {
            SampleValues& out = values[k];
            if (!bu.valid[k]) {
                out = singular;
                continue;
            }
            const double* S = bu.at(k);
            const double* S1 = S + nU;
            const double* S2 = S1 + nU;
            const int start = bu.start[k];
            // point, Su, Sv, Suu, Svv, Suv.
            P sums[6] = {};
            for (int o = 0; o <= pU; ++o) {
                const P& a = c0[start + o];
                const P& b = c1[start + o];
                sums[0] = plusScaled(sums[0], a, S[o]);
                sums[1] = plusScaled(sums[1], a, S1[o]);
                sums[3] = plusScaled(sums[3], a, S2[o]);
                sums[2] = plusScaled(sums[2], b, S[o]);
                sums[5] = plusScaled(sums[5], b, S1[o]);
                sums[4] = plusScaled(sums[4], c2[start + o], S[o]);
            }
            finish(sums, out);
        }
        row(static_cast<int>(j), values.data());
    }
}

} // namespace

std::vector<double> latticeParams(double low, double high, int count) {
    std::vector<double> params(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        params[i] = low + (high - low) * (static_cast<double>(i) / (count - 1));
    }
    if (count >= 2) {
        params.front() = low;
        params.back() = high;
    }
    return params;
}

bool sampleLattice(const BSplineSurface& surface, const std::vector<double>& us,
                   const std::vector<double>& vs,
                   const std::function<void(int j, const SampleValues* values)>& row) {
    if (!surface.isUsable() || us.empty() || vs.empty()) {
        return false;
    }
    const ControlGrid& grid = surface.controlGrid();
    const auto [orderU, orderV] = surface.getOrders();
    const int columns = static_cast<int>(grid[0].size());
    const LatticeBasis bu = latticeBasis(surface.getKnotsU(), orderU, columns, us);
    const LatticeBasis bv =
        latticeBasis(surface.getKnotsV(), orderV, static_cast<int>(grid.size()), vs);
    if (surface.isRational()) {
        RationalRows rows(grid, surface.weightGrid(), surface.homogeneousWeightScale());
        latticeRows(rows, columns, bu, bv, us.size(), vs.size(), row);
    } else {
        PolynomialRows rows(grid);
        latticeRows(rows, columns, bu, bv, us.size(), vs.size(), row);
    }
    return true;
}

int shadingLines(int curves) {
    constexpr int kFewest = 33;
    constexpr int kMost = 1025;
    // The curves at a + i (b - a) / (c + 1) for i = 0 .. c + 1 (the last just inside b).
    const long long intervals = std::max(curves, 0) + 1LL;
    const long long perInterval = (kFewest - 1 + intervals - 1) / intervals;
    return static_cast<int>(std::min<long long>(intervals * perInterval + 1, kMost));
}

LatticeSamples shadingSamples(const BSplineSurface& surface) {
    LatticeSamples samples;
    if (!surface.isUsable()) {
        return samples;
    }
    const std::vector<double> r = surface.getParamRanges();
    const auto [curvesU, curvesV] = surface.getIsocurveCounts();
    const std::vector<double> us = latticeParams(r[0], r[1], shadingLines(curvesU));
    const std::vector<double> vs = latticeParams(r[2], r[3], shadingLines(curvesV));
    const std::size_t count = us.size() * vs.size();
    samples.points.resize(count);
    samples.normals.resize(count);
    samples.gaussian.resize(count);
    samples.mean.resize(count);
    samples.k1.resize(count);
    samples.k2.resize(count);
    sampleLattice(surface, us, vs, [&](int j, const SampleValues* values) {
        const std::size_t offset = static_cast<std::size_t>(j) * us.size();
        for (std::size_t i = 0; i < us.size(); ++i) {
            const SampleValues& v = values[i];
            samples.points[offset + i] = v.point;
            samples.normals[offset + i] = v.normal;
            samples.gaussian[offset + i] = v.gaussian;
            samples.mean[offset + i] = v.mean;
            samples.k1[offset + i] = v.k1;
            samples.k2[offset + i] = v.k2;
            samples.singular += v.regular ? 0 : 1;
        }
    });
    samples.columns = static_cast<int>(us.size());
    samples.rows = static_cast<int>(vs.size());
    return samples;
}

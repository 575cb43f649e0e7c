// The combs from the curve's first and second derivatives at each sample, evaluated on the
// surface: C' and C'' are Sv and Svv along a U curve, Su and Suu along a V curve.
#include "surface/curvature_combs.h"

#include "surface/arcs.h"
#include "surface/surface_probe.h"
#include "surface/window_basis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// The derivative sums in 256-bit registers where the processor has them, chosen at run time:
// the build itself targets every x86-64.
#define VELORIN_COMBS_AVX 1
#endif

namespace {

// The curvature vector of a curve with these derivatives pointing away from the centre of
// curvature: -(C' x C'') x C' / |C'|^4, whose length is the curvature. Zero without a tangent.
Point3 awayFromCentre(const Point3& d1, const Point3& d2) {
    const double speed2 = dot(d1, d1);
    if (!(speed2 > 0.0) || !std::isfinite(speed2)) {
        return Point3();
    }
    // The part of C'' across the tangent, over |C'|^2, is the curvature vector toward the
    // centre.
    const Point3 across = d2 - d1 * (dot(d2, d1) / speed2);
    const Point3 toward = across / speed2;
    return isFinitePoint(toward) ? toward * -1.0 : Point3();
}

// The vertex index after k of a comb over n vertices taking every step-th and the last; n once
// past the last.
std::size_t nextCombIndex(std::size_t k, std::size_t n, std::size_t step) {
    return k == n - 1 ? n : std::min(k + step, n - 1);
}

// Two coordinates of a point in one register: the sums below run x and y side by side and z
// apart, each lane's products and sums being exactly the scalar ones.
typedef double Pair __attribute__((vector_size(16)));

// A point, or a sum of points, as its (x, y) pair and its z.
struct Coords {
    Pair xy;
    double z;
    double unused;
};

// a + q * (r, r).
inline Coords plusScaled(const Coords& a, const Coords& q, Pair r) {
    return {a.xy + q.xy * r, a.z + q.z * r[0], 0.0};
}

inline Coords scaled(const Coords& q, Pair r) {
    return {q.xy * r, q.z * r[0], 0.0};
}

inline Coords coordsOf(const Point3& p) {
    return {Pair{p.x, p.y}, p.z, 0.0};
}

// The basis along the curves of one family at the comb's parameters: the window start and the
// values with their first and second derivatives, each value twice (as a pair), 3 (p + 1) per
// parameter. Kept from one call to the next (a comb redrawn on every move of a drag samples the
// same parameters), and shared by every curve of the family.
struct SharedBasis {
    KnotVector knots;
    int p = -1;
    int count = 0;
    std::vector<double> ts;
    std::vector<int> start;
    std::vector<Pair> values;
    // The weights of C' and of C'' four times each (a point's coordinates side by side), 8 (p + 1)
    // per parameter.
    std::vector<double> quads;
    // The values themselves, p + 1 per parameter.
    std::vector<double> basis0;
    std::vector<char> valid;
    // Every parameter has its basis.
    bool allValid = false;
};

// True when the comb's parameters of a curve sampled at param(0 .. n) are ts.
template <typename Param>
bool sameParams(const Param& param, std::size_t n, std::size_t step,
                const std::vector<double>& ts) {
    std::size_t j = 0;
    for (std::size_t k = 0; k < n; k = nextCombIndex(k, n, step), ++j) {
        if (j == ts.size() || param(k) != ts[j]) {
            return false;
        }
    }
    return j == ts.size();
}

// Makes b the basis of knots, degree p and count control points at the comb's parameters of a
// curve sampled at param(0 .. n).
template <typename Param>
void shareBasis(SharedBasis& b, const KnotVector& knots, int p, int count, const Param& param,
                std::size_t n, std::size_t step, BasisWorkspace& ws) {
    const std::size_t width = static_cast<std::size_t>(p) + 1;
    b.knots = knots;
    b.p = p;
    b.count = count;
    b.ts.clear();
    for (std::size_t k = 0; k < n; k = nextCombIndex(k, n, step)) {
        b.ts.push_back(param(k));
    }
    b.start.assign(b.ts.size(), 0);
    b.values.assign(3 * width * b.ts.size(), Pair{0.0, 0.0});
    b.quads.assign(8 * width * b.ts.size(), 0.0);
    b.basis0.assign(width * b.ts.size(), 0.0);
    b.valid.assign(b.ts.size(), 0);
    b.allValid = true;
    std::vector<double> R(3 * width);
    for (std::size_t k = 0; k < b.ts.size(); ++k) {
        b.valid[k] = windowBasis(knots, p, count, b.ts[k], 2, ws, b.start[k], R.data());
        b.allValid = b.allValid && b.valid[k];
        // Per term: the weight of C' twice, that of C'' twice, and the two side by side (for z).
        std::copy(R.begin(), R.begin() + static_cast<std::ptrdiff_t>(width),
                  b.basis0.begin() + static_cast<std::ptrdiff_t>(width * k));
        Pair* out = b.values.data() + 3 * width * k;
        for (std::size_t o = 0; o < width; ++o) {
            const double d1 = R[width + o];
            const double d2 = R[2 * width + o];
            out[3 * o] = Pair{d1, d1};
            out[3 * o + 1] = Pair{d2, d2};
            out[3 * o + 2] = Pair{d1, d2};
            double* quad = b.quads.data() + 8 * (width * k + o);
            std::fill(quad, quad + 4, d1);
            std::fill(quad + 4, quad + 8, d2);
        }
    }
}

SharedBasis& sharedBasis(bool alongV) {
    thread_local SharedBasis shared[2];
    return shared[alongV ? 1 : 0];
}

// The curve's control points, reduced from the grid with the fixed direction's basis N of
// degree p from first: along v (alongV) line r sums row r's columns first .., otherwise line c
// sums column c of the rows first ... A degree P >= 0 fixes p.
template <int P>
void reduceLine(const ControlGrid& grid, bool alongV, int first, const Pair* N, int degree,
                int count, Point3* line) {
    const int p = P >= 0 ? P : degree;
    if (alongV) {
        for (int r = 0; r < count; ++r) {
            const Point3* c = grid[r].data() + first;
            Coords sum = scaled(coordsOf(c[0]), N[0]);
            for (int o = 1; o <= p; ++o) {
                sum = plusScaled(sum, coordsOf(c[o]), N[o]);
            }
            line[r] = Point3(sum.xy[0], sum.xy[1], sum.z);
        }
        return;
    }
    thread_local std::vector<const Point3*> rowsOf;
    rowsOf.resize(static_cast<std::size_t>(p) + 1);
    const Point3** rows = rowsOf.data();
    for (int o = 0; o <= p; ++o) {
        rows[o] = grid[first + o].data();
    }
    for (int r = 0; r < count; ++r) {
        Coords sum = scaled(coordsOf(rows[0][r]), N[0]);
        for (int o = 1; o <= p; ++o) {
            sum = plusScaled(sum, coordsOf(rows[o][r]), N[o]);
        }
        line[r] = Point3(sum.xy[0], sum.xy[1], sum.z);
    }
}

// C' and C'' at a comb's samples, coordinate by coordinate.
struct CombScratch {
    std::vector<double> x1, y1, z1, x2, y2, z2;
    void resize(std::size_t n) {
        for (std::vector<double>* v : {&x1, &y1, &z1, &x2, &y2, &z2}) {
            v->resize(n + 1);
        }
    }
};

// The spikes of two samples from their derivatives, each coordinate of the two in a pair: the
// part of C'' across the tangent over |C'|^2, negated (away from the centre of curvature);
// zero without a tangent (|C'| 0, too small or too large) or where anything is not finite. A
// lane's operations are those of the scalar formula. Writes the first, and the second where
// both, and keeps the largest squared length in largest2.
inline void spikePair(Pair x1, Pair y1, Pair z1, Pair x2, Pair y2, Pair z2, bool both,
                      Point3* spikes, Pair& largest2) {
    const Pair zero = {0.0, 0.0};
    const Pair speed2 = x1 * x1 + y1 * y1 + z1 * z1;
    const Pair inverse = 1.0 / speed2;
    const Pair along = (x2 * x1 + y2 * y1 + z2 * z1) * inverse;
    const Pair sx = (x2 - x1 * along) * -inverse;
    const Pair sy = (y2 - y1 * along) * -inverse;
    const Pair sz = (z2 - z1 * along) * -inverse;
    // x * 0 is 0 for every finite x and NaN otherwise.
    const auto usable =
        (sx * 0.0 + sy * 0.0 + sz * 0.0 == zero) & (speed2 > zero) & (inverse > zero);
    Pair x = sx;
    Pair y = sy;
    Pair z = sz;
    // Nearly always both are: the selection is left to the rare pair that needs it, off the
    // chain every sample waits for.
    if (!(usable[0] && usable[1])) {
        x = usable ? sx : zero;
        y = usable ? sy : zero;
        z = usable ? sz : zero;
    }
    const Pair l2 = x * x + y * y + z * z;
    // The square root is monotonic: the largest length is that of the largest square.
    largest2 = l2 > largest2 ? l2 : largest2;
    spikes[0] = Point3(x[0], y[0], z[0]);
    if (both) {
        spikes[1] = Point3(x[1], y[1], z[1]);
    }
}

// The spikes from the derivatives d[0 .. n), two samples at a time: no sample waits for the
// division of the one before. Returns the largest squared length.
double spikesOf(CombScratch& d, std::size_t n, Point3* spikes) {
    const auto load = [](const std::vector<double>& v, std::size_t k) {
        Pair p;
        std::memcpy(&p, v.data() + k, sizeof p);
        return p;
    };
    Pair largest2 = {0.0, 0.0};
    // The storage holds one entry more than n: an odd last sample is taken with a spare one.
    d.x1[n] = d.y1[n] = d.z1[n] = d.x2[n] = d.y2[n] = d.z2[n] = 0.0;
    for (std::size_t k = 0; k < n; k += 2) {
        spikePair(load(d.x1, k), load(d.y1, k), load(d.z1, k), load(d.x2, k), load(d.y2, k),
                  load(d.z2, k), k + 1 < n, spikes + k, largest2);
    }
    return std::max(largest2[0], largest2[1]);
}

// C' and C'' at the comb's sample k of the curve with control points line: x and y of each in
// a pair, and the z of the two in a third.
template <int P>
inline void derivativesAt(const Point3* line, const SharedBasis& b, int degree, std::size_t k,
                          Pair& c1, Pair& c2, Pair& z) {
    const int p = P >= 0 ? P : degree;
    const std::size_t width = static_cast<std::size_t>(p) + 1;
    const Pair* R = b.values.data() + 3 * width * k;
    const Point3* q = line + b.start[k];
    c1 = Pair{0.0, 0.0};
    c2 = Pair{0.0, 0.0};
    z = Pair{0.0, 0.0};
    for (int o = 0; o < p + 1; ++o) {
        Pair xy;
        std::memcpy(&xy, &q[o].x, sizeof xy);
        const Pair zz = {q[o].z, q[o].z};
        c1 += xy * R[3 * o];
        c2 += xy * R[3 * o + 1];
        z += zz * R[3 * o + 2];
    }
}

// The drawn vertices at the comb's samples but the last (every step-th).
inline void basesOf(const Point3* drawn, std::size_t step, std::size_t n, Point3* bases) {
    for (std::size_t k = 0; k + 1 < n; ++k) {
        bases[k] = drawn[k * step];
    }
}

// The spikes at every sample of the shared basis b, two at a time, their derivatives turned
// into pairs of coordinates in registers.
template <int P>
void spikesSse(const Point3* line, const SharedBasis& b, int degree, Point3* spikes,
               Pair& largest2) {
    const std::size_t n = b.ts.size();
    for (std::size_t k = 0; k < n; k += 2) {
        const bool both = k + 1 < n;
        Pair a1, a2, az, b1, b2, bz;
        derivativesAt<P>(line, b, degree, k, a1, a2, az);
        derivativesAt<P>(line, b, degree, both ? k + 1 : k, b1, b2, bz);
        spikePair(Pair{a1[0], b1[0]}, Pair{a1[1], b1[1]}, Pair{az[0], bz[0]}, Pair{a2[0], b2[0]},
                  Pair{a2[1], b2[1]}, Pair{az[1], bz[1]}, both, spikes + k, largest2);
    }
}

#ifdef VELORIN_COMBS_AVX
// The same with each point's three coordinates in one register: each lane's products and sums
// are those of derivativesAt, in the same order, so the spikes are the same to the bit. The
// fourth lane reads the point's reserved field and is dropped.
template <int P>
__attribute__((target("avx"))) inline void derivativesQuad(const Point3* line, const SharedBasis& b,
                                                           int degree, std::size_t k, __m256d& c1,
                                                           __m256d& c2) {
    const int p = P >= 0 ? P : degree;
    const std::size_t width = static_cast<std::size_t>(p) + 1;
    const double* R = b.quads.data() + 8 * width * k;
    const Point3* q = line + b.start[k];
    c1 = _mm256_setzero_pd();
    c2 = _mm256_setzero_pd();
    for (int o = 0; o < p + 1; ++o) {
        const __m256d point = _mm256_loadu_pd(&q[o].x);
        c1 = _mm256_add_pd(c1, _mm256_mul_pd(point, _mm256_loadu_pd(R + 8 * o)));
        c2 = _mm256_add_pd(c2, _mm256_mul_pd(point, _mm256_loadu_pd(R + 8 * o + 4)));
    }
}

// Four coordinates of four samples in one register.
typedef double Quad __attribute__((vector_size(32)));

// (x, y, z, unused) of four samples into x, y and z of the four.
__attribute__((target("avx"))) inline void transpose(const __m256d* d, Quad& x, Quad& y, Quad& z) {
    const __m256d xz01 = _mm256_unpacklo_pd(d[0], d[1]);
    const __m256d yw01 = _mm256_unpackhi_pd(d[0], d[1]);
    const __m256d xz23 = _mm256_unpacklo_pd(d[2], d[3]);
    const __m256d yw23 = _mm256_unpackhi_pd(d[2], d[3]);
    x = Quad(_mm256_permute2f128_pd(xz01, xz23, 0x20));
    z = Quad(_mm256_permute2f128_pd(xz01, xz23, 0x31));
    y = Quad(_mm256_permute2f128_pd(yw01, yw23, 0x20));
}

// The spikes four samples at a time: each lane's operations are those of spikePair.
template <int P>
__attribute__((target("avx"))) void spikesAvx(const Point3* line, const SharedBasis& b, int degree,
                                              const Point3* drawn, std::size_t step, Point3* bases,
                                              Point3* spikes, Pair& largest2) {
    const std::size_t n = b.ts.size();
    const Quad zero = {0.0, 0.0, 0.0, 0.0};
    Quad largest = zero;
    for (std::size_t k = 0; k < n; k += 4) {
        // Past the end the last sample is taken again, its lanes not written.
        const std::size_t m = std::min<std::size_t>(4, n - k);
        // Copied beside the arithmetic, whose latency hides the loads; the last is set after.
        for (std::size_t i = 0; i < m && k + i + 1 < n; ++i) {
            bases[k + i] = drawn[(k + i) * step];
        }
        __m256d d1[4], d2[4];
        for (std::size_t i = 0; i < 4; ++i) {
            derivativesQuad<P>(line, b, degree, k + std::min(i, m - 1), d1[i], d2[i]);
        }
        Quad x1, y1, z1, x2, y2, z2;
        transpose(d1, x1, y1, z1);
        transpose(d2, x2, y2, z2);
        const Quad speed2 = x1 * x1 + y1 * y1 + z1 * z1;
        const Quad inverse = 1.0 / speed2;
        const Quad along = (x2 * x1 + y2 * y1 + z2 * z1) * inverse;
        const Quad sx = (x2 - x1 * along) * -inverse;
        const Quad sy = (y2 - y1 * along) * -inverse;
        const Quad sz = (z2 - z1 * along) * -inverse;
        const auto usable =
            (sx * 0.0 + sy * 0.0 + sz * 0.0 == zero) & (speed2 > zero) & (inverse > zero);
        Quad x = sx;
        Quad y = sy;
        Quad z = sz;
        if (_mm256_movemask_pd(__m256d(usable)) != 0xf) {
            x = usable ? sx : zero;
            y = usable ? sy : zero;
            z = usable ? sz : zero;
        }
        const Quad l2 = x * x + y * y + z * z;
        largest = l2 > largest ? l2 : largest;
        for (std::size_t i = 0; i < m; ++i) {
            spikes[k + i] = Point3(x[i], y[i], z[i]);
        }
    }
    // No lane holds a NaN: the largest of them is that of any order.
    largest2 = Pair{std::max(largest[0], largest[2]), std::max(largest[1], largest[3])};
}
#endif

// The comb of the curve with control points line at the shared basis b, into comb (its
// vectors sized to the parameters; shrunk to the samples taken). The bases are the drawn
// vertices where the curve's polyline is given (every step-th of its n and the last), the
// curve's own sums otherwise. A degree P >= 0 fixes p.
template <int P>
void combOfLine(const Point3* line, const SharedBasis& b, int degree, const Point3* drawn,
                std::size_t drawnCount, std::size_t step, CurvatureComb& comb) {
    const int p = P >= 0 ? P : degree;
    const std::size_t width = static_cast<std::size_t>(p) + 1;
    const std::size_t n = b.ts.size();
    // Every entry is written below; resizing to the same size touches nothing.
    comb.bases.resize(n);
    comb.spikes.resize(n);
    if (drawn != nullptr && b.allValid && n > 0) {
        // A polyline's vertices are finite points; only the last sample's index is clamped.
        Point3* bases = comb.bases.data();
        Pair largest2 = {0.0, 0.0};
#ifdef VELORIN_COMBS_AVX
        static const bool avx = __builtin_cpu_supports("avx");
        if (avx) {
            spikesAvx<P>(line, b, degree, drawn, step, bases, comb.spikes.data(), largest2);
        } else {
            basesOf(drawn, step, n, bases);
            spikesSse<P>(line, b, degree, comb.spikes.data(), largest2);
        }
#else
        basesOf(drawn, step, n, bases);
        spikesSse<P>(line, b, degree, comb.spikes.data(), largest2);
#endif
        bases[n - 1] = drawn[std::min((n - 1) * step, drawnCount - 1)];
        comb.largest = std::sqrt(std::max(largest2[0], largest2[1]));
        return;
    }
    thread_local CombScratch d;
    d.resize(n);
    Point3* bases = comb.bases.data();
    std::size_t taken = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (!b.valid[k]) {
            continue;
        }
        const Point3* q = line + b.start[k];
        if (drawn != nullptr) {
            // A polyline's vertices are finite points.
            bases[taken] = drawn[std::min(k * step, drawnCount - 1)];
        } else {
            double x0 = 0.0, y0 = 0.0, z0 = 0.0;
            for (int o = 0; o < p + 1; ++o) {
                const double r = b.basis0[width * k + o];
                x0 += q[o].x * r;
                y0 += q[o].y * r;
                z0 += q[o].z * r;
            }
            if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(z0)) {
                continue;
            }
            bases[taken] = Point3(x0, y0, z0);
        }
        Pair c1, c2, z;
        derivativesAt<P>(line, b, degree, k, c1, c2, z);
        d.x1[taken] = c1[0];
        d.y1[taken] = c1[1];
        d.z1[taken] = z[0];
        d.x2[taken] = c2[0];
        d.y2[taken] = c2[1];
        d.z2[taken] = z[1];
        ++taken;
    }
    comb.bases.resize(taken);
    comb.spikes.resize(taken);
    comb.largest = std::sqrt(spikesOf(d, taken, comb.spikes.data()));
}

// The combs of a polynomial surface: each curve's control points reduced from the grid at its
// fixed parameter, then the curve and its two derivatives from the shared basis.
bool polynomialCombs(const BSplineSurface& surface, int every, std::vector<CurvatureComb>& combs) {
    const ControlGrid& grid = surface.controlGrid();
    const auto [orderU, orderV] = surface.getOrders();
    const KnotVector knotsU = surface.getKnotsU();
    const KnotVector knotsV = surface.getKnotsV();
    const int columns = static_cast<int>(grid[0].size());
    const int rows = static_cast<int>(grid.size());
    const auto& params = surface.getSampleParamsByCurve();
    const std::size_t step = static_cast<std::size_t>(every);
    const DisplayObjectTable& table = displayObjectTable();
    thread_local BasisWorkspace ws;
    thread_local std::vector<double> fixedBasis;
    thread_local std::vector<Pair> fixedPairs;
    thread_local std::vector<Point3> line;
    // Whether each family's shared basis was checked against this surface's knots yet.
    bool knotsChecked[2] = {false, false};
    // The entries of an earlier call are refilled, their storage kept.
    std::size_t used = 0;
    for (DisplayId id : surface.getIsocurveIds()) {
        const auto found = params.find(id);
        if (found == params.end() || found->second.size() < 2) {
            continue;
        }
        const std::vector<ParamPoint>& at = found->second;
        if (used == combs.size()) {
            combs.emplace_back();
        }
        CurvatureComb& comb = combs[used++];
        comb.largest = 0.0;
        comb.family = at.front().u == at.back().u ? ParamDirection::U : ParamDirection::V;
        const bool alongV = comb.family == ParamDirection::U;
        // Along V the curve runs over the rows, its fixed u picking columns; along U the other
        // way round.
        const KnotVector& fixedKnots = alongV ? knotsU : knotsV;
        const KnotVector& runKnots = alongV ? knotsV : knotsU;
        const int fixedP = (alongV ? orderU : orderV) - 1;
        const int runP = (alongV ? orderV : orderU) - 1;
        const int fixedCount = alongV ? columns : rows;
        const int runCount = alongV ? rows : columns;
        const std::size_t fixedWidth = static_cast<std::size_t>(fixedP) + 1;
        fixedBasis.resize(3 * fixedWidth);
        int fixedStart = 0;
        const double fixedT = alongV ? at.front().u : at.front().v;
        if (!windowBasis(fixedKnots, fixedP, fixedCount, fixedT, 0, ws, fixedStart,
                         fixedBasis.data())) {
            comb.bases.clear();
            comb.spikes.clear();
            continue;
        }
        fixedPairs.resize(fixedWidth);
        for (std::size_t o = 0; o < fixedWidth; ++o) {
            fixedPairs[o] = Pair{fixedBasis[o], fixedBasis[o]};
        }
        line.resize(static_cast<std::size_t>(runCount));
        const bool cubic = fixedP == 3 && runP == 3;
        if (cubic) {
            reduceLine<3>(grid, alongV, fixedStart, fixedPairs.data(), fixedP, runCount,
                          line.data());
        } else {
            reduceLine<-1>(grid, alongV, fixedStart, fixedPairs.data(), fixedP, runCount,
                           line.data());
        }
        SharedBasis& b = sharedBasis(alongV);
        const int family = alongV ? 1 : 0;
        const auto param = [&at, alongV](std::size_t k) { return alongV ? at[k].v : at[k].u; };
        if (!knotsChecked[family] || !sameParams(param, at.size(), step, b.ts)) {
            if (b.p != runP || b.count != runCount || b.knots != runKnots ||
                !sameParams(param, at.size(), step, b.ts)) {
                shareBasis(b, runKnots, runP, runCount, param, at.size(), step, ws);
            }
            knotsChecked[family] = true;
        }
        // The curve's drawn vertices, one per sample parameter, give the bases.
        const DisplayObject* object = table.find(id);
        const bool drawn = object != nullptr && object->points.size() == at.size();
        const Point3* vertices = drawn ? object->points.data() : nullptr;
        if (cubic) {
            combOfLine<3>(line.data(), b, runP, vertices, at.size(), step, comb);
        } else {
            combOfLine<-1>(line.data(), b, runP, vertices, at.size(), step, comb);
        }
    }
    combs.resize(used);
    return true;
}

// The comb of a curve drawn from its own control points; knotsKnown when the shared basis was
// checked against the curve's knots, degree and count since they last changed.
bool combOfCurve(const DrawnIsocurve& curve, int every, bool knotsKnown, bool paramsKnown,
                 CurvatureComb& comb) {
    if (curve.controlPoints == nullptr || curve.knots == nullptr || curve.params == nullptr ||
        curve.params->size() < 2 || curve.degree < 0 || curve.count < curve.degree + 1) {
        return false;
    }
    const std::size_t step = static_cast<std::size_t>(std::max(every, 1));
    const std::vector<double>& at = *curve.params;
    comb.family = curve.atU ? ParamDirection::U : ParamDirection::V;
    // A curve of constant u runs along v, and the other way round.
    SharedBasis& b = sharedBasis(curve.atU);
    const auto param = [&at](std::size_t k) { return at[k]; };
    if (!knotsKnown || (!paramsKnown && !sameParams(param, at.size(), step, b.ts))) {
        if (b.p != curve.degree || b.count != curve.count || b.knots != *curve.knots ||
            !sameParams(param, at.size(), step, b.ts)) {
            thread_local BasisWorkspace ws;
            shareBasis(b, *curve.knots, curve.degree, curve.count, param, at.size(), step, ws);
        }
    }
    const DisplayObject* object = displayObjectTable().find(curve.id);
    const bool drawn = object != nullptr && object->points.size() == at.size();
    const Point3* vertices = drawn ? object->points.data() : nullptr;
    if (curve.degree == 3) {
        combOfLine<3>(curve.controlPoints, b, 3, vertices, at.size(), step, comb);
    } else {
        combOfLine<-1>(curve.controlPoints, b, curve.degree, vertices, at.size(), step, comb);
    }
    return true;
}

} // namespace

std::vector<CurvatureComb> curvatureCombs(const BSplineSurface& surface, int every) {
    std::vector<CurvatureComb> combs;
    curvatureCombsInto(surface, every, combs);
    return combs;
}

void curvatureCombsInto(const BSplineSurface& surface, int every,
                        std::vector<CurvatureComb>& combs) {
    every = std::max(every, 1);
    if (surface.isUsable() && !surface.isRational() && polynomialCombs(surface, every, combs)) {
        return;
    }
    combs.clear();
    const SurfaceProbe evaluator(surface);
    if (!evaluator.valid()) {
        return;
    }
    const auto& params = surface.getSampleParamsByCurve();
    for (DisplayId id : surface.getIsocurveIds()) {
        const auto found = params.find(id);
        if (found == params.end() || found->second.size() < 2) {
            continue;
        }
        const std::vector<ParamPoint>& at = found->second;
        CurvatureComb comb;
        // A curve of constant u has the same u at both ends.
        comb.family = at.front().u == at.back().u ? ParamDirection::U : ParamDirection::V;
        const bool alongV = comb.family == ParamDirection::U;
        const std::size_t n = at.size();
        for (std::size_t k = 0; k < n; k = nextCombIndex(k, n, static_cast<std::size_t>(every))) {
            SurfaceDerivatives d;
            if (evaluator.derivatives(at[k].u, at[k].v, d)) {
                const Point3 spike =
                    alongV ? awayFromCentre(d.sv, d.svv) : awayFromCentre(d.su, d.suu);
                comb.bases.push_back(d.point);
                comb.spikes.push_back(spike);
                comb.largest = std::max(comb.largest, length(spike));
            }
        }
        combs.push_back(std::move(comb));
    }
}

double largestCombCurvature(const std::vector<CurvatureComb>& combs) {
    double largest = 0.0;
    for (const CurvatureComb& c : combs) {
        largest = std::max(largest, c.largest);
    }
    return largest;
}

CombLines combLines(const CurvatureComb& comb, double scale) {
    CombLines lines;
    if (!(comb.largest > 0.0) || !(scale > 0.0)) {
        return lines;
    }
    lines.tips.reserve(comb.bases.size());
    lines.spikeSegments.reserve(2 * comb.bases.size());
    for (std::size_t k = 0; k < comb.bases.size(); ++k) {
        const Point3 tip = comb.bases[k] + comb.spikes[k] * scale;
        if (length(comb.spikes[k]) > 0.0) {
            lines.spikeSegments.push_back(comb.bases[k]);
            lines.spikeSegments.push_back(tip);
        }
        lines.tips.push_back(tip);
    }
    return lines;
}

bool combOfDrawnCurve(const DrawnIsocurve& curve, int every, CurvatureComb& comb) {
    return combOfCurve(curve, every, false, false, comb);
}

IsocurveCombs::~IsocurveCombs() {
    observe(nullptr);
}

void IsocurveCombs::observe(BSplineSurface* surface) {
    if (surface == observed) {
        return;
    }
    if (observed != nullptr && observed->isocurveObserver() == this) {
        observed->setIsocurveObserver(nullptr);
    }
    observed = surface;
    // What was drawn while nobody looked is not known.
    stamp = 0;
    if (observed != nullptr) {
        observed->setIsocurveObserver(this);
    }
}

void IsocurveCombs::curvesStarting(bool all, std::uint64_t previous, std::uint64_t next) {
    building = all;
    knotsKnown[0] = knotsKnown[1] = false;
    paramsKnown[0] = paramsKnown[1] = nullptr;
    if (all) {
        used = 0;
        stamp = every > 0 ? next : 0;
    } else {
        // The curves not redrawn keep their combs when those were complete.
        stamp = stamp != 0 && stamp == previous ? next : 0;
    }
}

void IsocurveCombs::curveDrawn(const DrawnIsocurve& curve) {
    if (stamp == 0) {
        return;
    }
    std::size_t slot = used;
    const std::pair<bool, double> key(curve.atU, curve.t);
    if (!building) {
        // A redraw replaces a few curves: the place of each is looked up among the combs.
        slot = static_cast<std::size_t>(
            std::find(curveOf.begin(), curveOf.begin() + static_cast<std::ptrdiff_t>(used), key) -
            curveOf.begin());
        if (slot == used) {
            stamp = 0;
            return;
        }
    } else if (used == list.size()) {
        list.emplace_back();
        curveOf.emplace_back();
    }
    const int family = curve.atU ? 1 : 0;
    // The curves of one family drawn in one go share their sample parameters.
    const bool sameParams = paramsKnown[family] == curve.params;
    if (!combOfCurve(curve, every, knotsKnown[family], sameParams, list[slot])) {
        stamp = 0;
        return;
    }
    knotsKnown[family] = true;
    paramsKnown[family] = curve.params;
    if (building) {
        curveOf[slot] = key;
        ++used;
    }
}

bool IsocurveCombs::update(const BSplineSurface& surface, int stride) {
    stride = std::max(stride, 1);
    const std::size_t curves = surface.getIsocurveIds().size();
    // Revisions are never repeated: a stamp of another surface never matches.
    const bool current =
        stamp != 0 && stamp == surface.displayRevision() && stride == every && used == curves;
    if (current) {
        list.resize(used);
        const bool changed = reported != stamp;
        reported = stamp;
        return changed;
    }
    every = stride;
    curvatureCombsInto(surface, every, list);
    used = list.size();
    // Each comb's place by its curve, for the redraws to come: one per curve of two vertices or
    // more, in the order of the curves.
    curveOf.assign(used, {});
    const auto& params = surface.getSampleParamsByCurve();
    std::size_t k = 0;
    for (DisplayId id : surface.getIsocurveIds()) {
        const auto found = params.find(id);
        if (found == params.end() || found->second.size() < 2) {
            continue;
        }
        const std::vector<ParamPoint>& at = found->second;
        const bool atU = at.front().u == at.back().u;
        if (k < used) {
            curveOf[k++] = {atU, atU ? at.front().u : at.front().v};
        }
    }
    stamp = surface.displayRevision();
    reported = stamp;
    ++full;
    return true;
}

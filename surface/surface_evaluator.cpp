// The surface evaluation on shared basis values: the same sums as the curves the surface reduces
// to, with each basis value computed once and only the control points of the spans read.
#include "surface/surface_evaluator.h"

#include "kernel/basis.h"
#include "surface/isocurve_polyline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>

namespace {

// One direction of the surface as the curve of that direction sees it.
struct Direction {
    const KnotVector& knots;
    int p;
    int count;
};

bool holdsDomain(std::size_t knotCount, int p) {
    return static_cast<std::uint64_t>(knotCount) >= 2 * static_cast<std::uint64_t>(p) + 1;
}

// The curve's isValid, and the control-point count its derivative needs.
bool differentiable(const Direction& d) {
    const std::uint64_t K = d.knots.size();
    const std::uint64_t count = static_cast<std::uint64_t>(d.count);
    return K >= count + d.p + 1 && K != 0 && holdsDomain(d.knots.size(), d.p) &&
           count >= static_cast<std::uint64_t>(d.p) + 1;
}

// The basis values an evaluation at t sums: control points first .. last, whose values are
// N[i - base], and their sum. An empty range when every value is 0.
struct Span {
    int base = 0;
    int first = 0;
    int last = -1;
    double denominator = 0.0;
};

Span basisSums(const Direction& d, double t, double* N) {
    Span span;
    const int s = basisSpan(d.knots, t);
    if (s < 0) {
        std::fill(N, N + d.p + 1, 0.0);
        return span;
    }
    nonZeroBasis(s, t, d.p, d.knots, N);
    span.base = s - d.p;
    span.first = std::max(span.base, 0);
    span.last = std::min(s, d.count - 1);
    for (int i = span.first; i <= span.last; ++i) {
        span.denominator = 1.0 * N[i - span.base] + span.denominator;
    }
    return span;
}

template <typename PointAt> Point3 evaluateWith(const Span& span, const double* N, PointAt point) {
    Point3 numerator;
    for (int i = span.first; i <= span.last; ++i) {
        numerator = numerator + (point(i) * 1.0) * N[i - span.base];
    }
    return numerator / span.denominator;
}

constexpr auto unitWeight = [](int) { return 1.0; };

// The basis a surface point at t sums in one direction: the curve's evaluation basis, or at the
// closing end of the range, where every basis value is 0 and the curve's evaluate refuses, the
// last span's polynomial (the curve's derivative(t, 0)).
struct PointBasis {
    Span span;
    DerivativeBasis end;
    const BasisWorkspace* ws = nullptr;
    bool closing = false;

    int first() const { return closing ? end.span - end.p : span.first; }
    int last() const { return closing ? end.span : span.last; }
};

// The basis of a point, throwing where the curve's evaluate throws except at the closing end,
// whose basis goes into ws.
PointBasis pointBasis(const Direction& d, double t, double* N, BasisWorkspace& ws) {
    const KnotVector& U = d.knots;
    if (!holdsDomain(U.size(), d.p)) {
        throw std::exception();
    }
    const double end = U[U.size() - d.p - 1];
    if (!(t >= U[d.p] && t <= end)) {
        throw std::exception();
    }
    PointBasis b;
    b.span = basisSums(d, t, N);
    if (!withinTolerance(b.span.denominator, 0.0, kTolerance)) {
        return b;
    }
    if (t != end || !differentiable(d)) {
        throw std::exception();
    }
    b.end = derivativeBasis(U, d.p, d.count, t, 0, ws);
    b.ws = &ws;
    b.closing = true;
    return b;
}

template <typename PointAt>
Point3 evaluateWith(const PointBasis& b, const double* N, PointAt point) {
    if (!b.closing) {
        return evaluateWith(b.span, N, point);
    }
    Point3 out;
    rationalDerivativesAt(b.end, *b.ws, 0, point, unitWeight, &out);
    return out;
}

void requireInDomain(const KnotVector& knots, int order, double t) {
    if (!(order >= 1 && knots.size() >= static_cast<std::size_t>(order)) ||
        !(t >= knots[order - 1] && t <= knots[knots.size() - order])) {
        throw std::exception();
    }
}

// Reused storage, so that an evaluation allocates nothing once it has grown to the degrees.
struct Scratch {
    std::vector<double> nU;
    std::vector<double> nV;
    std::vector<Point3> points;
    std::vector<Point3> morePoints;
    std::vector<const Point3*> rows;
    BasisWorkspace wsU;
    BasisWorkspace wsV;
    // The last spans' bases at the closing ends, beside the derivative tables above.
    BasisWorkspace endU;
    BasisWorkspace endV;
};

Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

Direction directionU(const SurfaceEvaluator& s) {
    return {s.knotsU, s.orderU - 1, static_cast<int>(s.grid[0].size())};
}

Direction directionV(const SurfaceEvaluator& s) {
    return {s.knotsV, s.orderV - 1, static_cast<int>(s.grid.size())};
}

// One direction of a frame on the stack: its span (findSpan's and basisSpan's, which agree
// there), the basis values with their sum, and rows 0 .. 2 of the derivative table with their
// sums, which are the same for every row or column that the table is applied to.
struct FrameBasis {
    static constexpr int kColumns = kStackBasisDegree + 1;
    int span = 0;
    int base = 0;
    int top = 0;
    double N[kColumns];
    double denominator = 0.0;
    double ders[3 * kColumns];
    double w[3];
    // 1 / denominator and 1 / w[0]: a division by a Point3 multiplies by the reciprocal, so
    // forming each once gives the same doubles.
    double inverseDenominator = 0.0;
    double inverseWeight = 0.0;
};

enum class FrameStep { Ready, Fails, General };

// The direction's part of the frame when its span is an ordinary one: inside the control
// points and away from the closing-end tolerance, so that the span searches agree and every
// sum runs over exactly the p + 1 values of the span. Fails where the curve's evaluate throws;
// General where the general path has to decide.
FrameStep frameBasis(const Direction& d, double t, FrameBasis& b) {
    const KnotVector& U = d.knots;
    if (d.p > kStackBasisDegree) {
        return FrameStep::General;
    }
    if (!holdsDomain(U.size(), d.p)) {
        return FrameStep::Fails;
    }
    if (!(t >= U[d.p] && t <= U[U.size() - d.p - 1])) {
        return FrameStep::Fails;
    }
    const int s = basisSpan(U, t);
    const int n = d.count - 1;
    if (s < d.p || s > n || !differentiable(d) || withinTolerance(t, U[n + 1], kTolerance)) {
        return FrameStep::General;
    }
    b.span = s;
    b.base = s - d.p;
    nonZeroBasis(s, t, d.p, U, b.N);
    for (int o = 0; o <= d.p; ++o) {
        b.denominator = 1.0 * b.N[o] + b.denominator;
    }
    if (withinTolerance(b.denominator, 0.0, kTolerance)) {
        return FrameStep::Fails;
    }
    b.top = std::min(2, d.p);
    basisDerivativeRows(s, t, d.p, b.top, U, b.ders);
    for (int k = 0; k < 3; ++k) {
        double weightSum = 0.0;
        if (k <= b.top) {
            const double* row = b.ders + k * (d.p + 1);
            for (int j = 0; j <= d.p; ++j) {
                weightSum += (1.0 * 1.0) * row[j];
            }
        }
        b.w[k] = weightSum;
    }
    b.inverseDenominator = 1.0 / b.denominator;
    b.inverseWeight = 1.0 / b.w[0];
    return FrameStep::Ready;
}

// Three coordinates without Point3's reserved fields, so that the frame's many partial sums
// stay in registers; each operation is the Point3 one, coordinate by coordinate. Left
// uninitialised by default: arrays that are written before they are read are not zeroed
// first (that zeroing cost a tenth of the frame), and every sum starts from an explicit {}.
struct Vec3 {
    double x;
    double y;
    double z;
};

// a + p * s, as Point3's a + (p * s).
template <typename P> Vec3 plusScaled(const Vec3& a, const P& p, double s) {
    return {a.x + p.x * s, a.y + p.y * s, a.z + p.z * s};
}

Vec3 scaled(const Vec3& a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}

Point3 toPoint(const Vec3& a) {
    return {a.x, a.y, a.z};
}

// rationalDerivativesAt's recovery of derivatives 0 .. D from the sums A and w; inverse is
// 1 / w[0], which a division by a Point3 multiplies by.
template <int D>
[[gnu::always_inline]] inline void recoverDerivatives(const Vec3* A, const double* w,
                                                      double inverse, Vec3* CK) {
    constexpr int kBinomial[3][3] = {{1, 0, 0}, {1, 1, 0}, {1, 2, 1}};
    for (int k = 0; k <= D; ++k) {
        Vec3 v = A[k];
        for (int i = 1; i <= k; ++i) {
            const double c = kBinomial[k][i] * w[i];
            v = {v.x - CK[k - i].x * c, v.y - CK[k - i].y * c, v.z - CK[k - i].z * c};
        }
        CK[k] = scaled(v, inverse);
    }
}

// Derivatives 0 .. D of the curve over the span's p + 1 points with the table of b; a degree
// P >= 0 fixes p.
template <int D, int P>
[[gnu::always_inline]] inline void spanDerivatives(const FrameBasis& b, int degree,
                                                   const Vec3* points, Vec3* CK) {
    const int p = P >= 0 ? P : degree;
    Vec3 A[D + 1] = {};
    const int du = std::min(D, p);
    for (int k = 0; k <= du; ++k) {
        const double* row = b.ders + k * (p + 1);
        Vec3 sum{};
        for (int j = 0; j <= p; ++j) {
            sum = plusScaled(sum, points[j], row[j]);
        }
        A[k] = sum;
    }
    recoverDerivatives<D>(A, b.w, b.inverseWeight, CK);
}

// The frame from the bases of two ordinary spans; degrees PU, PV >= 0 fix pU and pV.
template <int PU, int PV>
void frameOnSpans(const ControlGrid& grid, const FrameBasis& bu, const FrameBasis& bv, int degreeU,
                  int degreeV, SurfaceEvaluator::Frame& f) {
    const int pU = PU >= 0 ? PU : degreeU;
    const int pV = PV >= 0 ? PV : degreeV;

    // Arrays as long as fixed degrees need: the sums that accumulate in them start at zero.
    constexpr int kColumnsU = PU >= 0 ? PU + 1 : FrameBasis::kColumns;
    constexpr int kColumnsV = PV >= 0 ? PV + 1 : FrameBasis::kColumns;

    // The columns at v, accumulated row by row: each column's sum still runs over the rows in
    // order, so it is the curve's sum.
    Vec3 column[kColumnsU] = {};
    for (int o = 0; o <= pV; ++o) {
        const Point3* row = grid[bv.base + o].data() + bu.base;
        const double value = bv.N[o];
        for (int i = 0; i <= pU; ++i) {
            column[i] = plusScaled(column[i], row[i], value);
        }
    }
    Vec3 point{};
    for (int i = 0; i <= pU; ++i) {
        column[i] = scaled(column[i], bv.inverseDenominator);
        point = plusScaled(point, column[i], bu.N[i]);
    }
    f.point = toPoint(scaled(point, bu.inverseDenominator));

    Vec3 d[3];
    spanDerivatives<2, PU>(bu, pU, column, d);
    f.su = toPoint(d[1]);
    f.suu = toPoint(d[2]);

    // The rows at u, and their first derivatives in u: the point and the two derivative sums
    // of a row in one pass, each still running over the row in order from +0.
    Vec3 rowPoints[kColumnsV];
    Vec3 rowDerivatives[kColumnsV];
    const double* d0 = bu.ders;
    const double* d1 = bu.ders + (pU + 1);
    for (int o = 0; o <= pV; ++o) {
        const Point3* row = grid[bv.base + o].data() + bu.base;
        Vec3 A[2] = {};
        Vec3 numerator{};
        for (int i = 0; i <= pU; ++i) {
            numerator = plusScaled(numerator, row[i], bu.N[i]);
            A[0] = plusScaled(A[0], row[i], d0[i]);
            if (pU >= 1) {
                A[1] = plusScaled(A[1], row[i], d1[i]);
            }
        }
        rowPoints[o] = scaled(numerator, bu.inverseDenominator);
        Vec3 r[2];
        recoverDerivatives<1>(A, bu.w, bu.inverseWeight, r);
        rowDerivatives[o] = r[1];
    }
    spanDerivatives<2, PV>(bv, pV, rowPoints, d);
    f.sv = toPoint(d[1]);
    f.svv = toPoint(d[2]);
    spanDerivatives<1, PV>(bv, pV, rowDerivatives, d);
    f.suv = toPoint(d[1]);
}

} // namespace

Point3 SurfaceEvaluator::point(double u, double v) const {
    Scratch& w = scratch();
    const Direction U = directionU(*this);
    const Direction V = directionV(*this);
    w.nU.resize(static_cast<std::size_t>(U.p) + 1);
    w.nV.resize(static_cast<std::size_t>(V.p) + 1);
    const PointBasis sv = pointBasis(V, v, w.nV.data(), w.endV);
    const PointBasis su = pointBasis(U, u, w.nU.data(), w.endU);
    const double* nV = w.nV.data();
    return evaluateWith(su, w.nU.data(), [&](int i) {
        return evaluateWith(sv, nV, [&](int j) { return grid[j][i]; });
    });
}

void SurfaceEvaluator::alongU(double u, double v, int k, Point3* out) const {
    Scratch& w = scratch();
    const Direction U = directionU(*this);
    const Direction V = directionV(*this);
    w.nV.resize(static_cast<std::size_t>(V.p) + 1);
    const PointBasis sv = pointBasis(V, v, w.nV.data(), w.endV);
    if (!differentiable(U)) {
        std::fill(out, out + k + 1, Point3());
        return;
    }
    const DerivativeBasis b = derivativeBasis(U.knots, U.p, U.count, u, k, w.wsU);
    const double* nV = w.nV.data();
    w.points.resize(static_cast<std::size_t>(U.p) + 1);
    if (b.span >= 0) {
        for (int o = 0; o <= U.p; ++o) {
            const int i = b.span - U.p + o;
            w.points[o] = evaluateWith(sv, nV, [&](int j) { return grid[j][i]; });
        }
    }
    const Point3* columns = w.points.data();
    rationalDerivativesAt(
        b, w.wsU, k, [&](int i) { return columns[i - (b.span - U.p)]; }, unitWeight, out);
}

void SurfaceEvaluator::alongV(double u, double v, int k, Point3* out) const {
    Scratch& w = scratch();
    const Direction U = directionU(*this);
    const Direction V = directionV(*this);
    w.nU.resize(static_cast<std::size_t>(U.p) + 1);
    const PointBasis su = pointBasis(U, u, w.nU.data(), w.endU);
    if (!differentiable(V)) {
        std::fill(out, out + k + 1, Point3());
        return;
    }
    const DerivativeBasis b = derivativeBasis(V.knots, V.p, V.count, v, k, w.wsV);
    const double* nU = w.nU.data();
    w.points.resize(static_cast<std::size_t>(V.p) + 1);
    if (b.span >= 0) {
        for (int o = 0; o <= V.p; ++o) {
            const std::vector<Point3>& row = grid[b.span - V.p + o];
            w.points[o] = evaluateWith(su, nU, [&](int i) { return row[i]; });
        }
    }
    const Point3* rows = w.points.data();
    rationalDerivativesAt(
        b, w.wsV, k, [&](int j) { return rows[j - (b.span - V.p)]; }, unitWeight, out);
}

Point3 SurfaceEvaluator::mixed(double u, double v) const {
    requireInDomain(knotsU, orderU, u);
    requireInDomain(knotsV, orderV, v);
    Scratch& w = scratch();
    const Direction U = directionU(*this);
    const Direction V = directionV(*this);
    if (!differentiable(V)) {
        return Point3();
    }
    const DerivativeBasis bv = derivativeBasis(V.knots, V.p, V.count, v, 1, w.wsV);
    w.points.assign(static_cast<std::size_t>(V.p) + 1, Point3());
    if (bv.span >= 0 && differentiable(U)) {
        const DerivativeBasis bu = derivativeBasis(U.knots, U.p, U.count, u, 1, w.wsU);
        for (int o = 0; o <= V.p; ++o) {
            const std::vector<Point3>& row = grid[bv.span - V.p + o];
            Point3 d[2];
            rationalDerivativesAt(
                bu, w.wsU, 1, [&](int i) { return row[i]; }, unitWeight, d);
            w.points[o] = d[1];
        }
    }
    const Point3* rows = w.points.data();
    Point3 d[2];
    rationalDerivativesAt(
        bv, w.wsV, 1, [&](int j) { return rows[j - (bv.span - V.p)]; }, unitWeight, d);
    return d[1];
}

bool SurfaceEvaluator::frame(double u, double v, Frame& f) const {
    const Direction U = directionU(*this);
    const Direction V = directionV(*this);
    FrameBasis bv;
    FrameBasis bu;
    const FrameStep stepV = frameBasis(V, v, bv);
    if (stepV == FrameStep::Fails) {
        return false;
    }
    const FrameStep stepU = frameBasis(U, u, bu);
    if (stepU == FrameStep::Fails) {
        return false;
    }
    if (stepV == FrameStep::General || stepU == FrameStep::General) {
        return generalFrame(u, v, f);
    }
    // The editor's usual degrees get loops of fixed length.
    if (U.p == 2 && V.p == 2) {
        frameOnSpans<2, 2>(grid, bu, bv, U.p, V.p, f);
    } else if (U.p == 3 && V.p == 3) {
        frameOnSpans<3, 3>(grid, bu, bv, U.p, V.p, f);
    } else if (U.p == 5 && V.p == 5) {
        frameOnSpans<5, 5>(grid, bu, bv, U.p, V.p, f);
    } else {
        frameOnSpans<-1, -1>(grid, bu, bv, U.p, V.p, f);
    }
    return true;
}

bool SurfaceEvaluator::generalFrame(double u, double v, Frame& f) const {
    Scratch& w = scratch();
    const Direction U = directionU(*this);
    const Direction V = directionV(*this);
    w.nU.resize(static_cast<std::size_t>(U.p) + 1);
    w.nV.resize(static_cast<std::size_t>(V.p) + 1);
    PointBasis su;
    PointBasis sv;
    try {
        sv = pointBasis(V, v, w.nV.data(), w.endV);
        su = pointBasis(U, u, w.nU.data(), w.endU);
    } catch (const std::exception&) {
        return false;
    }
    const double* nU = w.nU.data();
    const double* nV = w.nV.data();

    // The columns at v that the point and the u-derivatives read, and the rows at u that the
    // v-derivatives read; each evaluated once.
    const bool alongU = differentiable(U);
    const bool alongV = differentiable(V);
    const DerivativeBasis bu =
        alongU ? derivativeBasis(U.knots, U.p, U.count, u, 2, w.wsU) : DerivativeBasis();
    const DerivativeBasis bv =
        alongV ? derivativeBasis(V.knots, V.p, V.count, v, 2, w.wsV) : DerivativeBasis();
    int low = su.first();
    int high = su.last();
    if (bu.span >= 0) {
        low = std::min(low, bu.span - U.p);
        high = std::max(high, bu.span);
    }
    std::vector<Point3>& columns = w.points;
    columns.resize(high >= low ? static_cast<std::size_t>(high - low + 1) : 0);
    for (int i = low; i <= high; ++i) {
        columns[i - low] = evaluateWith(sv, nV, [&](int j) { return grid[j][i]; });
    }
    const Point3* column = columns.data();
    f.point = evaluateWith(su, nU, [&](int i) { return column[i - low]; });

    Point3 d[3];
    if (alongU) {
        rationalDerivativesAt(
            bu, w.wsU, 2, [&](int i) { return column[i - low]; }, unitWeight, d);
        f.su = d[1];
        f.suu = d[2];
    } else {
        f.su = f.suu = Point3();
    }

    if (!alongV) {
        f.sv = f.svv = f.suv = Point3();
        return true;
    }
    std::vector<Point3>& rows = w.morePoints;
    rows.assign(2 * (static_cast<std::size_t>(V.p) + 1), Point3());
    Point3* rowPoints = rows.data();
    Point3* rowDerivatives = rows.data() + V.p + 1;
    if (bv.span >= 0) {
        for (int o = 0; o <= V.p; ++o) {
            const std::vector<Point3>& row = grid[bv.span - V.p + o];
            rowPoints[o] = evaluateWith(su, nU, [&](int i) { return row[i]; });
            if (alongU) {
                Point3 r[2];
                rationalDerivativesAt(
                    bu, w.wsU, 1, [&](int i) { return row[i]; }, unitWeight, r);
                rowDerivatives[o] = r[1];
            }
        }
    }
    const int base = bv.span - V.p;
    rationalDerivativesAt(
        bv, w.wsV, 2, [&](int j) { return rowPoints[j - base]; }, unitWeight, d);
    f.sv = d[1];
    f.svv = d[2];
    rationalDerivativesAt(
        bv, w.wsV, 1, [&](int j) { return rowDerivatives[j - base]; }, unitWeight, d);
    f.suv = d[1];
    return true;
}

namespace {

// The samples of one curve whose windows all lie inside its finite points Q: each sum runs over
// the p + 1 weights in order from +0, as the curve's sum over the basis range does. A degree
// P >= 0 fixes p.
template <int P>
void sampleWindows(const Point3* Q, const int* start, const double* weights,
                   const double* reciprocals, std::size_t count, int degree, Point3* out) {
    const int p = P >= 0 ? P : degree;
    const std::size_t columns = static_cast<std::size_t>(p) + 1;
    for (std::size_t k = 0; k < count; ++k) {
        const Point3* q = Q + start[k];
        const double* w = weights + k * columns;
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
        for (int o = 0; o <= p; ++o) {
            x = x + q[o].x * w[o];
            y = y + q[o].y * w[o];
            z = z + q[o].z * w[o];
        }
        const double r = reciprocals[k];
        out[k] = Point3(x * r, y * r, z * r);
    }
}

// lines[l] = (sum over o of term(l, o) * N[o], in order from +0) * r: each line's sum over the
// basis range as the curve's evaluation forms it. A count T >= 0 fixes terms.
template <int T, typename Term>
void lineSumsOf(const Term& term, const double* N, int terms, int lineCount, double r,
                Point3* lines) {
    const int n = T >= 0 ? T : terms;
    for (int line = 0; line < lineCount; ++line) {
        Point3 numerator;
        for (int o = 0; o < n; ++o) {
            numerator = numerator + (term(line, o) * 1.0) * N[o];
        }
        lines[line] = numerator * r;
    }
}

// allFinite, and into largest the largest magnitude of a coordinate when they are.
bool allFinite(const Point3* points, std::size_t count, double& largest) {
    bool finite = true;
    double m = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        const double x = std::fabs(points[k].x);
        const double y = std::fabs(points[k].y);
        const double z = std::fabs(points[k].z);
        finite &= std::isfinite(x) & std::isfinite(y) & std::isfinite(z);
        m = std::max(m, std::max(x, std::max(y, z)));
    }
    largest = m;
    return finite;
}

} // namespace

namespace {

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The sampling of the curves along `along` at sampleStep, as the curve samples.
std::shared_ptr<const IsocurveSampling> makeSampling(const Direction& along, double sampleStep) {
    auto made = std::make_shared<IsocurveSampling>();
    IsocurveSampling& m = *made;
    m.knots = along.knots;
    m.p = along.p;
    m.count = along.count;
    m.sampleStep = sampleStep;
    const KnotVector& U = along.knots;
    const int p = along.p;
    // The outer curve: no object unless it is valid; its sampling as the curve samples.
    const std::uint64_t K = U.size();
    m.valid =
        K >= static_cast<std::uint64_t>(along.count) + p + 1 && K != 0 && holdsDomain(U.size(), p);
    if (!m.valid || !(sampleStep > 0.0) || !std::isfinite(sampleStep) || !std::isfinite(U[p]) ||
        !std::isfinite(U[U.size() - p - 1])) {
        return made;
    }
    m.degree = p;
    m.lineCount = along.count;
    m.windowed = along.count > p;
    const std::size_t columns = static_cast<std::size_t>(p) + 1;
    std::vector<double> values(columns);
    // Room for the samples the step gives, give or take the rounding of t, unless the step is
    // so small that the loop would end on its own test long before.
    const double expected = (U[U.size() - p - 1] - U[p]) / sampleStep + 2.0;
    if (expected <= 1e6) {
        const std::size_t samples = static_cast<std::size_t>(expected);
        m.sampleParams.reserve(samples);
        m.windowStart.reserve(samples);
        m.reciprocals.reserve(samples);
        m.weights.reserve(samples * columns);
    }
    forEachSampleParam(U[p], U[U.size() - p - 1], sampleStep, [&](double t) {
        const Span span = basisSums(along, t, values.data());
        m.weights.resize(m.weights.size() + columns);
        double* w = m.weights.data() + m.weights.size() - columns;
        int start = span.base;
        if (span.denominator == 0.0) {
            m.closingEnds.push_back(m.sampleParams.size());
            std::fill(w, w + columns, 0.0);
            m.reciprocals.push_back(0.0);
        } else {
            if (m.windowed) {
                // The window nearest the basis range that fits the control points covers it.
                start = std::clamp(span.base, 0, along.count - 1 - p);
                for (int o = 0; o <= p; ++o) {
                    const int i = start + o;
                    w[o] = i >= span.first && i <= span.last ? values[i - span.base] : 0.0;
                }
            } else {
                std::copy(values.begin(), values.end(), w);
            }
            m.reciprocals.push_back(1.0 / span.denominator);
            double gain = 0.0;
            for (int o = 0; o <= p; ++o) {
                gain += std::fabs(w[o]);
            }
            m.largestGain = std::max(m.largestGain, gain * std::fabs(m.reciprocals.back()));
        }
        m.windowStart.push_back(start);
        m.sampleParams.push_back(t);
    });
    return made;
}

bool samplingFits(const IsocurveSampling& m, const Direction& along, double sampleStep) {
    if (m.p != along.p || m.count != along.count || !sameBits(m.sampleStep, sampleStep) ||
        m.knots.size() != along.knots.size()) {
        return false;
    }
    for (std::size_t k = 0; k < m.knots.size(); ++k) {
        if (!sameBits(m.knots[k], along.knots[k])) {
            return false;
        }
    }
    return true;
}

} // namespace

IsocurveFamily::IsocurveFamily(const SurfaceEvaluator& surface, bool atU, double sampleStep,
                               std::vector<std::vector<Point3>>& buffers,
                               std::shared_ptr<const IsocurveSampling> reuse)
    : s(surface), atU(atU), buffers(buffers) {
    const Direction along = atU ? directionV(s) : directionU(s);
    m_sampling = reuse && samplingFits(*reuse, along, sampleStep) ? std::move(reuse)
                                                                  : makeSampling(along, sampleStep);
}

DisplayId IsocurveFamily::draw(double t) {
    const IsocurveSampling& m = *m_sampling;
    Scratch& w = scratch();
    const Direction inner = atU ? directionU(s) : directionV(s);
    std::vector<double>& nInner = atU ? w.nU : w.nV;
    nInner.resize(static_cast<std::size_t>(inner.p) + 1);
    const PointBasis basis = pointBasis(inner, t, nInner.data(), atU ? w.endU : w.endV);
    if (!m.valid || m.sampleParams.empty()) {
        return 0;
    }
    const ControlGrid& grid = s.grid;
    linePoints.resize(static_cast<std::size_t>(m.lineCount));
    Point3* lines = linePoints.data();
    if (basis.closing) {
        // A curve on the closing edge itself: each line's point from the last span.
        for (int line = 0; line < m.lineCount; ++line) {
            lines[line] = evaluateWith(basis, nullptr,
                                       [&](int i) { return atU ? grid[line][i] : grid[i][line]; });
        }
    }
    const Span& span = basis.span;
    const double r = 1.0 / span.denominator;
    const int terms = span.last - span.first + 1;
    const double* N = nInner.data() + (span.first - span.base);
    // The terms of line l: atU, row l from column span.first on; otherwise column l of the
    // rows from span.first on.
    w.rows.resize(atU ? 0 : static_cast<std::size_t>(std::max(terms, 0)));
    const Point3** rows = w.rows.data();
    for (std::size_t o = 0; o < w.rows.size(); ++o) {
        rows[o] = grid[static_cast<std::size_t>(span.first) + o].data();
    }
    const auto lineSums = [&](const auto& term) {
        // The editor's usual degrees get loops of fixed length.
        if (terms == 3) {
            lineSumsOf<3>(term, N, terms, m.lineCount, r, lines);
        } else if (terms == 4) {
            lineSumsOf<4>(term, N, terms, m.lineCount, r, lines);
        } else if (terms == 6) {
            lineSumsOf<6>(term, N, terms, m.lineCount, r, lines);
        } else {
            lineSumsOf<-1>(term, N, terms, m.lineCount, r, lines);
        }
    };
    if (!basis.closing && atU) {
        lineSums([&](int line, int o) { return grid[line].data()[span.first + o]; });
    } else if (!basis.closing) {
        lineSums([&](int line, int o) { return rows[o][line]; });
    }
    // The coordinates of the lines are at most the grid's largest times the sum of the weights'
    // magnitudes, give or take a rounding per term; only a bound near overflow needs a look.
    double gain = 0.0;
    for (int o = 0; o < terms; ++o) {
        gain += std::fabs(N[o]);
    }
    const double lineBound = basis.closing ? std::numeric_limits<double>::infinity()
                                           : s.magnitude * (gain * std::fabs(r));
    double largest = lineBound;
    const bool finite = lineBound <= 0.25 * std::numeric_limits<double>::max() ||
                        allFinite(lines, linePoints.size(), largest);

    const int p = m.degree;
    const std::size_t columns = static_cast<std::size_t>(p) + 1;
    const Point3* Q = lines;
    const std::size_t sampleCount = m.sampleParams.size();
    // A buffer of the same size is taken as it is: every point is written below.
    std::vector<Point3> samples = takeBuffer(buffers);
    samples.resize(sampleCount);
    if (finite && m.windowed) {
        const int* start = m.windowStart.data();
        const double* values = m.weights.data();
        const double* rec = m.reciprocals.data();
        Point3* out = samples.data();
        // The editor's usual degrees get loops of fixed length.
        switch (p) {
        case 2:
            sampleWindows<2>(Q, start, values, rec, sampleCount, p, out);
            break;
        case 3:
            sampleWindows<3>(Q, start, values, rec, sampleCount, p, out);
            break;
        case 5:
            sampleWindows<5>(Q, start, values, rec, sampleCount, p, out);
            break;
        default:
            sampleWindows<-1>(Q, start, values, rec, sampleCount, p, out);
            break;
        }
    } else {
        for (std::size_t k = 0; k < sampleCount; ++k) {
            const double* values = m.weights.data() + k * columns;
            const int base = m.windowStart[k];
            // A term whose basis value is 0 changes no sum of finite points; with a point that
            // is not finite the curve's sum over every control point is kept.
            Point3 numerator;
            if (finite) {
                const int top = std::min(base + p, m.lineCount - 1);
                for (int i = std::max(base, 0); i <= top; ++i) {
                    numerator = numerator + (Q[i] * 1.0) * values[i - base];
                }
            } else {
                for (int i = 0; i < m.lineCount; ++i) {
                    const double value = i >= base && i <= base + p ? values[i - base] : 0.0;
                    numerator = numerator + (Q[i] * 1.0) * value;
                }
            }
            samples[k] = numerator * m.reciprocals[k];
        }
    }
    const Direction along = atU ? directionV(s) : directionU(s);
    for (std::size_t k : m.closingEnds) {
        // Every basis value is 0 at the closing end of a clamped range; the last span's
        // polynomial gives the end point there, as the curve's sampling takes it.
        const DerivativeBasis b =
            derivativeBasis(along.knots, p, along.count, m.sampleParams[k], 0, w.wsV);
        rationalDerivativesAt(
            b, w.wsV, 0, [&](int i) { return Q[i]; }, unitWeight, &samples[k]);
    }
    // A windowed sample is at most largest * largestGain in magnitude, give or take a rounding
    // per term; well below the largest double, only the closing ends need a look.
    const bool bounded =
        finite && m.windowed && largest * m.largestGain <= 0.5 * std::numeric_limits<double>::max();
    bool samplesFinite = true;
    if (bounded) {
        for (std::size_t k : m.closingEnds) {
            samplesFinite = samplesFinite && allFinite(&samples[k], 1);
        }
    } else {
        samplesFinite = allFinite(samples.data(), sampleCount);
    }
    return registerPolyline(std::move(samples), samplesFinite, buffers);
}

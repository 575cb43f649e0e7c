// The rational surface's point, derivatives and isoparametric curves from homogeneous sums.
#include "surface/rational_evaluation.h"

#include "surface/isocurve_polyline.h"
#include "surface/window_basis.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>

namespace {

// Throws, as the evaluation of a curve would, when t lies outside the range the knots give.
void requireInRange(const KnotVector& knots, int order, double t) {
    if (!(order >= 1 && knots.size() >= static_cast<std::size_t>(order)) ||
        !(t >= knots[order - 1] && t <= knots[knots.size() - order])) {
        throw std::exception();
    }
}

Point3 xyz(const Point4& h) {
    return {h.x, h.y, h.z};
}

// Reused storage, so that an evaluation allocates nothing once it has grown to the degrees.
struct Scratch {
    BasisWorkspace ws;
    std::vector<double> bu;
    std::vector<double> bv;
};

Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

// out[k] = the point of the sum of Q[start[k] + o] N[k (p + 1) + o] over o = 0 .. p, with
// weights[k] its weight on the way. A degree P >= 0 fixes p.
template <int P>
void samplePoints(const Point4* Q, const int* start, const double* N, std::size_t count, int degree,
                  Point3* out, double* weights) {
    const int p = P >= 0 ? P : degree;
    const std::size_t columns = static_cast<std::size_t>(p) + 1;
    for (std::size_t k = 0; k < count; ++k) {
        const Point4* q = Q + start[k];
        const double* n = N + k * columns;
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
        double w = 0.0;
        for (int o = 0; o <= p; ++o) {
            x += q[o].x * n[o];
            y += q[o].y * n[o];
            z += q[o].z * n[o];
            w += q[o].w * n[o];
        }
        out[k] = Point3(x, y, z);
        weights[k] = w;
    }
    // The divisions apart, where they run side by side.
    for (std::size_t k = 0; k < count; ++k) {
        weights[k] = 1.0 / weights[k];
    }
    for (std::size_t k = 0; k < count; ++k) {
        const double inverse = weights[k];
        out[k] = Point3(out[k].x * inverse, out[k].y * inverse, out[k].z * inverse);
    }
}

// lines[l] = the sum of R[o] times the homogeneous point of control point o of line l, over
// the window's `order` points, a line's points and weights reached through point(l, o) and
// weight(l, o). An order T > 0 fixes it.
template <int T, typename PointAt, typename WeightAt>
void lineSums(PointAt point, WeightAt weight, const double* R, int order, int lineCount,
              Point4* lines) {
    const int n = T > 0 ? T : order;
    for (int line = 0; line < lineCount; ++line) {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
        double w = 0.0;
        for (int o = 0; o < n; ++o) {
            const Point3& p = point(line, o);
            const double pw = weight(line, o);
            const double r = R[o];
            x += (p.x * pw) * r;
            y += (p.y * pw) * r;
            z += (p.z * pw) * r;
            w += pw * r;
        }
        lines[line] = Point4(x, y, z, w);
    }
}

template <typename PointAt, typename WeightAt>
void lineSumsOf(PointAt point, WeightAt weight, const double* R, int order, int lineCount,
                Point4* lines) {
    // The editor's usual orders get loops of fixed length.
    if (order == 3) {
        lineSums<3>(point, weight, R, order, lineCount, lines);
    } else if (order == 4) {
        lineSums<4>(point, weight, R, order, lineCount, lines);
    } else {
        lineSums<-1>(point, weight, R, order, lineCount, lines);
    }
}

} // namespace

SurfaceDerivatives quotientDerivatives(const Point4* A) {
    // A = w S, differentiated by the product rule and solved for the derivatives of S.
    const double inverse = 1.0 / A[0].w;
    SurfaceDerivatives d;
    d.point = xyz(A[0]) * inverse;
    d.su = (xyz(A[1]) - A[1].w * d.point) * inverse;
    d.sv = (xyz(A[2]) - A[2].w * d.point) * inverse;
    d.suu = (xyz(A[3]) - (2.0 * A[1].w) * d.su - A[3].w * d.point) * inverse;
    d.svv = (xyz(A[4]) - (2.0 * A[2].w) * d.sv - A[4].w * d.point) * inverse;
    d.suv = (xyz(A[5]) - A[1].w * d.sv - A[2].w * d.su - A[5].w * d.point) * inverse;
    return d;
}

SurfaceDerivatives RationalEvaluator::at(double u, double v) const {
    requireInRange(knotsU, orderU, u);
    requireInRange(knotsV, orderV, v);
    const int p = orderU - 1;
    const int q = orderV - 1;
    const std::size_t nU = static_cast<std::size_t>(p) + 1;
    const std::size_t nV = static_cast<std::size_t>(q) + 1;
    Scratch& w = scratch();
    w.bu.resize(3 * nU);
    w.bv.resize(3 * nV);
    int startU = 0;
    int startV = 0;
    if (!windowBasis(knotsU, p, static_cast<int>(grid[0].size()), u, 2, w.ws, startU,
                     w.bu.data()) ||
        !windowBasis(knotsV, q, static_cast<int>(grid.size()), v, 2, w.ws, startV, w.bv.data())) {
        throw std::exception();
    }
    const double* U0 = w.bu.data();
    const double* U1 = U0 + nU;
    const double* U2 = U1 + nU;
    const double* V0 = w.bv.data();
    const double* V1 = V0 + nV;
    const double* V2 = V1 + nV;
    // A, Au, Av, Auu, Avv, Auv: each row's sums in u, then the rows combined in v.
    Point4 A[6];
    for (int o = 0; o <= q; ++o) {
        Point4 r0;
        Point4 r1;
        Point4 r2;
        for (int a = 0; a <= p; ++a) {
            const Point4 h = homogeneousAt(startV + o, startU + a);
            r0 += h * U0[a];
            r1 += h * U1[a];
            r2 += h * U2[a];
        }
        A[0] += r0 * V0[o];
        A[1] += r1 * V0[o];
        A[2] += r0 * V1[o];
        A[3] += r2 * V0[o];
        A[4] += r0 * V2[o];
        A[5] += r1 * V1[o];
    }
    return quotientDerivatives(A);
}

RationalIsocurveFamily::RationalIsocurveFamily(const RationalEvaluator& surface, bool atU,
                                               double sampleStep, bool bounded,
                                               std::vector<std::vector<Point3>>& buffers)
    : s(surface), atU(atU), buffers(buffers) {
    const KnotVector& U = atU ? s.knotsV : s.knotsU;
    const int p = (atU ? s.orderV : s.orderU) - 1;
    const int count = static_cast<int>(atU ? s.grid.size() : s.grid[0].size());
    // As the polynomial curves: no object unless the curve along the samples is a valid one.
    const std::uint64_t K = U.size();
    valid = K >= static_cast<std::uint64_t>(count) + p + 1 && K != 0 &&
            K >= 2 * static_cast<std::uint64_t>(p) + 1;
    if (!valid || !(sampleStep > 0.0) || !std::isfinite(sampleStep) || !std::isfinite(U[p]) ||
        !std::isfinite(U[K - p - 1])) {
        return;
    }
    degree = p;
    lineCount = count;
    const std::size_t columns = static_cast<std::size_t>(p) + 1;
    const double end = U[K - p - 1];
    const double expected = (end - U[p]) / sampleStep + 2.0;
    if (expected <= 1e6) {
        const std::size_t samples = static_cast<std::size_t>(expected);
        sampleParams.reserve(samples);
        windowStart.reserve(samples);
        values.reserve(samples * columns);
    }
    std::vector<double> basis(columns);
    finiteSamples = bounded;
    forEachSampleParam(U[p], end, sampleStep, [&](double t) {
        int start = 0;
        if (!windowBasis(U, p, count, t, 0, ws, start, basis.data())) {
            // No point there: the sample comes out as no number, and its curve is not drawn.
            start = 0;
            std::fill(basis.begin(), basis.end(), NAN);
            finiteSamples = false;
        }
        windowStart.push_back(start);
        values.insert(values.end(), basis.begin(), basis.end());
        sampleParams.push_back(t);
    });
}

DisplayId RationalIsocurveFamily::draw(double t) {
    const KnotVector& T = atU ? s.knotsU : s.knotsV;
    const int order = atU ? s.orderU : s.orderV;
    const int innerCount = static_cast<int>(atU ? s.grid[0].size() : s.grid.size());
    requireInRange(T, order, t);
    innerBasis.resize(static_cast<std::size_t>(order));
    int start = 0;
    if (!windowBasis(T, order - 1, innerCount, t, 0, ws, start, innerBasis.data())) {
        throw std::exception();
    }
    if (!valid || sampleParams.empty()) {
        return 0;
    }
    // The control polygon of the curve at t: each line (a row for U, a column for V) summed
    // over the window of t.
    const double* R = innerBasis.data();
    linePoints.resize(static_cast<std::size_t>(lineCount));
    const ControlGrid& grid = s.grid;
    const WeightGrid& weights = s.weights;
    // The weights scaled only where the sums could overflow; as they are otherwise.
    const double scale = s.weightScale;
    const auto sums = [&](const auto& point, const auto& weight) {
        if (scale == 1.0) {
            lineSumsOf(point, weight, R, order, lineCount, linePoints.data());
        } else {
            lineSumsOf(
                point, [&](int line, int o) { return weight(line, o) * scale; }, R, order,
                lineCount, linePoints.data());
        }
    };
    if (atU) {
        sums([&](int line, int o) -> const Point3& { return grid[line][start + o]; },
             [&](int line, int o) { return weights[line][start + o]; });
    } else {
        // The window's rows, each read along its points.
        pointRows.resize(static_cast<std::size_t>(order));
        weightRows.resize(static_cast<std::size_t>(order));
        for (int o = 0; o < order; ++o) {
            pointRows[o] = grid[start + o].data();
            weightRows[o] = weights[start + o].data();
        }
        const Point3* const* points = pointRows.data();
        const double* const* rowWeights = weightRows.data();
        sums([&](int line, int o) -> const Point3& { return points[o][line]; },
             [&](int line, int o) { return rowWeights[o][line]; });
    }
    std::vector<Point3> samples = takeBuffer(buffers);
    const std::size_t count = sampleParams.size();
    samples.resize(count);
    sampleWeights.resize(count);
    const Point4* Q = linePoints.data();
    // The editor's usual degrees get loops of fixed length.
    switch (degree) {
    case 2:
        samplePoints<2>(Q, windowStart.data(), values.data(), count, degree, samples.data(),
                        sampleWeights.data());
        break;
    case 3:
        samplePoints<3>(Q, windowStart.data(), values.data(), count, degree, samples.data(),
                        sampleWeights.data());
        break;
    default:
        samplePoints<-1>(Q, windowStart.data(), values.data(), count, degree, samples.data(),
                         sampleWeights.data());
        break;
    }
    const bool finite = finiteSamples || allFinite(samples.data(), count);
    return registerPolyline(std::move(samples), finite, buffers);
}

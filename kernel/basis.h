// B-spline basis functions, their derivatives and the derivatives of (rational) curves.
#pragma once

#include "kernel/knot_vector.h"
#include "kernel/point3.h"

#include <vector>

// The knot span s with U[s] <= u < U[s+1] for the curve with last control point index n and
// degree p; a u within kTolerance of U[n+1] belongs to the last span n. A u below the domain
// gives p, above it n. Apart from that upper-end case, returns -1 when U cannot hold a span
// (p < 0, n < p or U shorter than n + 2). Always terminates and reads only elements of U.
int findSpan(int n, int p, double u, const KnotVector& U);

// (m + 1) x (p + 1) table: row k holds the k-th derivatives of N(span-p, p) ... N(span, p) at u.
// Rows above p are zero. An all-zero table when span does not satisfy p <= span and
// span + p < U.size(); an empty table when p < 0 or m < 0.
std::vector<std::vector<double>> basisDerivatives(int span, double u, int p, int m,
                                                  const KnotVector& U);

// n over k; 0 when n < k, n < 0 or k < 0. Saturates at INT_MAX when the result does not fit.
int binomial(int n, int k);

// C(u), C'(u), ..., C^(d)(u) of the non-rational curve with control points P[0..n], degree p.
// d + 1 zero points when P, U and p cannot make such a curve (n < p, P shorter than n + 1,
// U shorter than max(n + 2, n + p + 1)); an empty result when d < 0.
std::vector<Point3> curveDerivatives(int n, int p, const KnotVector& U,
                                     const std::vector<Point3>& P, double u, int d);

// Derivatives 0..d of A(u) / w(u) from the derivatives A of the weighted points and w of the
// weight function (Leibniz rule). w[0] is not tested for zero. Orders that A or w do not
// reach are zero points; an empty result when d < 0.
std::vector<Point3> rationalDerivatives(const std::vector<Point3>& A, const std::vector<double>& w,
                                        int d);

// Working storage of the basis computations below, reused from call to call so that repeated
// evaluations allocate nothing once it has grown to the degree.
struct BasisWorkspace {
    std::vector<double> ndu;
    std::vector<double> left;
    std::vector<double> right;
    std::vector<double> a;
    // basisDerivativesInto's table, row k at k * (p + 1).
    std::vector<double> ders;
};

// The s with U[s] <= u < U[s + 1] on non-decreasing knots, or -1 when there is none (u below
// U[0], at or above U[K-1], or NaN). Every basis function of degree 0 but N(s, 0) is 0 at u.
int basisSpan(const KnotVector& U, double u);

// N(s-p, p)(u) ... N(s, p)(u) into N[0 .. p], s being basisSpan(U, u) >= 0, computed level by
// level with the formulas, knot tests and order of operations of the recursive single-function
// evaluation, so that each value is the same double. Finite, non-decreasing knots only: there
// every other basis function is exactly 0. Functions with an index below 0 or above K - p - 2
// are given as 0, as the recursion gives them.
void nonZeroBasis(int s, double u, int p, const KnotVector& U, double* N);

// basisDerivatives into ws.ders, the same values without allocating once ws has grown.
void basisDerivativesInto(int span, double u, int p, int m, const KnotVector& U,
                          BasisWorkspace& ws);

// The largest degree whose derivative table basisDerivativeRows builds on the stack.
inline constexpr int kStackBasisDegree = 7;

// Rows 0 .. m of basisDerivatives into ders[k * (p + 1) + j], with no allocation, for
// 0 <= p <= kStackBasisDegree, 0 <= m <= p and a span with p <= span, span + p < U.size().
void basisDerivativeRows(int span, double u, int p, int m, const KnotVector& U, double* ders);

// Where the derivatives of a curve at u come from: its span (as findSpan gives it, -1 when that
// span holds no basis table) and, in the workspace, the table of the derivatives 0 .. min(d, p).
// One table serves every curve of degree p over U with count control points.
struct DerivativeBasis {
    int span = -1;
    int p = 0;
    int d = 0;
};

inline DerivativeBasis derivativeBasis(const KnotVector& U, int p, int count, double u, int d,
                                       BasisWorkspace& ws) {
    DerivativeBasis b;
    b.p = p;
    b.d = d;
    const int n = count - 1;
    const int span = findSpan(n, p, u, U);
    if (span >= p && span <= n) {
        b.span = span;
        basisDerivativesInto(span, u, p, d < p ? d : p, U, ws);
    }
    return b;
}

// Derivatives 0 .. d (d <= b.d) of the rational curve whose control points are point(i) with
// weights weight(i), into CK[0 .. d]: entry k is what the curve's derivative(u, k) gives, for a
// curve that is valid and has at least p + 1 control points. Reads only the p + 1 control
// points of the span.
template <typename PointAt, typename WeightAt>
void rationalDerivativesAt(const DerivativeBasis& b, const BasisWorkspace& ws, int d, PointAt point,
                           WeightAt weight, Point3* CK) {
    constexpr int kInlineOrders = 8;
    Point3 inlineA[kInlineOrders + 1];
    double inlineW[kInlineOrders + 1];
    std::vector<Point3> heapA;
    std::vector<double> heapW;
    Point3* A = inlineA;
    double* w = inlineW;
    if (d > kInlineOrders) {
        heapA.resize(static_cast<std::size_t>(d) + 1);
        heapW.resize(static_cast<std::size_t>(d) + 1);
        A = heapA.data();
        w = heapW.data();
    }
    for (int k = 0; k <= d; ++k) {
        A[k] = Point3();
        w[k] = 0.0;
    }
    const int p = b.p;
    if (b.span >= 0) {
        const int du = d < p ? d : p;
        const std::size_t columns = static_cast<std::size_t>(p) + 1;
        for (int k = 0; k <= du; ++k) {
            const double* row = ws.ders.data() + static_cast<std::size_t>(k) * columns;
            Point3 sum;
            double weightSum = 0.0;
            for (int j = 0; j <= p; ++j) {
                const int i = b.span - p + j;
                const double wi = weight(i);
                sum += row[j] * (point(i) * wi);
                weightSum += (1.0 * wi) * row[j];
            }
            A[k] = sum;
            w[k] = weightSum;
        }
    }
    for (int k = 0; k <= d; ++k) {
        Point3 v = A[k];
        for (int i = 1; i <= k; ++i) {
            v -= (binomial(k, i) * w[i]) * CK[k - i];
        }
        CK[k] = v / w[0];
    }
}

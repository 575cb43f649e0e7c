// Span search, basis values and derivative tables, binomials and curve derivatives.
#include "kernel/basis.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

int findSpan(int n, int p, double u, const KnotVector& U) {
    const long long K = static_cast<long long>(U.size());
    const long long last = static_cast<long long>(n) + 1;
    if (last >= 0 && K > last && withinTolerance(u, U[last], kTolerance)) {
        return n;
    }
    if (p < 0 || n < p || K < last + 1) {
        return -1;
    }
    int low = p;
    int high = n + 1;
    int mid = (low + high) / 2;
    while (u < U[mid] || u >= U[mid + 1]) {
        // Only a u outside the domain (or unordered knots) gets here; the bisection would
        // stand still, so the nearest end span is the answer.
        if (high - low <= 1) {
            break;
        }
        if (u < U[mid]) {
            high = mid;
        } else {
            low = mid;
        }
        mid = (low + high) / 2;
    }
    return mid;
}

namespace {

// Degrees below this share the first derivatives' quotients on the stack.
constexpr int kMaxStackColumns = 16;

// The derivative table on caller's storage: ndu holds columns x columns, left and right columns,
// a two rows of columns, a zero on entry, with the row length Stride (p + 1 when 0); ders
// holds (top + 1) rows of p + 1. A degree P >= 0 fixes p, and Top >= 0 fixes top, so that the
// loops unroll.
template <int P, int Stride, int Top = -1>
void fillDerivativeRows(int span, double u, int degree, int rows, const KnotVector& U, double* ndu,
                        double* left, double* right, double* a, double* ders) {
    const int p = P >= 0 ? P : degree;
    const int top = Top >= 0 ? Top : rows;
    const std::size_t columns = static_cast<std::size_t>(p) + 1;
    const std::size_t stride = Stride > 0 ? static_cast<std::size_t>(Stride) : columns;
    // Row-major tables: ndu[j][r] at j * stride + r, a[s][j] at s * stride + j.
    const auto at = [stride](int row, int column) {
        return static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(column);
    };
    const auto out = [columns](int row, int column) {
        return static_cast<std::size_t>(row) * columns + static_cast<std::size_t>(column);
    };
    ndu[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - U[span + 1 - j];
        right[j] = U[span + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            ndu[at(j, r)] = right[r + 1] + left[j - r];
            const double temp = ndu[at(r, j - 1)] / ndu[at(j, r)];
            ndu[at(r, j)] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[at(j, j)] = saved;
    }
    for (int j = 0; j <= p; ++j) {
        ders[j] = ndu[at(j, p)];
    }
    // The first derivatives divide 1 and -1 by the same knot differences, and -1 / x is
    // exactly -(1 / x): each quotient is formed once.
    double inverse[P >= 0 ? P + 1 : kMaxStackColumns];
    const bool shareInverse = top >= 1 && (P >= 0 || p < kMaxStackColumns);
    if (shareInverse) {
        for (int m = 0; m < p; ++m) {
            inverse[m] = 1.0 / ndu[at(p, m)];
        }
    }

    for (int r = 0; r <= p; ++r) {
        int s1 = 0;
        int s2 = 1;
        a[0] = 1.0;
        int k = 1;
        if (shareInverse) {
            // The first row as the loop below forms it, with the shared quotients.
            double d = 0.0;
            if (r >= 1) {
                a[at(1, 0)] = inverse[r - 1];
                d = a[at(1, 0)] * ndu[at(r - 1, p - 1)];
            }
            if (r <= p - 1) {
                a[at(1, 1)] = -inverse[r];
                d = d + a[at(1, 1)] * ndu[at(r, p - 1)];
            }
            ders[out(1, r)] = d;
            std::swap(s1, s2);
            k = 2;
        }
        for (; k <= top; ++k) {
            double d = 0.0;
            const int rk = r - k;
            const int pk = p - k;
            if (r >= k) {
                a[at(s2, 0)] = a[at(s1, 0)] / ndu[at(pk + 1, rk)];
                d = a[at(s2, 0)] * ndu[at(rk, pk)];
            }
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = (r - 1 <= pk) ? k - 1 : p - r;
            for (int j = j1; j <= j2; ++j) {
                a[at(s2, j)] = (a[at(s1, j)] - a[at(s1, j - 1)]) / ndu[at(pk + 1, rk + j)];
                d = d + a[at(s2, j)] * ndu[at(rk + j, pk)];
            }
            if (r <= pk) {
                a[at(s2, k)] = -a[at(s1, k - 1)] / ndu[at(pk + 1, r)];
                d = d + a[at(s2, k)] * ndu[at(r, pk)];
            }
            ders[out(k, r)] = d;
            std::swap(s1, s2);
        }
    }

    double factor = p;
    for (int k = 1; k <= top; ++k) {
        for (int j = 0; j <= p; ++j) {
            ders[out(k, j)] *= factor;
        }
        factor = factor * (p - k);
    }
}

// fillDerivativeRows for a fixed degree; the frame's rows (up to the second derivative) also
// get a fixed top, which lets the whole table unroll.
template <int P, int Stride>
void fixedDerivativeRows(int span, double u, int top, const KnotVector& U, double* ndu,
                         double* left, double* right, double* a, double* ders) {
    constexpr int kFrameTop = P < 2 ? P : 2;
    if (top == kFrameTop) {
        fillDerivativeRows<P, Stride, kFrameTop>(span, u, P, top, U, ndu, left, right, a, ders);
    } else {
        fillDerivativeRows<P, Stride>(span, u, P, top, U, ndu, left, right, a, ders);
    }
}

} // namespace

void basisDerivativeRows(int span, double u, int p, int m, const KnotVector& U, double* ders) {
    constexpr std::size_t kColumns = kStackBasisDegree + 1;
    // Every entry of ndu, left and right is written before it is read; a is read across the
    // rows of the recursion, so its two rows start at zero as the workspace's do. Only their
    // first p + 1 entries are ever used: zeroing the whole array took a string store.
    double ndu[kColumns * kColumns];
    double left[kColumns];
    double right[kColumns];
    double a[2 * kColumns];
    constexpr int S = static_cast<int>(kColumns);
    for (int j = 0; j <= p; ++j) {
        a[j] = 0.0;
        a[S + j] = 0.0;
    }
    switch (p) {
    case 1:
        fixedDerivativeRows<1, S>(span, u, m, U, ndu, left, right, a, ders);
        break;
    case 2:
        fixedDerivativeRows<2, S>(span, u, m, U, ndu, left, right, a, ders);
        break;
    case 3:
        fixedDerivativeRows<3, S>(span, u, m, U, ndu, left, right, a, ders);
        break;
    case 5:
        fixedDerivativeRows<5, S>(span, u, m, U, ndu, left, right, a, ders);
        break;
    default:
        fillDerivativeRows<-1, S>(span, u, p, m, U, ndu, left, right, a, ders);
        break;
    }
}

void basisDerivativesInto(int span, double u, int p, int m, const KnotVector& U,
                          BasisWorkspace& ws) {
    if (p < 0 || m < 0) {
        ws.ders.clear();
        return;
    }
    const std::size_t columns = static_cast<std::size_t>(p) + 1;
    ws.ders.assign((static_cast<std::size_t>(m) + 1) * columns, 0.0);
    if (span < p || static_cast<long long>(span) + p >= static_cast<long long>(U.size())) {
        return;
    }
    // Derivatives above the degree vanish; the table below only has room up to p.
    const int top = std::min(m, p);
    if (p <= kStackBasisDegree) {
        basisDerivativeRows(span, u, p, top, U, ws.ders.data());
        return;
    }
    ws.ndu.assign(columns * columns, 0.0);
    ws.left.assign(columns, 0.0);
    ws.right.assign(columns, 0.0);
    ws.a.assign(2 * columns, 0.0);
    fillDerivativeRows<-1, 0>(span, u, p, top, U, ws.ndu.data(), ws.left.data(), ws.right.data(),
                              ws.a.data(), ws.ders.data());
}

std::vector<std::vector<double>> basisDerivatives(int span, double u, int p, int m,
                                                  const KnotVector& U) {
    if (p < 0 || m < 0) {
        return {};
    }
    BasisWorkspace ws;
    basisDerivativesInto(span, u, p, m, U, ws);
    const std::size_t columns = static_cast<std::size_t>(p) + 1;
    std::vector<std::vector<double>> table(static_cast<std::size_t>(m) + 1);
    for (std::size_t k = 0; k < table.size(); ++k) {
        table[k].assign(ws.ders.begin() + static_cast<std::ptrdiff_t>(k * columns),
                        ws.ders.begin() + static_cast<std::ptrdiff_t>((k + 1) * columns));
    }
    return table;
}

int basisSpan(const KnotVector& U, double u) {
    const auto above = std::upper_bound(U.begin(), U.end(), u);
    if (above == U.begin() || above == U.end()) {
        return -1;
    }
    return static_cast<int>(above - U.begin()) - 1;
}

namespace {

// A quotient q / d with 0 <= q < kFiniteQuotient and d > kTolerance is finite and not negative,
// so its product with +0 is +0 without dividing.
constexpr double kFiniteQuotient = 1e300;

// Interior: p <= s <= K - p - 2, where every index of the recursion lies inside the knots.
template <int P, bool Interior>
void nonZeroBasisOf(int s, double u, int degree, const KnotVector& U, double* N) {
    const int p = P >= 0 ? P : degree;
    const long long K = static_cast<long long>(U.size());
    // N[o] holds N(s - p + o, d) at level d; entries below p - d are 0 there.
    for (int o = 0; o < p; ++o) {
        N[o] = 0.0;
    }
    N[p] = (U[s] <= u && u < U[s + 1]) ? 1.0 : 0.0;
    // Unrolled whole for a fixed degree, so that N stays in registers; at degree 5 the compiler
    // keeps the loops otherwise.
#pragma GCC unroll 8
    for (int d = 1; d <= p; ++d) {
#pragma GCC unroll 8
        for (int o = p - d; o <= p; ++o) {
            const long long i = static_cast<long long>(s) - p + o;
            // Outside the knot vector the recursion gives 0, and so does every function that
            // such a one feeds.
            if (!Interior && (i < 0 || i > K - d - 2)) {
                N[o] = 0.0;
                continue;
            }
            const double lower = N[o];
            const double upper = o < p ? N[o + 1] : 0.0;
            double value = 0.0;
            // With U[s] <= u < U[s + 1] every entry's support [U[i], U[i + d + 1]) holds u, as
            // i <= s <= i + d; only the entries outside the knots need the test.
            if (Interior || (!(U[i + d + 1] <= U[i]) && !(u < U[i] || u >= U[i + d + 1]))) {
                // Inside the support both numerators are at least +0. The lowest entry's lower
                // function and the highest entry's upper one are +0 (entries below p - d + 1
                // were never written), so those terms are +0 unless the quotient overflows.
                double first = 0.0;
                if (std::fabs(U[i + d] - U[i]) > kTolerance &&
                    !(o == p - d && u - U[i] < kFiniteQuotient)) {
                    first = ((u - U[i]) / (U[i + d] - U[i])) * lower;
                }
                double second = 0.0;
                if (std::fabs(U[i + d + 1] - U[i + 1]) > kTolerance &&
                    !(o == p && U[i + d + 1] - u < kFiniteQuotient)) {
                    second = ((U[i + d + 1] - u) / (U[i + d + 1] - U[i + 1])) * upper;
                }
                value = first + second;
            }
            N[o] = value;
        }
    }
}

} // namespace

void nonZeroBasis(int s, double u, int p, const KnotVector& U, double* N) {
    const long long K = static_cast<long long>(U.size());
    if (s < p || static_cast<long long>(s) > K - p - 2) {
        nonZeroBasisOf<-1, false>(s, u, p, U, N);
        return;
    }
    switch (p) {
    case 1:
        nonZeroBasisOf<1, true>(s, u, p, U, N);
        break;
    case 2:
        nonZeroBasisOf<2, true>(s, u, p, U, N);
        break;
    case 3:
        nonZeroBasisOf<3, true>(s, u, p, U, N);
        break;
    case 5:
        nonZeroBasisOf<5, true>(s, u, p, U, N);
        break;
    default:
        nonZeroBasisOf<-1, true>(s, u, p, U, N);
        break;
    }
}

int binomial(int n, int k) {
    if (n < k || n < 0 || k < 0) {
        return 0;
    }
    if (n == k) {
        return 1;
    }
    // Every intermediate value is itself a binomial coefficient, increasing with i, so once
    // one exceeds int the result does too.
    std::int64_t b = 1;
    for (int i = 1; i <= k; ++i) {
        b = b * (static_cast<std::int64_t>(n) - k + i) / i;
        if (b > INT_MAX) {
            return INT_MAX;
        }
    }
    return static_cast<int>(b);
}

std::vector<Point3> curveDerivatives(int n, int p, const KnotVector& U,
                                     const std::vector<Point3>& P, double u, int d) {
    if (d < 0) {
        return {};
    }
    std::vector<Point3> CK(static_cast<std::size_t>(d) + 1);
    const long long K = static_cast<long long>(U.size());
    if (p < 0 || n < p || static_cast<long long>(P.size()) < static_cast<long long>(n) + 1 ||
        K < static_cast<long long>(n) + 2 || K < static_cast<long long>(n) + p + 1) {
        return CK;
    }
    const int du = std::min(d, p);
    const int span = findSpan(n, p, u, U);
    if (span < p || span > n) {
        return CK;
    }
    const std::vector<std::vector<double>> nd = basisDerivatives(span, u, p, du, U);
    for (int k = 0; k <= du; ++k) {
        CK[k] = Point3();
        for (int j = 0; j <= p; ++j) {
            CK[k] += nd[k][j] * P[span - p + j];
        }
    }
    return CK;
}

std::vector<Point3> rationalDerivatives(const std::vector<Point3>& A, const std::vector<double>& w,
                                        int d) {
    if (d < 0) {
        return {};
    }
    std::vector<Point3> CK(static_cast<std::size_t>(d) + 1);
    const long long reach =
        std::min({static_cast<long long>(d), static_cast<long long>(A.size()) - 1,
                  static_cast<long long>(w.size()) - 1});
    for (int k = 0; k <= reach; ++k) {
        Point3 v = A[k];
        for (int i = 1; i <= k; ++i) {
            v -= (binomial(k, i) * w[i]) * CK[k - i];
        }
        CK[k] = v / w[0];
    }
    return CK;
}

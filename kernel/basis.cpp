// Span search, basis derivative table, binomials and curve derivatives.
#include "kernel/basis.h"

#include <algorithm>
#include <climits>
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

std::vector<std::vector<double>> basisDerivatives(int span, double u, int p, int m,
                                                  const KnotVector& U) {
    if (p < 0 || m < 0) {
        return {};
    }
    const std::size_t columns = static_cast<std::size_t>(p) + 1;
    std::vector<std::vector<double>> ders(static_cast<std::size_t>(m) + 1,
                                          std::vector<double>(columns, 0.0));
    if (span < p || static_cast<long long>(span) + p >= static_cast<long long>(U.size())) {
        return ders;
    }
    // Derivatives above the degree vanish; the table below only has room up to p.
    const int top = std::min(m, p);

    std::vector<std::vector<double>> ndu(columns, std::vector<double>(columns, 0.0));
    std::vector<double> left(columns, 0.0);
    std::vector<double> right(columns, 0.0);
    ndu[0][0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - U[span + 1 - j];
        right[j] = U[span + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            ndu[j][r] = right[r + 1] + left[j - r];
            const double temp = ndu[r][j - 1] / ndu[j][r];
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    for (int j = 0; j <= p; ++j) {
        ders[0][j] = ndu[j][p];
    }

    std::vector<std::vector<double>> a(2, std::vector<double>(columns, 0.0));
    for (int r = 0; r <= p; ++r) {
        int s1 = 0;
        int s2 = 1;
        a[0][0] = 1.0;
        for (int k = 1; k <= top; ++k) {
            double d = 0.0;
            const int rk = r - k;
            const int pk = p - k;
            if (r >= k) {
                a[s2][0] = a[s1][0] / ndu[pk + 1][rk];
                d = a[s2][0] * ndu[rk][pk];
            }
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = (r - 1 <= pk) ? k - 1 : p - r;
            for (int j = j1; j <= j2; ++j) {
                a[s2][j] = (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
                d = d + a[s2][j] * ndu[rk + j][pk];
            }
            if (r <= pk) {
                a[s2][k] = -a[s1][k - 1] / ndu[pk + 1][r];
                d = d + a[s2][k] * ndu[r][pk];
            }
            ders[k][r] = d;
            std::swap(s1, s2);
        }
    }

    double factor = p;
    for (int k = 1; k <= top; ++k) {
        for (int j = 0; j <= p; ++j) {
            ders[k][j] *= factor;
        }
        factor = factor * (p - k);
    }
    return ders;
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

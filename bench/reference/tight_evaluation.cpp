// The tight evaluation: the span found once, the basis values by the triangular recursion and
// shared by every curve of a family, only the (p + 1) non-zero terms summed.
#include "bench/reference/tight_evaluation.h"

#include <algorithm>
#include <cmath>

namespace tight {

namespace {

// Evaluates points, derivatives and curvatures of a non-rational tensor product surface. For each
// parameter, span picks the knot interval, basisValues or basisDerivatives fills a local array,
// and the Evaluator sums just the p + 1 control points that this interval reaches in each
// direction. The local arrays have eight places, so a degree may be at most 7. sampleCurves keeps
// its tables in the members basis, spans and lines between calls, so one Evaluator can't run it on
// two threads at once; frame works on locals.
int span(int n, int p, double u, const KnotVector& U) {
    if (u >= U[n + 1]) {
        return n;
    }
    // The knot before the first one greater than u starts the span, so at a repeated knot the
    // non-empty interval to its right is taken. With p = 3 and knots 0 0 0 0 0.5 1 1 1 1, u = 0.2
    // gives 3 and u = 0.5 gives 4. u must not lie below U[p].
    return static_cast<int>(std::upper_bound(U.begin() + p, U.begin() + n + 1, u) - U.begin()) - 1;
}

// The p + 1 non-zero basis values at u on span s.
void basisValues(int s, double u, int p, const KnotVector& U, double* N) {
    double left[8];
    double right[8];
    N[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - U[s + 1 - j];
        right[j] = U[s + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            // The divisor equals U[s + r + 1] - U[s + 1 - j + r], which covers the whole span s,
            // so it is non-zero as long as that span is not empty.
            const double temp = N[r] / (right[r + 1] + left[j - r]);
            N[r] = saved + right[r + 1] * temp;
            // The left share is carried into the next value. For p = 1 a quarter of the way
            // through a span of length 1, N becomes 0.75, 0.25.
            saved = left[j - r] * temp;
        }
        N[j] = saved;
    }
}

// The basis values and their first two derivatives at u on span s: ders[k * (p + 1) + j].
void basisDerivatives(int s, double u, int p, const KnotVector& U, double* ders) {
    // On and above the diagonal, ndu[r][j] is basis value r of degree j; below it, ndu[j][r] is
    // the knot difference that value was divided by. The derivatives need both.
    double ndu[8][8];
    double left[8];
    double right[8];
    ndu[0][0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - U[s + 1 - j];
        right[j] = U[s + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            ndu[j][r] = right[r + 1] + left[j - r];
            const double temp = ndu[r][j - 1] / ndu[j][r];
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    const int columns = p + 1;
    // For degree 1 only the first derivative is computed, and the fill below leaves the second at
    // zero.
    const int top = std::min(2, p);
    std::fill(ders, ders + 3 * columns, 0.0);
    for (int j = 0; j <= p; ++j) {
        ders[j] = ndu[j][p];
    }
    // Two rows are enough, since the coefficients of derivative k depend only on those of k - 1;
    // s1 and s2 swap roles after each k.
    double a[2][8];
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
            // j1 and j2 keep rk + j within 0..pk, the values that exist at degree p - k. For p =
            // 3, r = 0, k = 2 the loop is empty and only the last term below counts.
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = (r - 1 <= pk) ? k - 1 : p - r;
            for (int j = j1; j <= j2; ++j) {
                a[s2][j] = (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
                d += a[s2][j] * ndu[rk + j][pk];
            }
            if (r <= pk) {
                a[s2][k] = -a[s1][k - 1] / ndu[pk + 1][r];
                d += a[s2][k] * ndu[r][pk];
            }
            ders[k * columns + r] = d;
            std::swap(s1, s2);
        }
    }
    // The factors left out above: p for the first derivative, p(p - 1) for the second, so 3 and 6
    // for a cubic.
    double factor = p;
    for (int k = 1; k <= top; ++k) {
        for (int j = 0; j <= p; ++j) {
            ders[k * columns + j] *= factor;
        }
        factor *= p - k;
    }
}

} // namespace

// Rows of the grid run in V and columns in U, so the grid needs at least one row. The knot vectors
// are held by reference and must outlive the Evaluator, while the points are copied.
Evaluator::Evaluator(int orderU, int orderV, const KnotVector& knotsU, const KnotVector& knotsV,
                     const ControlGrid& grid)
    : pU(orderU - 1), pV(orderV - 1), knotsU(knotsU), knotsV(knotsV),
      nU(static_cast<int>(grid[0].size())), nV(static_cast<int>(grid.size())) {
    // Point (i, j) ends up at j * nU + i, which holds only if the rows are equally long.
    for (const std::vector<Point3>& row : grid) {
        points.insert(points.end(), row.begin(), row.end());
    }
}

void Evaluator::sampleCurves(const std::vector<Family>& families, std::vector<Point3>& out) {
    out.clear();
    for (const Family& family : families) {
        // Inner: the direction of the curve parameter; along: the direction of the samples.
        const int pIn = family.atU ? pU : pV;
        const int pAlong = family.atU ? pV : pU;
        const KnotVector& kIn = family.atU ? knotsU : knotsV;
        const KnotVector& kAlong = family.atU ? knotsV : knotsU;
        const int nIn = family.atU ? nU : nV;
        const int nAlong = family.atU ? nV : nU;
        const int columns = pAlong + 1;
        const std::size_t samples = family.sampleParams.size();
        basis.resize(samples * columns);
        spans.resize(samples);
        for (std::size_t k = 0; k < samples; ++k) {
            spans[k] = span(nAlong - 1, pAlong, family.sampleParams[k], kAlong);
            // Row k of basis belongs to sample k. It depends on the sample parameter alone, so
            // every curve of the family reuses it.
            basisValues(spans[k], family.sampleParams[k], pAlong, kAlong, &basis[k * columns]);
        }
        lines.resize(nAlong);
        for (double t : family.curveParams) {
            double N[8];
            const int s = span(nIn - 1, pIn, t, kIn);
            basisValues(s, t, pIn, kIn, N);
            // Fixing t reduces the surface to a curve with nAlong control points, and the samples
            // below are then summed from these alone.
            for (int line = 0; line < nAlong; ++line) {
                Point3 q;
                for (int o = 0; o <= pIn; ++o) {
                    const int i = s - pIn + o;
                    q += N[o] * (family.atU ? points[line * nU + i] : points[i * nU + line]);
                }
                lines[line] = q;
            }
            for (std::size_t k = 0; k < samples; ++k) {
                const double* values = &basis[k * columns];
                // Q starts at the first control point with a non-zero value at this sample; a span
                // of at least pAlong keeps the index from going negative.
                const Point3* Q = &lines[spans[k] - pAlong];
                Point3 p;
                for (int o = 0; o <= pAlong; ++o) {
                    p += values[o] * Q[o];
                }
                out.push_back(p);
            }
        }
    }
}

void Evaluator::frame(double u, double v, Frame& f) {
    double du[3 * 8];
    double dv[3 * 8];
    const int su = span(nU - 1, pU, u, knotsU);
    const int sv = span(nV - 1, pV, v, knotsV);
    basisDerivatives(su, u, pU, knotsU, du);
    basisDerivatives(sv, v, pV, knotsV, dv);
    // Rows at v: temp[k][i] = sum_j dv[k][j] P[j][i], then the u sums.
    Point3 d[3][3];
    const int cu = pU + 1;
    const int cv = pV + 1;
    for (int i = 0; i <= pU; ++i) {
        Point3 t0;
        Point3 t1;
        Point3 t2;
        for (int j = 0; j <= pV; ++j) {
            const Point3& P = points[(sv - pV + j) * nU + (su - pU + i)];
            t0 += dv[j] * P;
            t1 += dv[cv + j] * P;
            t2 += dv[2 * cv + j] * P;
        }
        // d[a][b] holds the derivative taken a times in U and b times in V. Only those up to total
        // order two are summed.
        d[0][0] += du[i] * t0;
        d[1][0] += du[cu + i] * t0;
        d[2][0] += du[2 * cu + i] * t0;
        d[0][1] += du[i] * t1;
        d[1][1] += du[cu + i] * t1;
        d[0][2] += du[i] * t2;
    }
    f.point = d[0][0];
    f.su = d[1][0];
    f.sv = d[0][1];
    f.suu = d[2][0];
    f.suv = d[1][1];
    f.svv = d[0][2];
    f.normal = normalized(cross(f.su, f.sv));
    const double E = dot(f.su, f.su);
    const double F = dot(f.su, f.sv);
    const double G = dot(f.sv, f.sv);
    const double L = dot(f.suu, f.normal);
    const double M = dot(f.suv, f.normal);
    const double N = dot(f.svv, f.normal);
    // The principal curvatures are the roots of a k^2 + b k + c = 0, the condition (L - kE)(N -
    // kG) = (M - kF)^2 written out. a is the squared length of su x sv and is divided by, so the
    // two must not be parallel.
    const double a = E * G - F * F;
    const double b = -(E * N + G * L - 2 * F * M);
    const double c = L * N - M * M;
    // Where the curvatures are equal, rounding can push the discriminant just below zero; the
    // clamp keeps the root from becoming NaN. As a is positive, k1 <= k2.
    const double s = std::sqrt(std::max(0.0, b * b - 4 * a * c));
    f.k1 = (-b - s) / (2 * a);
    f.k2 = (-b + s) / (2 * a);
    const auto direction = [&](double k) {
        const double g = L - k * E;
        const double h = M - k * F;
        const double l = std::sqrt(g * g + h * h);
        // (h, -g) solves g x + h y = 0, the first row of the curvature equations. Dividing by l
        // scales the pair in parameter space, so the vector need not have unit length.
        return l == 0.0 ? Point3() : f.su * (h / l) + f.sv * (-g / l);
    };
    f.d1 = direction(f.k1);
    f.d2 = direction(f.k2);
}

} // namespace tight

// The window basis of one direction at one parameter.
#include "surface/window_basis.h"

#include "kernel/point3.h"

#include <algorithm>
#include <cmath>

// Finds the knot span that holds a parameter and evaluates there the rational basis of one
// direction. latticeSpan steps back from the closing end over empty spans, but not below p.
// windowBasis takes that span, moves the window inside the control points, sums the functions that
// have one and divides by the sum.
int latticeSpan(const KnotVector& U, int p, double t) {
    const int last = static_cast<int>(U.size()) - p - 2;
    int s = basisSpan(U, t);
    if (s < 0 || s > last) {
        s = last;
        while (s > p && !(U[s] < U[s + 1])) {
            --s;
        }
    }
    return s;
}

bool windowBasis(const KnotVector& U, int p, int count, double t, int m, BasisWorkspace& ws,
                 int& start, double* R) {
    const std::size_t columns = static_cast<std::size_t>(p) + 1;
    const int top = std::min(m, p);
    const int s = latticeSpan(U, p, t);
    basisDerivativesInto(s, t, p, top, U, ws);
    const int base = s - p;
    // With p = 2, s = 5 and count = 5, base is 3 but start becomes 2: slot 2 gets zeros, 3 and 4
    // their functions, and function 5, having no control point, is left out of the sum.
    start = std::clamp(base, 0, count - 1 - p);
    // The basis functions with a control point, and their derivatives, in window order, kept
    // in R until they are divided.
    double* n[3] = {R, R + columns, R + 2 * columns};
    double w[3] = {0.0, 0.0, 0.0};
    for (int o = 0; o <= p; ++o) {
        const int i = start + o;
        const bool inside = i >= base && i <= s;
        for (int d = 0; d <= m; ++d) {
            const double value = inside && d <= top ? ws.ders[d * columns + (i - base)] : 0.0;
            n[d][o] = value;
            w[d] += value;
        }
    }
    // The negated comparison also catches a NaN sum, for which a plain less-than would be false.
    if (!(std::fabs(w[0]) >= kTolerance) || !std::isfinite(w[0])) {
        return false;
    }
    const double inverse = 1.0 / w[0];
    // Differentiating N = r w gives r' = (N' - r w') / w and r'' = (N'' - 2 r' w' - r w'') / w, so
    // each order needs the lower ones first.
    for (int o = 0; o <= p; ++o) {
        const double r = n[0][o] * inverse;
        if (m >= 1) {
            const double r1 = (n[1][o] - r * w[1]) * inverse;
            if (m >= 2) {
                n[2][o] = (n[2][o] - 2.0 * r1 * w[1] - r * w[2]) * inverse;
            }
            n[1][o] = r1;
        }
        n[0][o] = r;
    }
    return true;
}

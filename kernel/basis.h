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

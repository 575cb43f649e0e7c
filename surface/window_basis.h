// The basis of one direction at one parameter as the surface's lattice and rational evaluation
// take it: p + 1 consecutive control points and their basis functions divided by the sum of
// those that have a control point. Internal to the surface.
#pragma once

#include "kernel/basis.h"
#include "kernel/knot_vector.h"

// The span whose polynomials give the surface at t: the knot span of t, or the last non-empty
// span of the range at its closing end.
int latticeSpan(const KnotVector& U, int p, double t);

// For degree p and count (>= p + 1) control points, the window of p + 1 control points from
// start that an evaluation at t reads (inside the control points), and into R the values of the
// rational basis functions N / w of the window, w being the sum of the N that have a control
// point, and their derivatives up to the m-th (m <= 2): derivative d at R[d (p + 1) + o]. At
// the closing end of the range the last span gives them. False, with R unspecified, where w is
// within kTolerance of 0 or not finite.
bool windowBasis(const KnotVector& U, int p, int count, double t, int m, BasisWorkspace& ws,
                 int& start, double* R);

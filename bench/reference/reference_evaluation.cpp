// The reference evaluation: the curve and surface code as it evaluates step by step, kept apart
// so that the fast evaluation can be compared with it bit for bit.
#include "bench/reference/reference_evaluation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>

namespace reference {

// Evaluates B-spline curves and tensor-product surfaces in plain, unshared steps. The free
// functions go from knot span to basis derivatives to weighted sums, then divide the weights out;
// a curve's derivatives use that chain, while its points come from the recursive basis functions.
// A surface query becomes a curve query: the grid lines evaluated at one parameter give the
// control points of a curve in the other. Surface::update rebuilds the isocurves, then the frame,
// where tangents, normal and curvature follow in that order because each reads what the earlier
// ones stored. Regrouping the arithmetic can change the last bits of a result.
int findSpan(int n, int p, double u, const KnotVector& U) {
    const long long K = static_cast<long long>(U.size());
    const long long last = static_cast<long long>(n) + 1;
    // Spans are half open, so the closing end belongs to none and is given the last one. With p =
    // 2, n = 3 and U = {0, 0, 0, 1, 2, 2, 2}, u = 2 matches U[4] and gives 3.
    if (last >= 0 && K > last && withinTolerance(u, U[last], kTolerance)) {
        return n;
    }
    // The search reads U[p] to U[n + 1], which takes at least n + 2 knots.
    if (p < 0 || n < p || K < last + 1) {
        return -1;
    }
    int low = p;
    int high = n + 1;
    int mid = (low + high) / 2;
    // With the knots above and u = 0.5, mid starts at 3; u < U[3] = 1 moves high to 3, mid becomes
    // 2, and U[2] <= u < U[3] ends the search. A span between equal knots can never pass this
    // test.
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

// Entry [k][j] is the k-th derivative at u of basis function span - p + j, the p + 1 functions
// that can differ from zero on the span. The result has m + 1 rows even where m exceeds p; a
// negative p or m gives an empty one.
std::vector<std::vector<double>> basisDerivatives(int span, double u, int p, int m,
                                                  const KnotVector& U) {
    if (p < 0 || m < 0) {
        return {};
    }
    const std::size_t columns = static_cast<std::size_t>(p) + 1;
    std::vector<std::vector<double>> ders(static_cast<std::size_t>(m) + 1,
                                          std::vector<double>(columns, 0.0));
    // The table reads knots up to U[span + p] and down to U[span + 1 - p]; a span too near either
    // end gives zeros instead.
    if (span < p || static_cast<long long>(span) + p >= static_cast<long long>(U.size())) {
        return ders;
    }
    // Derivatives above the degree vanish; the table below only has room up to p.
    const int top = std::min(m, p);

    // One square table holds two things: on and above the diagonal, ndu[r][j] is the value of
    // function r at degree j; below it, ndu[j][r] is the knot difference that value was divided
    // by. The derivative loop needs both.
    std::vector<std::vector<double>> ndu(columns, std::vector<double>(columns, 0.0));
    std::vector<double> left(columns, 0.0);
    std::vector<double> right(columns, 0.0);
    ndu[0][0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - U[span + 1 - j];
        right[j] = U[span + j] - u;
        // Each quotient feeds two neighbouring functions, and saved carries the second share on.
        // With p = 1, U = {0, 0, 1, 1}, span 1 and u = 0.25, left[1] is 0.25 and right[1] is 0.75,
        // so the values are 0.75 and 0.25.
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            // The sum is U[span + r + 1] - U[span + 1 - j + r]. It covers the whole span, so with
            // ordered knots it is above zero whenever the span has a width.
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

    // Two rows of coefficients are enough, as order k is built from order k - 1 alone; s1 is the
    // row of the previous order and s2 the one being filled.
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
            // These limits keep rk + j inside the table. For p = 3, r = 0, k = 2, rk is -2, so j1
            // = 2 and j2 = 1: the loop is empty and only the closing term below counts. For r = 3
            // and k = 2, j2 = 0 and only the first term counts.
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

    // The rows still lack the factor p! / (p - k)!. For p = 3 it runs 3, 6, 6 for k = 1, 2, 3.
    // Kept as a double, it cannot overflow an int.
    double factor = p;
    for (int k = 1; k <= top; ++k) {
        for (int j = 0; j <= p; ++j) {
            ders[k][j] *= factor;
        }
        factor = factor * (p - k);
    }
    return ders;
}

// Gives 0 outside Pascal's triangle and INT_MAX where the true value would not fit an int.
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
        // Multiplying before dividing keeps the division exact: for n = 5 and k = 2, b goes 1, 4,
        // 10. With b at most INT_MAX, the product fits 64 bits.
        b = b * (static_cast<std::int64_t>(n) - k + i) / i;
        if (b > INT_MAX) {
            return INT_MAX;
        }
    }
    return static_cast<int>(b);
}

// Here n is the index of the last control point. For d >= 0 there are always d + 1 entries, so
// callers can index up to d; input that does not fit together leaves them at zero, as do orders
// above the degree.
std::vector<Point3> curveDerivatives(int n, int p, const KnotVector& U,
                                     const std::vector<Point3>& P, double u, int d) {
    if (d < 0) {
        return {};
    }
    std::vector<Point3> CK(static_cast<std::size_t>(d) + 1);
    const long long K = static_cast<long long>(U.size());
    // The span can be as high as n, and basisDerivatives then reads U[n + p], hence K >= n + p +
    // 1. The check against n + 2 matters for p = 0, where findSpan still reads U[n + 1].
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
            // On this span the control points span - p to span are the only ones with an
            // influence.
            CK[k] += nd[k][j] * P[span - p + j];
        }
    }
    return CK;
}

// Takes the derivatives of the weighted points in A and of the weight function in w, and returns
// those of their quotient. Each order uses the finished lower ones: CK[1] = (A[1] - w[1] * CK[0])
// / w[0], and CK[2] subtracts 2 * w[1] * CK[1] and w[2] * CK[0].
std::vector<Point3> rationalDerivatives(const std::vector<Point3>& A, const std::vector<double>& w,
                                        int d) {
    if (d < 0) {
        return {};
    }
    std::vector<Point3> CK(static_cast<std::size_t>(d) + 1);
    // Signed sizes turn an empty list into -1, so the loop does not run and w[0] is not touched.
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

// A decreasing pair is refused and the old knots stay in place. The test i + 1 < size also holds
// for an empty vector, where size - 1 would wrap around.
bool BSpline::setKnots(const KnotVector& v) {
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        if (v[i] > v[i + 1]) {
            return false;
        }
    }
    knots = v;
    return true;
}

void BSpline::setControlPoints(const std::vector<Point3>& points) {
    controlPoints.clear();
    controlPoints.reserve(points.size());
    for (const Point3& p : points) {
        // Weight 1 makes the curve an ordinary polynomial one; knots, degree and step are left as
        // they were, so a curve can be loaded again and again.
        controlPoints.push_back({p, 1.0});
    }
}

namespace {

// K >= 2p + 1, in a width where neither side can overflow.
bool holdsDomain(std::size_t knotCount, unsigned degree) {
    // The domain runs from knot p to knot K - p - 1. At K = 2p + 1 both are the same knot; with
    // one knot fewer they would change places.
    return static_cast<std::uint64_t>(knotCount) >= 2 * static_cast<std::uint64_t>(degree) + 1;
}

} // namespace

bool BSpline::isValid() const {
    const std::uint64_t K = knots.size();
    const std::uint64_t count = controlPoints.size();
    return K >= count + degree + 1 && K != 0 && holdsDomain(knots.size(), degree);
}

double BSpline::basisFunction(double u, int i, int p) const {
    const long long K = static_cast<long long>(knots.size());
    // The function reads knots i to i + p + 1, so the last usable i is K - p - 2.
    if (p < 0 || i < 0 || i > K - p - 2) {
        return 0.0;
    }
    const KnotVector& U = knots;
    if (p == 0) {
        return (U[i] <= u && u < U[i + 1]) ? 1.0 : 0.0;
    }
    if (U[i + p + 1] <= U[i]) {
        return 0.0;
    }
    // The support is half open, so at the closing knot of a clamped vector each function gives 0.
    // pointToClosingEnd and sample deal with that case.
    if (u < U[i] || u >= U[i + p + 1]) {
        return 0.0;
    }
    double first = 0.0;
    // A term over knots that coincide within the tolerance counts as 0, which avoids dividing by
    // zero at repeated knots.
    if (std::fabs(U[i + p] - U[i]) > kTolerance) {
        first = ((u - U[i]) / (U[i + p] - U[i])) * basisFunction(u, i, p - 1);
    }
    double second = 0.0;
    if (std::fabs(U[i + p + 1] - U[i + 1]) > kTolerance) {
        second = ((U[i + p + 1] - u) / (U[i + p + 1] - U[i + 1])) * basisFunction(u, i + 1, p - 1);
    }
    return first + second;
}

// Throws for a parameter outside the domain, for too few knots and for a weight sum near zero. The
// last also happens at the closing end of a clamped curve.
Point3 BSpline::evaluate(double u) const {
    if (!holdsDomain(knots.size(), degree)) {
        throw std::exception();
    }
    const int p = static_cast<int>(degree);
    // Written so that a NaN parameter is outside the domain too.
    if (!(u >= knots[p] && u <= knots[knots.size() - p - 1])) {
        throw std::exception();
    }
    Point3 numerator;
    double denominator = 0.0;
    for (std::size_t i = 0; i < controlPoints.size(); ++i) {
        const double N = basisFunction(u, static_cast<int>(i), p);
        // Sums over all control points, including those without influence at u. The order of
        // products and sums decides the rounding, here and in sample.
        numerator = numerator + (controlPoints[i].point * controlPoints[i].weight) * N;
        denominator = controlPoints[i].weight * N + denominator;
    }
    if (withinTolerance(denominator, 0.0, kTolerance)) {
        throw std::exception();
    }
    return numerator / denominator;
}

Point3 BSpline::pointToClosingEnd(double u) const {
    try {
        return evaluate(u);
    } catch (const std::exception&) {
        const std::size_t p = degree;
        // Steps in only for a parameter exactly at the closing end of a complete curve; anything
        // else passes the exception on.
        if (knots.size() < 2 * p + 1 || u != knots[knots.size() - p - 1] || !isValid() ||
            controlPoints.size() < p + 1) {
            throw;
        }
        // Order 0 is the point itself. It goes through findSpan, which assigns the closing end to
        // the last span instead of to none.
        return derivative(u, 0);
    }
}

// Fills samples and sampleParams side by side, so equal indexes belong together. Both are cleared
// first: a curve that cannot be sampled ends with two empty lists, not with old ones.
void BSpline::sample() {
    samples.clear();
    sampleParams.clear();
    if (!holdsDomain(knots.size(), degree)) {
        return;
    }
    // A step that cannot advance, or an unbounded domain, would never end.
    if (!(step > 0.0) || !std::isfinite(step)) {
        return;
    }
    const int p = static_cast<int>(degree);
    if (!std::isfinite(knots[p]) || !std::isfinite(knots[knots.size() - p - 1])) {
        return;
    }
    double u = knots[p];
    // A domain from 0 to 1 with step 0.25 gives five samples, both ends included. The parameters
    // are added up one step at a time, so rounding builds up along the curve.
    while (u <= knots[knots.size() - p - 1]) {
        Point3 numerator;
        double denominator = 0.0;
        for (std::size_t i = 0; i < controlPoints.size(); ++i) {
            const double N = basisFunction(u, static_cast<int>(i), p);
            numerator = numerator + (controlPoints[i].point * controlPoints[i].weight) * N;
            denominator = controlPoints[i].weight * N + denominator;
        }
        // At the closing end of a clamped knot vector every basis value is 0; the last
        // span's polynomial still gives the end point there.
        samples.push_back(denominator == 0.0 ? derivative(u, 0) : numerator / denominator);
        sampleParams.push_back(u);
        const double next = step + u;
        // A step far smaller than u is lost in the sum: 1e17 + 1 is 1e17 again. Without this check
        // the loop would not end.
        if (next == u) {
            break;
        }
        u = next;
    }
}

// Unlike evaluate, this does not throw outside the domain: findSpan picks an end span and its
// polynomial is extended. A negative order or an incomplete curve gives the zero point.
Point3 BSpline::derivative(double u, int k) const {
    if (k < 0 || !isValid() || controlPoints.size() < static_cast<std::uint64_t>(degree) + 1) {
        return Point3();
    }
    const KnotVector U = knots;
    const std::vector<WeightedPoint> points = controlPoints;
    std::vector<Point3> A;
    std::vector<Point3> W;
    A.reserve(points.size());
    W.reserve(points.size());
    for (const WeightedPoint& wp : points) {
        A.push_back(wp.point * wp.weight);
        // The weights are packed into points so that curveDerivatives can serve them too; the
        // three coordinates are equal, and x is read back below.
        W.push_back(Point3(1.0, 1.0, 1.0) * wp.weight);
    }
    const int n = static_cast<int>(points.size()) - 1;
    const int p = static_cast<int>(degree);
    const std::vector<Point3> Ad = curveDerivatives(n, p, U, A, u, k);
    const std::vector<Point3> Wd = curveDerivatives(n, p, U, W, u, k);
    std::vector<double> w(static_cast<std::size_t>(k) + 1);
    for (int i = 0; i <= k; ++i) {
        w[i] = Wd[i].x;
    }
    const std::vector<Point3> CK = rationalDerivatives(Ad, w, k);
    return CK[k];
}

namespace {

unsigned degreeForOrder(int order) {
    // Without the check, order 0 would wrap around to a huge unsigned degree.
    if (order < 1) {
        throw std::exception();
    }
    return static_cast<unsigned>(order - 1);
}

// Makes both ends of the range, knots[order - 1] and knots[size - order], valid indexes. It does
// not promise that the first is below the second.
bool knotsHoldRange(const KnotVector& knots, int order) {
    return order >= 1 && knots.size() >= static_cast<std::size_t>(order);
}

double knotRangeWidth(const KnotVector& knots, int order) {
    if (!knotsHoldRange(knots, order)) {
        // NaN fails each comparison, so a step made from it is turned down by the "step > 0"
        // tests.
        return std::numeric_limits<double>::quiet_NaN();
    }
    return knots[knots.size() - order] - knots[order - 1];
}

// Each grid line becomes a curve, and its point at t becomes one control point of outer. The
// caller sets the degree and knots of both curves beforehand. A t outside the domain of inner
// throws before outer is changed.
void loadIsocurvePoints(BSpline& inner, BSpline& outer, const ControlGrid& lines, double t) {
    std::vector<Point3> points;
    points.reserve(lines.size());
    for (const std::vector<Point3>& line : lines) {
        inner.setControlPoints(line);
        points.push_back(inner.pointToClosingEnd(t));
    }
    outer.setControlPoints(points);
}

ControlGrid transposeGrid(const ControlGrid& g) {
    if (g.empty()) {
        return g;
    }
    const std::size_t rows = g.size();
    // The first row sets the width. Shorter rows leave default points in the gaps, and longer ones
    // are cut. Two rows of three become three rows of two.
    const std::size_t columns = g[0].size();
    ControlGrid result(columns, std::vector<Point3>(rows));
    for (std::size_t i = 0; i < columns; ++i) {
        for (std::size_t j = 0; j < rows; ++j) {
            if (i < g[j].size()) {
                result[i][j] = g[j][i];
            }
        }
    }
    return result;
}

bool knotsAreCurveKnots(const KnotVector& knots) {
    for (std::size_t i = 0; i < knots.size(); ++i) {
        if (!std::isfinite(knots[i]) || (i > 0 && knots[i - 1] > knots[i])) {
            return false;
        }
    }
    return true;
}

bool isFinitePoint(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

void requireInDomain(const KnotVector& knots, int order, double t) {
    if (!knotsHoldRange(knots, order) ||
        !(t >= knots[order - 1] && t <= knots[knots.size() - order])) {
        throw std::exception();
    }
}

bool isZeroLength(const Point3& v) {
    return withinTolerance(length(v), 0.0, kTolerance);
}

// The cross product's length is the product of both lengths and the sine of the angle, so this
// tests the angle whatever the size of the vectors. Overflow to infinity or a NaN also counts as
// no plane.
bool spanPlane(const Point3& su, const Point3& sv) {
    if (isZeroLength(su) || isZeroLength(sv)) {
        return false;
    }
    const double c = length(cross(su, sv));
    return c >= kTolerance * length(su) * length(sv) && std::isfinite(c);
}

} // namespace

Surface::Surface(const SurfaceModel& model) : m(model) {
    // With order 4 and 11 knots the domain runs from knot 3 to knot 7.
    if (knotsHoldRange(m.knotsU, m.orderU)) {
        uMin = m.knotsU[m.orderU - 1];
        uMax = m.knotsU[m.knotsU.size() - m.orderU];
    }
    if (knotsHoldRange(m.knotsV, m.orderV)) {
        vMin = m.knotsV[m.orderV - 1];
        vMax = m.knotsV[m.knotsV.size() - m.orderV];
    }
}

bool Surface::isUsable() const {
    const ControlGrid& grid = m.grid;
    // Written with negations so that a NaN bound makes the surface unusable.
    if (!(uMax > uMin) || !(vMax > vMin) || grid.empty()) {
        return false;
    }
    const std::size_t rows = grid.size();
    const std::size_t columns = grid[0].size();
    // Rows are counted against the order in v and columns against that in u, because each row runs
    // along u. A direction needs at least as many points as its order.
    if (m.orderV < 1 || static_cast<std::size_t>(m.orderV) > rows || m.orderU < 1 ||
        static_cast<std::size_t>(m.orderU) > columns) {
        return false;
    }
    if (!knotsHoldRange(m.knotsU, m.orderU) || !knotsHoldRange(m.knotsV, m.orderV)) {
        return false;
    }
    if (!knotsAreCurveKnots(m.knotsU) || !knotsAreCurveKnots(m.knotsV)) {
        return false;
    }
    for (const std::vector<Point3>& row : grid) {
        // Equal row lengths let transposeGrid work without gaps or cuts.
        if (row.size() != columns) {
            return false;
        }
        for (const Point3& p : row) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
                return false;
            }
        }
    }
    return true;
}

// The direction names the parameter held at t, and the curve runs along the other one. At a fixed
// u the grid rows are evaluated directly; at a fixed v the grid is transposed first, so that its
// columns take the place of rows.
BSpline Surface::isocurve(Direction direction, double t) const {
    const bool atU = direction == Direction::U;
    BSpline inner;
    BSpline result;
    if (atU) {
        inner.setDegree(degreeForOrder(m.orderU));
        inner.setKnots(m.knotsU);
        result.setDegree(degreeForOrder(m.orderV));
        result.setKnots(m.knotsV);
        // A range of width 1 and 4 samples give a step of 0.25, thus 4 intervals along the curve.
        result.setStep(knotRangeWidth(m.knotsV, m.orderV) / m.samplesPerCurveV);
        loadIsocurvePoints(inner, result, m.grid, t);
    } else {
        inner.setDegree(degreeForOrder(m.orderV));
        inner.setKnots(m.knotsV);
        result.setDegree(degreeForOrder(m.orderU));
        result.setKnots(m.knotsU);
        result.setStep(knotRangeWidth(m.knotsU, m.orderU) / m.samplesPerCurveU);
        loadIsocurvePoints(inner, result, transposeGrid(m.grid), t);
    }
    return result;
}

Point3 Surface::pointAt(double u, double v) const {
    // v is fixed first, then u is evaluated along the curve. The other order describes the same
    // point but may round differently.
    const BSpline c = isocurve(Direction::V, v);
    return c.pointToClosingEnd(u);
}

Point3 Surface::firstDerivative(Direction direction, double u, double v) const {
    switch (direction) {
    case Direction::U:
        // To differentiate by u, v is held, hence the opposite direction in the call.
        return isocurve(Direction::V, v).derivative(u, 1);
    case Direction::V:
        return isocurve(Direction::U, u).derivative(v, 1);
    }
    return Point3();
}

Point3 Surface::partialDerivative(Kind kind, double u, double v) const {
    switch (kind) {
    case Kind::Du:
        return isocurve(Direction::V, v).derivative(u, 1);
    case Kind::Dv:
        return isocurve(Direction::U, u).derivative(v, 1);
    case Kind::Duu:
        return isocurve(Direction::V, v).derivative(u, 2);
    case Kind::Dvv:
        return isocurve(Direction::U, u).derivative(v, 2);
    case Kind::Duv: {
        // BSpline::derivative would extend the surface past its edge without complaint, so both
        // parameters are checked here first.
        requireInDomain(m.knotsU, m.orderU, u);
        requireInDomain(m.knotsV, m.orderV, v);
        BSpline row;
        row.setDegree(degreeForOrder(m.orderU));
        row.setKnots(m.knotsU);
        std::vector<Point3> rowDerivatives;
        rowDerivatives.reserve(m.grid.size());
        // Differentiating each row by u gives the control points of Su as a curve in v; the
        // derivative of that curve is the mixed one. The step relies on the weights being 1, as
        // setControlPoints sets them.
        for (const std::vector<Point3>& points : m.grid) {
            row.setControlPoints(points);
            rowDerivatives.push_back(row.derivative(u, 1));
        }
        BSpline column;
        column.setDegree(degreeForOrder(m.orderV));
        column.setKnots(m.knotsV);
        column.setControlPoints(rowDerivatives);
        return column.derivative(v, 1);
    }
    }
    return Point3();
}

// Appends to curves without clearing them, which update does beforehand. A throw on the way leaves
// the curves already added.
void Surface::buildIsocurves(Direction direction) {
    const bool atU = direction == Direction::U;
    const KnotVector& knots = atU ? m.knotsU : m.knotsV;
    const int order = atU ? m.orderU : m.orderV;
    const KnotVector& alongKnots = atU ? m.knotsV : m.knotsU;
    const int alongOrder = atU ? m.orderV : m.orderU;
    const int count = atU ? m.isocurveCountU : m.isocurveCountV;
    const int samples = atU ? m.samplesPerCurveV : m.samplesPerCurveU;
    if (count < 0 || samples <= 0 || !knotsHoldRange(knots, order) ||
        !knotsHoldRange(alongKnots, alongOrder)) {
        return;
    }

    const double a = knots[order - 1];
    const double b = knots[knots.size() - order];
    // count curves inside the domain split it into count + 1 parts: from 0 to 1 with a count of 3,
    // the step is 0.25.
    const double step = (b - a) / (static_cast<double>(count) + 1.0);
    const double sampleStep = knotRangeWidth(alongKnots, alongOrder) / samples;

    BSpline inner;
    inner.setDegree(degreeForOrder(order));
    inner.setKnots(knots);
    BSpline outer;
    outer.setDegree(degreeForOrder(alongOrder));
    outer.setKnots(alongKnots);
    outer.setStep(sampleStep);
    if (!(step > 0.0) || !(sampleStep > 0.0)) {
        return;
    }
    // Transposed once here, not once for each curve.
    const ControlGrid lines = atU ? m.grid : transposeGrid(m.grid);

    // A curve is drawn when the outer curve is valid and gives two or more finite samples.
    auto drawCurveAt = [&](double t) {
        loadIsocurvePoints(inner, outer, lines, t);
        if (!outer.isValid()) {
            return;
        }
        outer.sample();
        if (outer.samples.size() < 2) {
            return;
        }
        for (const Point3& p : outer.samples) {
            if (!isFinitePoint(p)) {
                return;
            }
        }
        Isocurve curve;
        curve.points = outer.samples;
        for (double s : outer.sampleParams) {
            // Params are stored as u, then v; t is the fixed parameter and s the one along the
            // curve.
            curve.params.push_back(atU ? Param{t, s} : Param{s, t});
        }
        curves.push_back(curve);
    };
    auto run = [&](double t0) {
        if (!(t0 <= b)) {
            return;
        }
        double t = t0;
        // The start is drawn even when it equals b; after that, t has to stay below b.
        do {
            drawCurveAt(t);
            const double next = t + step;
            if (!(next > t)) {
                break;
            }
            t = next;
        } while (t < b);
    };
    run(a);
    // The first run stops short of b, so this one adds a curve just inside the closing edge. In
    // the example above, the first draws 0, 0.25, 0.5 and 0.75, and this one 0.9875, after which
    // the next step is past b.
    run(b - step / 20);
}

// An unusable surface returns early with failed at false and the earlier curves and frame
// untouched. After an exception failed is true, and curves may hold part of the new set.
void Surface::update(double u, double v) {
    failed = false;
    if (!isUsable()) {
        return;
    }
    try {
        curves.clear();
        buildIsocurves(Direction::U);
        buildIsocurves(Direction::V);
        updateFrame(u, v);
    } catch (const std::exception&) {
        failed = true;
    }
}

void Surface::updateFrame(double u, double v) {
    if (!isUsable()) {
        return;
    }
    buildTangentSegments(u, v);
    buildNormalSegment();
    buildCurvatureCircles(u, v);
}

void Surface::buildTangentSegments(double u, double v) {
    Point3 P;
    try {
        P = pointAt(u, v);
    } catch (const std::exception&) {
        // Zero tangents make spanPlane false, which stops the normal and curvature steps that
        // follow. The surface point keeps its last value.
        frame.derivU = Point3();
        frame.derivV = Point3();
        return;
    }
    const Point3 Su = firstDerivative(Direction::U, u, v);
    const Point3 Sv = firstDerivative(Direction::V, u, v);
    // Stored only after both derivatives are there, so an exception from either leaves the frame
    // as it was.
    frame.surfacePoint = P;
    frame.derivU = Su;
    frame.derivV = Sv;
}

void Surface::buildNormalSegment() {
    // Without a plane the previous normal stays in the frame; buildCurvatureCircles makes the same
    // test before it reads the normal.
    if (!spanPlane(frame.derivU, frame.derivV)) {
        return;
    }
    frame.unitNormal = normalized(cross(frame.derivU, frame.derivV));
}

void Surface::buildCurvatureCircles(double u, double v) {
    // Reset first, so that each early return leaves computed false together with zero values.
    frame.computed = false;
    frame.suu = frame.svv = frame.suv = frame.d1 = frame.d2 = Point3();
    frame.k1 = frame.k2 = 0.0;
    if (!spanPlane(frame.derivU, frame.derivV)) {
        return;
    }
    const Point3 Su = frame.derivU;
    const Point3 Sv = frame.derivV;
    const double E = dot(Su, Su);
    const double F = dot(Su, Sv);
    const double G = dot(Sv, Sv);
    const Point3 Suu = partialDerivative(Kind::Duu, u, v);
    const Point3 Svv = partialDerivative(Kind::Dvv, u, v);
    const Point3 Suv = partialDerivative(Kind::Duv, u, v);
    const Point3 n = frame.unitNormal;
    const double L = dot(Suu, n);
    const double M = dot(Suv, n);
    const double N = dot(Svv, n);
    // The principal curvatures solve a * k * k + b * k + c = 0. For perpendicular unit tangents
    // with L = 2, M = 0, N = 1, a is 1, b is -3 and c is 2, giving k1 = 1 and k2 = 2. Since a is
    // positive when the tangents span a plane, k1 is the smaller one.
    const double a = E * G - F * F;
    const double b = -(E * N + G * L - 2 * F * M);
    const double c = L * N - M * M;
    double discriminant = b * b - 4 * a * c;
    // In exact arithmetic this is never negative, but rounding can push it below zero where both
    // curvatures are equal, and the root would be NaN.
    if (discriminant < 0.0) {
        discriminant = 0.0;
    }
    const double s = std::sqrt(discriminant);
    const double k1 = (-b - s) / (2 * a);
    const double k2 = (-b + s) / (2 * a);
    bool umbilic1 = false;
    bool umbilic2 = false;
    Point3 d1 = principalDirection(E, F, G, L, M, N, k1, umbilic1);
    Point3 d2 = principalDirection(E, F, G, L, M, N, k2, umbilic2);
    // Where the curvature is equal in all directions, any perpendicular pair will do: d1 is taken
    // from Su and d2 is turned from it about n. So d1 has to be settled before d2.
    if (umbilic1 && umbilic2) {
        d1 = Su;
    } else if (umbilic1) {
        d1 = cross(d2, n);
    }
    if (umbilic2) {
        d2 = cross(n, d1);
    }
    frame.computed = true;
    frame.suu = Suu;
    frame.svv = Svv;
    frame.suv = Suv;
    frame.k1 = k1;
    frame.k2 = k2;
    frame.d1 = d1;
    frame.d2 = d2;
}

Point3 Surface::principalDirection(double E, double F, double G, double L, double M, double N,
                                   double k, bool& umbilic) const {
    umbilic = false;
    // A curvature near zero gives the zero vector with umbilic false, so the caller puts no
    // substitute direction in its place.
    if (std::fabs(k) < kTolerance) {
        return Point3();
    }
    const double g1 = L - k * E;
    const double h1 = M - k * F;
    const double g2 = M - k * F;
    const double h2 = N - k * G;
    const double l1 = std::sqrt(h1 * h1 + g1 * g1);
    const double l2 = std::sqrt(h2 * h2 + g2 * g2);
    // Both rows of the system describe the same direction; the longer one suffers less from
    // cancellation.
    const bool second = l2 > l1;
    const double g = second ? g2 : g1;
    const double h = second ? h2 : h1;
    const double l = second ? l2 : l1;
    if (!(l >= kTolerance * std::fabs(k) * (E + G))) {
        // A row that vanishes against the scale of k leaves the direction open, which is the
        // umbilic case. A NaN length also gets here, but is not reported as umbilic.
        umbilic = l >= 0.0;
        return Point3();
    }
    // (h, -g) is perpendicular to the row (g, h) and so solves it. In the example above, k = 1
    // gives the row (1, 0), thus du = 0 and dv = -1: the direction is -Sv, the one with curvature
    // N = 1.
    const double du = h / l;
    const double dv = -g / l;
    const double w = std::sqrt(du * du + dv * dv);
    if (!(w >= kTolerance)) {
        return Point3();
    }
    return frame.derivU * (du / w) + frame.derivV * (dv / w);
}

} // namespace reference

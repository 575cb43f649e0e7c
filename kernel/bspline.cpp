// The B-spline curve: evaluation, sampling, derivatives, uniform knots, knot insertion, text.
#include "kernel/bspline.h"

#include "kernel/basis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <sstream>

// Turns a weighted control polygon and a knot vector into curve points, derivatives, polyline
// samples and text. evaluate and sample both go through weightedSums, which picks the span-based
// basis for finite knots and the recursive basisFunction otherwise. derivative takes a separate
// path through the tables of basis.h, and also supplies samples where the weighted basis sum is 0.
// Automatic knots depend on the degree and the polygon size, so the degree has to be set before
// points are added. Edits leave samples as they were until sample runs again.
bool BSpline::setKnots(const KnotVector& v) {
    // Writing the bound as i + 1 keeps an empty vector from wrapping size() - 1. A NaN knot
    // passes, since no comparison with it is true, so evaluate and sample test for finite knots
    // themselves.
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        if (v[i] > v[i + 1]) {
            return false;
        }
    }
    knots = v;
    // From here on addControlPoint keeps these knots instead of rebuilding them.
    autoKnots = false;
    return true;
}

void BSpline::setControlPoints(const std::vector<Point3>& points) {
    controlPoints.clear();
    controlPoints.reserve(points.size());
    for (const Point3& p : points) {
        controlPoints.push_back({p, 1.0});
    }
}

namespace {

// K >= 2p + 1, in a width where neither side can overflow.
bool holdsDomain(std::size_t knotCount, unsigned degree) {
    // With p = 3 and K = 7 both domain ends are knot 3; a smaller K would put the upper end below
    // the lower one.
    return static_cast<std::uint64_t>(knotCount) >= 2 * static_cast<std::uint64_t>(degree) + 1;
}

} // namespace

bool BSpline::isValid() const {
    const std::uint64_t K = knots.size();
    const std::uint64_t count = controlPoints.size();
    // Surplus knots are accepted: 4 points of degree 3 need 8 knots, and 9 pass as well, which the
    // longer result of makeUniformKnots relies on.
    return K >= count + degree + 1 && K != 0 && holdsDomain(knots.size(), degree);
}

double BSpline::basisFunction(double u, int i, int p) const {
    const long long K = static_cast<long long>(knots.size());
    // N(i, p) reads knots up to U[i + p + 1], so i may not exceed K - p - 2. K is signed here,
    // which lets that limit go negative for short knot vectors.
    if (p < 0 || i < 0 || i > K - p - 2) {
        return 0.0;
    }
    const KnotVector& U = knots;
    if (p == 0) {
        // Half-open, so a parameter on a knot between two spans counts for the right one only and
        // is not added twice.
        return (U[i] <= u && u < U[i + 1]) ? 1.0 : 0.0;
    }
    if (U[i + p + 1] <= U[i]) {
        return 0.0;
    }
    if (u < U[i] || u >= U[i + p + 1]) {
        return 0.0;
    }
    double first = 0.0;
    // A term over a vanishing knot interval is dropped rather than divided by it. For U = 0, 0, 1
    // with i = 0, p = 1 and u = 0.25, this term is 0 and the second gives (1 - 0.25) / 1 = 0.75.
    if (std::fabs(U[i + p] - U[i]) > kTolerance) {
        first = ((u - U[i]) / (U[i + p] - U[i])) * basisFunction(u, i, p - 1);
    }
    double second = 0.0;
    if (std::fabs(U[i + p + 1] - U[i + 1]) > kTolerance) {
        second = ((U[i + p + 1] - u) / (U[i + p + 1] - U[i + 1])) * basisFunction(u, i + 1, p - 1);
    }
    return first + second;
}

namespace {

bool allFinite(const KnotVector& knots) {
    for (double k : knots) {
        if (!std::isfinite(k)) {
            return false;
        }
    }
    return true;
}

// Weights matter as much as coordinates: infinity or NaN times a zero basis value is NaN, so
// leaving such a term out would change the sums.
bool allFinite(const std::vector<WeightedPoint>& points) {
    for (const WeightedPoint& wp : points) {
        if (!std::isfinite(wp.point.x) || !std::isfinite(wp.point.y) ||
            !std::isfinite(wp.point.z) || !std::isfinite(wp.weight)) {
            return false;
        }
    }
    return true;
}

} // namespace

// The weighted sums of the curve point at u, each basis value computed once. On finite knots
// only the p + 1 functions of the span can be non-zero; the others are taken as 0 (and skipped
// when every control point is finite, since then a zero term changes no sum). Other knots take
// the recursion for every control point.
void BSpline::weightedSums(double u, bool finiteKnots, bool skipZeros, Point3& numerator,
                           double& denominator, std::vector<double>& basis) const {
    const int p = static_cast<int>(degree);
    const std::size_t count = controlPoints.size();
    numerator = Point3();
    denominator = 0.0;
    if (!finiteKnots) {
        for (std::size_t i = 0; i < count; ++i) {
            const double N = basisFunction(u, static_cast<int>(i), p);
            numerator = numerator + (controlPoints[i].point * controlPoints[i].weight) * N;
            denominator = controlPoints[i].weight * N + denominator;
        }
        return;
    }
    const int s = basisSpan(knots, u);
    // An empty range: when u lies in no span, valueAt gives 0 throughout and the clipped loop
    // below does not run.
    long long first = 0;
    long long last = -1;
    if (s >= 0) {
        basis.resize(static_cast<std::size_t>(p) + 1);
        nonZeroBasis(s, u, p, knots, basis.data());
        // basis[0] belongs to control point s - p: with p = 3 and s = 5 the values cover points 2
        // to 5. The index is negative when s < p, hence the signed type and the clipping to 0.
        first = static_cast<long long>(s) - p;
        last = s;
    }
    const auto valueAt = [&](long long i) {
        return i >= first && i <= last ? basis[static_cast<std::size_t>(i - first)] : 0.0;
    };
    long long from = 0;
    long long to = static_cast<long long>(count) - 1;
    if (skipZeros) {
        from = std::max(from, first);
        to = std::min(to, last);
    }
    for (long long i = from; i <= to; ++i) {
        const WeightedPoint& wp = controlPoints[static_cast<std::size_t>(i)];
        const double N = valueAt(i);
        numerator = numerator + (wp.point * wp.weight) * N;
        denominator = wp.weight * N + denominator;
    }
}

Point3 BSpline::evaluate(double u) const {
    // Has to precede the domain test, which indexes knots[p] and knots[K - p - 1].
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
    std::vector<double> basis;
    // Passing false for skipZeros keeps every control point in the sums, so no scan of the polygon
    // for finite values is needed first.
    weightedSums(u, allFinite(knots), false, numerator, denominator, basis);
    if (withinTolerance(denominator, 0.0, kTolerance)) {
        throw std::exception();
    }
    return numerator / denominator;
}

void BSpline::sample() {
    // Cleared before any check, so a rejected curve ends up with no samples rather than old ones.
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
    const bool finiteKnots = allFinite(knots);
    const bool skipZeros = finiteKnots && allFinite(controlPoints);
    std::vector<double> basis;
    double u = knots[p];
    // The upper end is sampled only if the accumulated steps hit it. On [0, 1] a step of 0.25
    // gives five samples including 1, while 0.3 stops near 0.9.
    while (u <= knots[knots.size() - p - 1]) {
        Point3 numerator;
        double denominator = 0.0;
        weightedSums(u, finiteKnots, skipZeros, numerator, denominator, basis);
        // At the closing end of a clamped knot vector every basis value is 0; the last
        // span's polynomial still gives the end point there.
        samples.push_back(denominator == 0.0 ? derivative(u, 0) : numerator / denominator);
        sampleParams.push_back(u);
        const double next = step + u;
        // A positive step can still be too small to change u in double precision; without this
        // exit the loop would push the same sample forever.
        if (next == u) {
            break;
        }
        u = next;
    }
}

DisplayId BSpline::makeDisplayObject() {
    // Returns before Curve's version calls sample, so an invalid curve keeps its previous samples.
    if (!isValid()) {
        return 0;
    }
    return Curve::makeDisplayObject();
}

Point3 BSpline::derivative(double u, int k) const {
    if (k < 0 || !isValid() || controlPoints.size() < static_cast<std::uint64_t>(degree) + 1) {
        return Point3();
    }
    BasisWorkspace ws;
    // All orders up to k are needed, because each one is computed from the lower ones: CK[2] uses
    // CK[0] and CK[1].
    std::vector<Point3> CK(static_cast<std::size_t>(k) + 1);
    const DerivativeBasis b = derivativeBasis(knots, static_cast<int>(degree),
                                              static_cast<int>(controlPoints.size()), u, k, ws);
    rationalDerivativesAt(
        b, ws, k, [this](int i) { return controlPoints[static_cast<std::size_t>(i)].point; },
        [this](int i) { return controlPoints[static_cast<std::size_t>(i)].weight; }, CK.data());
    return CK[static_cast<std::size_t>(k)];
}

void BSpline::makeUniformKnots() {
    if (!autoKnots) {
        return;
    }
    knots.clear();
    // Two points of degree 1 give a = 4 and h = 0.25, hence the five knots 0, 0.25, 0.5, 0.75, 1.
    // In other cases rounding can carry the last sum just past 1, which drops that knot but still
    // leaves the count + p + 1 that isValid asks for.
    const double a = static_cast<double>(controlPoints.size()) + degree + 1.0;
    const double h = 1.0 / a;
    double t = 0.0;
    do {
        knots.push_back(t);
        t = t + h;
    } while (!(t > 1.0));
}

bool BSpline::addControlPoint(const Point3& point, double weight, int index) {
    if (!Curve::addControlPoint(point, weight, index)) {
        return false;
    }
    // Runs after the insertion because the knot spacing depends on the new number of points. With
    // autoKnots off the knots stay, so a growing polygon can make the curve invalid.
    makeUniformKnots();
    return true;
}

bool BSpline::insertKnot(double u) {
    const KnotVector& U = knots;
    const long long K = static_cast<long long>(U.size());
    const long long p = degree;
    const long long count = static_cast<long long>(controlPoints.size());

    KnotVector V;
    V.reserve(U.size() + 1);
    long long k = K;
    bool placed = false;
    for (long long j = 0; j < K; ++j) {
        // The strict comparison puts u after any knots equal to it. For U = 0, 0, 1, 1 and u =
        // 0.5, V becomes 0, 0, 0.5, 1, 1 and k is 2.
        if (!placed && U[j] > u) {
            k = static_cast<long long>(V.size());
            V.push_back(u);
            placed = true;
        }
        V.push_back(U[j]);
    }
    if (!placed) {
        V.push_back(u);
    }
    // The blend reads V[k + p + 1]; knots too short for the polygon cannot supply it.
    if (!(p < k && k <= count) || k + p + 1 >= static_cast<long long>(V.size())) {
        return false;
    }

    std::vector<WeightedPoint> Q;
    Q.reserve(controlPoints.size() + 1);
    for (long long i = 0; i <= count; ++i) {
        if (i < k - p) {
            Q.push_back(controlPoints[i]);
        } else if (i > k) {
            Q.push_back(controlPoints[i - 1]);
        } else {
            // Continuing that example with p = 1 and points P0, P1: i = 1 has d = 1 and alpha =
            // beta = 0.5, the midpoint; i = 2 has alpha = 0 and beta = 1, which is P1.
            const double d = V[i + p + 1] - V[i];
            double alpha = 0.0;
            double beta = 0.0;
            if (!(std::fabs(d) <= kTolerance)) {
                alpha = (u - V[i]) / d;
                beta = (V[i + p + 1] - u) / d;
            }
            WeightedPoint blended{Point3(), 0.0};
            // When k equals count, the last i has no old point of its own, and i < count prevents
            // a read past the polygon.
            if (!withinTolerance(alpha, 0.0, kTolerance) && i < count) {
                blended.point += alpha * controlPoints[i].point;
                blended.weight = controlPoints[i].weight * alpha + 0.0;
            }
            // i - 1 is a valid index here, since i >= k - p and p < k make i at least 1.
            if (!withinTolerance(beta, 0.0, kTolerance)) {
                blended.point += beta * controlPoints[i - 1].point;
                blended.weight = controlPoints[i - 1].weight * beta + blended.weight;
            }
            Q.push_back(blended);
        }
    }
    // Swapped only after the loop, which still reads the old points. setKnots then also clears
    // autoKnots, so a later addControlPoint does not overwrite the inserted knot.
    controlPoints.swap(Q);
    setKnots(V);
    return true;
}

std::string BSpline::toObjectText(int id) const {
    if (controlPoints.empty()) {
        return {};
    }
    std::ostringstream out;
    out << "[OBJECT BSPLINE" << id << "\n";
    // The second number is the order, so a cubic curve writes 4. Numbers use the stream's default
    // of six significant digits.
    out << "\t[CURVE BSPLINE " << controlPoints.size() << " "
        << static_cast<std::uint64_t>(degree) + 1 << " P2\n";
    out << "\t\t[KV";
    for (double knot : knots) {
        out << " " << knot;
    }
    out << "]\n";
    for (const WeightedPoint& wp : controlPoints) {
        // The weight comes first, and z is not written.
        out << "\t\t[" << wp.weight << " " << wp.point.x << " " << wp.point.y << "]\n";
    }
    out << "\t]\n";
    out << "]\n";
    return out.str();
}

std::string BSpline::toKnotListText(int) const {
    if (controlPoints.empty()) {
        return {};
    }
    std::ostringstream out;
    out << static_cast<std::uint64_t>(degree) + 1 << "\n";
    out << "knots[" << knots.size() << "] = \n";
    out << "\t";
    for (std::size_t i = 0; i < knots.size(); ++i) {
        out << knots[i] << " ";
        // Breaks after indices 5, 10, 15 and so on, so the first row can hold six knots and later
        // ones five.
        if (i > 0 && i % 5 == 0) {
            out << "\n\t";
        }
    }
    out << "\n";
    for (const WeightedPoint& wp : controlPoints) {
        // Unlike toObjectText, this writes z and leaves out the weight.
        out << wp.point.x << " " << wp.point.y << " " << wp.point.z << "\n";
    }
    out << "\n";
    return out.str();
}

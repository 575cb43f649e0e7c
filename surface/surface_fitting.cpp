// Fitting: parameters, knots, the sparse least-squares solves (Eigen) and the closest-point
// deviation of the results.
#include "surface/surface_fitting.h"

#include "kernel/basis.h"
#include "kernel/number_text.h"
#include "surface/bspline_surface.h"

#include <Eigen/Eigenvalues>
#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <Eigen/SparseLU>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

// The match is exact and case-sensitive; any other text gives nullopt, so an unknown name is left
// for the caller to report instead of falling back to a default.
std::optional<FitParameterization> fitParameterizationNamed(std::string_view name) {
    if (name == "chord") {
        return FitParameterization::ChordLength;
    }
    if (name == "centripetal") {
        return FitParameterization::Centripetal;
    }
    if (name == "uniform") {
        return FitParameterization::Uniform;
    }
    return std::nullopt;
}

namespace {

using Triplets = std::vector<Eigen::Triplet<double>>;
using Sparse = Eigen::SparseMatrix<double>;
// One line of data or control points a column, x y z of line k in columns 3k .. 3k + 2.
using Lines = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic>;

// Shorthand for the messages below. A parameter named count, as in basisRow, uniformKnots and
// approximateLines, hides it inside that function.
std::string count(int n) {
    return std::to_string(n);
}

// Runs work(begin, end, part) over [0, n) in parts on threads, each part at least minimum
// items long; returns the number of parts (1 runs on the calling thread).
template <typename Work> int inParts(std::size_t n, std::size_t minimum, Work work) {
    // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1. The cap
    // of 8 is a contract with the callers: solveScattered and projectPoints keep arrays of eight
    // slots indexed by part, which would have to grow with it.
    const std::size_t cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    // Rounding n / minimum down is what keeps each part at or above the minimum: 5000 items with a
    // minimum of 2000 make 2 parts of 2500. With n = 0 there is still one part, so work runs once
    // on an empty range.
    const std::size_t parts =
        std::max<std::size_t>(1, std::min(cores, n / std::max<std::size_t>(minimum, 1)));
    if (parts == 1) {
        work(std::size_t{0}, n, 0);
        return 1;
    }
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < parts; ++t) {
        // The ranges are contiguous and cover [0, n) without overlap: 5 items in 2 parts give [0,
        // 2) and [2, 5). Each thread gets its own copy of work, but what work captured by
        // reference is shared, so it may write only to slots of its own part or its own items.
        threads.emplace_back(work, n * t / parts, n * (t + 1) / parts, static_cast<int>(t));
    }
    // Joining all threads before the return lets the callers read the per-part results without
    // locks.
    for (std::thread& thread : threads) {
        thread.join();
    }
    return static_cast<int>(parts);
}

// The caller's cancel flag and progress counter (FitOptions), each optional.
struct Watch {
    // Neither pointer is owned, and null means the caller did not ask for that service. What they
    // point to must outlive the fitting call, because the worker threads use it.
    const std::atomic<bool>* cancel = nullptr;
    std::atomic<std::uint64_t>* progress = nullptr;

    Watch() = default;
    explicit Watch(const FitOptions& o) : cancel(o.cancel), progress(o.progress) {}
    // A relaxed load is enough because the flag publishes no other data; a thread may merely
    // notice the request a little later.
    bool stopped() const { return cancel != nullptr && cancel->load(std::memory_order_relaxed); }
    void advance(std::size_t points) const {
        if (progress != nullptr) {
            progress->fetch_add(points, std::memory_order_relaxed);
        }
    }
    // In a loop over points from begin: at every stride-th point, counts the stride and says
    // whether to stop.
    bool stopAt(std::size_t k, std::size_t begin) const {
        // k == begin is left out because no point has been handled yet. With begin = 0 the first
        // hit is k = 4096, when points 0 .. 4095 are done.
        if ((k - begin) % kStride != 0 || k == begin) {
            return false;
        }
        // The stride is counted before the flag is tested, since its points are finished whether
        // or not the loop goes on.
        advance(kStride);
        return stopped();
    }
    // After such a loop ran from begin to end: counts the points after the last stride.
    void finish(std::size_t begin, std::size_t end) const {
        const std::size_t n = end - begin;
        // (n - 1) / kStride is the number of hits stopAt had in a full loop. For n = 10000 it is
        // 2, so 10000 - 8192 = 1808 points remain; for n = 4096 it is 0, because k never reached
        // 4096, and all 4096 are counted here.
        advance(n == 0 ? 0 : n - (n - 1) / kStride * kStride);
    }

private:
    // It bounds both the traffic on the shared counter and the delay of a cancel: a part handles
    // at most this many points before it looks at the flag again.
    static constexpr std::size_t kStride = 4096;
};

// Evaluates a surface of complete knot vectors (polynomial or rational) and its first
// derivatives, reusing its basis storage from call to call.
class PatchEvaluator {
public:
    explicit PatchEvaluator(const SurfaceFileData& s)
        : s_(s), pu_(s.orderU - 1), pv_(s.orderV - 1),
          nu_(s.grid.empty() ? 0 : static_cast<int>(s.grid[0].size())),
          nv_(static_cast<int>(s.grid.size())), rational_(anyWeightBesidesOne(s.weights)) {
        // The domain runs from knot p to knot count, whatever the end knots are. Degree 3 with 4
        // control points and knots 0 0 0 0 1 1 1 1 reads index 3 for 0 and index 4 for 1. This is
        // why the knot vectors must be complete, with count + p + 1 entries.
        uMin = s.knotsU[static_cast<std::size_t>(pu_)];
        uMax = s.knotsU[static_cast<std::size_t>(nu_)];
        vMin = s.knotsV[static_cast<std::size_t>(pv_)];
        vMax = s.knotsV[static_cast<std::size_t>(nv_)];
    }

    // S(u, v), and with su given its derivatives in u and v.
    void evaluate(double u, double v, Point3& S, Point3* su, Point3* sv) {
        // su alone decides whether derivatives are computed, so sv must be given whenever su is.
        const int m = su != nullptr ? 1 : 0;
        // The span index picks the control points that matter: with degree p they are span - p ..
        // span, which the loops below turn into columns and rows.
        const int spanU = findSpan(nu_ - 1, pu_, u, s_.knotsU);
        const int spanV = findSpan(nv_ - 1, pv_, v, s_.knotsV);
        basisDerivativesInto(spanU, u, pu_, m, s_.knotsU, wsU_);
        basisDerivativesInto(spanV, v, pv_, m, s_.knotsV, wsV_);
        const double* Nu = wsU_.ders.data();
        const double* Nv = wsV_.ders.data();
        // The workspace holds the basis values first and their first derivatives after them, p + 1
        // numbers each. With m = 0 these two pointers are formed but not read.
        const double* dNu = Nu + (pu_ + 1);
        const double* dNv = Nv + (pv_ + 1);
        Point3 A, Au, Av;
        double W = 0.0, Wu = 0.0, Wv = 0.0;
        for (int b = 0; b <= pv_; ++b) {
            const std::size_t row = static_cast<std::size_t>(spanV - pv_ + b);
            for (int a = 0; a <= pu_; ++a) {
                const std::size_t column = static_cast<std::size_t>(spanU - pu_ + a);
                // For a polynomial surface the weights are not read at all, so they need not have
                // the shape of the grid.
                const double w = rational_ ? s_.weights[row][column] : 1.0;
                // The sums run in homogeneous form: A collects weighted points and W the weights,
                // and the division comes once at the end.
                const Point3 P = s_.grid[row][column] * w;
                const double n = Nu[a] * Nv[b];
                A += n * P;
                W += n * w;
                if (m > 0) {
                    const double nu = dNu[a] * Nv[b];
                    const double nv = Nu[a] * dNv[b];
                    Au += nu * P;
                    Av += nv * P;
                    Wu += nu * w;
                    Wv += nv * w;
                }
            }
        }
        // For a polynomial surface W is the sum of the basis products, which is 1 up to rounding.
        // S has to be final before the derivatives, which use it.
        S = A / W;
        // Quotient rule: differentiating A = W * S in u gives Au = Wu * S + W * Su, which is
        // solved here for Su, and likewise for v.
        if (m > 0) {
            *su = (Au - Wu * S) / W;
            *sv = (Av - Wv * S) / W;
        }
    }

    double uMin = 0.0, uMax = 1.0, vMin = 0.0, vMax = 1.0;

private:
    // Held by reference: the surface must outlive the evaluator and must not be moved from while
    // it is in use.
    const SurfaceFileData& s_;
    int pu_, pv_, nu_, nv_;
    bool rational_;
    // Every evaluate overwrites these, so one evaluator cannot serve two threads; projectPoints
    // makes one for each part.
    BasisWorkspace wsU_, wsV_;
};

// Gauss-Newton on the distance from p, within the domain, each step halved while it moves
// away from p.
double closestPoint(PatchEvaluator& e, const Point3& p, double& u, double& v) {
    // u and v are the start on entry and the best parameters found on return. The search is local,
    // so a poor start can end at a nearer hill rather than the true closest point; callers supply
    // starts that are already close.
    u = clampToRange(u, e.uMin, e.uMax);
    v = clampToRange(v, e.vMin, e.vMax);
    Point3 S, Su, Sv;
    e.evaluate(u, v, S, &Su, &Sv);
    double best = length(S - p);
    // Scaled by the size of the domain, so that it means the same for any knot range: on [0, 1] x
    // [0, 1] it is 2e-15, about the rounding of the parameters.
    const double stepFloor = 1e-15 * ((e.uMax - e.uMin) + (e.vMax - e.vMin));
    for (int iteration = 0; iteration < 12 && best > 0.0; ++iteration) {
        const Point3 r = S - p;
        // a, b, c are the entries of the 2 x 2 normal matrix and gu, gv half the gradient of the
        // squared distance. Second derivatives of the surface are left out, which is what makes it
        // Gauss-Newton.
        const double a = dot(Su, Su), b = dot(Su, Sv), c = dot(Sv, Sv);
        const double gu = dot(Su, r), gv = dot(Sv, r);
        const double det = a * c - b * b;
        // det / (a * c) is the squared sine of the angle between Su and Sv, so the test does not
        // depend on the scale of the surface. Parallel or vanishing tangents, as at a pole, end
        // the search with the best point so far; the negated comparison also catches NaN.
        if (!(det > 1e-30 * (a * c)) || !std::isfinite(det)) {
            break;
        }
        // Cramer's rule for the 2 x 2 system. With a = 1, b = 0, c = 4, gu = 0.2 and gv = 0.4 the
        // determinant is 4, du = -0.8 / 4 = -0.2 and dv = -0.4 / 4 = -0.1.
        double du = -(c * gu - b * gv) / det;
        double dv = -(a * gv - b * gu) / det;
        bool moved = false;
        // Six tries use the factors 1, 1/2 .. 1/32 of the step. Clamping each try lets the search
        // slide along an edge of the domain when the closest point lies there.
        for (int halving = 0; halving < 6; ++halving) {
            const double nu = clampToRange(u + du, e.uMin, e.uMax);
            const double nv = clampToRange(v + dv, e.vMin, e.vMax);
            Point3 nS, nSu, nSv;
            e.evaluate(nu, nv, nS, &nSu, &nSv);
            const double d = length(nS - p);
            // Only a strictly smaller distance is accepted, so best never grows, and a NaN
            // distance is refused.
            if (d < best) {
                // A step at rounding level is still taken when it helps, but it leaves moved false
                // and so ends the iteration.
                moved = std::fabs(nu - u) + std::fabs(nv - v) > stepFloor;
                u = nu;
                v = nv;
                S = nS;
                Su = nSu;
                Sv = nSv;
                best = d;
                break;
            }
            du *= 0.5;
            dv *= 0.5;
        }
        // Either no fraction of the step came closer or the accepted step was too small to go on
        // from.
        if (!moved) {
            break;
        }
    }
    return best;
}

// The nonzero basis functions of degree p at t into N[0 .. p]; returns the first one's index.
int basisRow(const KnotVector& U, int p, int count, double t, BasisWorkspace& ws, double* N) {
    // N must have room for p + 1 values. The returned index is the control point that N[0] belongs
    // to, so N[j] multiplies control point first + j.
    const int span = findSpan(count - 1, p, t, U);
    basisDerivativesInto(span, t, p, 0, U, ws);
    std::copy(ws.ders.begin(), ws.ders.begin() + (p + 1), N);
    return span - p;
}

// Clamped knots on [t0, t1] with the given interior knots.
KnotVector clampedKnots(int p, const std::vector<double>& interior, double t0, double t1) {
    // The p + 1 equal knots at each end make the curve start and end on its first and last control
    // points. Degree 2 with one interior knot 0.5 on [0, 1] gives 0 0 0 0.5 1 1 1, seven knots for
    // four control points.
    KnotVector U(static_cast<std::size_t>(p + 1), t0);
    U.insert(U.end(), interior.begin(), interior.end());
    U.insert(U.end(), static_cast<std::size_t>(p + 1), t1);
    return U;
}

// Knots by averaging the parameters, for interpolation (count = t.size()).
KnotVector interpolationKnots(const std::vector<double>& t, int p) {
    const int n = static_cast<int>(t.size()) - 1;
    std::vector<double> interior;
    // Knot j is the mean of p consecutive parameters, which keeps the knots interlaced with the
    // parameters and the interpolation matrix regular. For t = 0, 0.2, 0.5, 0.7, 1 and p = 3 the
    // single interior knot is (0.2 + 0.5 + 0.7) / 3 = 0.4667. With p = n there is none and the
    // curve is one span.
    for (int j = 1; j <= n - p; ++j) {
        double sum = 0.0;
        for (int i = j; i < j + p; ++i) {
            sum += t[static_cast<std::size_t>(i)];
        }
        interior.push_back(sum / p);
    }
    return clampedKnots(p, interior, t.front(), t.back());
}

// Knots for least squares of t.size() points into count control points: every span holds
// parameters.
KnotVector approximationKnots(const std::vector<double>& t, int p, int count) {
    const int m = static_cast<int>(t.size()) - 1;
    const int n = count - 1;
    // With as many control points as data points the fit is an interpolation, so it takes the
    // knots made for that.
    if (n == m) {
        return interpolationKnots(t, p);
    }
    // d is the mean number of points per span, above 1 here because count is below the number of
    // points, so i - 1 below is never negative. Ten points, 6 control points and degree 3 give d =
    // 10 / 3; for j = 1, i = 3 and alpha = 0.333, so the knot lies a third of the way from t[2] to
    // t[3].
    const double d = static_cast<double>(m + 1) / static_cast<double>(n - p + 1);
    std::vector<double> interior;
    for (int j = 1; j <= n - p; ++j) {
        const int i = static_cast<int>(j * d);
        const double alpha = j * d - i;
        interior.push_back((1.0 - alpha) * t[static_cast<std::size_t>(i - 1)] +
                           alpha * t[static_cast<std::size_t>(i)]);
    }
    return clampedKnots(p, interior, t.front(), t.back());
}

// count - p spans need one interior knot fewer: degree 3 with 6 control points on [0, 1] has 3
// spans and the knots 1/3 and 2/3. With count = p + 1 there is one span and no interior knot.
KnotVector uniformKnots(int p, int count, double t0, double t1) {
    std::vector<double> interior;
    const int spans = count - p;
    for (int j = 1; j < spans; ++j) {
        interior.push_back(t0 + (t1 - t0) * j / spans);
    }
    return clampedKnots(p, interior, t0, t1);
}

// Why points cannot make a surface at all: they coincide, or lie on one line.
std::string spreadProblem(const std::vector<Point3>& points) {
    // An empty return means that the points can be fitted; checkGrid and fitScattered test for
    // that.
    if (points.size() < 3) {
        return "at least 3 points are needed, the data hold " + count(int(points.size()));
    }
    Eigen::Vector3d mean = Eigen::Vector3d::Zero();
    for (const Point3& p : points) {
        mean += Eigen::Vector3d(p.x, p.y, p.z);
    }
    mean /= static_cast<double>(points.size());
    Eigen::Matrix3d covariance = Eigen::Matrix3d::Zero();
    for (const Point3& p : points) {
        const Eigen::Vector3d d = Eigen::Vector3d(p.x, p.y, p.z) - mean;
        covariance += d * d.transpose();
    }
    // Besides infinite or NaN input, this catches finite coordinates whose squares or sums
    // overflow.
    if (!covariance.allFinite()) {
        return "the points are not all finite, or too large to fit";
    }
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eigen(covariance);
    // The eigenvalues come in increasing order: values(2) is the spread along the main direction
    // and values(1) the spread across it. The matrix was not divided by the number of points, so
    // the tests bring in points.size() themselves.
    const Eigen::Vector3d values = eigen.eigenvalues();
    // The tolerance follows the larger of the centroid's distance from the origin and the spread
    // itself, because rounding grows with the coordinates. Points centred 1000 from the origin
    // need an RMS spread above 1e-9 to count as distinct.
    const double scale = std::max(mean.norm(), std::sqrt(values(2) / points.size()));
    if (!(values(2) > std::pow(1e-12 * std::max(scale, 1e-300), 2) * points.size())) {
        return "all the points coincide";
    }
    // The eigenvalues are squared lengths, so 1e-20 means a width of 1e-10 of the length.
    if (!(values(1) > 1e-20 * values(2))) {
        return "all the points lie on one line";
    }
    return {};
}

// Wording for messages, not the inverse of fitParameterizationNamed: chord length reads
// "chord-length" here but is selected by "chord".
const char* parameterizationName(FitParameterization kind) {
    return kind == FitParameterization::Centripetal ? "centripetal"
           : kind == FitParameterization::Uniform   ? "uniform"
                                                    : "chord-length";
}

// Parameters on [0, 1] along U (the points of a row) averaged over the rows, or along V (down
// a column) over the columns; lines whose points all coincide take no part.
bool gridParameters(const FitGrid& g, bool alongU, FitParameterization kind, std::vector<double>& t,
                    std::string& reason) {
    const int n = alongU ? g.columns : g.rows;
    const int lines = alongU ? g.rows : g.columns;
    const char* line = alongU ? "row" : "column";
    t.assign(static_cast<std::size_t>(n), 0.0);
    // Uniform parameters ignore the distances, so coincident points are no obstacle. n is at least
    // 2 once checkGrid has passed, which keeps the divisor above 0.
    if (kind == FitParameterization::Uniform) {
        for (int i = 0; i < n; ++i) {
            t[static_cast<std::size_t>(i)] = static_cast<double>(i) / (n - 1);
        }
        return true;
    }
    std::vector<double> step(static_cast<std::size_t>(n));
    int used = 0;
    for (int l = 0; l < lines; ++l) {
        double total = 0.0;
        for (int i = 1; i < n; ++i) {
            const Point3& a = alongU ? g.at(l, i - 1) : g.at(i - 1, l);
            const Point3& b = alongU ? g.at(l, i) : g.at(i, l);
            double d = length(b - a);
            // The square root evens out unequal chords. Chords of 1 and 4 give the parameters 0,
            // 0.2, 1 by length, but steps of 1 and 2 and so 0, 0.333, 1 here.
            if (kind == FitParameterization::Centripetal) {
                d = std::sqrt(d);
            }
            step[static_cast<std::size_t>(i)] = d;
            total += d;
        }
        // A line collapsed to one point, such as a pole, would divide by zero below.
        if (!(total > 0.0) || !std::isfinite(total)) {
            continue;
        }
        double sum = 0.0;
        for (int i = 1; i < n; ++i) {
            sum += step[static_cast<std::size_t>(i)];
            // Each line adds its parameters already scaled to 0 .. 1, so a short line weighs as
            // much as a long one in the average.
            t[static_cast<std::size_t>(i)] += sum / total;
        }
        ++used;
    }
    if (used == 0) {
        reason = lines == 1 ? std::string("the points of the ") + line + " coincide: no " +
                                  parameterizationName(kind) + " parameters"
                            : std::string("the points of every ") + line + " coincide: no " +
                                  parameterizationName(kind) + " parameters";
        return false;
    }
    for (int i = 1; i < n; ++i) {
        double& ti = t[static_cast<std::size_t>(i)];
        // The last parameter is set to exactly 1 because a rounded average could miss it, and
        // t.back() becomes the end knot.
        ti = i + 1 == n ? 1.0 : ti / used;
        // The knots and the solves rely on strictly increasing parameters. The message counts
        // points from 1, so i = 3 reports points 3 and 4, which are indices 2 and 3.
        if (!(ti > t[static_cast<std::size_t>(i - 1)])) {
            reason = "points " + count(i) + " and " + count(i + 1) + " of every " + line +
                     " coincide: no " + parameterizationName(kind) + " parameters";
            return false;
        }
    }
    return true;
}

// Interpolates each column of data (t.size() rows) with t.size() control points.
bool interpolateLines(const std::vector<double>& t, const KnotVector& U, int p, const Lines& data,
                      Lines& control, std::string& reason) {
    // Row k of A holds the basis functions at t[k], so A * control = data states that the curve
    // passes through each point. The matrix does not depend on the data, so one factorization
    // serves the coordinates of all lines.
    const int n = static_cast<int>(t.size());
    Triplets triplets;
    triplets.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(p + 1));
    BasisWorkspace ws;
    std::vector<double> N(static_cast<std::size_t>(p + 1));
    for (int k = 0; k < n; ++k) {
        const int first = basisRow(U, p, n, t[static_cast<std::size_t>(k)], ws, N.data());
        for (int j = 0; j <= p; ++j) {
            // Zeros are dropped to keep the matrix sparse; at a clamped end just one basis
            // function is left.
            if (N[static_cast<std::size_t>(j)] != 0.0) {
                triplets.emplace_back(k, first + j, N[static_cast<std::size_t>(j)]);
            }
        }
    }
    Sparse A(n, n);
    A.setFromTriplets(triplets.begin(), triplets.end());
    // The matrix is square but not symmetric, so it needs LU rather than the LDLT of the
    // least-squares solves.
    Eigen::SparseLU<Sparse> lu;
    lu.compute(A);
    if (lu.info() != Eigen::Success) {
        reason = "the interpolation system is singular";
        return false;
    }
    control = lu.solve(data);
    // A nearly singular matrix can pass the factorization and still give infinite or NaN values,
    // so the result is checked as well.
    if (lu.info() != Eigen::Success || !control.allFinite()) {
        reason = "the interpolation system is singular";
        return false;
    }
    return true;
}

// Least squares of each column of data (points at t) with count control points, the first
// and last through the first and last point; smoothing weighs the squared second differences
// of the control points against the squared distances, each sum per term.
bool approximateLines(const std::vector<double>& t, const KnotVector& U, int p, int count,
                      double smoothing, const Lines& data, Lines& control, std::string& reason) {
    const int m = static_cast<int>(t.size());
    control.resize(count, data.cols());
    // The two end control points are known beforehand, since clamped ends pass through them. The
    // unknowns are control points 1 .. count - 2.
    control.row(0) = data.row(0);
    control.row(count - 1) = data.row(m - 1);
    const int unknowns = count - 2;
    // With two control points both are fixed already and nothing is left to solve.
    if (unknowns <= 0) {
        return true;
    }
    BasisWorkspace ws;
    std::vector<double> N(static_cast<std::size_t>(p + 1));
    Triplets triplets;
    Lines rhs = Lines::Zero(unknowns, data.cols());
    // Normal equations directly: N^T N has a band of 2p + 1.
    Eigen::MatrixXd band = Eigen::MatrixXd::Zero(unknowns, 2 * std::max(p, 2) + 1);
    // A second difference couples control points up to two apart, so the half-width is at least 2
    // even for degree 1.
    const int h = std::max(p, 2);
    // Takes control-point indices and drops pairs that involve a fixed end, whose share is moved
    // to the right-hand side instead. Row i - 1 of band stores column j at j - i + h: with h = 3,
    // i = 4 and j = 2 the value goes to band(3, 1).
    const auto add = [&](int i, int j, double value) {
        if (i >= 1 && i <= unknowns && j >= 1 && j <= unknowns) {
            band(i - 1, j - i + h) += value;
        }
    };
    // The first and last data points are met exactly by the fixed ends, so they add no equation.
    for (int k = 1; k + 1 < m; ++k) {
        const int first = basisRow(U, p, count, t[static_cast<std::size_t>(k)], ws, N.data());
        Eigen::RowVectorXd residual = data.row(k);
        for (int j = 0; j <= p; ++j) {
            const int index = first + j;
            // The known part from a fixed end is subtracted from the data, leaving the unknown
            // control points to explain the rest.
            if (index == 0 || index == count - 1) {
                residual -= N[static_cast<std::size_t>(j)] * control.row(index);
            }
        }
        for (int a = 0; a <= p; ++a) {
            const int i = first + a;
            if (i < 1 || i > unknowns) {
                continue;
            }
            rhs.row(i - 1) += N[static_cast<std::size_t>(a)] * residual;
            for (int b = 0; b <= p; ++b) {
                add(i, first + b, N[static_cast<std::size_t>(a)] * N[static_cast<std::size_t>(b)]);
            }
        }
    }
    if (smoothing > 0.0) {
        // The factor balances the number of inner points against the number of second differences,
        // so that a smoothing value keeps its meaning when either count changes: 102 points, 12
        // control points and smoothing 0.1 give 0.1 * 100 / 10 = 1.
        const double weight = smoothing * std::max(m - 2, 1) / std::max(count - 2, 1);
        for (int i = 1; i + 1 < count; ++i) {
            const int idx[3] = {i - 1, i, i + 1};
            // The second difference P[i-1] - 2 P[i] + P[i+1]; its square contributes c[a] * c[b]
            // to each pair of the normal matrix.
            const double c[3] = {1.0, -2.0, 1.0};
            for (int a = 0; a < 3; ++a) {
                if (idx[a] < 1 || idx[a] > unknowns) {
                    continue;
                }
                for (int b = 0; b < 3; ++b) {
                    if (idx[b] >= 1 && idx[b] <= unknowns) {
                        add(idx[a], idx[b], weight * c[a] * c[b]);
                    } else {
                        // A fixed end is a known value, so its term changes sides and sign.
                        rhs.row(idx[a] - 1) -= weight * c[a] * c[b] * control.row(idx[b]);
                    }
                }
            }
        }
    }
    for (int i = 0; i < unknowns; ++i) {
        for (int d = -h; d <= h; ++d) {
            const int j = i + d;
            if (j >= 0 && j < unknowns && band(i, d + h) != 0.0) {
                triplets.emplace_back(i, j, band(i, d + h));
            }
        }
    }
    Sparse normal(unknowns, unknowns);
    normal.setFromTriplets(triplets.begin(), triplets.end());
    // The normal equations are symmetric, which LDLT requires; the data enter only in the solve,
    // so all columns share the factorization.
    Eigen::SimplicialLDLT<Sparse> solver(normal);
    if (solver.info() != Eigen::Success) {
        reason = "the least-squares system is singular";
        return false;
    }
    const Lines interior = solver.solve(rhs);
    if (solver.info() != Eigen::Success || !interior.allFinite()) {
        reason = "the least-squares system is singular";
        return false;
    }
    control.middleRows(1, unknowns) = interior;
    return true;
}

// The lines of a grid along U (each row a column of the matrix) or along V.
Lines gridLines(const FitGrid& g, bool alongU) {
    // The result has one row for each point along the line and three columns for each line: a grid
    // of 3 rows and 4 columns gives 4 x 9 along U and 3 x 12 along V. The row count therefore
    // matches the parameters of the same direction.
    const int n = alongU ? g.columns : g.rows;
    const int lines = alongU ? g.rows : g.columns;
    Lines m(n, 3 * lines);
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < n; ++i) {
            const Point3& p = alongU ? g.at(l, i) : g.at(i, l);
            m(i, 3 * l) = p.x;
            m(i, 3 * l + 1) = p.y;
            m(i, 3 * l + 2) = p.z;
        }
    }
    return m;
}

// rows: first pass along U gives (countU) x (3 rows); the second pass along V on its
// transposed layout gives countV x (3 countU): control row j, column i at (j, 3i .. 3i + 2).
ControlGrid controlGridFrom(const Lines& m) {
    const int rows = static_cast<int>(m.rows());
    const int columns = static_cast<int>(m.cols() / 3);
    ControlGrid grid(static_cast<std::size_t>(rows));
    for (int j = 0; j < rows; ++j) {
        auto& row = grid[static_cast<std::size_t>(j)];
        row.reserve(static_cast<std::size_t>(columns));
        for (int i = 0; i < columns; ++i) {
            row.emplace_back(m(j, 3 * i), m(j, 3 * i + 1), m(j, 3 * i + 2));
        }
    }
    return grid;
}

// After the pass along U (count x 3 rows), the lines along V: rows x 3 count.
Lines transposeLines(const Lines& m) {
    // With 5 control points on each of 3 rows, the 5 x 9 input becomes 3 x 15, and the point of
    // control point 4 on row 2 moves from (4, 6 .. 8) to (2, 12 .. 14). Its rows then match the V
    // parameters.
    const int n = static_cast<int>(m.rows());
    const int lines = static_cast<int>(m.cols() / 3);
    Lines out(lines, 3 * n);
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < 3; ++c) {
                out(l, 3 * i + c) = m(i, 3 * l + c);
            }
        }
    }
    return out;
}

// Least squares of points at their own parameters into nu x nv control points over the given
// knots, with the fairing term: the normal equations formed directly in their band (no matrix
// of points by control points), solved sparse. A tiny fairing keeps control points that no
// point reaches determined.
bool solveScattered(const std::vector<Point3>& points, const std::vector<double>& us,
                    const std::vector<double>& vs, const KnotVector& U, const KnotVector& V, int pu,
                    int pv, int nu, int nv, double smoothing, ControlGrid& out, std::string& reason,
                    const std::vector<double>* weights = nullptr, const Watch& watch = {}) {
    // The half-widths are at least 2 for the fairing, whose second differences reach two control
    // points away even on a degree 1 surface.
    const int hu = std::max(pu, 2), hv = std::max(pv, 2);
    const int wu = 2 * hu + 1, wv = 2 * hv + 1;
    const std::size_t unknowns = static_cast<std::size_t>(nu) * static_cast<std::size_t>(nv);
    // Each control point owns a block of wu * wv couplings to its neighbours in the net. For
    // degree 3 both ways that is 7 * 7 = 49 numbers, however many points are fitted.
    std::vector<double> band(unknowns * static_cast<std::size_t>(wu * wv), 0.0);
    Eigen::MatrixXd rhs = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(unknowns), 3);
    // The coupling of control point (i, j) with (i + di, j + dj). The offsets must stay within hu
    // and hv, or the index falls into another block.
    const auto at = [&](int i, int j, int di, int dj) -> double& {
        const std::size_t k = static_cast<std::size_t>(j) * nu + i;
        return band[k * static_cast<std::size_t>(wu * wv) +
                    static_cast<std::size_t>((dj + hv) * wu + (di + hu))];
    };
    // The limit below allows about 8388608 / bandSize parts: 300 x 300 control points of degree 3
    // have 90000 * 49 = 4410000 entries, so a single part does all the work.
    const std::size_t bandSize = band.size();
    // Each part of the points sums into its own band; memory bounds the parts.
    const std::size_t minimumPart =
        std::max<std::size_t>(4000, points.size() * bandSize / (std::size_t{8} << 20));
    // Eight slots match the cap in inParts. Slot 0 stays empty, because part 0 sums straight into
    // band and rhs.
    std::vector<std::vector<double>> bands(8);
    std::vector<Eigen::MatrixXd> rhss(8);
    const int parts =
        inParts(points.size(), minimumPart, [&](std::size_t begin, std::size_t end, int part) {
            std::vector<double>& myBand = part == 0 ? band : bands[static_cast<std::size_t>(part)];
            Eigen::MatrixXd& myRhs = part == 0 ? rhs : rhss[static_cast<std::size_t>(part)];
            // The other parts allocate their storage only when they run, so a small fit pays for
            // no extra bands.
            if (part != 0) {
                myBand.assign(bandSize, 0.0);
                myRhs = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(unknowns), 3);
            }
            BasisWorkspace wsU, wsV;
            std::vector<double> Nu(static_cast<std::size_t>(pu + 1)),
                Nv(static_cast<std::size_t>(pv + 1));
            std::vector<double> coefficient(static_cast<std::size_t>((pu + 1) * (pv + 1)));
            for (std::size_t k = begin; k < end; ++k) {
                // A stopped part leaves incomplete sums; they are discarded after the join, where
                // the flag is tested again.
                if (watch.stopAt(k, begin)) {
                    break;
                }
                const int iu = basisRow(U, pu, nu, us[k], wsU, Nu.data());
                const int iv = basisRow(V, pv, nv, vs[k], wsV, Nv.data());
                // The weight scales the point's squared distance in the minimum, so it enters the
                // matrix and the right-hand side once each, through ca.
                const double w = weights != nullptr ? (*weights)[k] : 1.0;
                // The products are formed once for the point, because the pair loops below use
                // each of them many times.
                for (int b = 0; b <= pv; ++b) {
                    for (int a = 0; a <= pu; ++a) {
                        coefficient[static_cast<std::size_t>(b * (pu + 1) + a)] =
                            Nu[static_cast<std::size_t>(a)] * Nv[static_cast<std::size_t>(b)];
                    }
                }
                for (int b = 0; b <= pv; ++b) {
                    for (int a = 0; a <= pu; ++a) {
                        const double ca =
                            w * coefficient[static_cast<std::size_t>(b * (pu + 1) + a)];
                        if (ca == 0.0) {
                            continue;
                        }
                        // The unknowns are numbered along u first, the same order as k in the at
                        // lambda.
                        const std::size_t row = static_cast<std::size_t>((iv + b) * nu + iu + a);
                        myRhs(static_cast<Eigen::Index>(row), 0) += ca * points[k].x;
                        myRhs(static_cast<Eigen::Index>(row), 1) += ca * points[k].y;
                        myRhs(static_cast<Eigen::Index>(row), 2) += ca * points[k].z;
                        double* out = myBand.data() + row * static_cast<std::size_t>(wu * wv);
                        for (int d = 0; d <= pv; ++d) {
                            // Chosen so that line[c] is the coupling at offsets c - a and d - b.
                            // With hu = hv = 3, wu = 7, a = 3 and b = c = d = 0 the index is 3 * 7
                            // + 0 = 21, which is what at gives for di = -3, dj = 0.
                            double* line =
                                out + static_cast<std::size_t>((d - b + hv) * wu + (hu - a));
                            const double* cd =
                                coefficient.data() + static_cast<std::size_t>(d * (pu + 1));
                            for (int c = 0; c <= pu; ++c) {
                                line[c] += ca * cd[c];
                            }
                        }
                    }
                }
            }
            watch.finish(begin, end);
        });
    if (watch.stopped()) {
        reason = kFitCancelled;
        return false;
    }
    // The parts are added in a fixed order, so the rounding repeats from run to run with the same
    // number of parts.
    for (int part = 1; part < parts; ++part) {
        const std::vector<double>& other = bands[static_cast<std::size_t>(part)];
        for (std::size_t i = 0; i < bandSize; ++i) {
            band[i] += other[i];
        }
        rhs += rhss[static_cast<std::size_t>(part)];
    }
    // The extra bands are released here, before the sparse matrix and its factor need memory of
    // their own.
    std::vector<std::vector<double>>().swap(bands);
    // Fairing: second differences along each row and each column of the net.
    double trace = 0.0;
    for (int j = 0; j < nv; ++j) {
        for (int i = 0; i < nu; ++i) {
            trace += at(i, j, 0, 0);
        }
    }
    // The number of second differences in the net: 6 x 5 control points have 4 * 5 along the rows
    // and 3 * 6 along the columns, 38 in all. It can be 0 for a 2 x 2 net, hence the floor of 1
    // below.
    const double differences =
        static_cast<double>(std::max(nu - 2, 0) * nv + std::max(nv - 2, 0) * nu);
    // Taken from the mean diagonal entry, so that it stays small against the data whatever their
    // number or weights. It applies even with smoothing 0, where control points without data would
    // otherwise have empty rows.
    const double tiny = 1e-9 * trace / static_cast<double>(unknowns);
    const double weight =
        smoothing * static_cast<double>(points.size()) / std::max(differences, 1.0) + tiny;
    const double c[3] = {1.0, -2.0, 1.0};
    // Unlike approximateLines, no control point is held fixed here, so the edges of the net are
    // unknowns too and nothing moves to the right-hand side.
    for (int j = 0; j < nv; ++j) {
        for (int i = 0; i < nu; ++i) {
            if (i >= 1 && i + 1 < nu) {
                for (int a = -1; a <= 1; ++a) {
                    for (int b = -1; b <= 1; ++b) {
                        // Row i + a meets column i + b at offset b - a, which spans -2 .. 2 and is
                        // the reason for the minimum half-width.
                        at(i + a, j, b - a, 0) += weight * c[a + 1] * c[b + 1];
                    }
                }
            }
            if (j >= 1 && j + 1 < nv) {
                for (int a = -1; a <= 1; ++a) {
                    for (int b = -1; b <= 1; ++b) {
                        at(i, j + a, 0, b - a) += weight * c[a + 1] * c[b + 1];
                    }
                }
            }
        }
    }
    Triplets triplets;
    triplets.reserve(unknowns * static_cast<std::size_t>((2 * pu + 1) * (2 * pv + 1)));
    for (int j = 0; j < nv; ++j) {
        for (int i = 0; i < nu; ++i) {
            for (int dj = -hv; dj <= hv; ++dj) {
                for (int di = -hu; di <= hu; ++di) {
                    const int i2 = i + di, j2 = j + dj;
                    // Offsets past the edge must be skipped: i2 = -1 would otherwise number the
                    // last control point of the row before.
                    if (i2 < 0 || i2 >= nu || j2 < 0 || j2 >= nv) {
                        continue;
                    }
                    const double value = at(i, j, di, dj);
                    if (value != 0.0) {
                        triplets.emplace_back(j * nu + i, j2 * nu + i2, value);
                    }
                }
            }
        }
    }
    // The band and later the triplets are freed as soon as their content has been copied, to lower
    // the peak memory during the factorization.
    std::vector<double>().swap(band);
    Sparse normal(static_cast<Eigen::Index>(unknowns), static_cast<Eigen::Index>(unknowns));
    normal.setFromTriplets(triplets.begin(), triplets.end());
    Triplets().swap(triplets);
    Eigen::SimplicialLDLT<Sparse> solver(normal);
    if (solver.info() != Eigen::Success) {
        reason = "the least-squares system is singular";
        return false;
    }
    const Eigen::MatrixXd x = solver.solve(rhs);
    if (solver.info() != Eigen::Success || !x.allFinite()) {
        reason = "the least-squares system is singular";
        return false;
    }
    // out is written only after the solve has succeeded, so a failure leaves it as it was.
    out.assign(static_cast<std::size_t>(nv), std::vector<Point3>());
    for (int j = 0; j < nv; ++j) {
        auto& row = out[static_cast<std::size_t>(j)];
        row.reserve(static_cast<std::size_t>(nu));
        for (int i = 0; i < nu; ++i) {
            const Eigen::Index k = j * nu + i;
            row.emplace_back(x(k, 0), x(k, 1), x(k, 2));
        }
    }
    return true;
}

// correctParameters chooses between the two fields through a pointer to member, so both are
// distances where smaller is better.
struct Deviation {
    double max = 0.0;
    double rms = 0.0;
};

// Closest-point distances of the points from the surface, each searched from its parameters,
// which are left at the closest points.
Deviation projectPoints(const SurfaceFileData& s, const std::vector<Point3>& points,
                        std::vector<double>& us, std::vector<double>& vs,
                        std::vector<double>* distances = nullptr, const Watch& watch = {}) {
    // Resized before the threads start, so that each can write its own items without the vector
    // moving.
    if (distances != nullptr) {
        distances->resize(points.size());
    }
    // One slot for each possible part of inParts. Slots of parts that did not run stay 0, which
    // changes neither the maximum nor the sum.
    std::vector<double> maxima(8, 0.0), sums(8, 0.0);
    inParts(points.size(), 2000, [&](std::size_t begin, std::size_t end, int part) {
        PatchEvaluator e(s);
        double worst = 0.0, sum = 0.0;
        for (std::size_t k = begin; k < end; ++k) {
            if (watch.stopAt(k, begin)) {
                // After a cancel the deviation covers just some of the points, so callers passing
                // a watch test it before they rely on the result.
                break;
            }
            // us[k] and vs[k] are updated in place; no other part touches index k.
            const double dist = closestPoint(e, points[k], us[k], vs[k]);
            worst = std::max(worst, dist);
            sum += dist * dist;
            if (distances != nullptr) {
                (*distances)[k] = dist;
            }
        }
        watch.finish(begin, end);
        maxima[static_cast<std::size_t>(part)] = worst;
        sums[static_cast<std::size_t>(part)] = sum;
    });
    Deviation d;
    double sum = 0.0;
    for (std::size_t t = 0; t < maxima.size(); ++t) {
        d.max = std::max(d.max, maxima[t]);
        sum += sums[t];
    }
    // An empty set reports 0 instead of dividing 0 by 0.
    d.rms = points.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(points.size()));
    return d;
}

// Orders are degree + 1, and no weights are set. The knots arrive by value, so a caller that
// passes its own U and V keeps them for the next round.
SurfaceFileData polynomialSurface(int orderU, int orderV, KnotVector U, KnotVector V,
                                  ControlGrid grid) {
    SurfaceFileData s;
    s.orderU = orderU;
    s.orderV = orderV;
    s.knotsU = std::move(U);
    s.knotsV = std::move(V);
    s.grid = std::move(grid);
    return s;
}

bool checkGrid(const FitGrid& g, std::string& reason) {
    // The size test backs every later access by row and column, so it has to come before the
    // points are read.
    if (g.rows < 2 || g.columns < 2 ||
        g.points.size() != static_cast<std::size_t>(g.rows) * static_cast<std::size_t>(g.columns)) {
        reason = "a grid needs at least 2 rows of at least 2 points, the data hold " +
                 count(g.rows) + " x " + count(g.columns);
        return false;
    }
    for (const Point3& p : g.points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            reason = "the points are not all finite";
            return false;
        }
    }
    // On success this also clears a reason left over from before.
    reason = spreadProblem(g.points);
    return reason.empty();
}

bool checkOrders(const FitOptions& o, std::string& reason) {
    // An order is the degree plus 1, so 2 is the linear case and the lowest that gives a curve.
    if (o.orderU < 2 || o.orderV < 2 || o.orderU > kMaxOrder || o.orderV > kMaxOrder) {
        reason = "the orders must lie in 2 .. " + count(kMaxOrder) + ", not " + count(o.orderU) +
                 " and " + count(o.orderV);
        return false;
    }
    // The negated comparison rejects NaN along with negative values.
    if (!(o.smoothing >= 0.0) || !std::isfinite(o.smoothing)) {
        reason = "the smoothing must be a finite number of at least 0";
        return false;
    }
    return true;
}

// The control-point counts of a least-squares fit, each within 2 .. points a way.
bool checkCounts(const FitOptions& o, long long pointsU, long long pointsV, const char* data,
                 std::string& reason) {
    if (o.countU < 2 || o.countV < 2) {
        reason = "a fit needs at least 2 control points a way, not " + count(o.countU) + " x " +
                 count(o.countV);
        return false;
    }
    // More control points than points in a direction would leave the least-squares system short of
    // equations.
    if (o.countU > pointsU || o.countV > pointsV) {
        reason = count(o.countU) + " x " + count(o.countV) + " control points are more than " +
                 data + " (" + std::to_string(pointsU) + " x " + std::to_string(pointsV) + ")";
        return false;
    }
    return true;
}

// Parameter correction: up to `rounds` fits again at the closest points of the last, each kept
// while the measure (the maximum or the RMS) falls, and stopping once it falls by less than 1 %.
// A system that cannot be solved ends the rounds with the fit kept.
void correctParameters(const std::vector<Point3>& points, const KnotVector& U, const KnotVector& V,
                       int ou, int ov, int nu, int nv, double smoothing, int rounds,
                       double Deviation::*measure, std::vector<double>& us, std::vector<double>& vs,
                       FitResult& result, Deviation& best, std::string& reason,
                       const Watch& watch) {
    for (int round = 0; round < rounds && !watch.stopped(); ++round) {
        ControlGrid next;
        // A failed solve leaves its text in reason although the fit kept is still good; the
        // callers clear it before they report success.
        if (!solveScattered(points, us, vs, U, V, ou - 1, ov - 1, nu, nv, smoothing, next, reason,
                            nullptr, watch)) {
            break;
        }
        SurfaceFileData candidate = polynomialSurface(ou, ov, U, V, std::move(next));
        // U and V are copied, since the next round solves over the same knots.
        std::vector<double> nus = us, nvs = vs;
        const Deviation d = projectPoints(candidate, points, nus, nvs, nullptr, watch);
        // A cancelled projection has seen just part of the points, so its deviation cannot be
        // compared. The negated comparison also refuses NaN.
        if (watch.stopped() || !(d.*measure < best.*measure)) {
            break;
        }
        // Evaluated before best is replaced. A fall from 0.0500 to 0.0497 is a ratio of 0.994, so
        // that fit is kept but is the last.
        const bool small = d.*measure > 0.99 * best.*measure;
        best = d;
        result.surface = std::move(candidate);
        // Surface and parameters change together: us and vs hold the closest points of the kept
        // surface, and a refused candidate leaves both alone.
        us.swap(nus);
        vs.swap(nvs);
        ++result.rounds;
        if (small) {
            break;
        }
    }
}

} // namespace

// u and v carry the start in and the closest parameters out. The surface needs complete knot
// vectors. An evaluator is built for each call, so for many points projectPoints is the cheaper
// way.
double fittingClosestPoint(const SurfaceFileData& surface, const Point3& p, double& u, double& v) {
    PatchEvaluator e(surface);
    return closestPoint(e, p, u, v);
}

bool interpolateGrid(const FitGrid& grid, const FitOptions& options, FitResult& result,
                     std::string& reason) {
    if (!checkOrders(options, reason) || !checkGrid(grid, reason)) {
        return false;
    }
    const Watch watch(options);
    // The order cannot exceed the number of points in its direction: 3 columns with an order of 4
    // give a surface of order 3 in u.
    const int ou = std::min(options.orderU, grid.columns);
    const int ov = std::min(options.orderV, grid.rows);
    std::vector<double> tu, tv;
    if (!gridParameters(grid, true, options.parameterization, tu, reason) ||
        !gridParameters(grid, false, options.parameterization, tv, reason)) {
        return false;
    }
    // The knots are made from the averaged parameters, so all rows share one knot vector, as a
    // tensor-product surface needs.
    const KnotVector U = interpolationKnots(tu, ou - 1);
    const KnotVector V = interpolationKnots(tv, ov - 1);
    Lines alongU, alongV;
    if (!interpolateLines(tu, U, ou - 1, gridLines(grid, true), alongU, reason)) {
        return false;
    }
    // Each of the two passes counts all the points once, so a finished interpolation advances the
    // counter by twice their number.
    watch.advance(grid.points.size());
    if (watch.stopped()) {
        reason = kFitCancelled;
        return false;
    }
    // The control points of the first pass are the data of the second, which turns a surface
    // problem into two sets of curve problems.
    if (!interpolateLines(tv, V, ov - 1, transposeLines(alongU), alongV, reason)) {
        return false;
    }
    watch.advance(grid.points.size());
    // result is replaced only now, so the failures above leave the caller's value untouched.
    result = FitResult();
    result.surface = polynomialSurface(ou, ov, U, V, controlGridFrom(alongV));
    PatchEvaluator e(result.surface);
    double sum = 0.0;
    for (int r = 0; r < grid.rows; ++r) {
        for (int c = 0; c < grid.columns; ++c) {
            Point3 S;
            // Measured at each point's own parameters and without a search: the surface should
            // pass through the point there, so what remains is the error of the two solves.
            e.evaluate(tu[static_cast<std::size_t>(c)], tv[static_cast<std::size_t>(r)], S, nullptr,
                       nullptr);
            const double d = length(S - grid.at(r, c));
            result.maxDeviation = std::max(result.maxDeviation, d);
            sum += d * d;
        }
    }
    result.rmsDeviation = std::sqrt(sum / static_cast<double>(grid.points.size()));
    return true;
}

bool approximateGrid(const FitGrid& grid, const FitOptions& options, FitResult& result,
                     std::string& reason) {
    if (!checkOrders(options, reason) || !checkGrid(grid, reason) ||
        !checkCounts(options, grid.columns, grid.rows, "the grid's points", reason)) {
        return false;
    }
    const Watch watch(options);
    const int nu = options.countU, nv = options.countV;
    // A count below the requested order lowers the order, because a curve of order k needs at
    // least k control points.
    const int ou = std::min(options.orderU, nu);
    const int ov = std::min(options.orderV, nv);
    std::vector<double> tu, tv;
    if (!gridParameters(grid, true, options.parameterization, tu, reason) ||
        !gridParameters(grid, false, options.parameterization, tv, reason)) {
        return false;
    }
    const KnotVector U = approximationKnots(tu, ou - 1, nu);
    const KnotVector V = approximationKnots(tv, ov - 1, nv);
    Lines alongU, alongV;
    // These passes hold the corner points of the grid exactly. The later rounds go through
    // solveScattered, which fixes no control point, so a surface taken from them may leave the
    // corners.
    if (!approximateLines(tu, U, ou - 1, nu, options.smoothing, gridLines(grid, true), alongU,
                          reason) ||
        !approximateLines(tv, V, ov - 1, nv, options.smoothing, transposeLines(alongU), alongV,
                          reason)) {
        return false;
    }
    // From here on result is overwritten, even when a later cancel makes the call return false.
    result = FitResult();
    result.surface = polynomialSurface(ou, ov, U, V, controlGridFrom(alongV));
    std::vector<double> us(grid.points.size()), vs(grid.points.size());
    for (int r = 0; r < grid.rows; ++r) {
        for (int c = 0; c < grid.columns; ++c) {
            // The parameters are laid out row by row like grid.points, so that index k means the
            // same point in all the arrays.
            const std::size_t k = static_cast<std::size_t>(r) * grid.columns + c;
            us[k] = tu[static_cast<std::size_t>(c)];
            vs[k] = tv[static_cast<std::size_t>(r)];
        }
    }
    watch.advance(grid.points.size());
    // Besides the deviation this moves us and vs from the grid's parameters to the closest points,
    // which the correction below starts from.
    Deviation best = projectPoints(result.surface, grid.points, us, vs, nullptr, watch);
    // Parameter correction: the fit again at the closest points, kept while its maximum falls.
    correctParameters(grid.points, U, V, ou, ov, nu, nv, options.smoothing,
                      options.correctionRounds, &Deviation::max, us, vs, result, best, reason,
                      watch);
    // Lawson's reweighting toward the smallest maximum: each point's weight grows with its
    // distance, so the largest deviations fall at some cost to the RMS; the fit with the
    // smallest maximum is kept.
    std::vector<double> weight(grid.points.size(), 1.0), distance;
    // The call is made for the single distances of the fit now kept, which become the first
    // weights; best already holds their maximum and RMS.
    projectPoints(result.surface, grid.points, us, vs, &distance, watch);
    int worse = 0;
    // worse counts failures in a row: one round without a lower maximum is allowed, the second
    // ends the loop.
    for (int round = 0; round < options.minimaxRounds && worse < 2 && !watch.stopped(); ++round) {
        double sum = 0.0;
        for (std::size_t k = 0; k < weight.size(); ++k) {
            // The weights multiply up from round to round, so a point that stays far away keeps
            // gaining influence.
            weight[k] *= distance[k];
            sum += weight[k];
        }
        // A sum of 0 means every point lies on the surface, so there is nothing to reweight and no
        // mean to divide by.
        if (!(sum > 0.0)) {
            break;
        }
        const double mean = sum / static_cast<double>(weight.size());
        for (double& w : weight) {
            // A mean of 1 keeps the balance with the smoothing term: equal weights with distances
            // 0.01, 0.02 and 0.03 become 0.5, 1 and 1.5. The floor matters because the weights are
            // products: a point that once reached 0 could not come back.
            w = std::max(w / mean, 1e-3);
        }
        ControlGrid next;
        if (!solveScattered(grid.points, us, vs, U, V, ou - 1, ov - 1, nu, nv, options.smoothing,
                            next, reason, &weight, watch)) {
            break;
        }
        SurfaceFileData candidate = polynomialSurface(ou, ov, U, V, std::move(next));
        // Here us and vs stay as they are, so all rounds solve at the same parameters; the copies
        // serve just to measure the candidate. distance is refilled even when the candidate is
        // refused, and the next weights build on it.
        std::vector<double> nus = us, nvs = vs;
        const Deviation d = projectPoints(candidate, grid.points, nus, nvs, &distance, watch);
        if (watch.stopped()) {
            break;
        }
        // Refused rounds count here too, whereas correctParameters counts the accepted ones.
        ++result.rounds;
        if (d.max < best.max) {
            best = d;
            result.surface = std::move(candidate);
            worse = 0;
        } else {
            ++worse;
        }
    }
    if (watch.stopped()) {
        reason = kFitCancelled;
        return false;
    }
    // A round that ended on an unsolvable system left its text here, but the best fit so far is
    // still a valid result.
    reason.clear();
    result.maxDeviation = best.max;
    result.rmsDeviation = best.rms;
    return true;
}

bool fitScattered(const std::vector<Point3>& points, const FitOptions& options,
                  const SurfaceFileData* base, FitResult& result, std::string& reason) {
    if (!checkOrders(options, reason)) {
        return false;
    }
    for (const Point3& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            reason = "the points are not all finite";
            return false;
        }
    }
    reason = spreadProblem(points);
    if (!reason.empty()) {
        return false;
    }
    const long long total = static_cast<long long>(points.size());
    // The product is formed in long long, since two large int counts could overflow. All control
    // points are unknowns of one system, so their total is compared with the number of points
    // rather than each direction apart.
    if (static_cast<long long>(options.countU) * options.countV > total || options.countU < 2 ||
        options.countV < 2) {
        if (options.countU < 2 || options.countV < 2) {
            // A count below 2 fails the first test there, so the call is made for its message and
            // returns false.
            return checkCounts(options, total, total, "", reason);
        }
        reason = count(options.countU) + " x " + count(options.countV) + " = " +
                 std::to_string(static_cast<long long>(options.countU) * options.countV) +
                 " control points are more than the " + std::to_string(total) + " points";
        return false;
    }
    const Watch watch(options);
    const int nu = options.countU, nv = options.countV;
    const int ou = std::min(options.orderU, nu);
    const int ov = std::min(options.orderV, nv);
    std::vector<double> us(points.size()), vs(points.size());
    double u0 = 0.0, u1 = 1.0, v0 = 0.0, v1 = 1.0;
    if (base != nullptr) {
        // Works on a copy, so the caller's surface is not changed. Its data are read back
        // afterwards because the evaluator needs complete knot vectors.
        BSplineSurface check{SurfaceFileData(*base)};
        if (!check.isUsable()) {
            reason = "the base surface cannot be used: " + check.unusableReason();
            return false;
        }
        const SurfaceFileData full = check.toFileData();
        PatchEvaluator e(full);
        // The new surface takes over the parameter range of the base, so the parameters found on
        // the base apply to it directly.
        u0 = e.uMin, u1 = e.uMax, v0 = e.vMin, v1 = e.vMax;
        // Start every search from the nearest of a coarse grid of samples.
        constexpr int kStarts = 16;
        // 17 x 17 = 289 samples, with u running fastest; the index arithmetic below depends on
        // that order.
        std::vector<Point3> samples;
        for (int j = 0; j <= kStarts; ++j) {
            for (int i = 0; i <= kStarts; ++i) {
                Point3 S;
                e.evaluate(u0 + (u1 - u0) * i / kStarts, v0 + (v1 - v0) * j / kStarts, S, nullptr,
                           nullptr);
                samples.push_back(S);
            }
        }
        for (std::size_t k = 0; k < points.size(); ++k) {
            if (watch.stopAt(k, 0)) {
                reason = kFitCancelled;
                return false;
            }
            // The descent in closestPoint finds the nearest local minimum, so a start on the wrong
            // side of a folded base would stay there.
            std::size_t nearest = 0;
            double nearestDistance = std::numeric_limits<double>::infinity();
            for (std::size_t s = 0; s < samples.size(); ++s) {
                const Point3 d = samples[s] - points[k];
                const double d2 = dot(d, d);
                if (d2 < nearestDistance) {
                    nearestDistance = d2;
                    nearest = s;
                }
            }
            // Recovers the grid position from the index: sample 40 has 40 % 17 = 6 and 40 / 17 =
            // 2, so the start lies at 6/16 of the u range and 2/16 of the v range.
            us[k] = u0 + (u1 - u0) * static_cast<double>(nearest % (kStarts + 1)) / kStarts;
            vs[k] = v0 + (v1 - v0) * static_cast<double>(nearest / (kStarts + 1)) / kStarts;
            // The distance to the base is not needed; the call is made for the parameters it
            // leaves in us[k] and vs[k].
            closestPoint(e, points[k], us[k], vs[k]);
        }
    } else {
        // The plane of the two largest principal components.
        Eigen::Vector3d mean = Eigen::Vector3d::Zero();
        for (const Point3& p : points) {
            mean += Eigen::Vector3d(p.x, p.y, p.z);
        }
        mean /= static_cast<double>(points.size());
        Eigen::Matrix3d covariance = Eigen::Matrix3d::Zero();
        for (const Point3& p : points) {
            const Eigen::Vector3d d = Eigen::Vector3d(p.x, p.y, p.z) - mean;
            covariance += d * d.transpose();
        }
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eigen(covariance);
        // Eigenvalues are sorted upwards, so column 2 is the widest direction, used for u, and
        // column 1 the next, used for v. Column 0 is the normal of the plane.
        const Eigen::Vector3d e1 = eigen.eigenvectors().col(2);
        const Eigen::Vector3d e2 = eigen.eigenvectors().col(1);
        double amin = INFINITY, amax = -INFINITY, bmin = INFINITY, bmax = -INFINITY;
        for (std::size_t k = 0; k < points.size(); ++k) {
            const Eigen::Vector3d d = Eigen::Vector3d(points[k].x, points[k].y, points[k].z) - mean;
            // For now us and vs hold lengths in the plane; the next loop scales them once the
            // extremes are known.
            us[k] = d.dot(e1);
            vs[k] = d.dot(e2);
            amin = std::min(amin, us[k]);
            amax = std::max(amax, us[k]);
            bmin = std::min(bmin, vs[k]);
            bmax = std::max(bmax, vs[k]);
        }
        for (std::size_t k = 0; k < points.size(); ++k) {
            // Maps each width onto [0, 1]. Coincident or collinear points, which would make a
            // width zero, were refused by spreadProblem.
            us[k] = (us[k] - amin) / (amax - amin);
            vs[k] = (vs[k] - bmin) / (bmax - bmin);
        }
    }
    // The knots ignore how the points are spread, so some spans may hold none; the small fairing
    // in solveScattered covers those.
    const KnotVector U = uniformKnots(ou - 1, nu, u0, u1);
    const KnotVector V = uniformKnots(ov - 1, nv, v0, v1);
    ControlGrid net;
    if (!solveScattered(points, us, vs, U, V, ou - 1, ov - 1, nu, nv, options.smoothing, net,
                        reason, nullptr, watch)) {
        return false;
    }
    result = FitResult();
    result.surface = polynomialSurface(ou, ov, U, V, std::move(net));
    Deviation best = projectPoints(result.surface, points, us, vs, nullptr, watch);
    // The solve above counts as the first round, hence the - 1; a value of 1 or less adds no
    // correction. The RMS is the measure because it is what least squares lowers, while the
    // maximum hangs on single points.
    correctParameters(points, U, V, ou, ov, nu, nv, options.smoothing, options.scatteredRounds - 1,
                      &Deviation::rms, us, vs, result, best, reason, watch);
    if (watch.stopped()) {
        reason = kFitCancelled;
        return false;
    }
    reason.clear();
    result.maxDeviation = best.max;
    result.rmsDeviation = best.rms;
    return true;
}

namespace {

// A usable original with complete knots, or the reason it is not one.
bool completeOriginal(const SurfaceFileData& original, SurfaceFileData& full, std::string& reason) {
    // Built from a copy; full then receives the data with the complete knots that PatchEvaluator
    // reads.
    BSplineSurface surface{SurfaceFileData(original)};
    if (!surface.isUsable()) {
        reason = "the surface cannot be rebuilt: " + surface.unusableReason();
        return false;
    }
    full = surface.toFileData();
    return true;
}

// Uniform parameters over [t0, t1], n of them.
std::vector<double> uniformParameters(double t0, double t1, int n) {
    std::vector<double> t(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The last value is t1 itself, not a rounded sum, so the samples end exactly on the
        // domain. It also keeps n = 1 from dividing by zero.
        t[static_cast<std::size_t>(i)] = i + 1 == n ? t1 : t0 + (t1 - t0) * i / (n - 1);
    }
    return t;
}

bool rebuildFull(const SurfaceFileData& full, const FitOptions& options, FitResult& result,
                 std::string& reason) {
    const int origU = static_cast<int>(full.grid[0].size());
    const int origV = static_cast<int>(full.grid.size());
    if (!checkOrders(options, reason)) {
        return false;
    }
    if (options.countU < 2 || options.countV < 2 || options.countU > 2000 ||
        options.countV > 2000) {
        reason = "a rebuild takes 2 .. 2000 control points a way, not " + count(options.countU) +
                 " x " + count(options.countV);
        return false;
    }
    const Watch watch(options);
    // rebuildWithinTolerance calls here again and again, so an early test ends its search before
    // the next surface is sampled.
    if (watch.stopped()) {
        reason = kFitCancelled;
        return false;
    }
    const int nu = options.countU, nv = options.countV;
    const int ou = std::min(options.orderU, nu);
    const int ov = std::min(options.orderV, nv);
    PatchEvaluator original(full);
    // Enough samples for both surfaces: about 3 for each new control point, 2 for each original
    // one, and never under 50. For 20 new and 40 original control points that is max(70, 90, 50) =
    // 90.
    const int su = std::max({3 * nu + 10, 2 * origU + 10, 50});
    const int sv = std::max({3 * nv + 10, 2 * origV + 10, 50});
    const std::vector<double> tu = uniformParameters(original.uMin, original.uMax, su);
    const std::vector<double> tv = uniformParameters(original.vMin, original.vMax, sv);
    FitGrid samples;
    samples.rows = sv;
    samples.columns = su;
    samples.points.reserve(static_cast<std::size_t>(su) * sv);
    for (int r = 0; r < sv; ++r) {
        for (int c = 0; c < su; ++c) {
            Point3 S;
            original.evaluate(tu[static_cast<std::size_t>(c)], tv[static_cast<std::size_t>(r)], S,
                              nullptr, nullptr);
            // Pushed row by row with u running fastest, the order in which the grid's rows and
            // columns are read back.
            samples.points.push_back(S);
        }
    }
    // With unchanged orders and counts the original knots are kept, so a polynomial original lies
    // within the reach of the fit and can be reproduced when there is no smoothing.
    const bool sameLayout = ou == full.orderU && ov == full.orderV && nu == origU && nv == origV;
    const KnotVector U =
        sameLayout ? full.knotsU : uniformKnots(ou - 1, nu, original.uMin, original.uMax);
    const KnotVector V =
        sameLayout ? full.knotsV : uniformKnots(ov - 1, nv, original.vMin, original.vMax);
    Lines alongU, alongV;
    if (!approximateLines(tu, U, ou - 1, nu, options.smoothing, gridLines(samples, true), alongU,
                          reason) ||
        !approximateLines(tv, V, ov - 1, nv, options.smoothing, transposeLines(alongU), alongV,
                          reason)) {
        return false;
    }
    result = FitResult();
    result.surface = polynomialSurface(ou, ov, U, V, controlGridFrom(alongV));
    // The deviation at samples between those fitted.
    const int cu = std::clamp(4 * std::max(origU, nu), 60, 240);
    const int cv = std::clamp(4 * std::max(origV, nv), 60, 240);
    std::vector<Point3> check;
    std::vector<double> us, vs;
    for (int r = 0; r < cv; ++r) {
        for (int c = 0; c < cu; ++c) {
            // c + 0.37 and r + 0.61 keep these points inside the domain and off its edges.
            const double u = original.uMin + (original.uMax - original.uMin) * (c + 0.37) / cu;
            const double v = original.vMin + (original.vMax - original.vMin) * (r + 0.61) / cv;
            Point3 S;
            original.evaluate(u, v, S, nullptr, nullptr);
            check.push_back(S);
            us.push_back(u);
            vs.push_back(v);
        }
    }
    // Adds the samples along the two edges of constant v, which the offset points above do not
    // touch.
    for (int c = 0; c < su; ++c) {
        check.push_back(samples.at(0, c));
        us.push_back(tu[static_cast<std::size_t>(c)]);
        vs.push_back(original.vMin);
        check.push_back(samples.at(sv - 1, c));
        us.push_back(tu[static_cast<std::size_t>(c)]);
        vs.push_back(original.vMax);
    }
    watch.advance(samples.points.size());
    // Both surfaces share a domain and were fitted at equal parameters, so the original's (u, v)
    // is a close start for the search on the new one.
    const Deviation d = projectPoints(result.surface, check, us, vs, nullptr, watch);
    if (watch.stopped()) {
        reason = kFitCancelled;
        return false;
    }
    result.maxDeviation = d.max;
    result.rmsDeviation = d.rms;
    return true;
}

} // namespace

bool rebuildSurface(const SurfaceFileData& original, const FitOptions& options, FitResult& result,
                    std::string& reason) {
    SurfaceFileData full;
    // The order matters: full is filled by the first call, and the rebuild is skipped when that
    // fails.
    return completeOriginal(original, full, reason) && rebuildFull(full, options, result, reason);
}

bool rebuildWithinTolerance(const SurfaceFileData& original, const FitOptions& options,
                            double tolerance, FitResult& result, std::string& reason) {
    if (!(tolerance > 0.0) || !std::isfinite(tolerance)) {
        reason = "the tolerance must be a number above 0";
        return false;
    }
    // The search below reads an empty reason as "solved, but not close enough", so an old text
    // must not remain.
    reason.clear();
    SurfaceFileData full;
    if (!completeOriginal(original, full, reason) || !checkOrders(options, reason)) {
        return false;
    }
    const int origU = static_cast<int>(full.grid[0].size());
    const int origV = static_cast<int>(full.grid.size());
    // The densest net tried: twice the original, or order + 8 when that is more. With order 4, 10
    // original control points give 20 and 5 give 12.
    const int limitU = std::max(2 * origU, options.orderU + 8);
    const int limitV = std::max(2 * origV, options.orderV + 8);
    // k is added to both orders, and a direction that reaches its limit stays there. With limits
    // 20 and 12 and order 4 there are 16 steps, and k = 10 means 14 x 12 control points.
    const int steps = std::max(limitU - options.orderU, limitV - options.orderV);
    // False has two meanings: the rebuild failed and reason says why, or it succeeded beyond the
    // tolerance and reason is still empty. out holds the measured deviation in the second case.
    const auto attempt = [&](int k, FitResult& out) {
        FitOptions o = options;
        o.countU = std::min(options.orderU + k, limitU);
        o.countV = std::min(options.orderV + k, limitV);
        return rebuildFull(full, o, out, reason) && out.maxDeviation <= tolerance;
    };
    // Growing steps until one is within the tolerance, then the fewest between.
    int low = -1, high = -1;
    FitResult found;
    for (int k = 0;; k = k == 0 ? 1 : 2 * k) {
        // k runs 0, 1, 2, 4, 8 and so on and is cut to the last step, so the densest net is tried
        // too: 13 steps give 0, 1, 2, 4, 8, 13.
        k = std::min(k, steps);
        FitResult trial;
        if (attempt(k, trial)) {
            high = k;
            found = std::move(trial);
            break;
        }
        // An unsolvable system or a cancel ends the search at once instead of trying a denser net.
        if (!reason.empty()) {
            return false;
        }
        // low is the largest k known to fail and high the smallest known to succeed. Starting low
        // at -1 lets a success at k = 0 skip the bisection.
        low = k;
        if (k == steps) {
            reason = "no rebuild up to " + count(limitU) + " x " + count(limitV) +
                     " control points lies within " + shortestText(tolerance) +
                     " (the densest deviates by " + shortestText(trial.maxDeviation) + ")";
            return false;
        }
    }
    // If 4 failed and 8 succeeded, 6 is tried and then 5 or 7. high moves only to nets that met
    // the tolerance, so found stays valid even where the deviation does not fall steadily with k.
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        FitResult trial;
        if (attempt(mid, trial)) {
            high = mid;
            found = std::move(trial);
        } else if (Watch(options).stopped()) {
            reason = kFitCancelled;
            return false;
        } else {
            // A net that could not be solved counts as too coarse here, like one beyond the
            // tolerance, since a good one is already in hand.
            low = mid;
        }
    }
    reason.clear();
    // The caller's result is replaced only on success, after any text from a failed middle step
    // has been cleared.
    result = std::move(found);
    return true;
}

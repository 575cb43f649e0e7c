// Operations that change the knot vector of one direction and every row of control points
// that shares it while keeping the curve: degree elevation, refinement, removal, mirroring.
//
// The knot side is computed once, as a plan, and applied to each row. The rows are templated
// on the point type, which needs only +, -, scaling by a double and length(a - b), so the same
// code runs on Cartesian points and on homogeneous (x w, y w, z w, w) ones.
#pragma once

#include "kernel/knot_vector.h"

#include <cstddef>
#include <utility>
#include <vector>

// The knots suit `count` control points of degree p: exactly count + p + 1 finite,
// non-decreasing values, a domain [U[p], U[count]] that is not empty, and no value more than
// p + 1 times. Every operation below needs this.
bool knotsFitRow(int degree, const KnotVector& knots, std::size_t count);

// How often value occurs in knots (exact comparison).
int knotMultiplicity(const KnotVector& knots, double value);

// The distinct knot values strictly inside the domain [U[p], U[K-p-1]], in increasing order.
std::vector<double> interiorKnots(int degree, const KnotVector& knots);

// Output point i is the combination of `width` consecutive input points from first(i) on.
// One step of degree elevation is such a map: every new point depends on the points of one
// span.
class RowMap {
public:
    RowMap() = default;
    explicit RowMap(std::size_t width);

    std::size_t outputCount() const { return firsts.size(); }

    // Adds an output point; weights holds the map's width of values.
    void append(std::size_t first, const double* weights);

    // out = the map of in; out's storage is reused.
    template <class Point> void apply(const std::vector<Point>& in, std::vector<Point>& out) const {
        out.resize(firsts.size());
        for (std::size_t i = 0; i < firsts.size(); ++i) {
            const Point* p = in.data() + firsts[i];
            const double* w = coefficients.data() + i * span;
            Point sum = p[0] * w[0];
            for (std::size_t l = 1; l < span; ++l) {
                sum += p[l] * w[l];
            }
            out[i] = sum;
        }
    }

private:
    std::size_t span = 0;
    std::vector<std::size_t> firsts;
    std::vector<double> coefficients;
};

// Degree elevation by `by`, keeping the curve: each distinct knot of the domain gains `by`
// copies (knots outside the domain, at an unclamped end, stay as they are), so the domain is
// unchanged and the row gains `by` points per non-empty span. Done one degree at a time, each
// new point a mean of blossoms of the old curve found by knot insertion (Cohen, Lyche and
// Schumaker), which keeps it a convex combination of the old points wherever the knots are
// clamped; unlike removing knots from the Bezier form, that stays exact to rounding at high
// degrees.
class DegreeElevation {
public:
    // Plans raising degree p by `by` for knots that fit count points. False when by < 1 or
    // the knots do not fit (see knotsFitRow).
    bool plan(int degree, const KnotVector& knots, std::size_t count, int by);

    const KnotVector& newKnots() const { return merged; }
    std::size_t outputCount() const { return steps.empty() ? 0 : steps.back().outputCount(); }

    // out = the elevated row; out's storage is reused.
    template <class Point> void apply(const std::vector<Point>& in, std::vector<Point>& out) const {
        if (steps.size() == 1) {
            steps[0].apply(in, out);
            return;
        }
        std::vector<Point> a = in;
        for (const RowMap& step : steps) {
            step.apply(a, out);
            a.swap(out);
        }
        out.swap(a);
    }

private:
    std::vector<RowMap> steps;
    KnotVector merged;
};

// Insertion of many knots at once: cost linear in the result, not one pass per knot.
class KnotRefinement {
public:
    // Plans inserting values (non-decreasing, each within [U[p], U[count])) into knots of
    // degree p that fit count points. False when they do not.
    bool plan(int degree, const KnotVector& knots, std::size_t count,
              const std::vector<double>& values);

    const KnotVector& newKnots() const { return merged; }
    std::size_t outputCount() const { return merged.size() - degree - 1; }

    // out = the row in with every planned knot inserted; out's storage is reused.
    template <class Point> void apply(const std::vector<Point>& in, std::vector<Point>& out) const {
        const std::size_t p = degree;
        out.resize(outputCount());
        std::size_t filled = 0;
        for (std::size_t j = 0; j < places.size(); ++j) {
            const std::size_t k = places[j];
            // Points from filled on are still the old ones, shifted by the j knots before.
            for (; filled <= k; ++filled) {
                out[filled] = in[filled - j];
            }
            const double* alpha = alphas.data() + j * p;
            for (std::size_t l = 0; l < p; ++l) {
                const std::size_t i = k - l;
                out[i] = out[i] * alpha[l] + out[i - 1] * (1.0 - alpha[l]);
            }
        }
        for (; filled < out.size(); ++filled) {
            out[filled] = in[filled - places.size()];
        }
    }

private:
    int degree = 0;
    KnotVector merged;
    // For the j-th inserted knot: its index k in the knots holding it and the earlier ones, and
    // the blend factors of points k, k - 1, ..., k - p + 1.
    std::vector<std::size_t> places;
    std::vector<double> alphas;
};

// The knots that cut every non-empty span of the domain into `parts` equal parts, in order.
// Empty when parts < 2 or the knots have no domain.
std::vector<double> spanDivisions(int degree, const KnotVector& knots, int parts);

// The knots of the reversed parameter, u -> U[p] + U[K-p-1] - u, in increasing order: the
// domain keeps its ends exactly. Empty when the knots have no domain.
KnotVector mirroredKnots(int degree, const KnotVector& knots);

// Removes the interior knot value `times` times from one row of degree p, when its knots
// fit it. newPoints receives the row (one point fewer per removal), newKnots the knots, and
// deviation a bound on how far the curve moves: each removal solves the insertion equations
// from both ends and leaves one of them unmet; the curve moves by at most the residual of that
// equation. False, leaving the outputs alone, unless value is an interior knot occurring at
// least `times` times, times >= 1 and the knots fit the row.
template <class Point>
bool removeKnot(int degree, const KnotVector& knots, double value, int times,
                const std::vector<Point>& points, KnotVector& newKnots,
                std::vector<Point>& newPoints, double& deviation);

// ---- implementation of removeKnot ----

namespace knot_operations_detail {

// The last index of value in knots and its multiplicity; checks everything removeKnot needs.
bool removalSite(int degree, const KnotVector& knots, std::size_t count, double value, int times,
                 std::size_t& last, int& multiplicity);

} // namespace knot_operations_detail

template <class Point>
bool removeKnot(int degree, const KnotVector& knots, double value, int times,
                const std::vector<Point>& points, KnotVector& newKnots,
                std::vector<Point>& newPoints, double& deviation) {
    std::size_t r = 0;
    int s = 0;
    if (!knot_operations_detail::removalSite(degree, knots, points.size(), value, times, r, s)) {
        return false;
    }
    const std::size_t p = static_cast<std::size_t>(degree);
    KnotVector u = knots;
    std::vector<Point> work = points;
    double moved = 0.0;
    for (int t = 0; t < times; ++t, --r, --s) {
        const std::size_t first = r - p; // the first point the insertion of value would blend
        if (static_cast<std::size_t>(s) == p + 1) {
            // A break: the two end points of the pieces meet only if the curve is continuous.
            // Their midpoint moves each piece by half the gap.
            moved += 0.5 * length(work[first] - work[first - 1]);
            work[first - 1] = (work[first - 1] + work[first]) * 0.5;
            work.erase(work.begin() + static_cast<std::ptrdiff_t>(first));
        } else {
            // Unknowns Q[first .. last], equations P[i] = a_i Q[i] + (1 - a_i) Q[i - 1] for i in
            // first .. last + 1, with Q[first - 1] = P[first - 1] and Q[last + 1] = P[last + 2].
            // The left ones are solved upwards, the right ones downwards (each way divides by
            // the larger factor), and the middle equation is left over.
            const std::size_t last = r - static_cast<std::size_t>(s) - 1;
            const std::size_t unknowns = last + 1 - first;
            const std::size_t middle = first + (unknowns + 1) / 2;
            auto alpha = [&](std::size_t i) { return (value - u[i]) / (u[i + p + 1] - u[i]); };
            for (std::size_t i = first; i < middle; ++i) {
                const double a = alpha(i);
                work[i] = (work[i] - work[i - 1] * (1.0 - a)) * (1.0 / a);
            }
            // Q[i - 1] goes to work[i]: erasing work[middle] afterwards puts it in place.
            for (std::size_t i = last + 1; i > middle; --i) {
                const double a = alpha(i);
                work[i] = (work[i] - work[i + 1] * a) * (1.0 / (1.0 - a));
            }
            const double a = alpha(middle);
            moved += length(work[middle] - (work[middle + 1] * a + work[middle - 1] * (1.0 - a)));
            work.erase(work.begin() + static_cast<std::ptrdiff_t>(middle));
        }
        u.erase(u.begin() + static_cast<std::ptrdiff_t>(r));
    }
    newKnots = std::move(u);
    newPoints = std::move(work);
    deviation = moved;
    return true;
}

// The knot side of degree elevation, refinement, removal and mirroring.
#include "kernel/knot_operations.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool knotsFitRow(int degree, const KnotVector& knots, std::size_t count) {
    if (degree < 0 || count < static_cast<std::size_t>(degree) + 1 ||
        knots.size() != count + static_cast<std::size_t>(degree) + 1) {
        return false;
    }
    std::size_t run = 1;
    for (std::size_t i = 0; i < knots.size(); ++i) {
        if (!std::isfinite(knots[i])) {
            return false;
        }
        if (i > 0) {
            if (knots[i - 1] > knots[i]) {
                return false;
            }
            run = knots[i - 1] == knots[i] ? run + 1 : 1;
            if (run > static_cast<std::size_t>(degree) + 1) {
                return false;
            }
        }
    }
    return knots[degree] < knots[count];
}

int knotMultiplicity(const KnotVector& knots, double value) {
    return static_cast<int>(std::count(knots.begin(), knots.end(), value));
}

std::vector<double> interiorKnots(int degree, const KnotVector& knots) {
    std::vector<double> values;
    if (degree < 0 || knots.size() < 2 * static_cast<std::size_t>(degree) + 2) {
        return values;
    }
    const double low = knots[degree];
    const double high = knots[knots.size() - degree - 1];
    for (double k : knots) {
        if (k > low && k < high && (values.empty() || values.back() != k)) {
            values.push_back(k);
        }
    }
    return values;
}

// ---- RowMap ----

RowMap::RowMap(std::size_t width) : span(width) {}

void RowMap::append(std::size_t first, const double* weights) {
    firsts.push_back(first);
    coefficients.insert(coefficients.end(), weights, weights + span);
}

// ---- degree elevation ----

namespace {

// Rows of coefficients over consecutive control points: a point of a construction as a
// combination of them.
class Rows {
public:
    Rows(std::size_t count, std::size_t width) : w(width), values(count * width, 0.0) {}
    std::size_t size() const { return values.size() / w; }
    double* operator[](std::size_t i) { return values.data() + i * w; }
    const double* operator[](std::size_t i) const { return values.data() + i * w; }
    // row(to) = row(a) * (1 - t) + row(b) * t
    void blend(std::size_t to, std::size_t a, std::size_t b, double t) {
        double* out = (*this)[to];
        const double* x = (*this)[a];
        const double* y = (*this)[b];
        for (std::size_t l = 0; l < w; ++l) {
            out[l] = x[l] * (1.0 - t) + y[l] * t;
        }
    }
    // A row of zeros before row i.
    void insertBefore(std::size_t i) {
        values.insert(values.begin() + static_cast<std::ptrdiff_t>(i * w), w, 0.0);
    }

private:
    std::size_t w;
    std::vector<double> values;
};

Rows identityRows(std::size_t n) {
    Rows rows(n, n);
    for (std::size_t l = 0; l < n; ++l) {
        rows[l][l] = 1.0;
    }
    return rows;
}

// One elevation step, degree d to d + 1, of a curve whose knots U fit `count` points.
//
// The new point with knots w = W[i+1 .. i+d+1] is the mean of the d + 1 blossoms of the old
// curve at w without one of its values. Where such a set of d values holds, between its
// smallest and largest, every old knot as often as U does, it is the control point of a
// refinement of U and is found by inserting the missing values: every step of that is a
// convex combination, so nothing grows but rounding. Only near an unclamped end can an outer
// knot be the one left out; those few blossoms come from the polynomial of one span instead.
class ElevationStep {
public:
    ElevationStep(int d, const KnotVector& U, std::size_t count) : d(d), U(U), count(count) {}

    void plan(KnotVector& W, RowMap& map) const {
        const double a = U[d];
        const double b = U[count];
        W.clear();
        std::vector<std::size_t> spans; // domain spans of U: the last index of their start
        for (std::size_t i = 0; i < U.size();) {
            std::size_t end = i;
            while (end < U.size() && U[end] == U[i]) {
                ++end;
            }
            const bool inside = U[i] >= a && U[i] <= b;
            W.insert(W.end(), end - i + (inside ? 1 : 0), U[i]);
            if (inside && U[i] < b) {
                spans.push_back(end - 1);
            }
            i = end;
        }
        const std::size_t width = static_cast<std::size_t>(d) + 1;
        const std::size_t newCount = W.size() - width - 1;
        RowMap result(width);
        std::vector<double> sum(width);
        std::vector<double> x(width - 1);
        for (std::size_t i = 0; i < newCount; ++i) {
            const double* w = W.data() + i + 1;
            const std::size_t mu = pieceFor(spans, W[i], W[i + width + 1], w[0] < a);
            std::fill(sum.begin(), sum.end(), 0.0);
            for (std::size_t k = 0; k < width; ++k) {
                if (k > 0 && w[k] == w[k - 1]) {
                    continue; // the same set as the one before: counted by its multiplicity
                }
                std::size_t copies = 1;
                while (k + copies < width && w[k + copies] == w[k]) {
                    ++copies;
                }
                std::copy(w, w + k, x.begin());
                std::copy(w + k + 1, w + width, x.begin() + static_cast<std::ptrdiff_t>(k));
                // Degree 0 has blossoms of no argument: the piece's constant.
                const bool outer = w[k] < a || w[k] > b;
                const bool hole = x.empty() || (outer && x.front() < w[k] && w[k] < x.back());
                const std::vector<double> row = hole ? pieceBlossom(mu, x) : refinedBlossom(mu, x);
                for (std::size_t l = 0; l < width; ++l) {
                    sum[l] += static_cast<double>(copies) * row[l];
                }
            }
            for (double& value : sum) {
                value /= static_cast<double>(width);
            }
            result.append(mu - d, sum.data());
        }
        map = std::move(result);
    }

private:
    // A domain span within the support [low, high] of the new basis function: the first when
    // the function reaches outside the domain on the left, else the last; the nearest domain
    // span when it does not reach the domain at all.
    std::size_t pieceFor(const std::vector<std::size_t>& spans, double low, double high,
                         bool leftEnd) const {
        std::size_t found = spans.size();
        for (std::size_t s = 0; s < spans.size(); ++s) {
            if (U[spans[s]] >= low && U[spans[s] + 1] <= high) {
                found = s;
                if (leftEnd) {
                    break;
                }
            }
        }
        if (found == spans.size()) {
            found = U[spans.front()] >= high ? 0 : spans.size() - 1;
        }
        return spans[found];
    }

    // The blossom at x (d values, sorted) as weights of points mu - d .. mu, by inserting into
    // a stretch of U around span mu the values x holds more often than U.
    std::vector<double> refinedBlossom(std::size_t mu, const std::vector<double>& x) const {
        const std::size_t width = static_cast<std::size_t>(d) + 1;
        const std::size_t reach = 2 * width + 1;
        const std::size_t j0 = mu > reach ? mu - reach : 0;
        const std::size_t j1 = std::min(count - 1, mu + reach);
        KnotVector L(U.begin() + static_cast<std::ptrdiff_t>(j0),
                     U.begin() + static_cast<std::ptrdiff_t>(j1 + width + 1));
        Rows rows = identityRows(j1 - j0 + 1);
        for (std::size_t k = 0; k < x.size();) {
            std::size_t end = k;
            while (end < x.size() && x[end] == x[k]) {
                ++end;
            }
            const auto have = static_cast<std::size_t>(std::count(U.begin(), U.end(), x[k]));
            for (std::size_t extra = end - k; extra > have; --extra) {
                insert(L, rows, x[k]);
            }
            k = end;
        }
        // The point whose d knots are exactly x. Two can be, at a break where all of x is the
        // break's value: the first belongs to the span on its left, the second to the right.
        const std::size_t points = rows.size();
        const bool rightOfX = U[mu] >= x.back();
        std::size_t match = points;
        for (std::size_t m = 0; m < points; ++m) {
            if (std::equal(x.begin(), x.end(), L.begin() + static_cast<std::ptrdiff_t>(m + 1))) {
                match = m;
                if (!rightOfX) {
                    break;
                }
            }
        }
        if (match == points) {
            return pieceBlossom(mu, x); // not reached for a set of the kind above
        }
        std::vector<double> result(width, 0.0);
        for (std::size_t l = 0; l < width; ++l) {
            const std::size_t g = mu - d + l;
            if (g >= j0 && g <= j1) {
                result[l] = rows[match][g - j0];
            }
        }
        return result;
    }

    // Inserts z once into the knots L of the rows: after its equal knots where the rows
    // reach, else before them.
    void insert(KnotVector& L, Rows& rows, double z) const {
        const std::size_t points = rows.size();
        const std::size_t after =
            static_cast<std::size_t>(std::upper_bound(L.begin(), L.end(), z) - L.begin());
        const std::size_t before =
            static_cast<std::size_t>(std::lower_bound(L.begin(), L.end(), z) - L.begin());
        const std::size_t k = after >= 1 && after - 1 < points ? after - 1 : before - 1;
        rows.insertBefore(k + 1);
        // rows k + 1 .. are the old k .. now; blend downwards from the new k + 1 = old k.
        std::copy(rows[k], rows[k] + points, rows[k + 1]);
        for (std::size_t i = k; i + d > k && i >= 1; --i) {
            const double t = (z - L[i]) / (L[i + d] - L[i]);
            rows.blend(i, i - 1, i, t);
        }
        L.insert(L.begin() + static_cast<std::ptrdiff_t>(k + 1), z);
    }

    // The blossom at x of the polynomial of span mu, by de Boor's recursion on points
    // mu - d .. mu. The values farthest outside the span go first, where the recursion's
    // knot intervals are widest.
    std::vector<double> pieceBlossom(std::size_t mu, std::vector<double> x) const {
        const std::size_t width = static_cast<std::size_t>(d) + 1;
        const double A = U[mu];
        const double C = U[mu + 1];
        auto outside = [&](double v) { return v < A ? A - v : (v > C ? v - C : 0.0); };
        std::stable_sort(x.begin(), x.end(),
                         [&](double p, double q) { return outside(p) > outside(q); });
        Rows rows = identityRows(width);
        for (std::size_t r = 1; r < width; ++r) {
            for (std::size_t l = width - 1; l >= r; --l) {
                const std::size_t g = mu - d + l;
                rows.blend(l, l - 1, l, (x[r - 1] - U[g]) / (U[g + width - r] - U[g]));
            }
        }
        return std::vector<double>(rows[width - 1], rows[width - 1] + width);
    }

    int d;
    const KnotVector& U;
    std::size_t count;
};

} // namespace

bool DegreeElevation::plan(int degree, const KnotVector& knots, std::size_t count, int by) {
    if (by < 1 || !knotsFitRow(degree, knots, count) ||
        degree > std::numeric_limits<int>::max() - by) {
        return false;
    }
    steps.assign(static_cast<std::size_t>(by), RowMap());
    KnotVector current = knots;
    std::size_t points = count;
    for (int s = 0; s < by; ++s) {
        KnotVector next;
        ElevationStep(degree + s, current, points).plan(next, steps[s]);
        points = steps[s].outputCount();
        current = std::move(next);
    }
    merged = std::move(current);
    return true;
}

// ---- refinement ----

bool KnotRefinement::plan(int p, const KnotVector& knots, std::size_t count,
                          const std::vector<double>& values) {
    if (!knotsFitRow(p, knots, count)) {
        return false;
    }
    const double a = knots[p];
    const double b = knots[count];
    for (std::size_t j = 0; j < values.size(); ++j) {
        if (!(values[j] >= a && values[j] < b) || (j > 0 && values[j - 1] > values[j])) {
            return false;
        }
    }
    degree = p;
    merged.clear();
    merged.reserve(knots.size() + values.size());
    std::merge(knots.begin(), knots.end(), values.begin(), values.end(), std::back_inserter(merged),
               [](double x, double y) { return x < y; });
    places.clear();
    alphas.clear();
    places.reserve(values.size());
    alphas.reserve(values.size() * static_cast<std::size_t>(p));
    for (std::size_t j = 0; j < values.size(); ++j) {
        const double x = values[j];
        // The old span of x, and its index among the knots holding it and the earlier ones:
        // below it those knots are the merged ones, above it the old ones.
        const std::size_t span =
            static_cast<std::size_t>(std::upper_bound(knots.begin(), knots.end(), x) -
                                     knots.begin()) -
            1;
        const std::size_t k = span + j;
        places.push_back(k);
        for (std::size_t l = 0; l < static_cast<std::size_t>(p); ++l) {
            const std::size_t i = k - l;
            const double low = merged[i];
            const double high = knots[i + p - j];
            alphas.push_back((x - low) / (high - low));
        }
    }
    return true;
}

std::vector<double> spanDivisions(int degree, const KnotVector& knots, int parts) {
    std::vector<double> values;
    if (parts < 2 || degree < 0 || knots.size() < 2 * static_cast<std::size_t>(degree) + 2) {
        return values;
    }
    const std::size_t last = knots.size() - degree - 1;
    for (std::size_t k = degree; k < last; ++k) {
        const double A = knots[k];
        const double C = knots[k + 1];
        if (!(A < C)) {
            continue;
        }
        for (int j = 1; j < parts; ++j) {
            // Symmetric in the two ends, so a reversed surface gets the mirrored knots.
            values.push_back((A * (parts - j) + C * j) / parts);
        }
    }
    return values;
}

KnotVector mirroredKnots(int degree, const KnotVector& knots) {
    KnotVector result;
    if (degree < 0 || knots.size() < 2 * static_cast<std::size_t>(degree) + 2) {
        return result;
    }
    const double a = knots[degree];
    const double b = knots[knots.size() - degree - 1];
    const double sum = a + b;
    result.reserve(knots.size());
    for (auto it = knots.rbegin(); it != knots.rend(); ++it) {
        const double u = *it;
        // The ends map onto each other exactly; the rest stays on its side of them, so the
        // order survives the rounding of sum - u.
        double m = sum - u;
        if (u == a) {
            m = b;
        } else if (u == b) {
            m = a;
        } else if (u > a && u < b) {
            m = std::clamp(m, a, b);
        } else if (u < a) {
            m = std::max(m, b);
        } else {
            m = std::min(m, a);
        }
        result.push_back(m);
    }
    return result;
}

namespace knot_operations_detail {

bool removalSite(int degree, const KnotVector& knots, std::size_t count, double value, int times,
                 std::size_t& last, int& multiplicity) {
    if (times < 1 || !knotsFitRow(degree, knots, count) || !(value > knots[degree]) ||
        !(value < knots[count])) {
        return false;
    }
    const auto range = std::equal_range(knots.begin(), knots.end(), value);
    multiplicity = static_cast<int>(range.second - range.first);
    if (multiplicity < times) {
        return false;
    }
    last = static_cast<std::size_t>(range.second - knots.begin()) - 1;
    return true;
}

} // namespace knot_operations_detail

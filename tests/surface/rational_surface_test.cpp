// Rational surfaces: the exact cylinder and sphere of the examples, random weights against a
// hand-written homogeneous evaluation and finite differences, the shape operations on
// homogeneous points, the weights' part in usability, and unit weights on the polynomial path.
#include "surface/bspline_surface.h"
#include "surface/surface_samples.h"
#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace {

using D = ParamDirection;

// Both example files are measured against this radius, and the length tolerances below scale with
// it: 1e-12 * kRadius is 5e-11.
constexpr double kRadius = 50.0;

// The quarter cylinder lies around the y axis, the sphere octant around the origin.
double cylinderRadius(const Point3& p) {
    // The y coordinate runs along the axis and is left out, so (30, 7, 40) has radius 50.
    return std::hypot(p.x, p.z);
}
double sphereRadius(const Point3& p) {
    return length(p);
}

std::vector<double> lattice(double low, double high, int n) {
    std::vector<double> t;
    for (int i = 0; i <= n; ++i) {
        // The last value is high itself rather than a computed one. Rounding could otherwise put
        // it just past the end of the range, where pointAt throws.
        t.push_back(i == n ? high : low + (high - low) * i / n);
    }
    return t;
}

// Checks the two examples along four routes: points, the frame, lattice samples and drawn curves.
// Each route is compared with the radius, and the frame and the lattice also with the known
// curvatures.
TEST(RationalSurface, CylinderAndSphereAreExact) {
    struct Case {
        const char* file;
        std::function<double(const Point3&)> radius;
        // Selects the expected values: two equal curvatures and one singular pole for the sphere,
        // one zero curvature and no singular point for the cylinder.
        bool sphere;
    };
    for (const Case& c : {Case{"quarter_cylinder.dat", cylinderRadius, false},
                          Case{"sphere_octant.dat", sphereRadius, true}}) {
        SCOPED_TRACE(c.file);
        BSplineSurface s(example(c.file));
        ASSERT_TRUE(s.isUsable()) << s.unusableReason();
        ASSERT_TRUE(s.isRational());
        const std::vector<double> ts = lattice(0, 1, 20);
        // Collects the largest |k| over the frames that have a normal. It stays 0 if no frame is
        // reached, so the check after the loops also fails when all of them were skipped.
        double largestK = 0.0;
        for (double u : ts) {
            for (double v : ts) {
                // Every point, the closing edges and the sphere's pole included.
                EXPECT_NEAR(c.radius(s.pointAt(u, v)), kRadius, 1e-12 * kRadius) << u << " " << v;
                // The getters below read the frame, so it is refreshed after the point is set and
                // before any of them is called.
                s.setEvalPoint({u, v});
                s.refreshFrame();
                if (!s.frameHasNormal()) {
                    // Only the pole of the sphere has no tangent plane.
                    EXPECT_TRUE(c.sphere && v == 1.0) << u << " " << v;
                    continue;
                }
                const FrameCurvature k = s.getFrameCurvature();
                const Point3 p = s.getSurfacePoint();
                const Point3 n = s.getUnitNormal();
                largestK = std::max({largestK, std::fabs(k.k1), std::fabs(k.k2)});
                Point3 e1;
                Point3 e2;
                ASSERT_TRUE(s.unitPrincipalDirections(e1, e2));
                // On the sphere any tangent direction is principal, so no particular e1 can be
                // expected there. What must hold on both surfaces is that the two directions are
                // perpendicular and that e1 lies in the tangent plane.
                EXPECT_NEAR(std::fabs(dot(e1, e2)), 0.0, 1e-12);
                EXPECT_NEAR(dot(e1, n), 0.0, 1e-12);
                if (c.sphere) {
                    // An umbilic everywhere, the normal pointing out from the centre, both
                    // curvatures 1/r to rounding.
                    EXPECT_NEAR(k.k1, -1 / kRadius, 1e-13 / kRadius);
                    EXPECT_NEAR(k.k2, -1 / kRadius, 1e-13 / kRadius);
                    // The centre is the origin, so p / r is the outward unit normal. The surface
                    // bends away from it, which makes both curvatures negative.
                    EXPECT_LT(distance(n, p / kRadius), 1e-12);
                } else {
                    // Bent around the axis (across it), straight along it.
                    EXPECT_NEAR(k.k1, -1 / kRadius, 1e-9 / kRadius);
                    // The smaller curvature comes first: -1/50 = -0.02 around the axis is k1 and 0
                    // along it is k2. Hence e1 has no y component and e2 is parallel to y; its
                    // sign is free, so its absolute value is compared.
                    EXPECT_NEAR(k.k2, 0.0, 1e-9 / kRadius);
                    EXPECT_NEAR(e1.y, 0.0, 1e-12);
                    EXPECT_NEAR(std::fabs(e2.y), 1.0, 1e-12);
                    EXPECT_LT(distance(n, Point3(p.x, 0, p.z) / kRadius), 1e-12);
                }
            }
        }
        EXPECT_NEAR(largestK, 1 / kRadius, 1e-9);

        // The lattice the shading and the maps use: K = 0 on the cylinder, 1/r^2 on the sphere.
        std::size_t singular = 0;
        // The callback receives one row of constant v at a time, with row[i] belonging to ts[i].
        ASSERT_TRUE(sampleLattice(s, ts, ts, [&](int, const SampleValues* row) {
            for (std::size_t i = 0; i < ts.size(); ++i) {
                EXPECT_NEAR(c.radius(row[i].point), kRadius, 1e-12 * kRadius);
                // The position was already checked above, since a sample without a tangent plane
                // still has a point. Only its curvatures are left out.
                if (!row[i].regular) {
                    ++singular;
                    continue;
                }
                EXPECT_NEAR(row[i].gaussian, c.sphere ? 1 / (kRadius * kRadius) : 0.0,
                            1e-9 / (kRadius * kRadius));
                EXPECT_NEAR(row[i].k1, -1 / kRadius, 1e-9);
            }
        }));
        // The whole edge v = 1 of the sphere collapses into the pole, so all 21 samples of that
        // row are singular. The cylinder has none.
        EXPECT_EQ(singular, c.sphere ? ts.size() : 0u);

        // The drawn curves lie on the surface too.
        s.update();
        // Without this the loop below would pass on an empty list.
        ASSERT_FALSE(s.getIsocurveIds().empty());
        for (DisplayId id : s.getIsocurveIds()) {
            for (const Point3& p : displayPoints(id)) {
                ASSERT_NEAR(c.radius(p), kRadius, 1e-12 * kRadius);
            }
        }
        // The drawn points are looked up by id above, so the display objects are released only
        // once those checks are done.
        s.releaseDisplayObjects();
    }
}

// Surfaces of orders 1 to 5, clamped and unclamped knots, a repeated knot.
struct WeightedCase {
    const char* name;
    // An order is the degree plus 1: 2 is linear, 4 is cubic, and 1 is constant on each span.
    int orderU;
    int orderV;
    // An empty vector means that the case names no knots; the tests read the ones in use back from
    // the surface. A given vector needs control points plus order entries: 6 columns of order 3
    // take 9 knots.
    KnotVector knotsU;
    KnotVector knotsV;
    // Rows run along V and columns along U, so knotsV goes with rows and knotsU with columns.
    int rows;
    int columns;
};

// Tests below pick cases by index: 0 for the usability messages, which quote its 3 rows of 4, 1
// for the extreme weights and 2 for the unit weights. Add new cases at the end, or adapt those
// tests. The vector is static, so references to its elements stay valid.
const std::vector<WeightedCase>& weightedCases() {
    static const std::vector<WeightedCase> cases = {
        {"bilinear", 2, 2, {}, {}, 3, 4},
        {"biquadratic with a double knot", 3, 3, {0, 0, 0, 0.3, 0.3, 0.7, 1, 1, 1}, {}, 4, 6},
        {"bicubic unclamped",
         4,
         4,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4},
         5,
         6},
        {"quintic by quadratic on a shifted domain",
         5,
         3,
         {-2, -2, -2, -2, -2, -1, 0.5, 0.5, 3, 3, 3, 3, 3},
         {10, 10, 10, 10.5, 11, 11, 11},
         4,
         8},
        {"constant in V", 3, 1, {}, {0, 1, 2, 3}, 3, 5},
    };
    return cases;
}

// Positive weights from 0.2 to 3, the same for every run.
WeightGrid randomWeights(int rows, int columns, unsigned seed) {
    // The standard fixes the engine's sequence for a seed, but how the distribution turns it into
    // doubles is left to the library. No test should depend on a particular weight.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> weight(0.2, 3.0);
    WeightGrid w(rows, std::vector<double>(columns));
    for (auto& row : w) {
        for (double& x : row) {
            x = weight(random);
        }
    }
    return w;
}

// Builds a wavy control grid and gives it random weights of the same shape. Two calls with the
// same case and seed return equal data.
SurfaceFileData weightedData(const WeightedCase& c, unsigned seed = 7) {
    SurfaceFileData data = makeData(c.orderU, c.orderV, c.knotsU, c.knotsV,
                                    makeGrid(c.rows, c.columns, [](int i, int j) {
                                        return std::sin(0.8 * i) * std::cos(0.6 * j) + 0.1 * i * j;
                                    }));
    data.weights = randomWeights(c.rows, c.columns, seed);
    return data;
}

// N(i, p)(t) by the recursion, with 0 / 0 taken as 0.
double basis(const KnotVector& U, int i, int p, double t) {
    // The span is half open, so at the very last knot all these functions are 0 and referencePoint
    // would divide by 0. The test therefore calls it only at parameters inside the range.
    if (p == 0) {
        return U[i] <= t && t < U[i + 1] ? 1.0 : 0.0;
    }
    double value = 0.0;
    // Skips the term whose knots coincide. With U = {0, 0, 1, 1}, p = 1 and t = 0.25, N(0) has
    // only its second term, 0.75, and N(1) only its first, 0.25; together they make 1.
    if (U[i + p] > U[i]) {
        value += (t - U[i]) / (U[i + p] - U[i]) * basis(U, i, p - 1, t);
    }
    if (U[i + p + 1] > U[i + 1]) {
        value += (U[i + p + 1] - t) / (U[i + p + 1] - U[i + 1]) * basis(U, i + 1, p - 1, t);
    }
    return value;
}

// The rational surface as the projection of the polynomial surface of its homogeneous points
// (x w, y w, z w, w), summed over every control point.
Point3 referencePoint(const BSplineSurface& s, double u, double v) {
    // Uses the surface's getters for data only and none of its evaluation, so that an error in
    // pointAt cannot show up on both sides of the comparison.
    const auto [orderU, orderV] = s.getOrders();
    const KnotVector U = s.getKnotsU();
    const KnotVector V = s.getKnotsV();
    const ControlGrid g = s.getGrid();
    const WeightGrid w = s.getWeights();
    double x = 0, y = 0, z = 0, sum = 0;
    for (std::size_t j = 0; j < g.size(); ++j) {
        const double nv = basis(V, static_cast<int>(j), orderV - 1, v);
        for (std::size_t i = 0; i < g[j].size(); ++i) {
            // The weight is part of b, so x, y and z gather weighted coordinates and sum gathers
            // the denominator. Two points x = 0 with w = 1 and x = 10 with w = 3, at basis value
            // 0.5 each, give 15 / 2 = 7.5.
            const double b = basis(U, static_cast<int>(i), orderU - 1, u) * nv * w[j][i];
            x += b * g[j][i].x;
            y += b * g[j][i].y;
            z += b * g[j][i].z;
            sum += b;
        }
    }
    // Inside the range the basis functions add up to 1 and the weights are at least 0.2, so the
    // denominator stays well above 0.
    return Point3(x, y, z) / sum;
}

// Recovers the model size from the default removal tolerance, taken here as 1e-9 of that size: a
// tolerance of 1e-7 means a size of 100. If that factor changes in the surface, the tolerances of
// these tests change with it.
double sizeOf(const BSplineSurface& s) {
    return s.defaultRemovalTolerance() / 1e-9;
}

// Parameters inside the range, at least `margin` of its width from every knot.
std::vector<double> awayFromKnots(const KnotVector& knots, int order, double margin) {
    // The range runs from knots[order - 1] to knots[size - order]. Ten knots 0 to 9 of order 4
    // give 3 to 6.
    const double low = knots[order - 1];
    const double high = knots[knots.size() - order];
    std::vector<double> t;
    // Proposes 39 values from about 0.033 to 0.960 of the width. The shift of 0.37 keeps them off
    // simple fractions, where knots tend to lie.
    for (int k = 1; k < 40; ++k) {
        const double x = low + (high - low) * (k + 0.37) / 41;
        // With margin 0.01 on the range 0 to 1, a knot at 0.3 drops the candidate 12.37 / 41 =
        // 0.3017 but keeps 11.37 / 41 = 0.2773.
        const bool clear = std::none_of(knots.begin(), knots.end(), [&](double knot) {
            return std::fabs(x - knot) < margin * (high - low);
        });
        if (clear) {
            t.push_back(x);
        }
    }
    return t;
}

// Compares points with the reference sum and derivatives with finite differences, then uses
// pointAt and partialDerivative, checked that way, to judge the isocurves, the frame, the lattice
// and the drawn vertices.
TEST(RationalSurface, AgreesWithTheHomogeneousReferenceAndFiniteDifferences) {
    for (const WeightedCase& c : weightedCases()) {
        SCOPED_TRACE(c.name);
        BSplineSurface s(weightedData(c));
        ASSERT_TRUE(s.isUsable()) << s.unusableReason();
        ASSERT_TRUE(s.isRational());
        const double size = sizeOf(s);
        // Holds the low and high end of U, then the low and high end of V.
        const std::vector<double> r = s.getParamRanges();
        const double wu = r[1] - r[0];
        const double wv = r[3] - r[2];
        const std::vector<double> us = awayFromKnots(s.getKnotsU(), s.getOrders().first, 0.01);
        const std::vector<double> vs = awayFromKnots(s.getKnotsV(), s.getOrders().second, 0.01);
        // Guards against a margin that filters out nearly everything, and makes us[2] and vs[3]
        // further down valid.
        ASSERT_GE(us.size(), 5u);
        ASSERT_GE(vs.size(), 5u);
        // Central differences, extrapolated from steps h and h / 2 (Richardson) so that their
        // error falls with h^4, against the exact derivatives by the quotient rule. The steps
        // stay within the spans, where the surface is smooth.
        const double h = 2e-3;
        for (double u : us) {
            for (double v : vs) {
                const Point3 p = s.pointAt(u, v);
                ASSERT_LT(distance(p, referencePoint(s, u, v)), 1e-12 * size) << u << " " << v;
                const auto at = [&](double a, double b) { return s.pointAt(u + a, v + b); };
                // The five results come in the order Du, Dv, Duu, Dvv, Duv. The arrays kinds and
                // scales below must keep the same order.
                const auto differences = [&](double du, double dv) {
                    return std::vector<Point3>{
                        (at(du, 0) - at(-du, 0)) / (2 * du), (at(0, dv) - at(0, -dv)) / (2 * dv),
                        (at(du, 0) - p * 2.0 + at(-du, 0)) / (du * du),
                        (at(0, dv) - p * 2.0 + at(0, -dv)) / (dv * dv),
                        (at(du, dv) - at(du, -dv) - at(-du, dv) + at(-du, -dv)) / (4 * du * dv)};
                };
                const std::vector<Point3> coarse = differences(h * wu, h * wv);
                const std::vector<Point3> fine = differences(h * wu / 2, h * wv / 2);
                const DerivativeKind kinds[] = {DerivativeKind::Du, DerivativeKind::Dv,
                                                DerivativeKind::Duu, DerivativeKind::Dvv,
                                                DerivativeKind::Duv};
                // A first derivative scales with size / width and a second one with size /
                // width^2, which keeps the tolerance meaningful on ranges that are not 0 to 1.
                const double scales[] = {size / wu, size / wv, size / (wu * wu), size / (wv * wv),
                                         size / (wu * wv)};
                for (int k = 0; k < 5; ++k) {
                    // Weights of 0.2 next to 3 make derivatives far above the size's scale.
                    const Point3 exact = s.partialDerivative(kinds[k], u, v);
                    // Halving the step quarters the leading error: if coarse is D + 4e and fine is
                    // D + e, then (4 (D + e) - (D + 4e)) / 3 = D.
                    const Point3 estimate = (fine[k] * 4.0 - coarse[k]) / 3.0;
                    EXPECT_LT(distance(exact, estimate), 1e-5 * std::max(scales[k], length(exact)))
                        << k << " at " << u << " " << v;
                }
                EXPECT_LT(distance(s.firstDerivative(D::U, u, v),
                                   s.partialDerivative(DerivativeKind::Du, u, v)),
                          1e-15 * size / wu);
                // The isoparametric curves as curves: rational, with the surface's points.
                EXPECT_LT(distance(s.isocurve(D::V, v).evaluate(u), p), 1e-12 * size);
                // isocurve(D::U, u) holds u fixed and is a curve in v, so its first derivative
                // must be the surface's Dv; isocurve(D::V, v) above is the reverse.
                EXPECT_LT(distance(s.isocurve(D::U, u).evaluate(v), p), 1e-12 * size);
                EXPECT_LT(distance(s.isocurve(D::U, u).derivative(v, 1),
                                   s.partialDerivative(DerivativeKind::Dv, u, v)),
                          1e-11 * size / wv);
            }
        }
        // Outside the ranges there is no point, as for a polynomial surface.
        EXPECT_THROW(s.pointAt(r[0] - 0.1 * wu, r[2]), std::exception);
        // NaN compares false with both ends of a range, so a plain test for below low or above
        // high would let it through. It is checked separately for that reason.
        EXPECT_THROW(s.pointAt(r[0], std::nan("")), std::exception);

        // The frame, the lattice and the drawn curves give the same points.
        s.setEvalPoint({us[2], vs[3]});
        s.update();
        EXPECT_LT(distance(s.getSurfacePoint(), s.pointAt(us[2], vs[3])), 1e-13 * size);
        ASSERT_TRUE(sampleLattice(s, us, vs, [&](int j, const SampleValues* row) {
            for (std::size_t i = 0; i < us.size(); ++i) {
                EXPECT_LT(distance(row[i].point, s.pointAt(us[i], vs[j])), 1e-12 * size);
            }
        }));
        // Maps each drawn curve's id to the parameters of its vertices, one for each vertex in the
        // same order.
        const auto& params = s.getSampleParamsByCurve();
        ASSERT_FALSE(s.getIsocurveIds().empty());
        for (DisplayId id : s.getIsocurveIds()) {
            const std::vector<Point3> points = displayPoints(id);
            const std::vector<ParamPoint>& at = params.at(id);
            ASSERT_EQ(points.size(), at.size());
            // Every seventh vertex is enough here and keeps the number of evaluations down.
            for (std::size_t k = 0; k < points.size(); k += 7) {
                ASSERT_LT(distance(points[k], s.pointAt(at[k].u, at[k].v)), 1e-12 * size);
            }
        }
        s.releaseDisplayObjects();
    }
}

// Compares bit patterns, so 0.0 and -0.0 differ and identical NaNs match, both unlike ==. This is
// stricter than any tolerance: two surfaces pass only if they yield the very same doubles.
bool sameBits(const Point3& a, const Point3& b) {
    return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
           std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y) &&
           std::bit_cast<std::uint64_t>(a.z) == std::bit_cast<std::uint64_t>(b.z);
}

// Everything the surface shows: drawn vertices, the frame, the shading lattice.
std::vector<Point3> picture(BSplineSurface& s) {
    // The curve ids, the frame and the samples are read after this update, so the result reflects
    // the surface's current weights.
    s.update();
    std::vector<Point3> all;
    for (DisplayId id : s.getIsocurveIds()) {
        const std::vector<Point3> points = displayPoints(id);
        all.insert(all.end(), points.begin(), points.end());
    }
    const FrameCurvature k = s.getFrameCurvature();
    // The two curvatures travel as a Point3 so that sameBits can compare them like the rest. Order
    // matters in this list, since pictures are compared entry by entry.
    all.insert(all.end(), {s.getSurfacePoint(), s.getDerivU(), s.getDerivV(), k.suu, k.svv, k.suv,
                           Point3(k.k1, k.k2, 0)});
    const LatticeSamples lattice = shadingSamples(s);
    all.insert(all.end(), lattice.points.begin(), lattice.points.end());
    all.insert(all.end(), lattice.normals.begin(), lattice.normals.end());
    s.releaseDisplayObjects();
    return all;
}

// Equal bits, not merely close values, are asked of a surface without weights, one with all
// weights 1, and one whose weight was changed and restored.
TEST(RationalSurface, UnitWeightsTakeThePolynomialPath) {
    const WeightedCase& c = weightedCases()[2];
    SurfaceFileData data = weightedData(c);
    data.weights.clear();
    BSplineSurface plain(data);
    data.weights.assign(c.rows, std::vector<double>(c.columns, 1.0));
    BSplineSurface ones(data);
    EXPECT_FALSE(ones.isRational());
    EXPECT_TRUE(ones.isUsable());
    // Taken before plain has its weight changed, so it can serve as the reference for plain itself
    // at the end.
    const std::vector<Point3> expected = picture(plain);
    const auto same = [&](BSplineSurface& s) {
        const std::vector<Point3> got = picture(s);
        // The lengths must agree before expected is indexed. An ASSERT in this lambda leaves only
        // the lambda, so the test itself goes on.
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            ASSERT_TRUE(sameBits(got[k], expected[k])) << k;
        }
    };
    same(ones);
    // A weight set and set back: polynomial again, and evaluated as such.
    ASSERT_TRUE(plain.setWeight(2, 3, 1.5));
    EXPECT_TRUE(plain.isRational());
    EXPECT_EQ(plain.getWeight(2, 3), 1.5);
    // Setting one weight on a surface without any leaves the others reading as 1.
    EXPECT_EQ(plain.getWeight(0, 0), 1.0);
    // The block is headed by rows, then columns, and is written only while the surface is
    // rational; after the reset below the word no longer appears.
    EXPECT_NE(plain.toFileText().find("weights[5][6] = \n"), std::string::npos);
    ASSERT_TRUE(plain.setWeight(2, 3, 1.0));
    EXPECT_FALSE(plain.isRational());
    EXPECT_EQ(plain.toFileText().find("weights"), std::string::npos);
    same(plain);
}

TEST(RationalSurface, WeightsDecideUsability) {
    const WeightedCase& c = weightedCases()[0];
    struct Case {
        const char* name;
        std::function<void(WeightGrid&)> change;
        // Searched for within the full message, so a part of it is enough. The first case is the
        // exception: its text is compared whole further down and must stay complete.
        std::string reason;
    };
    const Case cases[] = {
        {"zero", [](WeightGrid& w) { w[1][2] = 0; },
         "the weight at I = 2, J = 1 is 0; a weight must be a finite number above 0"},
        {"negative", [](WeightGrid& w) { w[2][0] = -1; }, "the weight at I = 0, J = 2 is -1"},
        {"not a number", [](WeightGrid& w) { w[0][3] = NAN; }, "the weight at I = 3, J = 0 is nan"},
        {"infinite", [](WeightGrid& w) { w[0][0] = INFINITY; }, "is inf"},
        {"a row short", [](WeightGrid& w) { w[1].pop_back(); },
         "row J = 1 holds 3 weights but 4 control points"},
        {"a row too few", [](WeightGrid& w) { w.pop_back(); },
         "there are weights in 2 rows of 4, but control points in 3 rows of 4"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SurfaceFileData data = weightedData(c);
        k.change(data.weights);
        // The constructor takes the faulty weights without throwing; the fault shows in isUsable
        // and in the reason.
        BSplineSurface s(data);
        EXPECT_FALSE(s.isUsable());
        EXPECT_NE(s.unusableReason().find(k.reason), std::string::npos) << s.unusableReason();
        // Nothing is drawn and no operation takes it.
        s.update();
        EXPECT_TRUE(s.getIsocurveIds().empty());
        std::string reason;
        EXPECT_FALSE(s.refine(D::U, 2, reason));
        EXPECT_FALSE(reason.empty());
    }
    // One weight at a time, in either direction.
    BSplineSurface s(weightedData(c));
    ASSERT_TRUE(s.isUsable());
    // The arguments are row J, then column I, so this hits the same weight as the first case. The
    // call succeeds even with 0: setWeight refuses indices, while the value is judged by isUsable.
    ASSERT_TRUE(s.setWeight(1, 2, 0.0));
    EXPECT_EQ(s.unusableReason(), cases[0].reason);
    ASSERT_TRUE(s.setWeight(1, 2, 0.5));
    EXPECT_TRUE(s.isUsable()) << s.unusableReason();
    // The grid has 3 rows of 4, so row 3, column 4 and row -1 lie just outside. The calls fail and
    // leave the surface as it was.
    EXPECT_FALSE(s.setWeight(3, 0, 2.0));
    EXPECT_FALSE(s.setWeight(0, 4, 2.0));
    EXPECT_FALSE(s.setWeight(-1, 0, 2.0));
    EXPECT_EQ(s.getWeight(1, 2), 0.5);
    // Reading outside the grid yields NaN, which equals nothing, itself included, hence isnan.
    EXPECT_TRUE(std::isnan(s.getWeight(0, 4)));
}

// Multiplying all weights by one factor cancels in the quotient, so the surface with huge weights
// must match the one with moderate weights.
TEST(RationalSurface, ExtremeWeightsGiveTheSameFiniteSurfaceAsScaledOnes) {
    // Weights near the largest double: a weighted point would overflow unless the evaluation
    // scales them, which leaves the surface as it is.
    const WeightedCase& c = weightedCases()[1];
    SurfaceFileData data = weightedData(c);
    SurfaceFileData scaled = data;
    for (std::size_t j = 0; j < data.weights.size(); ++j) {
        for (std::size_t i = 0; i < data.weights[j].size(); ++i) {
            // The weights are at most 3, so the products stay near 3e307, below the largest double
            // of about 1.8e308.
            data.weights[j][i] *= 1e307;
        }
    }
    data.weights[1][2] = 1.7e308;
    // The same weight without the factor, 17. Multiplying by 1e307 rounds, as it is no power of
    // two, so the points below are compared within a tolerance and not bit by bit.
    scaled.weights[1][2] = 1.7e308 / 1e307;
    BSplineSurface s(data);
    const BSplineSurface moderate(scaled);
    ASSERT_TRUE(s.isUsable()) << s.unusableReason();
    const double size = sizeOf(s);
    s.update();
    EXPECT_EQ(s.getIsocurveIds().size(), 84u);
    EXPECT_TRUE(allDisplayPointsFinite());
    EXPECT_TRUE(s.frameHasNormal());
    const std::vector<double> ts = lattice(0, 1, 8);
    for (double u : ts) {
        for (double v : ts) {
            EXPECT_LT(distance(s.pointAt(u, v), moderate.pointAt(u, v)), 1e-12 * size);
        }
    }
    ASSERT_TRUE(sampleLattice(s, ts, ts, [&](int j, const SampleValues* row) {
        for (std::size_t i = 0; i < ts.size(); ++i) {
            EXPECT_LT(distance(row[i].point, moderate.pointAt(ts[i], ts[j])), 1e-12 * size);
        }
    }));
    s.releaseDisplayObjects();
}

// The largest distance between after(u, v) and before at map(u, v) over a lattice of the domain.
double largestGap(
    const BSplineSurface& before, const BSplineSurface& after,
    const std::function<ParamPoint(ParamPoint)>& map = [](ParamPoint p) { return p; }) {
    // The lattice covers the range of after, and map carries its parameters back to before. The
    // default suits operations that keep the parameters; a reversal or swap has to pass its own
    // map.
    const std::vector<double> r = after.getParamRanges();
    double gap = 0.0;
    for (double u : lattice(r[0], r[1], 23)) {
        for (double v : lattice(r[2], r[3], 23)) {
            const ParamPoint q = map({u, v});
            gap = std::max(gap, distance(after.pointAt(u, v), before.pointAt(q.u, q.v)));
        }
    }
    return gap;
}

// Runs every operation on every surface, starting from fresh data each time so that no operation
// sees the result of another.
TEST(RationalShapeOperations, KeepTheShapeAndWriteWeights) {
    std::vector<std::pair<std::string, SurfaceFileData>> surfaces = {
        {"cylinder", example("quarter_cylinder.dat")}, {"sphere", example("sphere_octant.dat")}};
    for (const WeightedCase& c : weightedCases()) {
        surfaces.emplace_back(c.name, weightedData(c));
    }
    using Operation = std::function<bool(BSplineSurface&, std::string&)>;
    // An off-centre parameter inside the range: 0.37 on 0 to 1, and 4.11 on 3 to 6.
    const auto midU = [](const BSplineSurface& s) {
        const std::vector<double> r = s.getParamRanges();
        return r[0] + 0.37 * (r[1] - r[0]);
    };
    const auto midV = [](const BSplineSurface& s) {
        const std::vector<double> r = s.getParamRanges();
        return r[2] + 0.61 * (r[3] - r[2]);
    };
    const std::vector<std::pair<std::string, Operation>> operations = {
        {"insert U",
         [&](BSplineSurface& s, std::string& r) { return s.insertSurfaceKnot(D::U, midU(s), r); }},
        {"insert V",
         [&](BSplineSurface& s, std::string& r) { return s.insertSurfaceKnot(D::V, midV(s), r); }},
        {"elevate U by 1",
         [](BSplineSurface& s, std::string& r) { return s.elevateDegree(D::U, 1, r); }},
        {"elevate V by 2",
         [](BSplineSurface& s, std::string& r) { return s.elevateDegree(D::V, 2, r); }},
        {"refine U into 3", [](BSplineSurface& s, std::string& r) { return s.refine(D::U, 3, r); }},
        {"refine V into 2", [](BSplineSurface& s, std::string& r) { return s.refine(D::V, 2, r); }},
    };
    for (const auto& [name, data] : surfaces) {
        const BSplineSurface before(data);
        ASSERT_TRUE(before.isRational()) << name;
        const double size = sizeOf(before);
        for (const auto& [operationName, operation] : operations) {
            SCOPED_TRACE(name + ": " + operationName);
            BSplineSurface s(data);
            std::string reason;
            ASSERT_TRUE(operation(s, reason)) << reason;
            EXPECT_TRUE(s.isUsable()) << s.unusableReason();
            EXPECT_LT(largestGap(before, s), 1e-12 * size);
            // Read after the operation, because the new control points change the size in the
            // written header. The counts come as columns first, while the text names rows first.
            const auto [columns, rows] = s.getControlPointCounts();
            EXPECT_NE(s.toFileText().find("weights[" + std::to_string(rows) + "][" +
                                          std::to_string(columns) + "] = \n"),
                      std::string::npos);
        }
        const std::vector<double> r = before.getParamRanges();
        std::string reason;
        for (D d : {D::U, D::V}) {
            SCOPED_TRACE(name + (d == D::U ? ": reverse U" : ": reverse V"));
            BSplineSurface s(data);
            ASSERT_TRUE(s.reverse(d, reason)) << reason;
            EXPECT_LT(largestGap(before, s,
                                 [&](ParamPoint p) {
                                     // Reversal keeps the range and mirrors the parameter within
                                     // it: on -2 to 3, u = -2 of the result is u = 3 of the
                                     // original.
                                     return d == D::U ? ParamPoint{r[0] + r[1] - p.u, p.v}
                                                      : ParamPoint{p.u, r[2] + r[3] - p.v};
                                 }),
                      1e-12 * size);
        }
        BSplineSurface swapped(data);
        ASSERT_TRUE(swapped.swapDirections(reason)) << reason;
        EXPECT_LT(largestGap(before, swapped,
                             [](ParamPoint p) {
                                 // After the swap, U of the result is V of the original, so the
                                 // parameters change places.
                                 return ParamPoint{p.v, p.u};
                             }),
                  1e-12 * size);
        EXPECT_NE(swapped.toFileText().find("weights["), std::string::npos);
    }
}

// First removes what was just inserted, then tries a removal that would really change the surface,
// once with a small tolerance and once with a large one.
TEST(RationalShapeOperations, RemovalUndoesInsertionAndMeasuresTheRationalSurface) {
    const SurfaceFileData cylinder = example("quarter_cylinder.dat");
    BSplineSurface s(cylinder);
    std::string reason;
    ASSERT_TRUE(s.insertSurfaceKnot(D::U, 0.25, reason));
    ASSERT_TRUE(s.insertSurfaceKnot(D::U, 0.25, reason));
    // Both copies of the inserted knot go in one call. The knots must then equal the file's
    // exactly, while points and weights may differ by rounding.
    ASSERT_TRUE(s.removeKnot(D::U, 0.25, 2, s.defaultRemovalTolerance(), reason)) << reason;
    EXPECT_EQ(s.getKnotsU(), cylinder.knotsU);
    const ControlGrid g = s.getGrid();
    const WeightGrid w = s.getWeights();
    for (std::size_t j = 0; j < g.size(); ++j) {
        for (std::size_t i = 0; i < g[j].size(); ++i) {
            EXPECT_LT(distance(g[j][i], cylinder.grid[j][i]), 1e-12 * kRadius);
            EXPECT_NEAR(w[j][i], cylinder.weights[j][i], 1e-14);
        }
    }
    // A knot the surface needs once a weight beside it changed: the refusal names how far the
    // surface would move, more than the tolerance, and nothing changes.
    BSplineSurface sphere(example("sphere_octant.dat"));
    ASSERT_TRUE(sphere.insertSurfaceKnot(D::V, 0.5, reason));
    // The inserted knot was redundant only while the points and weights around it kept the
    // relation insertion gave them. Lowering one weight by a tenth breaks it, so removal now moves
    // the surface.
    ASSERT_TRUE(sphere.setWeight(1, 1, 0.9 * sphere.getWeight(1, 1)));
    // The written text serves as a snapshot that shows whether the refused removal altered the
    // data.
    const std::string text = sphere.toFileText();
    EXPECT_FALSE(sphere.removeKnot(D::V, 0.5, 1, 1e-6, reason));
    EXPECT_NE(reason.find("would move the surface by"), std::string::npos) << reason;
    EXPECT_EQ(sphere.toFileText(), text);
    // With room for the move it goes, and the weights stay above 0.
    ASSERT_TRUE(sphere.removeKnot(D::V, 0.5, 1, 1e3, reason)) << reason;
    EXPECT_TRUE(sphere.isUsable()) << sphere.unusableReason();
    // The knot 0.5 is gone, leaving a single span of order 3.
    EXPECT_EQ(sphere.getKnotsV(), (KnotVector{0, 0, 0, 1, 1, 1}));
}

} // namespace

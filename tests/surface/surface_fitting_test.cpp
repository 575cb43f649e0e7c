// Tests of fitting over a table of known surfaces: interpolation through every point, least
// squares that gives a plane back, scattered recovery within the noise, rebuild to the same
// counts giving the original back, and each refusal with its reason.
#include "surface/surface_fitting.h"

#include "surface/bspline_surface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <random>
#include <string>

namespace {

// Grids are indexed grid[j][i], rows along v and columns along u, so U needs columns + ou knots
// and V needs rows + ov. Weights left empty mean none are given; otherwise they have the shape of
// the grid.
SurfaceFileData surfaceData(int ou, int ov, KnotVector U, KnotVector V, ControlGrid grid,
                            WeightGrid weights = {}) {
    SurfaceFileData d;
    d.orderU = ou;
    d.orderV = ov;
    d.knotsU = std::move(U);
    d.knotsV = std::move(V);
    d.grid = std::move(grid);
    d.weights = std::move(weights);
    return d;
}

// A tilted plane, bilinear over [-40, 60] x [-30, 30].
SurfaceFileData plane() {
    // The fourth corner keeps the net flat: from (-40, -30, 5) the u edge adds (100, 0, 20) and
    // the v edge (0, 60, -12), which together reach (60, 30, 13).
    return surfaceData(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1},
                       {{{-40, -30, 5}, {60, -30, 25}}, {{-40, 30, -7}, {60, 30, 13}}});
}

// Bicubic with interior knots (one of them double) on a 7 x 6 net of heights.
SurfaceFileData bicubic() {
    ControlGrid grid;
    for (int j = 0; j < 6; ++j) {
        std::vector<Point3> row;
        for (int i = 0; i < 7; ++i) {
            row.emplace_back(15.0 * i, 12.0 * j, 8.0 * std::sin(1.3 * i) * std::cos(0.9 * j));
        }
        grid.push_back(row);
    }
    // 7 columns with order 4 take 11 knots in u, and 6 rows with order 4 take 10 in v. The double
    // knot at 0.5 leaves the cubic only one continuous derivative there.
    return surfaceData(4, 4, {0, 0, 0, 0, 0.3, 0.5, 0.5, 1, 1, 1, 1},
                       {0, 0, 0, 0, 0.4, 0.7, 1, 1, 1, 1}, grid);
}

// A quarter of a cylinder of radius 50, exact (rational across).
SurfaceFileData cylinder() {
    // The cosine of 45 degrees, half the angle of the arc: with this middle weight a quadratic arc
    // over 90 degrees is an exact circle.
    const double h = std::sqrt(0.5);
    return surfaceData(
        3, 2, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1},
        {{{0, -50, 50}, {50, -50, 50}, {50, -50, 0}}, {{0, 50, 50}, {50, 50, 50}, {50, 50, 0}}},
        {{1, h, 1}, {1, h, 1}});
}

// size is the scale of the tolerances: 1e-11 of 120 allows a deviation of 1.2e-9.
struct Known {
    const char* name;
    SurfaceFileData (*make)();
    double size;
};
const Known kKnown[] = {
    {"plane", plane, 120}, {"bicubic", bicubic, 120}, {"cylinder", cylinder, 120}};

// rows x columns points of the surface at uniform parameters.
FitGrid sampleGrid(const SurfaceFileData& d, int rows, int columns) {
    const BSplineSurface s{SurfaceFileData(d)};
    FitGrid g;
    g.rows = rows;
    g.columns = columns;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Points are stored row by row, so row r, column c has index r * columns + c. Both
            // counts must be at least 2, because the parameter step divides by the count less one.
            g.points.push_back(s.pointAt(static_cast<double>(c) / (columns - 1),
                                         static_cast<double>(r) / (rows - 1)));
        }
    }
    return g;
}

// The distance of the surface's own point at (u, v) from the surface d, by closest point.
double distanceFrom(const SurfaceFileData& d, const Point3& p) {
    // std::min keeps best when the new value is not a number, so if no start yields a distance the
    // result stays infinite and the callers' upper bounds fail.
    double best = INFINITY;
    // Several starts, so that a local search cannot stop at a far edge.
    for (double u : {0.1, 0.5, 0.9}) {
        for (double v : {0.1, 0.5, 0.9}) {
            best = std::min(best, fittingClosestPoint(d, p, u, v));
        }
    }
    return best;
}

TEST(Fitting, InterpolationGoesThroughEveryPoint) {
    for (const Known& k : kKnown) {
        for (FitParameterization kind :
             {FitParameterization::ChordLength, FitParameterization::Centripetal,
              FitParameterization::Uniform}) {
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(static_cast<int>(kind)));
            const FitGrid g = sampleGrid(k.make(), 9, 12);
            FitOptions o;
            o.parameterization = kind;
            FitResult r;
            std::string reason;
            ASSERT_TRUE(interpolateGrid(g, o, r, reason)) << reason;
            // Interpolation takes one control point for each data point, so the 9 rows and 12
            // columns of data come back as the shape of the net.
            EXPECT_EQ(r.surface.grid.size(), 9u);
            EXPECT_EQ(r.surface.grid[0].size(), 12u);
            EXPECT_LT(r.maxDeviation, 1e-11 * k.size);
            const BSplineSurface fitted{SurfaceFileData(r.surface)};
            ASSERT_TRUE(fitted.isUsable()) << fitted.unusableReason();
            // The corner and a middle point, evaluated by the editor's own evaluation.
            EXPECT_LT(length(fitted.pointAt(0, 0) - g.at(0, 0)), 1e-11 * k.size);
            // Parameters (1, 1) belong to the last row and column, 8 and 11 counted from zero, so
            // this is the corner opposite the one above.
            EXPECT_LT(length(fitted.pointAt(1, 1) - g.at(8, 11)), 1e-11 * k.size);
        }
    }
}

TEST(Fitting, InterpolationLowersTheOrdersToTheCounts) {
    FitOptions o;
    // An order cannot exceed the number of control points in its direction. Order 6 over 5 columns
    // has to come down to 5, and orderV, left at its default, has to end at 3 for the 3 rows.
    o.orderU = 6;
    FitResult r;
    std::string reason;
    ASSERT_TRUE(interpolateGrid(sampleGrid(bicubic(), 3, 5), o, r, reason)) << reason;
    EXPECT_EQ(r.surface.orderU, 5);
    EXPECT_EQ(r.surface.orderV, 3);
    EXPECT_LT(r.maxDeviation, 1e-10);
}

TEST(Fitting, LeastSquaresOfAPlaneGivesThePlaneBack) {
    const FitGrid g = sampleGrid(plane(), 30, 40);
    FitOptions o;
    o.countU = 6;
    o.countV = 5;
    // The second pass checks that smoothing leaves a plane alone: with 0.5 the result must be as
    // flat as with none.
    for (double smoothing : {0.0, 0.5}) {
        o.smoothing = smoothing;
        FitResult r;
        std::string reason;
        ASSERT_TRUE(approximateGrid(g, o, r, reason)) << reason;
        EXPECT_LT(r.maxDeviation, 1e-10);
        // Off the data too: every control point lies on the plane.
        const Point3 n = cross(Point3(100, 0, 20), Point3(0, 60, -12));
        for (const auto& row : r.surface.grid) {
            for (const Point3& p : row) {
                // n is the cross product of the plane's two edges, so the dot product with its
                // unit vector is the signed distance from the plane through the first corner.
                EXPECT_NEAR(dot(p - Point3(-40, -30, 5), normalized(n)), 0.0, 1e-9);
            }
        }
    }
}

TEST(Fitting, CorrectionAndReweightingNeverWorsenTheLeastSquares) {
    const FitGrid g = sampleGrid(bicubic(), 60, 70);
    FitOptions o;
    o.countU = 8;
    o.countV = 7;
    o.correctionRounds = 0;
    o.minimaxRounds = 0;
    FitResult plain, corrected;
    std::string reason;
    ASSERT_TRUE(approximateGrid(g, o, plain, reason)) << reason;
    // The braces repeat the orders 4 x 4 and the counts 8 x 7 and leave the rounds at their
    // defaults, so the two fits differ in the rounds alone.
    ASSERT_TRUE(approximateGrid(g, FitOptions{4, 4, 8, 7}, corrected, reason)) << reason;
    EXPECT_LE(corrected.maxDeviation, plain.maxDeviation);
    // The 8 x 7 net must not reproduce the samples exactly, or the comparison above would say
    // nothing about the rounds.
    EXPECT_GT(plain.maxDeviation, 0.0);
    EXPECT_LE(corrected.rmsDeviation, corrected.maxDeviation);
    // The deviation is by closest point: no data point is farther from the surface.
    for (std::size_t k = 0; k < g.points.size(); k += 97) {
        EXPECT_LE(distanceFrom(corrected.surface, g.points[k]), corrected.maxDeviation * 1.0001);
    }
}

TEST(Fitting, ScatteredPointsAreRecoveredWithinTheNoise) {
    const BSplineSurface original{bicubic()};
    // The fixed seed gives the same points on every run with the same standard library, so the
    // bounds below do not pass or fail by chance.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double sigma = 0.1; // 1e-3 of the size
    std::normal_distribution<double> noise(0.0, sigma);
    std::vector<Point3> points;
    for (int k = 0; k < 8000; ++k) {
        points.push_back(original.pointAt(unit(random), unit(random)) +
                         Point3(noise(random), noise(random), noise(random)));
    }
    FitOptions o;
    o.countU = 9;
    o.countV = 8;
    // A flat base over the data, in the same directions.
    const SurfaceFileData base = surfaceData(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1},
                                             {{{0, 0, 0}, {90, 0, 0}}, {{0, 60, 0}, {90, 60, 0}}});
    // A null base makes the fit find its own plane from the points; the second pass hands it one.
    // Both must meet the same bounds.
    for (const SurfaceFileData* b : {static_cast<const SurfaceFileData*>(nullptr),
                                     static_cast<const SurfaceFileData*>(&base)}) {
        SCOPED_TRACE(b == nullptr ? "plane of the points" : "base surface");
        FitResult r;
        std::string reason;
        ASSERT_TRUE(fitScattered(points, o, b, r, reason)) << reason;
        // Noise of sigma in each coordinate: sigma off the surface on average.
        EXPECT_LT(r.rmsDeviation, 1.5 * sigma);
        EXPECT_GE(r.rounds, 1);
        // The points of the original without noise lie on the fit.
        for (double u : {0.2, 0.5, 0.8}) {
            EXPECT_LT(distanceFrom(r.surface, original.pointAt(u, 0.6)), 3 * sigma);
        }
    }
}

TEST(Fitting, RebuildToTheOriginalCountsGivesTheOriginalBack) {
    const SurfaceFileData d = bicubic();
    FitOptions o;
    // These are the counts of the original net, 7 columns and 6 rows.
    o.countU = 7;
    o.countV = 6;
    FitResult r;
    std::string reason;
    ASSERT_TRUE(rebuildSurface(d, o, r, reason)) << reason;
    // The knots must match exactly, the double one at 0.5 included. Over equal knots and orders a
    // surface has one net only, which is why the control points can be compared one by one.
    EXPECT_EQ(r.surface.knotsU, d.knotsU);
    for (std::size_t j = 0; j < d.grid.size(); ++j) {
        for (std::size_t i = 0; i < d.grid[j].size(); ++i) {
            EXPECT_LT(length(r.surface.grid[j][i] - d.grid[j][i]), 1e-9);
        }
    }
    EXPECT_LT(r.maxDeviation, 1e-9);
}

TEST(Fitting, RebuildWithinAToleranceTakesTheFewestPoints) {
    const SurfaceFileData d = cylinder();
    FitOptions o;
    FitResult coarse, fine;
    std::string reason;
    ASSERT_TRUE(rebuildWithinTolerance(d, o, 0.05, coarse, reason)) << reason;
    ASSERT_TRUE(rebuildWithinTolerance(d, o, 0.001, fine, reason)) << reason;
    EXPECT_LE(coarse.maxDeviation, 0.05);
    EXPECT_LE(fine.maxDeviation, 0.001);
    // The cylinder curves along u, so the tighter tolerance has to show in the number of columns.
    EXPECT_LT(coarse.surface.grid[0].size(), fine.surface.grid[0].size());
    // One fewer point a way misses the tolerance.
    o.countU = static_cast<int>(coarse.surface.grid[0].size()) - 1;
    o.countV = static_cast<int>(coarse.surface.grid.size()) - 1;
    FitResult fewer;
    ASSERT_TRUE(rebuildSurface(d, o, fewer, reason)) << reason;
    EXPECT_GT(fewer.maxDeviation, 0.05);

    // Doubles near 50 are about 7e-15 apart, so a tolerance of 1e-14 on this radius is beyond what
    // rounding allows and the search must give up.
    EXPECT_FALSE(rebuildWithinTolerance(d, o, 1e-14, fine, reason));
    EXPECT_NE(reason.find("no rebuild up to"), std::string::npos) << reason;
}

TEST(Fitting, RefusesWithTheReason) {
    FitGrid line;
    line.rows = 3;
    line.columns = 4;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The 12 points run from x = 0 to x = 11 without repeating, so the refusal is for
            // lying on a line and not for coinciding.
            line.points.emplace_back(c + 4 * r, 0, 0);
        }
    }
    FitGrid same = line;
    for (Point3& p : same.points) {
        p = Point3(1, 2, 3);
    }
    FitGrid duplicate = sampleGrid(bicubic(), 4, 5);
    for (int r = 0; r < 4; ++r) {
        // Column 1 is copied over column 2 in each of the four rows. The expected message counts
        // from one and calls them points 2 and 3.
        duplicate.points[static_cast<std::size_t>(r * 5 + 2)] =
            duplicate.points[static_cast<std::size_t>(r * 5 + 1)];
    }
    // Sampled with two rows and then cut to the first five points, since sampleGrid would divide
    // by zero for a single row.
    FitGrid oneRow = sampleGrid(bicubic(), 2, 5);
    oneRow.rows = 1;
    oneRow.points.resize(5);
    FitGrid fine = sampleGrid(bicubic(), 6, 8);
    FitGrid nan = fine;
    nan.points[3].y = NAN;

    FitOptions interpolate;
    FitOptions tooMany;
    // Only u is over the limit, 9 against 8 columns, while 4 against 6 rows would do: one
    // direction is enough for a refusal.
    tooMany.countU = 9;
    tooMany.countV = 4;
    FitOptions orderOne;
    orderOne.orderU = 1;
    // The table holds references, so the grids and options above must outlive it.
    const struct {
        const char* name;
        const FitGrid& grid;
        const FitOptions& options;
        const char* reason;
    } cases[] = {
        {"one line", line, interpolate, "all the points lie on one line"},
        {"one point", same, interpolate, "all the points coincide"},
        {"zero step", duplicate, interpolate,
         "points 2 and 3 of every row coincide: no chord-length parameters"},
        {"one row", oneRow, interpolate, "at least 2 rows"},
        {"not finite", nan, interpolate, "not all finite"},
        {"more control points", fine, tooMany,
         "9 x 4 control points are more than the grid's points (8 x 6)"},
        {"order 1", fine, orderOne, "the orders must lie in 2 .. 26"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FitResult r;
        std::string reason;
        // A zero countU selects interpolation. Of these options only tooMany sets counts, so its
        // case alone goes to the least squares.
        const bool ok = c.options.countU == 0 ? interpolateGrid(c.grid, c.options, r, reason)
                                              : approximateGrid(c.grid, c.options, r, reason);
        EXPECT_FALSE(ok);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }

    FitOptions scattered;
    scattered.countU = 5;
    scattered.countV = 5;
    FitResult r;
    std::string reason;
    EXPECT_FALSE(fitScattered(std::vector<Point3>(fine.points.begin(), fine.points.begin() + 20),
                              scattered, nullptr, r, reason));
    EXPECT_EQ(reason, "5 x 5 = 25 control points are more than the 20 points");
    // These 12 points are also fewer than the 25 control points, so the exact reason below fixes
    // the order of the checks: points on one line are reported before the count.
    EXPECT_FALSE(fitScattered(line.points, scattered, nullptr, r, reason));
    EXPECT_EQ(reason, "all the points lie on one line");
    SurfaceFileData broken = bicubic();
    broken.grid[2][3].x = NAN;
    EXPECT_FALSE(rebuildSurface(broken, scattered, r, reason));
    // rfind from position 0 can match only at the start, so this checks the prefix and leaves the
    // detail after it free.
    EXPECT_EQ(reason.rfind("the surface cannot be rebuilt: ", 0), 0u) << reason;
}

TEST(Fitting, ClosestPointFindsTheFootOfThePerpendicular) {
    const SurfaceFileData c = cylinder();
    // The axis is the y axis: a point at radius 30 lies 20 inside.
    double u = 0.5, v = 0.5;
    const double d =
        fittingClosestPoint(c, Point3(30 * std::sqrt(0.5), 10, 30 * std::sqrt(0.5)), u, v);
    // The point lies at 45 degrees, under the middle of the arc, and 50 - 30 = 20. Its height y =
    // 10 over [-50, 50] gives v = 60 / 100 = 0.6.
    EXPECT_NEAR(d, 20.0, 1e-9);
    EXPECT_NEAR(v, 0.6, 1e-9);
    // Beyond the edge, the edge's nearest point.
    u = 0.5;
    v = 0.5;
    EXPECT_NEAR(fittingClosestPoint(c, Point3(0, 80, 50), u, v), 30.0, 1e-9);
    // The surface ends at y = 50, which is 30 short of the point, and v must stop exactly at the
    // end of the domain.
    EXPECT_EQ(v, 1.0);
}

} // namespace

namespace {

TEST(Fitting, ACancelledFitStopsWithItsReasonAndAFinishedOneCountsEveryPass) {
    const FitGrid grid = sampleGrid(bicubic(), 30, 40);
    // The flag is set before any fit starts, so each of them has to notice it and return false.
    // least is copied after the pointer is stored and therefore watches the same flag.
    std::atomic<bool> cancel{true};
    FitOptions o;
    o.cancel = &cancel;
    FitOptions least = o;
    least.countU = 8;
    least.countV = 7;
    const struct {
        const char* name;
        // The fits take different arguments, so each is wrapped to a common signature. The lambdas
        // capture by reference and use the grid and options above.
        std::function<bool(FitResult&, std::string&)> fit;
    } table[] = {
        {"interpolation",
         [&](FitResult& r, std::string& why) { return interpolateGrid(grid, o, r, why); }},
        {"least squares",
         [&](FitResult& r, std::string& why) { return approximateGrid(grid, least, r, why); }},
        {"scattered",
         [&](FitResult& r, std::string& why) {
             return fitScattered(grid.points, least, nullptr, r, why);
         }},
        {"rebuild",
         [&](FitResult& r, std::string& why) { return rebuildSurface(bicubic(), least, r, why); }},
        {"rebuild within a tolerance",
         [&](FitResult& r, std::string& why) {
             return rebuildWithinTolerance(bicubic(), o, 1e-3, r, why);
         }},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        FitResult r;
        std::string reason;
        EXPECT_FALSE(c.fit(r, reason));
        EXPECT_EQ(reason, kFitCancelled);
    }

    // Not cancelled: whole passes over the points, at least the fit and its projection.
    cancel = false;
    std::atomic<std::uint64_t> progress{0};
    least.progress = &progress;
    FitResult r;
    std::string reason;
    ASSERT_TRUE(fitScattered(grid.points, least, nullptr, r, reason)) << reason;
    const std::uint64_t n = grid.points.size();
    EXPECT_EQ(progress % n, 0u) << progress;
    // Two passes over the points for the first fit and two for each round: with 1200 points and
    // one round, at least 4800.
    EXPECT_GE(progress, 2 * n * static_cast<std::uint64_t>(1 + r.rounds));
}

} // namespace

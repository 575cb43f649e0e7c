// The surface on a lattice of samples: points, normals and curvatures against closed forms, the
// closing edges, singular samples and the shading lattice's size.
#include "surface/surface_samples.h"

#include "render/colour_map.h"
#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Every sample of a 9 x 7 lattice of the whole domain.
std::vector<SampleValues> sampleAll(const BSplineSurface& s, int columns = 9, int rows = 7) {
    const std::vector<double> r = s.getParamRanges();
    std::vector<SampleValues> all;
    EXPECT_TRUE(sampleLattice(
        s, latticeParams(r[0], r[1], columns), latticeParams(r[2], r[3], rows),
        [&](int, const SampleValues* row) { all.insert(all.end(), row, row + columns); }));
    return all;
}

TEST(LatticeSamples, CurvaturesOfKnownSurfaces) {
    struct Case {
        const char* name;
        SurfaceFileData data;
        // K and H at (x, y) for the upward normal; the point's z.
        double (*gaussian)(double x, double y);
        double (*mean)(double x, double y);
        double (*height)(double x, double y);
    };
    const Case cases[] = {
        {"plane", flatData(), [](double, double) { return 0.0; },
         [](double, double) { return 0.0; }, [](double, double) { return 0.0; }},
        {"saddle z = xy", saddleData(),
         [](double x, double y) { return -1 / std::pow(1 + x * x + y * y, 2); },
         [](double x, double y) { return -x * y / std::pow(1 + x * x + y * y, 1.5); },
         [](double x, double y) { return x * y; }},
        {"paraboloid z = x^2 + y^2", paraboloidData(),
         [](double x, double y) { return 4 / std::pow(1 + 4 * x * x + 4 * y * y, 2); },
         [](double x, double y) {
             return (2 + 4 * x * x + 4 * y * y) / std::pow(1 + 4 * x * x + 4 * y * y, 1.5);
         },
         [](double x, double y) { return x * x + y * y; }},
    };
    for (const Case& c : cases) {
        const BSplineSurface s(c.data);
        for (const SampleValues& v : sampleAll(s)) {
            ASSERT_TRUE(v.regular) << c.name;
            const double x = v.point.x;
            const double y = v.point.y;
            EXPECT_NEAR(v.point.z, c.height(x, y), 1e-12) << c.name;
            EXPECT_NEAR(v.gaussian, c.gaussian(x, y), 1e-12) << c.name << " at " << x << ", " << y;
            EXPECT_NEAR(v.mean, c.mean(x, y), 1e-12) << c.name << " at " << x << ", " << y;
            EXPECT_NEAR(v.k1 * v.k2, v.gaussian, 1e-12) << c.name;
            EXPECT_LE(v.k1, v.k2) << c.name;
            EXPECT_NEAR(length(v.normal), 1, 1e-12) << c.name;
            EXPECT_GT(v.normal.z, 0) << c.name;
        }
    }
}

TEST(LatticeSamples, MapsOfKnownSurfaces) {
    // The shading lattice coloured by K: one neutral colour and a legend of 0 on the plane,
    // red (K > 0) on every sample of the paraboloid, blue (K < 0) on the saddle; the legend's
    // range is the 98th percentile of |K|.
    struct Case {
        const char* name;
        SurfaceFileData data;
        int sign;
    };
    const Case cases[] = {{"plane", flatData(), 0},
                          {"paraboloid", paraboloidData(), 1},
                          {"saddle", saddleData(), -1}};
    for (const Case& c : cases) {
        const LatticeSamples samples = shadingSamples(BSplineSurface(c.data));
        ASSERT_FALSE(samples.empty()) << c.name;
        EXPECT_EQ(samples.singular, 0u) << c.name;
        const ValueColours k = colourByValue(samples.gaussian, "Gaussian Curvature");
        const ValueColours h = colourByValue(samples.mean, "Mean Curvature");
        EXPECT_EQ(k.legend.high, magnitudePercentile(samples.gaussian, 0.98)) << c.name;
        EXPECT_EQ(k.legend.low, -k.legend.high) << c.name;
        for (std::size_t i = 0; i < samples.gaussian.size(); ++i) {
            const Rgb colour = k.colours[i];
            if (c.sign == 0) {
                EXPECT_EQ(samples.gaussian[i], 0) << c.name;
                EXPECT_EQ(samples.mean[i], 0) << c.name;
                EXPECT_EQ(colour, divergingColour(0, 0)) << c.name;
            } else {
                EXPECT_EQ(samples.gaussian[i] > 0 ? 1 : -1, c.sign) << c.name << " sample " << i;
                EXPECT_EQ(colour.r > colour.b ? 1 : -1, c.sign) << c.name << " sample " << i;
            }
        }
        if (c.sign == 0) {
            EXPECT_EQ(k.legend.high, 0) << c.name;
            EXPECT_EQ(h.legend.high, 0) << c.name;
        }
    }
    // z = x^2 + y^2: K = 4 / (1 + 4 r^2)^2 is largest, 4, at the centre, and 98 % of the
    // samples lie where it is smaller.
    const LatticeSamples bowl = shadingSamples(BSplineSurface(paraboloidData()));
    const double range = colourByValue(bowl.gaussian, "K").legend.high;
    EXPECT_GT(range, 0.5);
    EXPECT_LT(range, 4.0);
}

TEST(LatticeSamples, AgreeWithTheFrameInsideAndOnTheClosingEdges) {
    // Cubic in both directions with interior knots, so that the lattice crosses spans.
    const ControlGrid grid = makeGrid(
        6, 7, [](int i, int j) { return std::sin(0.9 * i) * std::cos(0.7 * j) + 0.05 * i * j; });
    BSplineSurface s(makeData(4, 4, {}, {}, grid));
    const std::vector<double> us = latticeParams(0, 1, 5);
    const std::vector<double> vs = latticeParams(0, 1, 4);
    std::vector<SampleValues> all;
    sampleLattice(s, us, vs, [&](int, const SampleValues* row) {
        all.insert(all.end(), row, row + us.size());
    });
    ASSERT_EQ(all.size(), us.size() * vs.size());
    for (std::size_t j = 0; j < vs.size(); ++j) {
        for (std::size_t i = 0; i < us.size(); ++i) {
            const SampleValues& v = all[j * us.size() + i];
            s.setEvalPoint({us[i], vs[j]});
            s.refreshFrame();
            const FrameCurvature c = s.getFrameCurvature();
            ASSERT_TRUE(c.computed);
            EXPECT_NEAR(distance(v.point, s.getSurfacePoint()), 0, 1e-12);
            EXPECT_NEAR(distance(v.normal, s.getUnitNormal()), 0, 1e-12);
            EXPECT_NEAR(v.k1, c.k1, 1e-9);
            EXPECT_NEAR(v.k2, c.k2, 1e-9);
        }
    }
    freeAllDisplayObjects();
}

TEST(LatticeSamples, ZeroNormalIsSingularAndLeftOut) {
    // Row 0 collapsed to one point: dS/du vanishes along v = 0.
    const BSplineSurface s(
        makeData(2, 2, {}, {}, {{{0, 0, 0}, {0, 0, 0}}, {{-1, 1, 0}, {1, 1, 0}}}));
    const std::vector<SampleValues> all = sampleAll(s, 5, 3);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(all[i].regular);
        EXPECT_TRUE(std::isnan(all[i].gaussian));
        EXPECT_EQ(length(all[i].normal), 0);
        EXPECT_TRUE(all[5 + i].regular);
    }
}

TEST(LatticeSamples, ShadingLatticeIsAtLeastAsFineAsTheCurves) {
    // Lines at the curves' own parameters: (c + 1) m intervals, m the fewest giving 33 lines.
    EXPECT_EQ(shadingLines(40), 42);
    EXPECT_EQ(shadingLines(3), 33);
    EXPECT_EQ(shadingLines(0), 33);
    EXPECT_EQ(shadingLines(-5), 33);
    EXPECT_EQ(shadingLines(20), 43);
    EXPECT_EQ(shadingLines(5000), 1025);

    BSplineSurface s(saddleData());
    s.setIsocurveCounts(40, 3);
    const LatticeSamples samples = shadingSamples(s);
    EXPECT_EQ(samples.columns, 42);
    EXPECT_EQ(samples.rows, 33);
    ASSERT_EQ(samples.points.size(), 42u * 33u);
    EXPECT_EQ(samples.singular, 0u);
    // The last sample is the corner (uMax, vMax).
    EXPECT_NEAR(distance(samples.points.back(), {1, 1, 1}), 0, 1e-12);

    s.reset();
    EXPECT_TRUE(shadingSamples(s).empty());
}

} // namespace

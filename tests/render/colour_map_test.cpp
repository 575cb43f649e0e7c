// The diverging colour map, its percentile range and legend, and the zebra coordinates.
#include "render/colour_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace {

TEST(ColourMap, PercentileOfMagnitudesByNearestRank) {
    struct Case {
        std::vector<double> values;
        double fraction;
        double expected;
    };
    std::vector<double> hundred(100);
    std::iota(hundred.begin(), hundred.end(), 1.0);
    std::vector<double> spiked(99, 1.0);
    spiked.push_back(-1e9);
    const Case cases[] = {
        {hundred, 0.98, 98},
        {hundred, 1.0, 100},
        {hundred, 0.0, 1},
        // Magnitudes: the sign does not count, and one spike in a hundred stays out.
        {{-3, 2, -1}, 0.98, 3},
        {spiked, 0.98, 1},
        // Values that are not numbers do not count.
        {{NAN, 5, INFINITY, -2}, 0.5, 2},
        {{}, 0.98, 0},
        {{NAN}, 0.98, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(magnitudePercentile(c.values, c.fraction), c.expected)
            << c.values.size() << " values, " << c.fraction;
    }
    EXPECT_EQ(percentileRank(50, 0.98), 49u);
    EXPECT_EQ(percentileRank(1, 0.98), 1u);
    EXPECT_EQ(percentileRank(0, 0.98), 0u);
}

TEST(ColourMap, DivergingAboutZero) {
    const Rgb neutral = divergingColour(0, 1);
    EXPECT_EQ(neutral, (Rgb{247, 247, 247}));
    // Blue below, red above, the ends beyond the range.
    EXPECT_GT(divergingColour(-0.7, 1).b, divergingColour(-0.7, 1).r);
    EXPECT_GT(divergingColour(0.7, 1).r, divergingColour(0.7, 1).b);
    EXPECT_EQ(divergingColour(5, 2), divergingColour(2, 2));
    EXPECT_EQ(divergingColour(-5, 2), divergingColour(-2, 2));
    // The same fraction of the range gives the same colour whatever the range.
    EXPECT_EQ(divergingColour(0.25, 1), divergingColour(25, 100));
    EXPECT_EQ(divergingColour(NAN, 1), kNoValueColour);
    // Nothing but zero: one colour, no division by zero.
    EXPECT_EQ(divergingColour(0, 0), neutral);
    EXPECT_EQ(divergingColour(3, 0), neutral);
}

TEST(ColourMap, RangeAndLegendFromTheValues) {
    struct Case {
        const char* what;
        std::vector<double> values;
        double range;
    };
    std::vector<double> spiked(200, 0.5);
    spiked[17] = 40.0;
    std::vector<double> mostlyZero(100, 0.0);
    mostlyZero[3] = -2.0;
    const Case cases[] = {
        {"one spike in two hundred stays out of the range", spiked, 0.5},
        {"all zero", std::vector<double>(10, 0.0), 0.0},
        {"the percentile is zero: the largest value sets it", mostlyZero, 2.0},
        {"no value at all", {NAN, NAN}, 0.0},
    };
    for (const Case& c : cases) {
        const ValueColours coloured = colourByValue(c.values, "Mean Curvature");
        ASSERT_EQ(coloured.colours.size(), c.values.size()) << c.what;
        EXPECT_EQ(coloured.legend.name, "Mean Curvature");
        EXPECT_EQ(coloured.legend.low, -c.range) << c.what;
        EXPECT_EQ(coloured.legend.high, c.range) << c.what;
        ASSERT_FALSE(coloured.legend.bar.empty());
        EXPECT_EQ(coloured.legend.bar.front(), divergingColour(-c.range, c.range)) << c.what;
        EXPECT_EQ(coloured.legend.bar.back(), divergingColour(c.range, c.range)) << c.what;
    }
    const ValueColours zero = colourByValue(std::vector<double>(10, 0.0), "K");
    for (const Rgb& c : zero.colours) {
        EXPECT_EQ(c, zero.colours.front());
    }
    EXPECT_EQ(std::signbit(zero.legend.low), false) << "a legend of 0, not -0";
    // The spike takes the end colour, the rest that of their own value.
    const ValueColours spike = colourByValue(spiked, "K");
    EXPECT_EQ(spike.colours[17], spike.legend.bar.back());
    EXPECT_EQ(spike.colours[0], spike.legend.bar.back());
}

TEST(ColourMap, ZebraStripesFollowTheNormalAboutX) {
    const std::vector<Point3> normals = {{0, 0, 1},  {1, 0, 0}, {0, 1, 0},
                                         {0, -1, 0}, {0, 0, 0}, {0.6, 0, 0.8}};
    const std::vector<float> s = zebraCoordinates(normals, 8);
    ASSERT_EQ(s.size(), normals.size());
    EXPECT_FLOAT_EQ(s[0], 0);
    // A turn about x does not matter along x: only the normal's y and z count.
    EXPECT_FLOAT_EQ(s[1], 0);
    EXPECT_FLOAT_EQ(s[5], 0);
    // A quarter turn holds 4 of the 8 stripes: two black and white pairs.
    EXPECT_FLOAT_EQ(s[2], 2);
    EXPECT_FLOAT_EQ(s[3], -2);
    EXPECT_FLOAT_EQ(s[4], 0);
}

} // namespace

TEST(ColourMap, FixedRangeClampsToTheEndColoursAndMarksTheLegend) {
    const ValueColours c =
        colourByValueInRange({-5.0, 0.0, 0.25, 0.5, 9.0, NAN}, "Deviation", 0.0, 0.5);
    ASSERT_EQ(c.colours.size(), 6u);
    const Rgb low = divergingColour(-1.0, 1.0);
    const Rgb high = divergingColour(1.0, 1.0);
    // Below the range and at its low end: blue; the middle neutral; at and above the top: red.
    EXPECT_EQ(c.colours[0], low);
    EXPECT_EQ(c.colours[1], low);
    EXPECT_EQ(c.colours[2], divergingColour(0.0, 1.0));
    EXPECT_EQ(c.colours[3], high);
    EXPECT_EQ(c.colours[4], high);
    EXPECT_EQ(c.colours[5], kNoValueColour);
    EXPECT_TRUE(c.legend.fixed);
    EXPECT_EQ(c.legend.low, 0.0);
    EXPECT_EQ(c.legend.high, 0.5);
    EXPECT_EQ(c.legend.bar.front(), low);
    EXPECT_EQ(c.legend.bar.back(), high);
    EXPECT_FALSE(colourByValue({1.0}, "K").legend.fixed);
}

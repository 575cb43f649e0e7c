// The weights block of a ".dat" file: what reads, what is refused with its line and reason, and
// that the writer adds the block only to a rational surface, in text that reads back exactly.
#include "io/surface_file_reader.h"
#include "io/surface_file_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Orders 2 and 2, a 2 x 2 grid: the points block ends on line 9.
const std::string kPoints = "2 2\n"
                            "u_knots[4] = 0 0 1 1 \n"
                            "v_knots[4] = 0 0 1 1 \n"
                            "points[2][2] = \n"
                            "0 0 0\n"
                            "1 0 0\n"
                            "\n"
                            "0 1 0\n"
                            "1 1 0\n"
                            "\n";

// Describes the same surface as kPoints, so the writer's text can be compared with that string. An
// empty weight grid means that the surface has no weights.
SurfaceFileData data(WeightGrid weights) {
    SurfaceFileData d;
    d.orderU = 2;
    d.orderV = 2;
    d.knotsU = {0, 0, 1, 1};
    d.knotsV = {0, 0, 1, 1};
    d.grid = {{{0, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {1, 1, 0}}};
    d.weights = std::move(weights);
    return d;
}

TEST(WeightsBlock, ReadsInThePointsLayout) {
    struct Case {
        const char* name;
        std::string block;
    };
    // The three blocks spell the same four weights. In the last one the text after 0.25 is
    // dropped, and the line "ignored" is not read because the fourth weight has already been
    // found.
    const Case cases[] = {
        {"as written", "weights[2][2] = \n1\n0.5\n\n2\n0.25\n\n"},
        {"equals and first weight on the header line", "weights[ 2 ][2] = 1\n0.5\n2\n0.25\n"},
        {"equals on the next line, comments between",
         "# weights\nweights[2][2]\n=\n1\n# half\n0.5\n\n\n2\n0.25 # a quarter\nignored\n"},
    };
    // The case name goes into each message, since the cases share one test and a line number would
    // not tell them apart.
    for (const Case& c : cases) {
        SurfaceFileReader reader;
        ASSERT_TRUE(reader.readText(kPoints + c.block)) << c.name << ": " << reader.error();
        EXPECT_EQ(reader.data.weights, (WeightGrid{{1, 0.5}, {2, 0.25}})) << c.name;
    }
    // Without the block, and with any other line after the points, there are no weights.
    for (const std::string& rest : {std::string(), std::string("anything\nweights[2][2] =\n")}) {
        // In the second text another line stands in front of the weights header, so that header
        // does not count and reading still succeeds.
        SurfaceFileReader reader;
        ASSERT_TRUE(reader.readText(kPoints + rest)) << reader.error();
        EXPECT_TRUE(reader.data.weights.empty());
        EXPECT_EQ(reader.data.grid.size(), 2u);
    }
}

TEST(WeightsBlock, RefusesWithTheLineAndTheReason) {
    struct Case {
        const char* name;
        std::string block;
        int line;
        std::string reason;
    };
    // The header is line 11.
    const Case cases[] = {
        {"zero", "weights[2][2] =\n1\n0\n1\n1\n", 13,
         "weight 2 of row 1 is 0; weights are finite numbers above 0"},
        {"negative zero", "weights[2][2] =\n1\n1\n-0\n1\n", 14, "weight 1 of row 2 is -0"},
        {"negative", "weights[2][2] =\n1\n1\n1\n-0.5\n", 15, "weight 2 of row 2 is -0.5"},
        {"nan", "weights[2][2] =\nnan\n1\n1\n1\n", 12,
         "weight 1 of row 1 is \"nan\"; weights are finite numbers above 0"},
        {"inf", "weights[2][2] =\n1\n1\n1\n-Inf\n", 15, "weight 2 of row 2 is \"-Inf\""},
        {"too large", "weights[2][2] =\n1\n1e400\n", 13, "\"1e400\", which is out of range"},
        {"not a number", "weights[2][2] =\n1\nheavy\n", 13,
         "expected weight 2 of row 1 (a number above 0), found \"heavy\""},
        {"another size", "weights[2][3] =\n1\n1\n1\n1\n1\n1\n", 11,
         "announces 2 x 3 weights, but the points block holds 2 x 2 points"},
        {"cut short", "weights[2][2] =\n1\n1\n1\n", 14,
         "unexpected end of file; expected weight 2 of row 2 (the weights block is cut short)"},
        {"no weight at all", "weights[2][2] =\n", 11,
         "unexpected end of file; expected weight 1 of row 1"},
        {"no second index", "weights[2] =\n1\n1\n1\n1\n", 11, "number of weights per row"},
        {"no equals", "weights[2][2] 1\n1\n1\n1\n", 11, "expected \"=\" after the weights header"},
    };
    for (const Case& c : cases) {
        SurfaceFileReader reader;
        // EXPECT lets the remaining cases run after one has failed.
        EXPECT_FALSE(reader.readText(kPoints + c.block)) << c.name;
        EXPECT_EQ(reader.errorLine(), c.line) << c.name << ": " << reader.error();
        EXPECT_NE(reader.error().find(c.reason), std::string::npos)
            << c.name << ": " << reader.error();
    }
}

TEST(WeightsBlock, WrittenOnlyForARationalSurfaceAndReadBackExactly) {
    // All weights 1 (or none): the polynomial surface's file, byte for byte.
    EXPECT_EQ(surfaceFileText(data({})), kPoints);
    // Weights that are all 1 divide by 1 and change nothing, so the block is left out and the file
    // stays that of the surface without weights.
    EXPECT_EQ(surfaceFileText(data({{1, 1}, {1, 1}})), kPoints);

    const double w = std::sqrt(2.0) / 2;
    // The four weights need many digits or a large negative exponent, and differ from each other,
    // so swapped rows or columns would show.
    const SurfaceFileData rational = data({{1, w}, {1.0 / 3, 1e-300}});
    const std::string text = surfaceFileText(rational);
    EXPECT_EQ(text, kPoints + "weights[2][2] = \n1\n0.7071067811865476\n\n"
                              "0.3333333333333333\n1e-300\n\n");
    SurfaceFileReader reader;
    ASSERT_TRUE(reader.readText(text)) << reader.error();
    // Checked first because the loops below index the rows directly.
    ASSERT_EQ(reader.data.weights.size(), 2u);
    for (std::size_t j = 0; j < 2; ++j) {
        for (std::size_t i = 0; i < 2; ++i) {
            // Comparing the bits as integers shows a difference in the last binary digit, which a
            // printed double could hide.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(reader.data.weights[j][i]),
                      std::bit_cast<std::uint64_t>(rational.weights[j][i]));
        }
    }
    // The data read back has to be written as the same text, block included.
    EXPECT_EQ(surfaceFileText(reader.data), text);
}

} // namespace

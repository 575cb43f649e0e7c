// The ".dat" writer: its layout, and that what it writes reads back as the same surface.
#include "io/surface_file_reader.h"
#include "io/surface_file_writer.h"
#include "surface/bspline_surface.h"
#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// Orders and knots are compared exactly, with no tolerance, so a digit lost in the text shows up
// here.
void expectSameSurface(const BSplineSurface& a, const BSplineSurface& b) {
    EXPECT_EQ(a.getOrders(), b.getOrders());
    EXPECT_EQ(a.getKnotsU(), b.getKnotsU());
    EXPECT_EQ(a.getKnotsV(), b.getKnotsV());
    EXPECT_TRUE(sameGrid(a.getGrid(), b.getGrid()));
}

// A failed read is recorded but does not stop the test, since ASSERT needs a void function; the
// surface is then built from whatever the reader holds.
BSplineSurface readBack(const std::string& text) {
    SurfaceFileReader reader;
    EXPECT_TRUE(reader.readText(text)) << reader.error();
    return BSplineSurface(reader.data);
}

TEST(SurfaceFileWriter, WritesTheLayout) {
    const BSplineSurface s(makeData(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1},
                                    {{{-5, -5, 0}, {5, -5, 0}}, {{-5, 5, 0}, {5, 5, 0}}}));
    // Each knot is followed by a space, the last one too, and a blank line closes each row of
    // points, the last included.
    EXPECT_EQ(s.toFileText(), "2 2\n"
                              "u_knots[4] = 0 0 1 1 \n"
                              "v_knots[4] = 0 0 1 1 \n"
                              "points[2][2] = \n"
                              "-5 -5 0\n"
                              "5 -5 0\n"
                              "\n"
                              "-5 5 0\n"
                              "5 5 0\n"
                              "\n");
    EXPECT_EQ(BSplineSurface().toFileText(),
              "0 0\nu_knots[0] = \nv_knots[0] = \npoints[0][0] = \n");
}

TEST(SurfaceFileWriter, RoundTripKeepsEveryDigit) {
    ControlGrid grid;
    for (int j = 0; j < 3; ++j) {
        std::vector<Point3> row;
        for (int i = 0; i < 4; ++i) {
            // At j = 1, i = 1 the sum 0.1 + 1e-17 rounds to the double just above 0.1, which takes
            // 17 significant digits to tell apart.
            row.push_back(Point3(i / 3.0, 0.1 * j + 1e-17 * i, -1e300 / (i + j + 1)));
        }
        grid.push_back(row);
    }
    // Rows run along v: 4 points per row and order 3 take 7 u knots, 3 rows and order 2 take 5 v
    // knots.
    const BSplineSurface s(
        makeData(3, 2, {0, 0, 0, 1 / 3.0, 1, 1, 1}, {0.1, 0.1, 0.7, 2.0 / 3, 2.0 / 3}, grid));
    const std::string text = s.toFileText();
    EXPECT_NE(text.find("points[3][4] = \n"), std::string::npos);
    // The spaces on both sides pin the whole number: 1/3 must end after 16 digits.
    EXPECT_NE(text.find(" 0.3333333333333333 "), std::string::npos);
    const BSplineSurface back = readBack(text);
    expectSameSurface(s, back);
    EXPECT_EQ(back.toFileText(), text);
}

TEST(SurfaceFileWriter, DefaultKnotsAreWrittenOut) {
    ControlGrid grid(5, std::vector<Point3>(4));
    const BSplineSurface s(makeData(3, 4, {}, {}, grid));
    const BSplineSurface back = readBack(s.toFileText());
    expectSameSurface(s, back);
    // Five rows of order 4 need 9 knots: four zeros, one inner knot at 0.5 and four ones.
    EXPECT_EQ(back.getKnotsV(), (KnotVector{0, 0, 0, 0, 0.5, 1, 1, 1, 1}));
}

} // namespace

// The recovery copy of a large surface is written piece by piece: the pieces make the very text
// surfaceFileText gives, none much larger than a piece, and a refused piece stops the writing.
TEST(SurfaceFileWriter, PiecesMakeTheWholeText) {
    const ControlGrid grid = makeGrid(90, 120, [](int i, int j) { return i * j / 11.0 + i / 7.0; });
    WeightGrid rational(90, std::vector<double>(120, 1.0));
    rational[4][5] = 0.3;
    for (const WeightGrid& weights : {WeightGrid{}, rational}) {
        // Six knots would not fit 90 rows of order 3; this text is only compared, not read back.
        const KnotVector knots = {0, 0, 0, 1, 1, 1};
        const std::string whole = surfaceFileText(3, 3, {}, knots, grid, weights);
        std::string joined;
        std::size_t pieces = 0;
        std::size_t largest = 0;
        EXPECT_TRUE(
            writeSurfaceFileText(3, 3, {}, knots, grid, weights, [&](std::string_view piece) {
                joined.append(piece);
                largest = std::max(largest, piece.size());
                ++pieces;
                return true;
            }));
        EXPECT_EQ(joined, whole);
        // Without this check, a writer handing over everything as one piece would still match the
        // whole text.
        EXPECT_GT(pieces, 3u) << whole.size() << " bytes";
        EXPECT_LE(largest, kTextPieceBytes + 100);

        std::size_t calls = 0;
        EXPECT_FALSE(writeSurfaceFileText(3, 3, {}, knots, grid, weights, [&](std::string_view) {
            ++calls;
            return false;
        }));
        // After the first refusal nothing more may be offered, not even a closing piece.
        EXPECT_EQ(calls, 1u);
    }
}

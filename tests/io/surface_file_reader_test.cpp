// Tests of the ".dat" reader: layouts it accepts, the reasons it gives, hostile input.
#include "io/surface_file_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Traces are switched on for this executable so the reader's trace lines can be checked;
// every read below captures them.
[[maybe_unused]] const bool kTraceOn = (setenv("VELORIN_TRACE", "1", 1), true);

// What one read leaves behind. The reader is kept whole so that a test can look at its data after
// a failure too.
struct Outcome {
    bool ok = false;
    SurfaceFileReader reader;
    std::string traces;
};

Outcome readCapturing(const std::string& text) {
    Outcome out;
    // Only one capture of stderr can be active at a time, and GetCapturedStderr ends it, so the
    // two calls must stay paired around the read with no early return between them.
    testing::internal::CaptureStderr();
    out.ok = out.reader.readText(text);
    out.traces = testing::internal::GetCapturedStderr();
    return out;
}

// The text toFileText writes for orders 2 and 2, knots 0 0 1 1 and a flat 2 x 2 grid.
const char* const kWritten = "2 2\n"
                             "u_knots[4] = 0 0 1 1 \n"
                             "v_knots[4] = 0 0 1 1 \n"
                             "points[2][2] = \n"
                             "0 0 0\n"
                             "1 0 0\n"
                             "\n"
                             "0 1 0\n"
                             "1 1 0\n"
                             "\n";

TEST(SurfaceFileReader, ReadsTheWrittenLayout) {
    const Outcome out = readCapturing(kWritten);
    ASSERT_TRUE(out.ok) << out.reader.error();
    const SurfaceFileData& d = out.reader.data;
    EXPECT_EQ(d.orderU, 2);
    EXPECT_EQ(d.orderV, 2);
    // The outer parentheses keep the macro from taking the commas inside the braces for argument
    // separators.
    EXPECT_EQ(d.knotsU, (KnotVector{0, 0, 1, 1}));
    EXPECT_EQ(d.knotsV, (KnotVector{0, 0, 1, 1}));
    ASSERT_EQ(d.grid.size(), 2u);
    ASSERT_EQ(d.grid[1].size(), 2u);
    // The first index is the row and the second the place in it, so grid[1][0] is the third point
    // line, 0 1 0, and grid[0][1] the second, 1 0 0.
    EXPECT_EQ(d.grid[1][0].x, 0.0);
    EXPECT_EQ(d.grid[1][0].y, 1.0);
    EXPECT_EQ(d.grid[0][1].x, 1.0);
    EXPECT_EQ(d.grid[0][1].reserved[0], 0);
    EXPECT_EQ(out.reader.error(), "");
    EXPECT_EQ(out.reader.errorLine(), 0);
    // The two empty lines after the rows are traced as removed.
    EXPECT_EQ(out.traces, "\"\"\n\"\"\n");
}

// Texts that read, with what they must give.
struct GoodCase {
    // Used as the test's name as well, so it holds only letters and digits and is not repeated in
    // the table.
    const char* name;
    std::string text;
    KnotVector knotsU;
    KnotVector knotsV;
    std::size_t rows;
    std::size_t columns;
};

// Shows the case by name in test output instead of dumping its bytes.
void PrintTo(const GoodCase& c, std::ostream* os) {
    *os << c.name;
}

class ReaderAccepts : public testing::TestWithParam<GoodCase> {};

TEST_P(ReaderAccepts, GivesKnotsAndGridShape) {
    const GoodCase& c = GetParam();
    const Outcome out = readCapturing(c.text);
    ASSERT_TRUE(out.ok) << out.reader.error();
    EXPECT_EQ(out.reader.data.knotsU, c.knotsU);
    EXPECT_EQ(out.reader.data.knotsV, c.knotsV);
    ASSERT_EQ(out.reader.data.grid.size(), c.rows);
    // Each row is measured by itself, as one short row would not show in the row count. For an
    // empty grid the loop has nothing to do and the row count decides.
    for (const auto& row : out.reader.data.grid) {
        EXPECT_EQ(row.size(), c.columns);
    }
}

// The smallest grid with a point. Cases about orders or knots append it, so that the text ends as
// a complete file.
const std::string kOnePoint = "points[1][1] = 1 2 3\n";

// The count in a header decides how many values are taken: u_knots[5] with three values on its own
// line goes on to the next, and u_knots[2] = 0 1 9 drops the 9. A missing block leaves its knots
// empty, and the two blocks may come in either order. In the byte order mark case the literal is
// split after \xBF, because a hexadecimal escape would otherwise run on into the digit 1 that
// follows.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ReaderAccepts,
    testing::Values(
        GoodCase{"ThreeRowsOfFour",
                 "4 3\npoints[3][4] = \n" +
                     [] {
                         std::string s;
                         // Twelve points follow each other without blank lines, so the shape 3 x 4
                         // can come only from the header.
                         for (int i = 0; i < 12; ++i) {
                             s += std::to_string(i) + " 0 0\n";
                         }
                         return s;
                     }(),
                 {},
                 {},
                 3,
                 4},
        GoodCase{"NoKnotBlocks", "2 2\npoints[1][2] = 1 2 3\n4 5 6\n", {}, {}, 1, 2},
        GoodCase{"VBeforeU",
                 "1 1\nv_knots[2] = 0 1\nu_knots[2] = 2 3\n" + kOnePoint,
                 {2, 3},
                 {0, 1},
                 1,
                 1},
        GoodCase{"CommentsBetweenContinuationLines",
                 "1 1\nu_knots[4] = 0\n# more\n\n0.5\n  # indented comment\n1 1\n" + kOnePoint,
                 {0, 0.5, 1, 1},
                 {},
                 1,
                 1},
        GoodCase{"ValuesContinuedOnNextLine",
                 "1 1\nu_knots[5] = 0 0 0\n1 1\n" + kOnePoint,
                 {0, 0, 0, 1, 1},
                 {},
                 1,
                 1},
        GoodCase{"ExtraValueIgnored", "1 1\nu_knots[2] = 0 1 9\n" + kOnePoint, {0, 1}, {}, 1, 1},
        GoodCase{"EmptyKnotsThenV",
                 "1 1\nu_knots[0] = \nv_knots[2] = 0 1\n" + kOnePoint,
                 {},
                 {0, 1},
                 1,
                 1},
        GoodCase{"EqualsOnOwnLine",
                 "1 1\nu_knots[ 2 ]\n=\n0 1\npoints[1][1]\n=\n1 2 3\n",
                 {0, 1},
                 {},
                 1,
                 1},
        GoodCase{"TabsAndBlanksAround",
                 "\t 1\t 1 \t\n\tpoints[ 1 ][\t1 ] =\t\n 1 2 3 \t\n",
                 {},
                 {},
                 1,
                 1},
        GoodCase{"CrLfEnds",
                 "1 1\r\nu_knots[2] = 0 1 \r\n" + std::string("points[1][1] = ") + "\r\n1 2 3\r\n",
                 {0, 1},
                 {},
                 1,
                 1},
        GoodCase{
            "LoneCrEnds", "1 1\ru_knots[2] = 0 1 \rpoints[1][1] = \r1 2 3\r", {0, 1}, {}, 1, 1},
        GoodCase{"EmptyGrid", "1 1\npoints[0][0] = \n", {}, {}, 0, 0},
        GoodCase{"NoFinalLineFeed", "1 1\npoints[1][1] =\n1 2 3", {}, {}, 1, 1},
        GoodCase{"ByteOrderMark",
                 "\xEF\xBB\xBF"
                 "1 1\nu_knots[2] = 0 1\n" +
                     kOnePoint,
                 {0, 1},
                 {},
                 1,
                 1}),
    [](const testing::TestParamInfo<GoodCase>& info) { return std::string(info.param.name); });

TEST(SurfaceFileReader, PointLineIgnoresTextAfterThirdNumber) {
    // The first point stands on the header's own line and its fourth number is dropped. In the
    // second, 5e1 is read as 50 and 6x as 6, because reading stops at the first character that
    // cannot belong to the third number.
    const Outcome out = readCapturing("1 1\npoints[1][2] = 1 2 3 0.5\n-4 5e1 6x\n");
    ASSERT_TRUE(out.ok) << out.reader.error();
    const auto& row = out.reader.data.grid.at(0);
    EXPECT_EQ(row[0].x, 1.0);
    EXPECT_EQ(row[0].y, 2.0);
    EXPECT_EQ(row[0].z, 3.0);
    EXPECT_EQ(row[1].x, -4.0);
    EXPECT_EQ(row[1].y, 50.0);
    EXPECT_EQ(row[1].z, 6.0);
}

// Texts that fail, with the line the reason names and a piece of the reason.
struct BadCase {
    // Becomes part of the test's name, so the rules for names in GoodCase hold here too.
    const char* name;
    std::string text;
    // Counted from 1; 0 means that no single line is to blame, as for an empty file. When the text
    // ends too early, the last line is named: "# a", an empty line and "# b" give 3.
    int line;
    // Only a part of the message, found anywhere in it, so the rest of the wording may change
    // without touching the table.
    std::string reason;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReaderRefuses : public testing::TestWithParam<BadCase> {};

TEST_P(ReaderRefuses, NamesLineAndReason) {
    const BadCase& c = GetParam();
    const Outcome out = readCapturing(c.text);
    ASSERT_FALSE(out.ok);
    EXPECT_EQ(out.reader.errorLine(), c.line) << out.reader.error();
    EXPECT_NE(out.reader.error().find(c.reason), std::string::npos) << out.reader.error();
    // A reason that belongs to a line must start with that line's number; one for the whole file
    // has no such prefix to check.
    if (c.line > 0) {
        EXPECT_EQ(out.reader.error().rfind("line " + std::to_string(c.line) + ": ", 0), 0u)
            << out.reader.error();
    }
}

// Joins the piece to itself the given number of times; 0 gives an empty string. It builds the very
// long lines used below.
std::string repeated(const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) {
        s += piece;
    }
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, ReaderRefuses,
    testing::Values(
        BadCase{"EmptyFile", "", 0, "the file is empty"},
        BadCase{"OnlyComments", "# a\n\n# b\n", 3, "unexpected end of file; expected the orders"},
        BadCase{"OrdersWithComment", "3 3 # orders\n", 1, "expected the orders line"},
        BadCase{"OneOrder", "\n3\n", 2, "expected the orders line"},
        BadCase{"NegativeOrder", "-3 3\n", 1, "expected the orders line"},
        BadCase{"OrderTooLarge", "3 99999999999\n" + kOnePoint, 1, "too large"},
        BadCase{"NoEquals", "2 2\n# c\nu_knots[3] 0 0.5 1\n" + kOnePoint, 3,
                "expected \"=\" after the u_knots header"},
        BadCase{"EqualsMissingOnNextLine", "2 2\nv_knots[3]\n0 0.5 1\n", 3,
                "expected \"=\" after the v_knots header"},
        BadCase{"SecondUBlock", "2 2\nu_knots[1] = 0\nu_knots[1] = 0\n" + kOnePoint, 3,
                "a second u_knots block"},
        BadCase{"StrayLine", "2 2\nu_knots[1] = 0\nhello\n", 3, "found \"hello\""},
        BadCase{"KnotHeaderOnLastLine", "2 2\n\nu_knots[2]\n\n", 4,
                "unexpected end of file; expected \"=\" after the u_knots header"},
        BadCase{"NoPointsHeader", "2 2\nu_knots[1] = 0\n# end\n", 3,
                "unexpected end of file; expected the points header"},
        BadCase{"KnotsRunOut", "2 2\nu_knots[4] = 0 0\n1\n", 3,
                "unexpected end of file; expected u_knots value 4 of 4"},
        BadCase{"KnotNotNumber", "2 2\nu_knots[3] = 0 x 1\n", 2,
                "expected u_knots value 2 of 3, found \"x\""},
        BadCase{"PointsHeaderWithoutColumns", "2 2\npoints[2] = 1 2 3\n1 2 3\n", 2,
                "number of points per row"},
        BadCase{"PointsHeaderWithoutEquals", "2 2\npoints[1][1] 1 2 3\n", 2,
                "expected \"=\" after the points header"},
        BadCase{"PointTooShort", "2 2\npoints[1][2] =\n1 2 3\n\n1 2\n", 5,
                "expected point 2 of row 1 (three numbers x y z), found the end of the line"},
        BadCase{"PointsRunOut", "1 1\npoints[2][1] = 1 2 3\n# gone\n", 2,
                "more than the rest of the file holds"},
        BadCase{"PointsRunOutLate", "1 1\npoints[2][2] =\n1 2 3\n1 2 3\n1 2 3\n# gone\n", 6,
                "unexpected end of file; expected point 2 of row 2"},
        BadCase{"RowsOfNoPoints", "1 1\npoints[1000000000][0] =\n", 2, "rows of no points"},
        BadCase{"Nan", "1 1\nu_knots[2] = 0 nan\n", 2, "found \"nan\""},
        BadCase{"Inf", "1 1\npoints[1][1] = 1 inf 3\n", 2, "found \"inf\""},
        BadCase{"OutOfRange", "1 1\nu_knots[2] = 0 1e400\n", 2, "\"1e400\", which is out of range"},
        BadCase{"CountBeyond64Bits", "1 1\nu_knots[99999999999] = 0\n", 2,
                "u_knots count \"99999999999\" is too large"},
        BadCase{"CountBeyondSigned32Bits", "1 1\nv_knots[4000000000] = 0\n", 2,
                "v_knots count \"4000000000\" is too large"},
        BadCase{"CountOfHugeDigitString", "1 1\nu_knots[" + std::string(100000, '9') + "] = 0\n", 2,
                "is too large"},
        BadCase{"KnotCountFileCannotHold", "1 1\nu_knots[2000000000] = 0 1\n" + kOnePoint, 2,
                "announces 2000000000 values, more than the rest of the file holds"},
        BadCase{"GridFileCannotHold", "1 1\npoints[65536][65536] = 1 2 3\n", 2,
                "announces 65536 x 65536 points, more than the rest"},
        BadCase{"GridAtLimits", "1 1\npoints[2147483647][2147483647] = 1 2 3\n", 2,
                "more than the rest"},
        BadCase{"NulInOrders", std::string("2\0 2\n", 5) + kOnePoint, 1, "found \"2? 2\""},
        BadCase{"NulInNumber", "1 1\nu_knots[2] = 0 " + std::string(1, '\0') + " 1\n", 2,
                "expected u_knots value 2 of 2"},
        BadCase{"BinaryBytes", "\xff\xfe\x01\x80 2\n", 1, "expected the orders line"},
        BadCase{"LoneCrLineNumbers", "1 1\r\r# c\ru_knots[1] 0\r", 4,
                "expected \"=\" after the u_knots header"},
        BadCase{"CrLfCountsAsOneLineEnd", "1 1\r\n\r\nu_knots[1] 0\r\n", 3,
                "expected \"=\" after the u_knots header"},
        BadCase{"LongLineInMessageIsShortened", "1 1\n" + repeated("junk ", 20000) + "\n", 2,
                "...\""}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// The trace holds the text of the values, not the whole line: for the knots it starts after the
// equals sign. A comment line that is passed over leaves a trace of its own, just "#", ahead of
// the parse error.
TEST(SurfaceFileReader, NumberFailureTracesTheValuesText) {
    const Outcome bad = readCapturing("1 1\npoints[1][1] =\n1 2\n");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.traces, "Parse error at 1 2\n");

    const Outcome knots = readCapturing("1 1\n#x\nu_knots[3] = 0 0.5 oops\n");
    EXPECT_FALSE(knots.ok);
    EXPECT_EQ(knots.traces, "#\nParse error at 0 0.5 oops\n");
}

// Data read before the fault stays in the reader, so a caller has to go by the returned value and
// not by whether data is filled.
TEST(SurfaceFileReader, FailureKeepsWhatWasParsed) {
    const Outcome knots = readCapturing("3 4\nu_knots[4] = 0 0.5 x\n");
    ASSERT_FALSE(knots.ok);
    EXPECT_EQ(knots.reader.data.orderU, 3);
    EXPECT_EQ(knots.reader.data.orderV, 4);
    // The two values ahead of the x are kept, although the header announced four.
    EXPECT_EQ(knots.reader.data.knotsU, (KnotVector{0, 0.5}));

    const Outcome points = readCapturing("1 1\npoints[2][2] =\n1 1 1\n2 2 2\n3 3 3\nbad\n");
    ASSERT_FALSE(points.ok);
    ASSERT_EQ(points.reader.data.grid.size(), 2u);
    // 1 1 1 and 2 2 2 fill the first row and 3 3 3 opens the second, so the second holds one point
    // when the bad line is met.
    EXPECT_EQ(points.reader.data.grid[1].size(), 1u);

    const Outcome orders = readCapturing("x\n");
    // Orders of -1 mark that none were read, which no file can state, since negative orders are
    // refused.
    EXPECT_EQ(orders.reader.data.orderU, -1);
    EXPECT_EQ(orders.reader.data.orderV, -1);
}

TEST(SurfaceFileReader, LongLinesReadWhole) {
    // 50 000 knots on one line of about 100 000 characters.
    const int count = 50000;
    // The zeros take 2 x 49,999 = 99,998 characters, and the header and the 7 carry the text past
    // 100,000. The 7 differs from the other values, so a line cut short or split would show in the
    // last knot.
    std::string text = "1 1\nu_knots[" + std::to_string(count) +
                       "] = " + repeated("0 ", count - 1) + "7\n" + kOnePoint;
    ASSERT_GT(text.size(), 100000u);
    const Outcome out = readCapturing(text);
    ASSERT_TRUE(out.ok) << out.reader.error();
    ASSERT_EQ(out.reader.data.knotsU.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(out.reader.data.knotsU.back(), 7.0);
    EXPECT_EQ(out.reader.data.grid.at(0).at(0).z, 3.0);
}

TEST(SurfaceFileReader, ReadsInClassicLocaleWhateverTheGlobalOne) {
    // A number format with a decimal comma. Under it, a stream that followed the global locale
    // would stop reading 0.5 at the point.
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The new locale takes over the Comma object and frees it, so there is no delete. global
    // returns the locale it replaces, which is kept to be put back.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new Comma));
    const Outcome out = readCapturing("1 1\nu_knots[2] = 0.5 1.25\n" + kOnePoint);
    // Restored before the checks, because a failed ASSERT returns at once and would leave the
    // comma in force for later tests.
    std::locale::global(previous);
    ASSERT_TRUE(out.ok) << out.reader.error();
    EXPECT_EQ(out.reader.data.knotsU, (KnotVector{0.5, 1.25}));
}

TEST(SurfaceFileReader, ReaderIsReusableAndAssignable) {
    SurfaceFileReader reader;
    // A reader that has not read yet holds the largest 32-bit value here, not 0, and -1 for the
    // orders.
    EXPECT_EQ(reader.lineIndex, 0xFFFFFFFFu);
    EXPECT_EQ(reader.data.orderU, -1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(reader.readText("1 1\nu_knots[1] = x\n"));
    // The second read follows a failed one on the same object. It must clear the old reason and
    // line and start with empty knots: four are expected below, with none left from the first
    // text.
    EXPECT_TRUE(reader.readText(kWritten));
    // The traces are not of interest here; the call ends the capture so that a later test can
    // start its own.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(reader.error(), "");
    EXPECT_EQ(reader.errorLine(), 0);
    EXPECT_EQ(reader.data.knotsU.size(), 4u);
    // Assigning a fresh reader is a full reset: the stored lines, the data and the mark for a
    // u_knots block already seen all go back to their first state.
    reader = SurfaceFileReader();
    EXPECT_TRUE(reader.lines.empty());
    EXPECT_EQ(reader.data.orderU, -1);
    EXPECT_FALSE(reader.uKnotsRead);
}

// For tests that need real files: each gets a folder named after the process, removed again when
// the test ends.
class ReaderFiles : public testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::path(testing::TempDir()) /
                 ("velorin_reader_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

TEST_F(ReaderFiles, ReadsAFileAndGivesTheSystemsReasonWhenItCannot) {
    const auto path = folder / "flat.dat";
    // The stream lives only for this statement, so the file is closed and complete when the reader
    // opens it.
    std::ofstream(path, std::ios::binary) << kWritten;
    SurfaceFileReader reader;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(reader.read(path.string())) << reader.error();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(reader.data.grid.size(), 2u);

    // The reader still holds the grid of the good read. A file that cannot be opened gives the
    // system's text without a line number, and the orders checked below are back at -1 instead of
    // keeping the old values.
    EXPECT_FALSE(reader.read((folder / "missing.dat").string()));
    EXPECT_EQ(reader.error(), std::strerror(ENOENT));
    EXPECT_EQ(reader.errorLine(), 0);
    EXPECT_EQ(reader.data.orderU, -1);

    EXPECT_FALSE(reader.read(folder.string()));
    // A directory is refused with the reader's own words, since the path exists and the system has
    // no error about it to pass on.
    EXPECT_EQ(reader.error(), "not a regular file (a directory)");

    const auto empty = folder / "empty.dat";
    // Opening the stream creates the file and closing it at once leaves it with no bytes.
    std::ofstream(empty).close();
    EXPECT_FALSE(reader.read(empty.string()));
    EXPECT_EQ(reader.error(), "the file is empty");
}

TEST_F(ReaderFiles, ProgressFollowsTheChunksAndCancelStopsTheRead) {
    std::string text = "2 2\npoints[300][300] =\n";
    // The 90,000 lines make about 1.3 million bytes, enough for the callback to be called at least
    // twice, as checked below.
    for (int k = 0; k < 300 * 300; ++k) {
        text += std::to_string(k) + ".25 0.5 " + std::to_string(k % 7) + "\n";
    }
    const auto path = folder / "large.dat";
    std::ofstream(path, std::ios::binary) << text;

    SurfaceFileReader reader;
    std::vector<std::uint64_t> done;
    // Gets the bytes done and the size of the file, and answers whether to go on. The true return
    // is needed, because false cancels the read.
    reader.setProgress([&](std::uint64_t bytes, std::uint64_t total) {
        EXPECT_EQ(total, text.size());
        done.push_back(bytes);
        return true;
    });
    ASSERT_TRUE(reader.read(path.string())) << reader.error();
    EXPECT_FALSE(reader.cancelled());
    ASSERT_GE(done.size(), 2u);
    // The counts may repeat but never fall, and the last one has to equal the size of the file, so
    // a progress display ends at full.
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.back(), text.size());

    int calls = 0;
    // Answers true to the first call and false to the second. The final count of 2 shows that the
    // callback is not asked again after it has refused.
    reader.setProgress([&](std::uint64_t, std::uint64_t) { return ++calls < 2; });
    EXPECT_FALSE(reader.read(path.string()));
    EXPECT_TRUE(reader.cancelled());
    EXPECT_EQ(reader.error(), "the read was cancelled");
    EXPECT_EQ(reader.errorLine(), 0);
    EXPECT_EQ(calls, 2);
}

// Point lines in every layout the reader takes, over a file of several read chunks so that
// lines of each kind also fall across the end of one: each gives the point it states, and a bad
// line after thousands of good ones is named by its own number.
TEST_F(ReaderFiles, PointLinesOfEveryLayoutReadAlikeAcrossChunks) {
    // Tells how the expected point follows from the three integers put into a layout, as the signs
    // and exponents in the format change the values.
    enum Kind { Plain, Signs, Exponents };
    struct Layout {
        const char* format; // x, y and z given as integers
        Kind kind;
    };
    // Tabs, vertical tabs and form feeds separate numbers just as blanks do, and words after the
    // third number are ignored. Two layouts put a comment or empty lines ahead of the point, so a
    // point's number and its line number drift apart.
    const Layout layouts[] = {
        {"%d %d %d\n", Plain},
        {"  \t%d\t%d  %d  \t\n", Plain},
        {"+%d -%d +%d\n", Signs},
        {"%d.5e1 %dE-1 %d.\n", Exponents},
        {"%d %d %d trailing words 1 2 3\n", Plain},
        {"%d %d %d\r\n", Plain},
        {"%d %d %d\r", Plain},
        {"%d\v%d\f%d\n", Plain},
        {"# a comment\n%d %d %d\n", Plain},
        {"\n \t\n%d %d %d\n", Plain},
    };
    const int rows = 500;
    const int columns = 300;
    std::string text =
        "2 2\npoints[" + std::to_string(rows) + "][" + std::to_string(columns) + "] =\n";
    std::vector<Point3> expected;
    // Where the piece of one point far into the file begins and ends.
    const int late = 12345;
    std::size_t lateBegin = 0;
    std::size_t lateEnd = 0;
    for (int k = 0; k < rows * columns; ++k) {
        // Steps of 7 visit all ten layouts in turn, as 7 and 10 share no factor, and k / 13 shifts
        // the sequence every 13 points. The mix is the same on each run, so a failure can be
        // repeated.
        const Layout& layout = layouts[(k * 7 + k / 13) % std::size(layouts)];
        const int a = k;
        const int b = k % 1000;
        const int c = 7;
        char line[96];
        std::snprintf(line, sizeof line, layout.format, a, b, c);
        // Taken before the piece is added, and lateEnd after it, so the two offsets enclose
        // everything this point put into the text.
        lateBegin = k == late ? text.size() : lateBegin;
        text += line;
        lateEnd = k == late ? text.size() : lateEnd;
        if (layout.kind == Exponents) {
            // With a = 3 the text 3.5e1 is (3 + 0.5) * 10 = 35, and with b = 25 the text 25E-1 is
            // 2.5. Dividing by 10.0 rounds to the nearest double, as reading the decimal text
            // should, so the exact comparison below is fair.
            expected.emplace_back((a + 0.5) * 10, b / 10.0, c);
        } else {
            // For b = 0 the text says -0 while the expected value is plain 0; the two compare
            // equal.
            expected.emplace_back(a, layout.kind == Signs ? -b : b, c);
        }
    }
    // Guards the test itself: below this size the lines might not fall across the ends of several
    // chunks.
    ASSERT_GT(text.size(), 2 * (std::size_t{1} << 20));
    const auto path = folder / "layouts.dat";
    std::ofstream(path, std::ios::binary) << text;

    SurfaceFileReader reader;
    testing::internal::CaptureStderr();
    // The result is stored first, so that the capture has ended before an ASSERT can leave the
    // test.
    const bool read = reader.read(path.string());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(read) << reader.error();
    ASSERT_EQ(reader.data.grid.size(), std::size_t(rows));
    for (int k = 0; k < rows * columns; ++k) {
        // Points fill the grid row by row, so the running number splits into row k / 300 and place
        // k % 300. at() throws on a short row instead of reading past its end.
        const Point3& got = reader.data.grid[k / columns].at(k % columns);
        ASSERT_EQ(got.x, expected[k].x) << "point " << k;
        ASSERT_EQ(got.y, expected[k].y) << "point " << k;
        ASSERT_EQ(got.z, expected[k].z) << "point " << k;
    }

    // The same file with that point's line cut short.
    const std::string cut = text.substr(0, lateBegin) + "12345 345\n" + text.substr(lateEnd);
    // The changed line has two numbers where three are needed; the text before it is the same, so
    // the offset found above still marks where it begins.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << cut;
    int line = 1;
    for (std::size_t i = 0; i < lateBegin; ++i) {
        // Counts the line ends ahead of the point, starting from 1. A line feed counts, and so
        // does a carriage return with no line feed after it; a pair counts once, at its line feed.
        // This must agree with the reader's own counting.
        line += text[i] == '\n' || (text[i] == '\r' && text[i + 1] != '\n') ? 1 : 0;
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(reader.read(path.string()));
    testing::internal::GetCapturedStderr();
    // The whole message is compared; with the numbers above it asks for point 46 of row 42. A line
    // number that started again with each chunk would be caught here.
    EXPECT_EQ(reader.error(), "line " + std::to_string(line) + ": expected point " +
                                  std::to_string(late % columns + 1) + " of row " +
                                  std::to_string(late / columns + 1) +
                                  " (three numbers x y z), found the end of the line");
}

} // namespace

// Checks that number scanning agrees with stream extraction of a double, case by case.
#include "io/number_scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <locale>
#include <random>
#include <sstream>
#include <string>

namespace {

// Holds what extraction made of a text. `end` is an offset into that text, so it compares directly
// with the position scanNumber leaves behind.
struct StreamResult {
    bool ok = false;
    double value = 0.0;
    std::size_t end = 0;
};

// Supplies the reference result. The classic locale is imbued because a new stream takes the
// global locale, whose decimal point or digit grouping could differ.
StreamResult byStream(const std::string& text) {
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    StreamResult r;
    stream >> r.value;
    r.ok = !stream.fail();
    // A number that runs up to the end of the text sets eofbit, and tellg then gives -1 instead of
    // a position, so the size stands in: "+5" ends at 2, while "5 6" stops at 1 and is asked of
    // tellg.
    r.end = stream.eof() ? text.size() : static_cast<std::size_t>(stream.tellg());
    return r;
}

// End and value are compared after a success alone, because after a failure the stream offers no
// usable position. A failed ASSERT leaves this helper but not the calling test, so the remaining
// texts still run.
void expectSameAsStream(const std::string& text) {
    const StreamResult expected = byStream(text);
    std::size_t pos = 0;
    double value = 0.0;
    const bool ok = scanNumber(text, pos, value);
    ASSERT_EQ(ok, expected.ok) << testing::PrintToString(text);
    if (ok) {
        EXPECT_EQ(pos, expected.end) << testing::PrintToString(text);
        // Bytes are compared because == treats 0.0 and -0.0 as equal; "-0" has to keep its sign.
        EXPECT_EQ(std::memcmp(&value, &expected.value, sizeof value), 0)
            << testing::PrintToString(text) << " " << value << " " << expected.value;
    }
}

TEST(ScanNumber, AgreesWithTheStreamOnAwkwardTexts) {
    for (const char* text : {"0",
                             "-0",
                             "+5",
                             "  \t\n\v\f\r7",
                             "1.",
                             ".5",
                             ".",
                             "-.",
                             "+",
                             "-",
                             "",
                             "   ",
                             "1e",
                             "1e+",
                             "1e-",
                             "1E5",
                             "1e+05x",
                             "1e5.5",
                             "1.5.5",
                             "1.5e3e2",
                             "+-1",
                             "1e+-5",
                             "0x1p3",
                             "inf",
                             "-inf",
                             "nan",
                             "infinity",
                             "1e400",
                             "-1e400",
                             "1e-400",
                             "4.9e-324",
                             "2.5e-324",
                             "1e-310",
                             "1.7976931348623157e308",
                             "1.7976931348623159e308",
                             "0.1",
                             "1,5",
                             "e5",
                             "-e5",
                             "00012.50000",
                             "9007199254740993",
                             "123456789012345678901234567890",
                             "0.30000000000000000000000000000000000000000001",
                             "5 6",
                             "5\x00"}) {
        expectSameAsStream(text);
    }
    // The length 4 keeps the embedded NUL and what follows it; a conversion from a plain literal
    // would end at the NUL.
    expectSameAsStream(std::string("1\0 2", 4));
    // 1e5000 lies far above the largest double and 1e-5001, in the next text, far below the
    // smallest, both spelled without an exponent.
    expectSameAsStream("1" + std::string(5000, '0'));
    expectSameAsStream("0." + std::string(5000, '0') + "1");
}

TEST(ScanNumber, AgreesWithTheStreamOnRandomTexts) {
    const std::string alphabet = "0123456789+-.eE \tx";
    // With a fixed seed the generator gives the same sequence on each run, so a failing text comes
    // up again.
    std::mt19937 random(11);
    for (int i = 0; i < 20000; ++i) {
        // Lengths run from 0 to 11, which includes the empty text.
        std::string text(random() % 12, ' ');
        for (char& c : text) {
            c = alphabet[random() % alphabet.size()];
        }
        expectSameAsStream(text);
    }
}

TEST(ScanNumber, ReadsSuccessiveNumbers) {
    const std::string text = "1 -2.5e1\t3x";
    std::size_t pos = 0;
    double a = 0, b = 0, c = 0, d = 0;
    ASSERT_TRUE(scanNumber(text, pos, a));
    ASSERT_TRUE(scanNumber(text, pos, b));
    ASSERT_TRUE(scanNumber(text, pos, c));
    // The third number ends in front of the "x", the last character, at index 10 of 11.
    EXPECT_EQ(pos, text.size() - 1);
    EXPECT_FALSE(scanNumber(text, pos, d));
    // The failed scan has not moved the position past the "x".
    EXPECT_EQ(pos, text.size() - 1);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, -25.0);
    EXPECT_EQ(c, 3.0);
}

} // namespace

// Tests of the knot-vector text: the look of short values, exact round trips, bad tokens.
#include "dialogs/knot_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <locale>
#include <random>
#include <string>

namespace {

// Checks the conversion between knot vectors and the text shown in the dialogs, in both
// directions. knotsToText() writes the shortest digits that read back as the same double, with a
// space after each knot. textToKnots() splits at white space and stops at the first token that is
// not a finite decimal number, keeping the knots before it. Tables cover each direction, a round
// trip joins the two over extreme and random values, and the last test shows that a decimal comma
// in the global locale changes neither.
struct ShownCase {
    KnotVector knots;
    std::string text;
};

void PrintTo(const ShownCase& c, std::ostream* os) {
    *os << c.text;
}

class KnotsToText : public testing::TestWithParam<ShownCase> {};

TEST_P(KnotsToText, ShowsShortestTextInTheStreamsLayout) {
    EXPECT_EQ(knotsToText(GetParam().knots), GetParam().text);
}

// The layout follows the %g rule with a precision of six digits, or more if the number needs them.
// So 100000 stays plain and 1e6 becomes 1e+06, while 1234567 needs seven digits and stays plain.
// At the small end 0.0001 is plain and 1e-5 is not.
INSTANTIATE_TEST_SUITE_P(
    Values, KnotsToText,
    testing::Values(ShownCase{{}, ""}, ShownCase{{0, 0, 0, 0.5, 1, 1, 1}, "0 0 0 0.5 1 1 1 "},
                    ShownCase{{-5, 0.25}, "-5 0.25 "},
                    ShownCase{{1.0 / 3, 2.0 / 3}, "0.3333333333333333 0.6666666666666666 "},
                    ShownCase{{100000, 1e6, 0.0001, 1e-5}, "100000 1e+06 0.0001 1e-05 "},
                    ShownCase{{1234567, 0.1, 12.5e10}, "1234567 0.1 1.25e+11 "}));

TEST(KnotText, RoundTripIsExact) {
    // Edge values: a negative zero, the smallest subnormal, the ends of the normal range, an
    // integer literal just above 2^53, and direct neighbours of 1 and 0.5 that differ only in the
    // last bit.
    KnotVector values = {1.0 / 3,
                         0.1,
                         -0.0,
                         5e-324,
                         DBL_MIN,
                         DBL_MAX,
                         -DBL_MAX,
                         1e22,
                         9007199254740993.0,
                         std::nextafter(1.0, 2.0),
                         std::nextafter(0.5, 0.0)};
    // A fixed seed repeats the same bit patterns in each run, so a failure can be reproduced.
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t bits = random();
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        // Random bits reach every exponent, including the one for infinities and NaN. Those are
        // left out because textToKnots() refuses them.
        if (std::isfinite(value)) {
            values.push_back(value);
        }
        // Random bit patterns are mostly huge or tiny, so values of the size knots usually have
        // are added.
        values.push_back(std::uniform_real_distribution<double>(-1, 1)(random));
    }
    KnotVector back;
    ASSERT_TRUE(textToKnots(knotsToText(values), back));
    ASSERT_EQ(back.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(back[i], values[i]) << knotsToText({values[i]});
        // -0.0 == 0.0 is true, so a lost sign would pass the comparison above.
        EXPECT_EQ(std::signbit(back[i]), std::signbit(values[i]));
    }
}

struct ReadCase {
    std::string text;
    KnotVector knots;
    bool ok;
    std::string badToken;
};

// PrintToString puts the text in quotes and escapes tabs and the zero byte, which would be
// invisible in a failure message.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.text);
}

class TextToKnots : public testing::TestWithParam<ReadCase> {};

TEST_P(TextToKnots, KeepsNumbersBeforeABadToken) {
    const ReadCase& c = GetParam();
    // The old 42 must disappear in every case, also for empty text and after a bad token: the
    // result replaces the vector and is not appended to it.
    KnotVector knots = {42};
    std::string token = "unset";
    EXPECT_EQ(textToKnots(c.text, knots, &token), c.ok);
    EXPECT_EQ(knots, c.knots);
    // On success the token must be left untouched, so the marker text is expected back.
    EXPECT_EQ(token, c.ok ? "unset" : c.badToken);
}

// A token counts as a whole: "0,1" gives no knot at all, not a 0. Overflow such as 1e400 is
// refused and does not become infinity. The last text is built with its length of 5, because a
// plain literal would end at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextToKnots,
    testing::Values(ReadCase{"", {}, true, ""}, ReadCase{" \t \n ", {}, true, ""},
                    ReadCase{"  0  0 1 1  ", {0, 0, 1, 1}, true, ""},
                    ReadCase{"0\t0.5\t1", {0, 0.5, 1}, true, ""},
                    ReadCase{"1e-3 2E2 -4 +2 .5", {0.001, 200, -4, 2, 0.5}, true, ""},
                    ReadCase{"0 0.5x 1", {0}, false, "0.5x"}, ReadCase{"0 , 1", {0}, false, ","},
                    ReadCase{"0,1", {}, false, "0,1"}, ReadCase{"1 2 abc", {1, 2}, false, "abc"},
                    ReadCase{"0 1e400", {0}, false, "1e400"},
                    ReadCase{"-1e400", {}, false, "-1e400"}, ReadCase{"nan 1", {}, false, "nan"},
                    ReadCase{"0 inf", {0}, false, "inf"}, ReadCase{"1 0x10", {1}, false, "0x10"},
                    ReadCase{"1 -", {1}, false, "-"}, ReadCase{"1e", {}, false, "1e"},
                    ReadCase{std::string("0 \0 1", 5), {0}, false, std::string(1, '\0')}));

TEST(KnotText, BadTokenIsOptional) {
    KnotVector knots;
    EXPECT_FALSE(textToKnots("0 1 x", knots));
    EXPECT_EQ(knots, (KnotVector{0, 1}));
}

TEST(KnotText, IgnoresTheGlobalLocale) {
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The locale owns the new facet and deletes it. The previous locale is kept because this
    // setting is shared by the whole process.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new Comma));
    KnotVector knots;
    const bool ok = textToKnots("0.5 1.25", knots);
    const std::string text = knotsToText({0.5, 1.25});
    // Restored before the checks, so that failure messages and later tests do not run with the
    // decimal comma.
    std::locale::global(previous);
    EXPECT_TRUE(ok);
    EXPECT_EQ(knots, (KnotVector{0.5, 1.25}));
    EXPECT_EQ(text, "0.5 1.25 ");
}

} // namespace

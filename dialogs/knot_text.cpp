// Knot vectors to edit-box text and back, exact in both directions.
#include "dialogs/knot_text.h"

#include "io/number_scan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

// Turns knot values into edit-box text and parses such text back. For a finite value numberText
// settles on a notation that reads back as the same double, and knotsToText strings these together
// with blanks. textToKnots scans token by token until the text ends or a token is refused.
std::string numberText(double value) {
    char shortest[64];
    const auto plain = std::to_chars(shortest, shortest + sizeof shortest, value);
    std::string fallback(shortest, plain.ptr);
    if (!std::isfinite(value)) {
        return fallback;
    }
    char scientific[64];
    const auto sci = std::to_chars(scientific, scientific + sizeof scientific, value,
                                   std::chars_format::scientific);
    const std::string_view mantissa(scientific, std::find(scientific, sci.ptr, 'e') - scientific);
    // Counts the significant digits the value needs: 0.125 prints as 1.25e-01, whose mantissa 1.25
    // has three.
    const int digits = static_cast<int>(std::count_if(mantissa.begin(), mantissa.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; }));

    char general[64];
    // The floor of six digits keeps general notation from turning to an exponent too early: with
    // one digit, 100000 would come out as 1e+05.
    const auto gen = std::to_chars(general, general + sizeof general, value,
                                   std::chars_format::general, std::max(digits, 6));
    double back = 0.0;
    const auto parsed = std::from_chars(general, gen.ptr, back);
    if (parsed.ec != std::errc() || back != value) {
        return fallback;
    }
    return std::string(general, gen.ptr);
}

std::string knotsToText(const KnotVector& knots) {
    std::string text;
    for (double value : knots) {
        text += numberText(value);
        text += ' ';
    }
    return text;
}

bool textToKnots(const std::string& text, KnotVector& knots, std::string* badToken) {
    knots.clear();
    std::size_t pos = 0;
    while (true) {
        while (pos < text.size() && isNumberSpace(text[pos])) {
            ++pos;
        }
        if (pos == text.size()) {
            return true;
        }
        // scanNumber moves pos, so the token's first character is remembered for the report of a
        // bad one.
        const std::size_t start = pos;
        double value = 0.0;
        // A number must fill its whole token: "0.5x" is refused, not read as 0.5.
        const bool ok = scanNumber(text, pos, value) && std::isfinite(value) &&
                        (pos == text.size() || isNumberSpace(text[pos]));
        if (!ok) {
            if (badToken != nullptr) {
                std::size_t end = start;
                while (end < text.size() && !isNumberSpace(text[end])) {
                    ++end;
                }
                *badToken = text.substr(start, end - start);
            }
            return false;
        }
        knots.push_back(value);
    }
}

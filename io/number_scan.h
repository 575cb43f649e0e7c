// Reads decimal numbers from text the way stream extraction of a double does, only faster.
#pragma once

#include <cstddef>
#include <string_view>

// Skips white space from pos, then reads one decimal floating-point number exactly as
// `std::istream >> double` does in the classic locale: an optional sign, digits with an
// optional point, an optional exponent; no hexadecimal, "inf" or "nan"; a value out of range
// fails. On success value holds the number and pos the index just after it. On failure pos is
// where the number should have begun (after the white space), and value is unspecified.
bool scanNumber(std::string_view text, std::size_t& pos, double& value);

// White space as the classic locale sees it.
constexpr bool isNumberSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Decimal number scanning: the stream's grammar, converted with from_chars.
#include "io/number_scan.h"

#include <charconv>
#include <locale>
#include <sstream>
#include <string>
#include <system_error>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool scanNumber(std::string_view text, std::size_t& pos, double& value) {
    const std::size_t n = text.size();
    while (pos < n && isNumberSpace(text[pos])) {
        ++pos;
    }
    std::size_t i = pos;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    bool mantissa = false;
    while (i < n && isDigit(text[i])) {
        ++i;
        mantissa = true;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i])) {
            ++i;
            mantissa = true;
        }
    }
    if (!mantissa) {
        return false;
    }
    // The stream takes an exponent mark and its sign even when no digit follows, then fails.
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        const std::size_t digits = i;
        while (i < n && isDigit(text[i])) {
            ++i;
        }
        if (i == digits) {
            return false;
        }
    }
    std::string_view number = text.substr(pos, i - pos);
    if (number.front() == '+') {
        number.remove_prefix(1);
    }
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Overflow fails but underflow gives a tiny or zero value: let the stream decide.
        std::istringstream stream{std::string(number)};
        stream.imbue(std::locale::classic());
        stream >> value;
        if (stream.fail()) {
            return false;
        }
    } else if (result.ec != std::errc() || result.ptr != number.data() + number.size()) {
        return false;
    }
    pos = i;
    return true;
}

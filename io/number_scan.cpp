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
    // from_chars reads the stream's grammar but for a leading '+', "inf" and "nan", and an
    // exponent mark without digits; those are settled around one call, not by a scan of its own.
    std::size_t start = pos;
    if (start < n && text[start] == '+') {
        ++start;
    }
    const std::size_t sign = start == pos && start < n && text[start] == '-' ? 1 : 0;
    if (start + sign >= n || !(isDigit(text[start + sign]) || text[start + sign] == '.')) {
        return false;
    }
    const char* begin = text.data() + start;
    const char* end = text.data() + n;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec == std::errc::invalid_argument) {
        return false;
    }
    const std::size_t stop = static_cast<std::size_t>(result.ptr - text.data());
    if (result.ec == std::errc::result_out_of_range) {
        // Overflow fails but underflow gives a tiny or zero value: let the stream decide.
        std::istringstream stream{std::string(text.substr(start, stop - start))};
        stream.imbue(std::locale::classic());
        stream >> value;
        if (stream.fail()) {
            return false;
        }
    }
    // The stream takes an exponent mark and its sign even when no digit follows, then fails;
    // from_chars leaves such a mark unread, where a number with an exponent ends at another.
    if (stop < n && (text[stop] == 'e' || text[stop] == 'E')) {
        bool exponent = false;
        for (std::size_t k = start; k < stop && !exponent; ++k) {
            exponent = text[k] == 'e' || text[k] == 'E';
        }
        if (!exponent) {
            return false;
        }
    }
    pos = stop;
    return true;
}

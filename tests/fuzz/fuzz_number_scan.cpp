// Fuzz target: the fast number scanner against stream extraction of a double.
#include "io/number_scan.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>

namespace {

// Runs scanNumber and a classic-locale stream over the same bytes and aborts, which the fuzzer
// reports as a crash, when they disagree on success, on the value's bits or on where the number
// ends.
void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    std::size_t pos = 0;
    double value = 0.0;
    const bool ok = scanNumber(text, pos, value);

    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    double expected = 0.0;
    stream >> expected;
    require(ok == !stream.fail());
    if (ok) {
        require(std::memcmp(&value, &expected, sizeof value) == 0);
        // At the end of the text tellg would return -1, so the size stands in.
        const std::size_t end =
            stream.eof() ? text.size() : static_cast<std::size_t>(stream.tellg());
        require(pos == end);
    }
    return 0;
}

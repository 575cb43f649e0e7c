// Fuzz target: knot-vector text, read and written back, must round-trip exactly.
#include "dialogs/knot_text.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool sameBits(const KnotVector& a, const KnotVector& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    KnotVector knots{42.0};
    std::string badToken = "unset";
    const bool ok = textToKnots(text, knots, &badToken);
    for (double value : knots) {
        require(std::isfinite(value));
    }
    if (!ok) {
        // The refused token is a non-empty piece of the text.
        require(!badToken.empty() && text.find(badToken) != std::string::npos);
    }
    // Whatever was read, writing it and reading it back gives the very same doubles
    // (signed zeros included), and the text is then stable.
    const std::string written = knotsToText(knots);
    KnotVector back;
    require(textToKnots(written, back));
    require(sameBits(knots, back));
    require(knotsToText(back) == written);
    return 0;
}

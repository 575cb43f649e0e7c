// Fuzz target: STEP and IGES import on arbitrary bytes, in the translator child with its limits,
// as every caller runs it. Whatever the child does with the file (a crash, an abort, a loop), the
// caller gets a reply or a sentence saying what happened; a surface that comes back holds only
// finite numbers, weights above 0 and knots that never decrease. The first byte picks the format
// (even: STEP, odd: IGES); the seeds start with 0 and 1.
#include "exchange/translator_process.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool knotsSound(const KnotVector& knots) {
    for (std::size_t k = 0; k < knots.size(); ++k) {
        if (!std::isfinite(knots[k]) || (k > 0 && knots[k] < knots[k - 1])) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const bool limited = [] {
        setTranslatorTimeLimit(2);
        return true;
    }();
    (void)limited;
    if (size == 0) {
        return 0;
    }
    const ExchangeFormat format = bytes[0] % 2 == 0 ? ExchangeFormat::Step : ExchangeFormat::Iges;
    static const std::string pattern =
        (std::filesystem::temp_directory_path() / "velorin-fuzz-exchange-XXXXXX").string();
    std::string name = pattern;
    char* path = name.data();
    const int fd = ::mkstemp(path);
    require(fd >= 0);
    const std::string text(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    require(::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()));
    ::close(fd);

    const translator::Run run = translator::run(
        translator::importArguments(path, format, ImportOptions{}), {}, {}, "nothing was imported");
    ::unlink(path);
    require(!run.cancelled);
    if (!run.replied) {
        require(run.failure.rfind("the translator ", 0) == 0);
        return 0;
    }
    const ImportResult result = translator::importResultOf(run.reply);
    require(result.ok == result.error.empty());
    if (!result.ok) {
        return 0;
    }
    require(knotsSound(result.data.knotsU) && knotsSound(result.data.knotsV));
    for (std::size_t j = 0; j < result.data.grid.size(); ++j) {
        for (std::size_t i = 0; i < result.data.grid[j].size(); ++i) {
            const Point3& p = result.data.grid[j][i];
            require(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            if (j < result.data.weights.size()) {
                const double w = result.data.weights[j].at(i);
                require(std::isfinite(w) && w > 0.0);
            }
        }
    }
    return 0;
}

// Fuzz target: the ".dat" reader on arbitrary bytes, with the promises a caller relies on.
#include "io/surface_file_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Number of lines of text as an editor counts them: LF, CRLF and a lone CR each end one.
long long lineCount(const std::string& text) {
    long long count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        if (text[i] == '\n' || text[i] == '\r') {
            ++count;
        }
    }
    if (!text.empty() && text.back() != '\n' && text.back() != '\r') {
        ++count;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    SurfaceFileReader reader;
    const bool ok = reader.readText(text);
    if (ok) {
        // A success is the whole surface, exactly as the headers announced it.
        require(reader.error().empty() && reader.errorLine() == 0);
        require(reader.data.orderU >= 0 && reader.data.orderV >= 0);
        require(!reader.uKnotsRead ||
                reader.data.knotsU.size() == static_cast<std::size_t>(reader.uKnotCount));
        require(!reader.vKnotsRead ||
                reader.data.knotsV.size() == static_cast<std::size_t>(reader.vKnotCount));
        require(reader.data.grid.size() == static_cast<std::size_t>(reader.pointRows));
        for (const auto& row : reader.data.grid) {
            require(row.size() == static_cast<std::size_t>(reader.pointColumns));
        }
    } else {
        // A failure always says why, and a line it names is one of the file's lines.
        require(!reader.error().empty());
        require(reader.errorLine() >= 0 && reader.errorLine() <= lineCount(text));
        if (reader.errorLine() > 0) {
            require(reader.error().rfind("line " + std::to_string(reader.errorLine()) + ": ", 0) ==
                    0);
        }
    }
    // Reusing a reader gives the same answer as a fresh one.
    require(reader.readText(text) == ok);
    return 0;
}

// Diagnostic traces on standard error, switched on by VELORIN_TRACE.
#include "kernel/trace.h"

#include <cstdio>
#include <cstdlib>

bool traceEnabled() {
    static const bool enabled = std::getenv("VELORIN_TRACE") != nullptr;
    return enabled;
}

void trace(std::string_view text) {
    if (!traceEnabled()) {
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    if (text.empty() || text.back() != '\n') {
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
}

// Diagnostic traces: silent unless VELORIN_TRACE is set in the environment.
#pragma once

#include <string_view>

// Writes one line to standard error when tracing is on; a missing final line feed is added.
void trace(std::string_view text);

// Whether VELORIN_TRACE is set (read once).
bool traceEnabled();

// Runs the translator child, velorin-translator, which holds every Open CASCADE call of an import
// or export: whatever a file does to it (a crash, an abort, a loop, a flood of memory) ends that
// process, never its caller. Internal to exchange/ and its tests.
#pragma once

#include "exchange/exchange.h"
#include "exchange/translator_protocol.h"

#include <string>
#include <vector>

namespace translator {

struct Run {
    // A whole reply came back (whatever became of the process after it).
    bool replied = false;
    // The progress callback asked to stop, and the child was ended.
    bool cancelled = false;
    Reply reply;
    // Without a reply: what happened, as a sentence for the user.
    std::string failure;
};

// Starts the child with arguments (after its program name) under the limits of
// translatorLimits(), writes input to its standard input, and passes its progress to progress
// (also asked now and then while the child says nothing, so a window can show and take a
// Cancel). done names what a failure leaves undone ("nothing was imported").
Run run(const std::vector<std::string>& arguments, const std::string& input,
        const ExchangeProgress& progress, const std::string& done);

// The child's program: VELORIN_TRANSLATOR when set, else velorin-translator beside the running
// program, else the one of the build.
std::string programPath();

} // namespace translator

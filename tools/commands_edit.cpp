// velorin-tool's commands that change a surface and write the result: insert-knot.
#include "tools/tool_support.h"

#include <iostream>

namespace tool {
namespace {

// The argument count, the direction and the number are settled before the file is opened, so a
// usage error does not depend on what FILE holds. Without -o there are three arguments; with it
// there are five, and -o is accepted only after VALUE.
int insertKnot(const std::vector<std::string>& args) {
    if (args.size() != 3 && !(args.size() == 5 && args[3] == "-o")) {
        return usageError();
    }
    double value = 0.0;
    if (args[1] != "U" && args[1] != "V") {
        std::cerr << "velorin-tool: the direction must be U or V, not \"" << args[1] << "\"\n";
        return usageError();
    }
    if (!parseNumber(args[2], "VALUE", value)) {
        return usageError();
    }
    const ParamDirection direction = args[1] == "U" ? ParamDirection::U : ParamDirection::V;
    SurfaceFileReader reader;
    if (!readSurfaceFile(args[0], reader)) {
        return kFailed;
    }
    // This moves the data out of the reader, which must not be asked for it again.
    BSplineSurface surface(std::move(reader.data));
    std::string reason;
    // A refused insertion returns before anything is written, so OUT keeps what it had, and the
    // reason stays out of standard output.
    if (!surface.insertSurfaceKnot(direction, value, reason)) {
        std::cerr << "Could not insert knot. " << reason << "\n";
        return kFailed;
    }
    return writeSurfaceText(surface.toFileText(), args.size() == 5 ? args[4] : std::string());
}

} // namespace

std::vector<Command> editCommands() {
    return {
        {"insert-knot", "insert-knot FILE U|V VALUE [-o OUT]",
         "      Inserts the knot VALUE in direction U or V and writes the surface as \".dat\" "
         "text\n"
         "      to OUT or to standard output. When the insertion is refused, prints \"Could not\n"
         "      insert knot.\" and the reason on standard error and exits 1.\n",
         insertKnot},
    };
}

} // namespace tool

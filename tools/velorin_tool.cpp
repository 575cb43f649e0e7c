// velorin-tool: the command-line companion of the editor, for scripting and batch work on
// ".dat" surfaces. It reads, builds and updates surfaces exactly as the editor's Open does.
#include "tools/tool_support.h"

#include "io/atomic_write.h"

#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::vector<tool::Command> allCommands() {
    std::vector<tool::Command> commands;
    for (auto group :
         {tool::inspectCommands, tool::analysisCommands, tool::editCommands, tool::shapeCommands,
          tool::moveCommands, tool::fittingCommands, tool::exchangeCommands}) {
        for (const tool::Command& command : group()) {
            commands.push_back(command);
        }
    }
    return commands;
}

void printHelp(const std::vector<tool::Command>& commands) {
    std::cout << "velorin-tool: check, inspect, evaluate, refine and convert surface files.\n\n";
    for (const tool::Command& command : commands) {
        std::cout << "  velorin-tool " << command.synopsis << "\n" << command.help;
    }
    std::cout << "\nNumbers in JSON are the shortest text that reads back as the same double; "
                 "values that are\nnot numbers are null.\n\n"
                 "Exit codes: 0 ok; 1 refused or failed (a file that does not read, standard "
                 "output that\ncannot be written); 2 usage (bad arguments); 3 the file reads, "
                 "but its surface cannot be\ndrawn (check).\n";
}

int run(const std::vector<std::string>& args) {
    if (args.empty()) {
        return tool::usageError();
    }
    const std::vector<tool::Command> commands = allCommands();
    const std::string& name = args[0];
    if (name == "--help" || name == "-h" || name == "help") {
        printHelp(commands);
        return tool::kOk;
    }
    for (const tool::Command& command : commands) {
        if (name == command.name) {
            // The handler gets the arguments without the command name, so its args[0] is the first
            // operand.
            return command.run(std::vector<std::string>(args.begin() + 1, args.end()));
        }
    }
    return tool::usageError();
}

// A signal that ends the tool takes the temporary file of a write in progress with it, then ends
// the tool as it would have.
void endOnSignal(int signal) {
    removePendingTemporary();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

int main(int argc, char** argv) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        std::signal(signal, endOnSignal);
    }
    tool::checkStandardOutput();
    std::vector<std::string> args(argv + 1, argv + argc);
    int code = tool::kFailed;
    try {
        code = run(args);
    } catch (const std::exception& e) {
        std::cerr << "velorin-tool: " << e.what() << "\n";
    }
    return tool::finishOutput(code);
}

// velorin-tool's convert and faces: they run velorin-tool-convert, the program beside this one
// that holds the exchange formats, with the same arguments, so that no other command loads Open
// CASCADE.
#include "tools/convert_command.h"
#include "tools/tool_support.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <unistd.h>

namespace tool {
namespace {

int forward(const char* command, const std::vector<std::string>& args) {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        program = "velorin-tool";
    }
    program.replace_filename("velorin-tool-convert");
    std::vector<std::string> argv = {program.string(), command};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv) {
        cargv.push_back(a.data());
    }
    cargv.push_back(nullptr);
    // Nothing is written yet, but whatever is buffered must not be lost with this process.
    std::cout.flush();
    ::execv(cargv[0], cargv.data());
    std::cerr << "velorin-tool: cannot run " << argv[0] << ": " << std::strerror(errno) << "\n";
    return kFailed;
}

} // namespace

std::vector<Command> exchangeCommands() {
    return {{"convert", kConvertSynopsis, kConvertHelp,
             [](const std::vector<std::string>& args) { return forward("convert", args); }},
            {"faces", kFacesSynopsis, kFacesHelp,
             [](const std::vector<std::string>& args) { return forward("faces", args); }}};
}

} // namespace tool

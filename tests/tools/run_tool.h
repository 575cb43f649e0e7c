// Runs velorin-tool as a child process and captures its standard output and exit status.
#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

struct Result {
    int status = -1;
    std::string out;
};

// Runs the tool with the given arguments (already quoted for the shell).
inline Result runTool(const std::string& arguments) {
    const std::string command = std::string("'") + VELORIN_TOOL_PATH + "' " + arguments;
    Result result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.out.append(buffer, n);
    }
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A bundled example surface, quoted for the shell.
inline std::string example(const std::string& name) {
    return std::string("'") + VELORIN_SOURCE_DIR + "/examples/" + name + "'";
}

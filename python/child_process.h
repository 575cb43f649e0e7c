// Runs a program with arguments and collects what it writes, for the CAD translator that runs
// apart from the interpreter: whatever the file does to it, the caller lives on.
#pragma once

#include <string>
#include <vector>

struct ChildResult {
    // The program could not be started: why, and the other fields are empty.
    std::string startError;
    // The exit code, or -1 when a signal ended the child (signal then names it).
    int exitCode = -1;
    int signal = 0;
    std::string out;
    std::string err;
};

// Starts argv[0] (found on PATH when it has no slash) with argv, standard input closed, and waits
// for it while collecting its standard output and standard error.
ChildResult runChild(const std::vector<std::string>& argv);

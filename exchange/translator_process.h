// Runs the translator child, velorin-translator, which holds every Open CASCADE call of an import
// or export: whatever a file does to it (a crash, an abort, a loop, a flood of memory) ends that
// process, never its caller. Internal to exchange/ and its tests.
#pragma once

#include "exchange/exchange.h"
#include "exchange/translator_protocol.h"

#include <memory>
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

// One child kept between requests: the one that listed a file's faces waits, with the file it
// read, for the import of one of them. Each request has the CPU time limit to itself, and the
// time the caller waits between them costs the child nothing.
class Child {
public:
    // Started as run() starts it; nothing is read yet.
    explicit Child(const std::vector<std::string>& arguments);
    // Ends the child if it still runs, and waits for it.
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Writes input and reads progress and the reply, as run() does. With more, its standard
    // input stays open and the child is left waiting once its reply is whole; otherwise it is
    // closed after input and the child's end is awaited.
    Run answer(const std::string& input, bool more, const ExchangeProgress& progress,
               const std::string& done);
    // A further request (its arguments) to a child left waiting, and its answer; without more.
    Run ask(const std::vector<std::string>& arguments, const ExchangeProgress& progress,
            const std::string& done);
    // Replied, and waiting for a further request.
    bool waiting() const { return pid > 0 && in >= 0 && out >= 0 && startFailure.empty(); }

    // Still running (not yet ended by itself or by its limits).
    bool alive();
    // Started with the program, environment and limits a child started now would have.
    bool startedAsNow() const;
    // A child started ahead ("serve") is given its request before its input.
    void request(const std::vector<std::string>& arguments);

private:
    // Ends the child (killed if kill) and waits for it.
    void end(bool kill);
    // Ends the child without waiting: it is reaped later.
    void dismiss();

    int pid = -1;
    int in = -1;
    int out = -1;
    int status = 0;
    std::string program;
    std::vector<std::string> environment;
    TranslatorLimits limits;
    std::string preamble;
    std::string startFailure;
};

// The child for a request (its arguments): the one started ahead by prepareTranslator() when
// it is still as a new one would be (it is then sent the request), else a new one.
std::unique_ptr<Child> startChild(const std::vector<std::string>& arguments);

// The child's program: VELORIN_TRANSLATOR when set, else velorin-translator beside the running
// program, else the one of the build.
std::string programPath();

} // namespace translator

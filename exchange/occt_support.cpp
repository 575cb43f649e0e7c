// Open CASCADE's one-time set-up, its fail messages and the text of its exceptions.
#include "exchange/occt_support.h"

#include <Message.hxx>
#include <Message_Gravity.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <OSD.hxx>
#include <TCollection_AsciiString.hxx>

#include <csignal>
#include <mutex>
#include <string>

namespace occt {
namespace {

// The first fail message since the last takeFailure; the translators send many more lines
// (progress, statistics), which are dropped.
std::string& firstFailure() {
    static std::string text;
    return text;
}

// Messages may come from the threads that describe faces.
std::mutex& failureMutex() {
    static std::mutex mutex;
    return mutex;
}

class FailureKeeper : public Message_Printer {
protected:
    void send(const TCollection_AsciiString& text, const Message_Gravity gravity) const override {
        const std::lock_guard<std::mutex> lock(failureMutex());
        if (gravity >= Message_Fail && firstFailure().empty()) {
            firstFailure() = text.ToCString();
        }
    }
};

// "**** ERR StepFile : Undefined Parsing: Line 2: ...    ****" reads "Undefined Parsing: ...".
std::string undecorated(std::string text) {
    const std::size_t colon = text.find(" : ");
    if (text.rfind("****", 0) == 0 && colon != std::string::npos) {
        text.erase(0, colon + 3);
    }
    while (!text.empty() && (text.back() == '*' || text.back() == ' ')) {
        text.pop_back();
    }
    while (!text.empty() && (text.front() == '*' || text.front() == ' ')) {
        text.erase(0, 1);
    }
    return text;
}

} // namespace

void prepare() {
    static std::once_flag once;
    std::call_once(once, [] {
        const Handle(Message_Messenger)& messenger = Message::DefaultMessenger();
        messenger->ChangePrinters().Clear();
        messenger->AddPrinter(new FailureKeeper);
    });
}

// The faults first: they stay with Open CASCADE while the object lives. It takes the others too
// (an interrupt would no longer stop the program), so they get their handlers back at once.
constexpr int kSignals[] = {SIGSEGV, SIGBUS,  SIGILL,  SIGFPE,  SIGHUP, SIGINT,
                            SIGQUIT, SIGTERM, SIGPIPE, SIGTRAP, SIGSYS};
constexpr int kFaults = 4;
constexpr int kCount = sizeof kSignals / sizeof kSignals[0];

namespace {

// The handlers the process had before the first of the instances alive, and how many are.
struct Installation {
    std::mutex mutex;
    int users = 0;
    struct sigaction saved[kCount];
};

Installation& installation() {
    static Installation shared;
    return shared;
}

} // namespace

FaultSignals::FaultSignals() {
    Installation& shared = installation();
    const std::lock_guard<std::mutex> lock(shared.mutex);
    if (shared.users++ > 0) {
        return;
    }
    for (int i = 0; i < kCount; ++i) {
        sigaction(kSignals[i], nullptr, &shared.saved[i]);
    }
    OSD::SetSignal(false);
    for (int i = kFaults; i < kCount; ++i) {
        sigaction(kSignals[i], &shared.saved[i], nullptr);
    }
}

FaultSignals::~FaultSignals() {
    Installation& shared = installation();
    const std::lock_guard<std::mutex> lock(shared.mutex);
    if (--shared.users > 0) {
        return;
    }
    for (int i = 0; i < kFaults; ++i) {
        sigaction(kSignals[i], &shared.saved[i], nullptr);
    }
}

std::string takeFailure() {
    const std::lock_guard<std::mutex> lock(failureMutex());
    std::string text = undecorated(firstFailure());
    firstFailure().clear();
    return text;
}

std::string describe(const Standard_Failure& failure) {
    const char* message = failure.GetMessageString();
    if (message != nullptr && *message != '\0') {
        return message;
    }
    return failure.DynamicType()->Name();
}

} // namespace occt

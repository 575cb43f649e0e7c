// Open CASCADE as exchange/ uses it: set up once, quiet on standard output, every translator call
// guarded so that its exceptions and faults come back as a reason. Internal to exchange/ and its
// tests.
#pragma once

#include "exchange/exchange.h"

#include <Message_ProgressIndicator.hxx>
#include <Standard_ErrorHandler.hxx>
#include <Standard_Failure.hxx>

#include <csignal>
#include <exception>
#include <new>
#include <string>

namespace occt {

// Once per process: replaces the default messenger's printers by one that keeps the fail
// messages (for takeFailure), so nothing of the translators reaches standard output.
void prepare();

// For its lifetime, Open CASCADE's handlers of the fault signals (segmentation fault, bus
// error, illegal instruction, floating-point error; no floating-point traps), which jump to
// the nearest OCC_CATCH_SIGNALS of the faulting thread. Before and after, and for every other
// signal throughout, the process keeps its own handlers: outside a transfer a fault stays a
// crash of the usual kind. Instances on several threads at once share one installation, made
// by the first and undone by the last.
class FaultSignals {
public:
    FaultSignals();
    ~FaultSignals();
    FaultSignals(const FaultSignals&) = delete;
    FaultSignals& operator=(const FaultSignals&) = delete;
};

// The first fail message the translators sent since the last call, without its decoration;
// empty when there was none. Forgets the others.
std::string takeFailure();

// An exception's text, or its type's name when it has none.
std::string describe(const Standard_Failure& failure);

// Runs work(); false, with the reason, when it throws or raises a fault signal. A fault inside
// jumps back here as an exception (objects of the abandoned frames are not destroyed).
template <typename Work> bool guarded(Work&& work, std::string& error) {
    prepare();
    const FaultSignals faults;
    try {
        OCC_CATCH_SIGNALS
        work();
        return true;
    } catch (const Standard_Failure& failure) {
        error = describe(failure);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    } catch (const std::exception& e) {
        error = e.what();
    }
    return false;
}

// Passes a translator's progress to an ExchangeProgress and its answer back as a user break.
class ProgressBridge : public Message_ProgressIndicator {
public:
    explicit ProgressBridge(ExchangeProgress callback) : callback(std::move(callback)) {}
    bool cancelled() const { return stopped; }
    // The range to give a translator; an empty one, which costs it nothing, without a callback.
    Message_ProgressRange range() { return callback ? Start() : Message_ProgressRange(); }

protected:
    Standard_Boolean UserBreak() override { return stopped; }
    void Show(const Message_ProgressScope&, const Standard_Boolean) override {
        if (callback && !stopped && !callback(GetPosition())) {
            stopped = true;
        }
    }

private:
    ExchangeProgress callback;
    bool stopped = false;
};

} // namespace occt

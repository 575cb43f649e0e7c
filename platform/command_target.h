// Receivers of menu, accelerator and toolbar commands, and the order in which they are asked.
#pragma once

#include "platform/resources.h"

#include <functional>
#include <map>

namespace platform {

// Something that may handle commands: the view, the document, the frame or the application.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // True when this target has a handler for the command; decides whether items are enabled.
    virtual bool handlesCommand(CommandId command) const = 0;
    // Runs the handler; called only when handlesCommand(command) is true.
    virtual void runCommand(CommandId command) = 0;
};

// A command target made of a table of handlers; use as a member or a base class.
class CommandMap : public CommandTarget {
public:
    // Adds or replaces the handler of a command.
    void on(CommandId command, std::function<void()> handler) {
        m_handlers[command] = std::move(handler);
    }
    bool handlesCommand(CommandId command) const override { return m_handlers.count(command) != 0; }
    void runCommand(CommandId command) override {
        // Copy first: a handler may replace itself.
        auto handler = m_handlers.at(command);
        handler();
    }

private:
    std::map<CommandId, std::function<void()>> m_handlers;
};

// The targets a command is offered to, first to last; any may be null.
struct CommandTargets {
    CommandTarget* view = nullptr;
    CommandTarget* document = nullptr;
    CommandTarget* frame = nullptr;
    CommandTarget* application = nullptr;
};

} // namespace platform

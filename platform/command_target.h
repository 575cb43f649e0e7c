// Receivers of menu, accelerator and toolbar commands, and the order in which they are asked.
#pragma once

#include "platform/resources.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace platform {

// How a handled command's menu item, button and accelerator look right now.
struct CommandState {
    bool enabled = true;
    // Replaces the item's text up to its "\t" (the shortcut text stays); empty keeps the text.
    std::string text;
    // A check mark beside the item; none when the item is not a toggle.
    std::optional<bool> checked;
};

// Something that may handle commands: the view, the document, the frame or the application.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // True when this target has a handler for the command; decides whether items are enabled.
    virtual bool handlesCommand(CommandId command) const = 0;
    // Runs the handler; called only when handlesCommand(command) is true and the command is
    // enabled.
    virtual void runCommand(CommandId command) = 0;
    // The state of a handled command; by default enabled, with its own text.
    virtual CommandState commandState(CommandId /*command*/) const { return {}; }
};

// A command target made of a table of handlers; use as a member or a base class.
class CommandMap : public CommandTarget {
public:
    // Adds or replaces the handler of a command.
    void on(CommandId command, std::function<void()> handler) {
        m_handlers[command] = std::move(handler);
    }
    // Adds or replaces what decides the state of a command (enabled, text, check mark).
    void onUpdate(CommandId command, std::function<CommandState()> state) {
        m_states[command] = std::move(state);
    }
    bool handlesCommand(CommandId command) const override { return m_handlers.count(command) != 0; }
    void runCommand(CommandId command) override {
        // Copy first: a handler may replace itself.
        auto handler = m_handlers.at(command);
        handler();
    }
    CommandState commandState(CommandId command) const override {
        const auto it = m_states.find(command);
        return it == m_states.end() ? CommandState{} : it->second();
    }

private:
    std::map<CommandId, std::function<void()>> m_handlers;
    std::map<CommandId, std::function<CommandState()>> m_states;
};

// The targets a command is offered to, first to last; any may be null.
struct CommandTargets {
    CommandTarget* view = nullptr;
    CommandTarget* document = nullptr;
    CommandTarget* frame = nullptr;
    CommandTarget* application = nullptr;
};

} // namespace platform

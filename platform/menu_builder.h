// Inside the platform only: Qt menus built from menu tables, and their enabled states.
#pragma once

#include "platform/command_target.h"
#include "platform/resources.h"

#include <functional>
#include <optional>

class QMenu;
class QAction;

namespace platform {

// Appends the entries of items to menu; choosing a command calls onChoose with its id.
// Each command action carries its id as data; prompts come from strings when given.
void buildMenu(QMenu& menu, const Menu& items, const std::function<void(CommandId)>& onChoose,
               const StringTable* strings = nullptr);
// The state of a command on the route, or nullopt when nothing handles it.
using CommandStateLookup = std::function<std::optional<CommandState>(CommandId)>;
// Sets the state of each command action of menu and its submenus from stateOf.
void updateMenuStates(QMenu& menu, const CommandStateLookup& stateOf);
// Sets one action's state: enabled when handled, enabled by its handler and not marked
// always-disabled; the handler's text and check mark when it gives them.
void updateActionState(QAction& action, const CommandStateLookup& stateOf);
// True when items holds the command as an entry that is not marked always-disabled.
bool containsEnabledCommand(const Menu& items, CommandId command);
// The status-bar prompt (first line) and tooltip (second line) of a string-table text.
std::pair<std::string, std::string> splitPrompt(const std::string& text);

} // namespace platform

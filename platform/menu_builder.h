// Inside the platform only: Qt menus built from menu tables, and their enabled states.
#pragma once

#include "platform/resources.h"

#include <functional>

class QMenu;
class QAction;

namespace platform {

// Appends the entries of items to menu; choosing a command calls onChoose with its id.
// Each command action carries its id as data; prompts come from strings when given.
void buildMenu(QMenu& menu, const Menu& items, const std::function<void(CommandId)>& onChoose,
               const StringTable* strings = nullptr);
// Enables each command action of menu (and its submenus) that isHandled accepts.
void updateMenuStates(QMenu& menu, const std::function<bool(CommandId)>& isHandled);
// Sets one action's state: enabled when handled and not marked always-disabled.
void updateActionState(QAction& action, const std::function<bool(CommandId)>& isHandled);
// True when items holds the command as an entry that is not marked always-disabled.
bool containsEnabledCommand(const Menu& items, CommandId command);
// The status-bar prompt (first line) and tooltip (second line) of a string-table text.
std::pair<std::string, std::string> splitPrompt(const std::string& text);

} // namespace platform

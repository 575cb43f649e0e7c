// Builds Qt menus from menu tables and keeps their items enabled only when handled.
#include "platform/menu_builder.h"

#include <QAction>
#include <QMenu>
#include <QString>

namespace platform {
namespace {
constexpr const char* kAlwaysDisabled = "velorinAlwaysDisabled";
}

void buildMenu(QMenu& menu, const Menu& items, const std::function<void(CommandId)>& onChoose,
               const StringTable* strings) {
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuItem::Kind::Separator:
            menu.addSeparator();
            break;
        case MenuItem::Kind::Submenu: {
            QMenu* sub = menu.addMenu(QString::fromStdString(item.text));
            buildMenu(*sub, item.items, onChoose, strings);
            break;
        }
        case MenuItem::Kind::Command: {
            QAction* action = menu.addAction(QString::fromStdString(item.text));
            action->setData(item.command);
            action->setProperty(kAlwaysDisabled, item.initiallyDisabled);
            action->setEnabled(!item.initiallyDisabled);
            if (strings) {
                const auto it = strings->find(item.command);
                if (it != strings->end()) {
                    action->setStatusTip(QString::fromStdString(splitPrompt(it->second).first));
                }
            }
            const CommandId id = item.command;
            QObject::connect(action, &QAction::triggered, action, [onChoose, id] {
                if (onChoose) {
                    onChoose(id);
                }
            });
            break;
        }
        }
    }
}

void updateActionState(QAction& action, const std::function<bool(CommandId)>& isHandled) {
    if (action.menu() || action.isSeparator()) {
        return;
    }
    const CommandId id = action.data().toUInt();
    const bool alwaysDisabled = action.property(kAlwaysDisabled).toBool();
    action.setEnabled(!alwaysDisabled && id != 0 && isHandled && isHandled(id));
}

void updateMenuStates(QMenu& menu, const std::function<bool(CommandId)>& isHandled) {
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            updateMenuStates(*sub, isHandled);
        } else {
            updateActionState(*action, isHandled);
        }
    }
}

bool containsEnabledCommand(const Menu& items, CommandId command) {
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::Kind::Command && item.command == command &&
            !item.initiallyDisabled) {
            return true;
        }
        if (item.kind == MenuItem::Kind::Submenu && containsEnabledCommand(item.items, command)) {
            return true;
        }
    }
    return false;
}

std::pair<std::string, std::string> splitPrompt(const std::string& text) {
    const auto newline = text.find('\n');
    if (newline == std::string::npos) {
        return {text, {}};
    }
    return {text.substr(0, newline), text.substr(newline + 1)};
}

} // namespace platform

// Builds Qt menus from menu tables and keeps their items enabled only when handled.
#include "platform/menu_builder.h"

#include <QAction>
#include <QMenu>
#include <QString>

namespace platform {
namespace {
// Turns menu tables into QMenu trees and later refreshes them from the command routing. buildMenu
// stores what a refresh needs on each command's QAction: the id as data, the built text and the
// always-disabled mark as properties. updateMenuStates walks the finished tree and hands its leaf
// actions to updateActionState, which reads those values back without the table.
constexpr const char* kAlwaysDisabled = "velorinAlwaysDisabled";
// The text the item was built with, which a handler's text replaces up to the "\t".
constexpr const char* kBuiltText = "velorinBuiltText";
} // namespace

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
            action->setProperty(kBuiltText, QString::fromStdString(item.text));
            action->setProperty(kAlwaysDisabled, item.initiallyDisabled);
            action->setEnabled(!item.initiallyDisabled);
            if (strings) {
                const auto it = strings->find(item.command);
                if (it != strings->end()) {
                    action->setStatusTip(QString::fromStdString(splitPrompt(it->second).first));
                }
            }
            const CommandId id = item.command;
            // The action is also the context object, so the connection ends with it. The lambda
            // keeps its own copies of onChoose and id because it runs long after this loop has
            // ended.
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

void updateActionState(QAction& action, const CommandStateLookup& stateOf) {
    if (action.menu() || action.isSeparator()) {
        return;
    }
    const CommandId id = action.data().toUInt();
    const bool alwaysDisabled = action.property(kAlwaysDisabled).toBool();
    // An id of 0 or an empty stateOf counts as unhandled, which disables the action below.
    const std::optional<CommandState> state =
        id != 0 && stateOf ? stateOf(id) : std::optional<CommandState>();
    action.setEnabled(!alwaysDisabled && state && state->enabled);
    const QVariant built = action.property(kBuiltText);
    if (built.isValid()) {
        // Start from the built text each time, so a handler's earlier text doesn't linger. With
        // "&Undo\tCtrl+Z" built and "&Undo Move" from the handler, tab is 5 and the result is
        // "&Undo Move\tCtrl+Z".
        QString text = built.toString();
        if (state && !state->text.empty()) {
            const qsizetype tab = text.indexOf(QLatin1Char('\t'));
            text = QString::fromStdString(state->text) + (tab < 0 ? QString() : text.mid(tab));
        }
        if (action.text() != text) {
            action.setText(text);
        }
    }
    if (state && state->checked) {
        action.setCheckable(true);
        // setChecked emits toggled, not triggered, so a refresh doesn't run the command.
        action.setChecked(*state->checked);
    }
}

void updateMenuStates(QMenu& menu, const CommandStateLookup& stateOf) {
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            updateMenuStates(*sub, stateOf);
        } else {
            updateActionState(*action, stateOf);
        }
    }
}

// A disabled entry doesn't end the search, since a later one may carry the same id enabled.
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

// Splits at the first newline only: "a\nb\nc" gives "a" and "b\nc". Without a newline the second
// part is empty.
std::pair<std::string, std::string> splitPrompt(const std::string& text) {
    const auto newline = text.find('\n');
    if (newline == std::string::npos) {
        return {text, {}};
    }
    return {text.substr(0, newline), text.substr(newline + 1)};
}

} // namespace platform

// Menus, accelerators, toolbar and strings as plain data, from which the platform builds windows.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Commands are addressed by number; 0 means "no command".
using CommandId = unsigned;

// One entry of a menu: a command, a separator or a submenu.
// Texts use '&' before the mnemonic letter and "\t" before the shortcut text ("&New\tCtrl+N").
struct MenuItem {
    enum class Kind { Command, Separator, Submenu };

    Kind kind = Kind::Command;
    std::string text;
    CommandId command = 0;
    std::vector<MenuItem> items;    // the submenu's entries
    bool initiallyDisabled = false; // stays disabled whatever the routing says

    static MenuItem item(std::string text, CommandId command) {
        return {Kind::Command, std::move(text), command, {}, false};
    }
    static MenuItem disabledItem(std::string text, CommandId command) {
        return {Kind::Command, std::move(text), command, {}, true};
    }
    static MenuItem separator() { return {Kind::Separator, {}, 0, {}, false}; }
    static MenuItem submenu(std::string text, std::vector<MenuItem> items) {
        return {Kind::Submenu, std::move(text), 0, std::move(items), false};
    }
};

// A menu bar or a popup: its top-level entries in order.
using Menu = std::vector<MenuItem>;

// A key combination in portable text ("Ctrl+N", "Alt+Backspace", "Shift+F6") and its command.
struct Accelerator {
    std::string keys;
    CommandId command = 0;
};

// A toolbar button: command 0 makes a separator. The icon is looked up by name in the desktop's
// icon theme ("document-new"); where the theme has none, the XPM image (if any) is drawn.
struct ToolButton {
    CommandId command = 0;
    std::string themeIcon;
    const char* const* xpm = nullptr;
};

// Id -> text. For a command id the text is its prompt: the status-bar line, then optionally
// "\n" and the tooltip ("Create a new document\nNew").
using StringTable = std::map<unsigned, std::string>;

// Everything the main frame is built from.
struct Resources {
    Menu menuBar;
    std::vector<Accelerator> accelerators;
    std::vector<ToolButton> toolbar;
    StringTable strings;
};

// Well-known command ids that the frame handles itself.
namespace commands {
constexpr CommandId kExit = 57665;
constexpr CommandId kRecentFile = 57616; // first recent-file entry; the next three follow it
constexpr CommandId kToggleToolbar = 59392;
constexpr CommandId kToggleStatusBar = 59393;
} // namespace commands

// Status-bar pane id of the message pane, which shows prompts and the idle text.
constexpr unsigned kMessagePane = 0;
// String id of the message pane's idle text ("Ready").
constexpr unsigned kIdleMessageString = 57345;

} // namespace platform

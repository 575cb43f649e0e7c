// The main window: menu bar, toolbar, status bar, accelerators, command routing and the view.
#pragma once

#include "platform/command_target.h"
#include "platform/gl_window.h"
#include "platform/resources.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class MainFrame {
public:
    // Builds the menu bar, accelerators and toolbar from the resources; not shown yet.
    explicit MainFrame(const Resources& resources);
    // Destroys the view first (its onDestroy runs), then the window.
    ~MainFrame();
    MainFrame(const MainFrame&) = delete;
    MainFrame& operator=(const MainFrame&) = delete;

    // A "[*]" in the title shows as "*" while the frame is marked modified, and not at all
    // otherwise ("NAME[*] - Velorin").
    void setTitle(const std::string& title);
    void setModified(bool modified);
    // The title as the window shows it.
    std::string title() const;
    // Asked before the window closes (Exit, the window manager's close button, close()): false
    // keeps it open. It may show modal boxes; a close requested meanwhile is refused.
    void setCloseGuard(std::function<bool()> mayClose);
    // Shows the window at the given size (device-independent pixels); the view is created by now.
    // With a geometry group (keepGeometry), the size, position and maximized state stored there
    // at the last close are used instead; a position off every screen gives way to the primary
    // screen.
    void show(int width = 800, int height = 600);
    // The settings group ("MainWindow") where show() finds the window's geometry and closing the
    // window (or destroying the frame) stores it.
    void keepGeometry(const std::string& group);
    // Closes the window as Exit does: the view's onDestroy runs now (the GLWindow object stays
    // valid until the event loop runs again) and the event loop may end.
    void close();
    bool isVisible() const;

    // Creates the OpenGL view as the central area; handler must outlive the view.
    GLWindow& createView(ViewHandler& handler);
    // The view, or null before createView or after close.
    GLWindow* view();
    // Destroys the view now (onDestroy runs); not from inside one of the view's own calls.
    void destroyView();

    // Status bar panes, left to right. Pane 0 is the message pane; every other pane starts with
    // its string-table text, as wide as that text.
    void setStatusPanes(const std::vector<unsigned>& ids);
    // Every command run through the frame first puts the message pane back to its idle text.
    void setPaneText(unsigned id, const std::string& text);
    // The message pane's idle text ("Ready").
    void showIdleMessage();
    std::string paneText(unsigned id) const;
    void setPaneWidth(unsigned id, int width);

    // The panel beside the view, hidden at first: a title over read-only text that the user can
    // select and copy. Only these calls show or hide it.
    void setSidePanelTitle(const std::string& title);
    void setSidePanelText(const std::string& text);
    void setSidePanelVisible(bool visible);
    bool sidePanelVisible() const;
    std::string sidePanelText() const;
    // True when every line of the panel's text shows whole, without scrolling sideways.
    bool sidePanelFitsText() const;

    // Routing: a command is offered to view, document, frame, application, in that order; then
    // the frame's own commands (Exit, toolbar and status-bar toggles, recent files).
    void setCommandTargets(const CommandTargets& targets);
    // True when some target on the route handles the command.
    bool isCommandHandled(CommandId command) const;
    // Runs the first handler on the route; false when nothing handles the command or its
    // handler has it disabled.
    bool runCommand(CommandId command);
    // Re-evaluates which menu items, accelerators and buttons are enabled (also done before a
    // menu opens and on a short timer).
    void updateCommandStates();

    // Called with the path when the user chooses an entry of the recent-file list.
    void setRecentFileHandler(std::function<void(const std::string& path)> handler);

    // What the user sees, for tests: null when no item or button carries the command.
    std::optional<bool> menuItemEnabled(CommandId command) const;
    std::optional<bool> toolButtonEnabled(CommandId command) const;
    // Texts of the menu bar's entries, or of the menu reached by a path of entry texts.
    std::vector<std::string> menuTexts(const std::vector<std::string>& path = {}) const;
    // Chooses a menu item as a click would: nothing happens if it is disabled. False when absent.
    bool chooseMenuItem(CommandId command);
    bool toolbarVisible() const;
    bool statusBarVisible() const;
    // Where the window is: its frame's corner, its size, and whether it is maximized.
    struct Placement {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool maximized = false;
    };
    Placement placement() const;
    // Moves and sizes the window as a user would.
    void place(int x, int y, int width, int height);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform

// The main window: menu bar, toolbar and status bar around the view.
#pragma once

#include "platform/command_target.h"
#include "platform/main_frame.h"

// Handles no command of its own; the toolbar and status bar are built from resource 128.
class CMainFrame : public platform::CommandMap {
public:
    CMainFrame();

    // The message pane and the U and V panes, which start as "Ready", "0.0" and "0.0".
    // False when the window could not be set up.
    bool OnCreate();

    platform::MainFrame& frame() { return m_frame; }

private:
    platform::MainFrame m_frame;
};

// The About box: version, mouse controls and how to edit the surface.
#pragma once

#include "app/mouse_style.h"
#include "platform/dialog.h"

// Dialog 100; OK closes it. No members and no handlers of its own.
class CAboutDlg : public platform::Dialog {
public:
    explicit CAboutDlg(MouseStyle style = MouseStyle::Velorin);
};

// The template of dialog 100, its mouse controls those of the style; also read by tests.
platform::DialogTemplate aboutDialogTemplate(MouseStyle style = MouseStyle::Velorin);

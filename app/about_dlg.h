// The About box: version, mouse controls and how to edit the surface.
#pragma once

#include "platform/dialog.h"

// Dialog 100; OK closes it. No members and no handlers of its own.
class CAboutDlg : public platform::Dialog {
public:
    CAboutDlg();
};

// The template of dialog 100, also read by tests.
platform::DialogTemplate aboutDialogTemplate();

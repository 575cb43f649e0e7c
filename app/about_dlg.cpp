// The About box's template: caption, font, size and its texts in dialog units.
#include "app/about_dlg.h"

#include "app/resource_ids.h"

namespace {

// Builds the About box as plain data and hands it to the platform dialog, so its layout can be
// read without opening a window. The mouse style chooses one text, which becomes the third
// control; the rest is the same for all styles. The texts are literals, not made from the binding
// tables in app/mouse_style.cpp, so a changed binding needs its line changed here too.
const char* mouseControls(MouseStyle style) {
    switch (style) {
    case MouseStyle::MiddleButton:
        return "Usage:\nMouse Controls (Middle Button):\nRotate: Middle Mouse Button\nPan: Shift "
               "+ "
               "Middle Mouse Button\nZoom: Ctrl + Middle Mouse Button (drag up), Mouse Wheel\n"
               "Drag and select: Left Mouse Button (Shift adds, Ctrl removes)\nAdvance U: Ctrl + "
               "Mouse Wheel\nAdvance V: Shift + Mouse Wheel\n";
    case MouseStyle::RightButton:
        return "Usage:\nMouse Controls (Right Button):\nRotate: Right Mouse Button drag (a "
               "click opens the menu)\nPan: Shift + Right Mouse Button\nZoom: Ctrl + Right Mouse "
               "Button (drag up), Mouse Wheel\nDrag and select: Left Mouse Button (Shift adds, "
               "Ctrl removes)\nAdvance U: Ctrl + Mouse Wheel\nAdvance V: Shift + Mouse Wheel\n";
    case MouseStyle::Velorin:
        break;
    }
    // Reached through the break above and by a value that matches no case, so the caller gets a
    // text whatever it passes.
    return "Usage:\n\nMouse Controls:\nPan: Shift + Left Mouse Button\nRotate: Ctrl + Left Mouse "
           "Button\nZoom: Mouse Wheel\nAdvance U: Ctrl + Mouse Wheel\nAdvance V: Shift + Mouse "
           "Wheel\n\n";
}

} // namespace

platform::DialogTemplate aboutDialogTemplate(MouseStyle style) {
    using platform::ControlKind;
    using platform::kIdStatic;
    constexpr unsigned kWrapped = platform::style::kMultiLine;
    platform::DialogTemplate t;
    t.id = ids::kAboutDialog;
    t.caption = "About Velorin";
    t.fontName = "MS Sans Serif";
    t.fontPointSize = 8;
    t.width = 245;
    t.height = 222;
    // The wrapped labels share x = 11 and width 223, ending at 234, the right edge of the OK
    // button (184 + 50). Downward they must not overlap: the mouse text runs from 28 to 100, where
    // the next label starts, and the last ends at 216 of the 222 units. A longer mouse text needs
    // a taller label and everything below it moved.
    t.controls = {
        {kIdStatic, ControlKind::Icon, ids::kAppIconName, 11, 5, 20, 20, 0},
        {kIdStatic, ControlKind::Label, "Velorin Version 1.0", 40, 10, 119, 8, 0},
        {platform::kIdOk, ControlKind::DefaultPushButton, "OK", 184, 7, 50, 14, 0},
        {kIdStatic, ControlKind::Label, mouseControls(style), 11, 28, 223, 72, kWrapped},
        {kIdStatic, ControlKind::Label,
         "Drag points on the surface. Use the Surfaces menu to set surface attributes, insert "
         "knots, and control animation.\n\nWhile animating, selecting points on a surface "
         "sequentially sets the start and stop points of the path.",
         11, 100, 223, 56, kWrapped},
        {kIdStatic, ControlKind::Label, "Click and drag the red points to manipulate the surface.",
         11, 162, 223, 10, kWrapped},
        // Selecting and moving many points.
        {kIdStatic, ControlKind::Label,
         "Select: click a point, or drag a box from the background; Ctrl + Shift + click or drag "
         "adds. Drag a selected point to move them all: X, Y, Z, N (normal) or V (view) choose "
         "the direction, [ and ] the soft move's radius. Arrow keys and Page Up/Down nudge; "
         "Edit, Transform types exact moves.",
         11, 176, 223, 40, kWrapped},
    };
    return t;
}

// The style is read once, here; a dialog already built keeps its text when the style changes.
CAboutDlg::CAboutDlg(MouseStyle style) : Dialog(aboutDialogTemplate(style)) {}

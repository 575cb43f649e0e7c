// Modal dialogs built from templates, with data exchange between members and controls.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Control ids of the two standard buttons, and the results runModal() returns.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
// The id of labels that nothing refers to.
constexpr int kIdStatic = -1;

// An Icon shows the desktop theme's icon named by the control's text, scaled to its rectangle.
// A List shows rows of columns, one row selected; its text holds the column titles separated by
// tabs, and a double-click on a row presses OK.
// A CheckBox is a box with its text beside it, checked or not; a click toggles it.
enum class ControlKind { Label, Edit, PushButton, DefaultPushButton, Icon, CheckBox, List };

// Style bits of a control template.
namespace style {
constexpr unsigned kReadOnly = 1u << 0; // edit: selectable and scrollable, not editable
constexpr unsigned kHidden = 1u << 1;   // never shown
// Text that scrolls sideways when it does not fit (single-line edits always do here).
constexpr unsigned kAutoHScroll = 1u << 2;
// Caption may break into lines at "\n" (labels and buttons always honour "\n" here).
constexpr unsigned kMultiLine = 1u << 3;
} // namespace style

// One control; the position and size are in dialog units.
struct ControlTemplate {
    int id = kIdStatic;
    ControlKind kind = ControlKind::Label;
    std::string text;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    unsigned styles = 0;
};

// A whole dialog. Dialog units follow the font: one horizontal unit is a quarter of the
// font's average character width, one vertical unit an eighth of its height. "MS Shell Dlg"
// and "MS Sans Serif" stand for the system's default user-interface font.
struct DialogTemplate {
    int id = 0;
    std::string caption;
    std::string fontName;
    int fontPointSize = 8;
    int width = 0;
    int height = 0;
    std::vector<ControlTemplate> controls;
};

class Dialog;

// One pass of moving values between members and controls, in one direction.
class DataExchange {
public:
    // True when the controls are read into the members (OK); false when they are loaded.
    bool saving() const { return savingControls; }

    // Shows value in control id, or reads it back. A box that does not hold an int (or a
    // finite double) shows a message, focuses the box and ends the pass as failed.
    void exchange(int id, int& value);
    void exchange(int id, double& value);
    void exchange(int id, std::string& value);
    // The selected row of list id (from 0; -1 for none), shown or read back.
    void exchangeSelection(int id, int& row);
    // A check box: checked is true.
    void exchange(int id, bool& value);

    // Refuses the saved values: shows message, focuses control id and ends the pass as failed,
    // so the dialog stays open. Call only while saving.
    [[noreturn]] void fail(int id, const std::string& message);

    // Thrown by fail() to end the pass; the dialog catches it.
    struct Failure {};

private:
    friend class Dialog;
    DataExchange(Dialog& dialog, bool saving) : dialog(dialog), savingControls(saving) {}
    Dialog& dialog;
    bool savingControls;
};

// A modal dialog. The widgets exist only while runModal() runs, so an instance can live long
// and be shown many times; members of the derived class persist between showings.
class Dialog {
public:
    explicit Dialog(DialogTemplate dialogTemplate);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Builds the controls, runs initialize(), and waits for OK or Cancel. OK saves the controls
    // and closes only when that succeeds. Returns kIdOk or kIdCancel.
    int runModal();

    const DialogTemplate& dialogTemplate() const { return templ; }

protected:
    // Moves every member to or from its control; the default has no members.
    virtual void exchangeData(DataExchange& exchange);
    // Runs once the controls exist: the default loads the controls from the members. Returns
    // true to let the dialog focus its first control, false when the hook has set the focus.
    virtual bool initialize();

    // Loads the controls (save false) or saves them (save true); false when a save was
    // refused, in which case the message has been shown and the dialog stays open.
    bool updateData(bool save);
    // Runs handler when button id is clicked (not for OK and Cancel).
    void onClick(int id, std::function<void()> handler);
    // The caption the next showing has, for a dialog whose title says what it acts on.
    void setCaption(const std::string& caption) { templ.caption = caption; }

    // Fills list id with rows, each its columns separated by tabs; once, however many.
    void setListRows(int id, const std::vector<std::string>& rows);

    // Whether check box id is checked, and setting it, while the dialog is open.
    bool isChecked(int id) const;
    void setChecked(int id, bool checked);
    // Enables or disables control id while the dialog is open.
    void setControlEnabled(int id, bool enabled);
    // Direct access to one control's text while the dialog is open; no-ops otherwise.
    std::string controlText(int id) const;
    void setControlText(int id, const std::string& text);
    // Redraws the dialog window.
    void repaint();
    bool isOpen() const;

private:
    struct Widgets;
    DialogTemplate templ;
    std::vector<std::pair<int, std::function<void()>>> clickHandlers;
    std::unique_ptr<Widgets> widgets;
    friend class DataExchange;
    friend class DialogHandle;
};

// What a test sees of an open dialog: read and type control texts, click buttons.
class DialogHandle {
public:
    int templateId() const;
    std::string caption() const;
    // The text of control id; empty for an unknown id.
    std::string text(int id) const;
    // Replaces the text of edit id as a user typing would; read-only and hidden boxes ignore it.
    void type(int id, const std::string& text);
    // Clicks button id: OK saves and closes when the save succeeds, Cancel closes; a check
    // box toggles.
    void click(int id);
    bool isOpen() const;
    bool isReadOnly(int id) const;
    // Check box id is checked.
    bool isChecked(int id) const;
    // Control id takes input (it is not disabled).
    bool isEnabled(int id) const;
    bool isVisible(int id) const;
    // The id of the control that has the keyboard focus; kIdStatic when none has.
    int focusedId() const;
    // List id: its rows, the text of one (columns separated by tabs), the selected row (-1 for
    // none), and a row selected as a click would.
    int rowCount(int id) const;
    std::string rowText(int id, int row) const;
    int selectedRow(int id) const;
    void selectRow(int id, int row);
    // Lets the event loop run for about milliseconds, so timers tick behind the dialog.
    void wait(int milliseconds);
    // Saves an image of the dialog as it is drawn (PNG by the extension); false on failure.
    bool saveImage(const std::string& path) const;

private:
    friend class Dialog;
    explicit DialogHandle(Dialog& dialog) : dialog(dialog) {}
    Dialog& dialog;
};

// Called when a dialog opens, after initialize(); it answers through the handle and returns.
// A dialog still open when the responder returns is cancelled.
using DialogResponder = std::function<void(DialogHandle& handle)>;
// Tests set a responder to answer dialogs; an empty one restores interactive dialogs.
void setDialogResponder(DialogResponder responder);

} // namespace platform

// Builds template dialogs as Qt widgets and moves values between members and their controls.
#include "platform/dialog.h"

#include "platform/message_box.h"
#include "platform/modal_focus.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEventLoop>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <utility>

namespace platform {

namespace {

// The one slot shared by setDialogResponder() and runModal(). As a function-local static it is
// built on first use, so it is ready even when set during program start-up.
DialogResponder& dialogResponder() {
    static DialogResponder responder;
    return responder;
}

// A test's DialogHandle::click is under way: its command runs at once.
bool scriptedClick = false;

// The classic dialog font names are not installed here; they stand for the desktop's UI font.
QFont dialogFont(const std::string& name, int pointSize) {
    QFont font;
    if (name.empty() || name == "MS Shell Dlg" || name == "MS Shell Dlg 2" ||
        name == "MS Sans Serif") {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    } else {
        font = QFont(QString::fromStdString(name));
    }
    // A size of zero or less keeps the size the chosen font already has, since Qt accepts positive
    // point sizes only.
    if (pointSize > 0) {
        font.setPointSize(pointSize);
    }
    return font;
}

// Pixels per dialog unit come from the font: x units are a quarter of the average character
// width, y units an eighth of the character height, rounded like the usual MulDiv.
struct DialogUnits {
    int baseX = 6;
    int baseY = 13;
    // Adding half the divisor rounds to the nearest pixel for units that are not negative. With
    // baseX 6, 7 units give (42 + 2) / 4 = 11 pixels for an exact 10.5; with baseY 13, 7 vertical
    // units give (91 + 4) / 8 = 11.
    int x(int units) const { return (units * baseX + 2) / 4; }
    int y(int units) const { return (units * baseY + 4) / 8; }
};

// Measures in pixels, so the result depends on the screen as well as the font. runModal() must
// pass the same font it sets on the window, or the layout and the texts no longer match.
DialogUnits unitsFor(const QFont& font) {
    const QFontMetrics metrics(font);
    const int alphabet =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    DialogUnits units;
    // The sample has 52 letters, so dividing by 26 gives twice the average width, and adding 1
    // before halving rounds it. A 351 pixel sample gives 13, then 14 / 2 = 7. The lower bound of 1
    // keeps controls from collapsing to nothing.
    units.baseX = std::max(1, (alphabet / 26 + 1) / 2);
    units.baseY = std::max(1, metrics.height());
    return units;
}

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    // A character that is not blank was found above, so this search succeeds too and the length
    // below is at least 1.
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// A leading '+' is fine for a person typing a number; from_chars does not take it.
std::string withoutPlus(std::string text) {
    // A second sign keeps the plus in place, so "+-5" is refused by from_chars instead of being
    // read as -5. A lone "+" also stays and is refused.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') {
        text.erase(0, 1);
    }
    return text;
}

bool parseInt(const std::string& text, int& value) {
    const std::string number = withoutPlus(trimmed(text));
    if (number.empty()) {
        return false;
    }
    const char* end = number.data() + number.size();
    int parsed = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), end, parsed);
    // The whole text must be used up: "12abc" and "3.5" stop early at a character that is not a
    // digit. A number too large for int sets ec. Either way value keeps what it held, because it
    // is assigned only after this test.
    if (ec != std::errc() || ptr != end) {
        return false;
    }
    value = parsed;
    return true;
}

bool parseDouble(const std::string& text, double& value) {
    const std::string number = withoutPlus(trimmed(text));
    if (number.empty()) {
        return false;
    }
    const char* end = number.data() + number.size();
    double parsed = 0.0;
    const auto [ptr, ec] = std::from_chars(number.data(), end, parsed);
    // from_chars reads "inf" and "nan" as valid numbers, so finiteness needs its own test. "1e999"
    // is refused earlier, through ec, as out of range.
    if (ec != std::errc() || ptr != end || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

// The shortest text that reads back as the same value, so a box left alone changes nothing.
std::string doubleText(double value) {
    char buffer[64];
    // to_chars writes no terminating zero, so the string is built from the range up to ptr. It
    // ignores the locale, as from_chars does, so the decimal point is the same in both directions.
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string("0");
}

} // namespace

// runModal() takes its copy just before it starts waiting, so a change made after that affects the
// next dialog, not the one on screen.
void setDialogResponder(DialogResponder responder) {
    dialogResponder() = std::move(responder);
}

// Lookup table for one showing. It owns nothing: window lives on the stack of runModal(), and the
// controls are children of that window. Dialog::widgets is null between showings, which is why the
// methods below test it first.
struct Dialog::Widgets {
    QDialog* window = nullptr;
    std::map<int, QWidget*> controls;

    QWidget* control(int id) const {
        const auto found = controls.find(id);
        return found == controls.end() ? nullptr : found->second;
    }
    // qobject_cast gives null for a null pointer as well as for another class, so an unknown id
    // and a control of the wrong kind look the same to the caller.
    QLineEdit* edit(int id) const { return qobject_cast<QLineEdit*>(control(id)); }
    QTreeWidget* list(int id) const { return qobject_cast<QTreeWidget*>(control(id)); }
    // Searches by widget, the reverse of control(). A null widget, or one that was never
    // registered, matches nothing and ends at kIdStatic.
    int idOf(const QWidget* widget) const {
        for (const auto& [id, control] : controls) {
            if (control == widget) {
                return id;
            }
        }
        return kIdStatic;
    }
};

// ---- DataExchange ----

void DataExchange::exchange(int id, int& value) {
    // An id without an edit box is skipped, not treated as a failure: the member stays as it is
    // and the pass goes on with the next exchange.
    QLineEdit* edit = dialog.widgets ? dialog.widgets->edit(id) : nullptr;
    if (!edit) {
        return;
    }
    if (!savingControls) {
        edit->setText(QString::number(value));
        return;
    }
    // On bad text fail() throws, so the exchanges after this one do not run. Members read earlier
    // in the same pass keep their new values; this one keeps its old value.
    if (!parseInt(edit->text().toStdString(), value)) {
        fail(id, "Please enter an integer.");
    }
}

void DataExchange::exchange(int id, double& value) {
    QLineEdit* edit = dialog.widgets ? dialog.widgets->edit(id) : nullptr;
    if (!edit) {
        return;
    }
    if (!savingControls) {
        edit->setText(QString::fromStdString(doubleText(value)));
        return;
    }
    if (!parseDouble(edit->text().toStdString(), value)) {
        fail(id, "Please enter a number.");
    }
}

void DataExchange::exchange(int id, std::string& value) {
    QWidget* control = dialog.widgets ? dialog.widgets->control(id) : nullptr;
    if (!control) {
        return;
    }
    if (!savingControls) {
        dialog.setControlText(id, value);
    } else {
        value = dialog.controlText(id);
    }
}

// Works on rows already in the list. When loading, setListRows() has to come first, because it
// clears the list and the selection with it.
void DataExchange::exchangeSelection(int id, int& row) {
    QTreeWidget* list = dialog.widgets ? dialog.widgets->list(id) : nullptr;
    if (!list) {
        return;
    }
    if (savingControls) {
        QTreeWidgetItem* item = list->currentItem();
        row = item ? list->indexOfTopLevelItem(item) : -1;
        return;
    }
    // topLevelItem() gives null for a row past the end, so row 5 of a three-row list clears the
    // selection, just as -1 does.
    QTreeWidgetItem* item = row >= 0 ? list->topLevelItem(row) : nullptr;
    list->setCurrentItem(item);
    if (item) {
        list->scrollToItem(item, QAbstractItemView::PositionAtCenter);
    }
}

// The focus moves after the message call, so the person returns to the box at fault with its text
// selected, ready to be overtyped. The exception then unwinds exchangeData() up to updateData().
void DataExchange::fail(int id, const std::string& message) {
    showMessage(message);
    if (dialog.widgets) {
        if (QWidget* control = dialog.widgets->control(id)) {
            control->setFocus(Qt::OtherFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(control)) {
                edit->selectAll();
            }
        }
    }
    throw Failure{};
}

// ---- Dialog ----

Dialog::Dialog(DialogTemplate dialogTemplate) : templ(std::move(dialogTemplate)) {}

// Defined here because destroying the unique_ptr needs the full Widgets type, which the header
// only declares.
Dialog::~Dialog() = default;

void Dialog::exchangeData(DataExchange&) {}

// An override that fills lists should do so before loading the members, so that a selected row has
// an item to refer to.
bool Dialog::initialize() {
    updateData(false);
    return true;
}

// Turns the exception from fail() into a plain false; the message has been shown by then, so
// callers need not report anything. Other exceptions pass through. False also means the dialog is
// not open.
bool Dialog::updateData(bool save) {
    if (!widgets) {
        return false;
    }
    DataExchange exchange(*this, save);
    try {
        exchangeData(exchange);
    } catch (const DataExchange::Failure&) {
        return false;
    }
    return true;
}

// The check fills in the string with the reason for a refusal; focus is the id of the control that
// gets the keyboard afterwards.
void Dialog::setAcceptCheck(std::function<bool(std::string&)> check, int focus) {
    acceptCheck = std::move(check);
    acceptFocus = focus;
}

// Saves first, so the check judges the members as they were just entered rather than the previous
// ones. A refusal by the check does not restore the old member values; it just keeps the dialog
// open.
bool Dialog::accepted() {
    if (!updateData(true)) {
        return false;
    }
    std::string reason;
    if (acceptCheck && !acceptCheck(reason)) {
        showMessage(reason);
        if (QWidget* control = widgets ? widgets->control(acceptFocus) : nullptr) {
            control->setFocus(Qt::OtherFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(control)) {
                edit->selectAll();
            }
        }
        return false;
    }
    return true;
}

// Has no failing case. An id that is not an open check box or radio button reads back as false,
// whereas the number exchanges leave their member alone.
void DataExchange::exchange(int id, bool& value) {
    if (savingControls) {
        value = dialog.isChecked(id);
    } else {
        dialog.setChecked(id, value);
    }
}

bool Dialog::isChecked(int id) const {
    // A check box or a radio button.
    auto* box = qobject_cast<QAbstractButton*>(widgets ? widgets->control(id) : nullptr);
    // A push button is a QAbstractButton too but not checkable, so it reports false.
    return box && box->isCheckable() && box->isChecked();
}

void Dialog::setChecked(int id, bool checked) {
    auto* box = qobject_cast<QAbstractButton*>(widgets ? widgets->control(id) : nullptr);
    if (box && box->isCheckable()) {
        // This does not emit clicked, so loading a box from its member does not run the handlers
        // registered with onClick().
        box->setChecked(checked);
    }
}

void Dialog::setControlEnabled(int id, bool enabled) {
    if (QWidget* control = widgets ? widgets->control(id) : nullptr) {
        control->setEnabled(enabled);
    }
}

// Appends without replacing, so several handlers for one id run in the order they were added. The
// list outlives a showing: registering in the constructor adds a handler once, while doing so in
// initialize() would add another copy each time the dialog opens.
void Dialog::onClick(int id, std::function<void()> handler) {
    clickHandlers.emplace_back(id, std::move(handler));
}

// Tries the kinds that carry a text in turn. A list, an unknown id or a closed dialog falls
// through to the empty string.
std::string Dialog::controlText(int id) const {
    QWidget* control = widgets ? widgets->control(id) : nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        return edit->text().toStdString();
    }
    if (auto* label = qobject_cast<QLabel*>(control)) {
        return label->text().toStdString();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return button->text().toStdString();
    }
    return {};
}

void Dialog::setControlText(int id, const std::string& text) {
    QWidget* control = widgets ? widgets->control(id) : nullptr;
    const QString qtext = QString::fromStdString(text);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(qtext);
        // Show the start of a long text, as a freshly filled box does.
        edit->setCursorPosition(0);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(qtext);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(qtext);
    }
}

void Dialog::setListRows(int id, const std::vector<std::string>& rows) {
    QTreeWidget* list = widgets ? widgets->list(id) : nullptr;
    if (!list) {
        return;
    }
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const std::string& row : rows) {
        // Each tab starts a new column, so "a\tb" becomes a row with two cells. rowText() joins
        // them again the same way.
        items.push_back(new QTreeWidgetItem(QString::fromStdString(row).split('\t')));
    }
    // One insertion, so a thousand rows fill at once.
    list->clear();
    // The list takes ownership of the items here and deletes them at the next clear() or when it
    // is destroyed itself.
    list->addTopLevelItems(items);
    // Runs after the insertion because the widths are computed from the rows now in the list.
    for (int c = 0; c < list->columnCount(); ++c) {
        list->resizeColumnToContents(c);
    }
}

void Dialog::repaint() {
    if (widgets) {
        // Queues a paint for the event loop; nothing is drawn before control gets back there.
        widgets->window->update();
    }
}

bool Dialog::isOpen() const {
    // False during initialize() as well: the controls can be used by then, but exec() has not
    // shown the window yet.
    return widgets && widgets->window->isVisible();
}

// Builds the window and its controls on the stack, publishes them through widgets, lets
// initialize() load them, then blocks in exec(). Locals are destroyed in reverse order, and this
// relies on it: widgets is cleared first, then the window goes with its controls, and the keeper
// comes last.
int Dialog::runModal() {
    if (widgets) {
        return kIdCancel; // already open: a dialog cannot be shown twice at once
    }
    // Declared first, so it gives the keyboard back once the dialog is gone.
    const FocusKeeper keeper;
    QDialog window(dialogOwner(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                      Qt::WindowCloseButtonHint);
    window.setWindowTitle(QString::fromStdString(templ.caption));
    const QFont font = dialogFont(templ.fontName, templ.fontPointSize);
    window.setFont(font);
    const DialogUnits units = unitsFor(font);
    window.setFixedSize(units.x(templ.width), units.y(templ.height));

    // Filled locally and moved into the member when complete, so during the building the other
    // methods still see a closed dialog.
    Widgets built;
    built.window = &window;
    const QFontMetrics metrics(font);
    for (const ControlTemplate& control : templ.controls) {
        const QString text = QString::fromStdString(control.text);
        // Not const, because the label cases below may enlarge it before it is applied after the
        // switch.
        QRect rect(units.x(control.x), units.y(control.y), units.x(control.width),
                   units.y(control.height));
        QWidget* widget = nullptr;
        switch (control.kind) {
        case ControlKind::Label: {
            auto* label = new QLabel(text, &window);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            if ((control.styles & style::kMultiLine) != 0 || text.contains('\n')) {
                // A paragraph keeps its width and breaks its lines there, as laid out; it
                // only grows downwards when the desktop font needs more lines.
                label->setWordWrap(true);
                // Needs word wrap to be on already, since a label that does not wrap has no height
                // that depends on its width.
                rect.setHeight(std::max(rect.height(), label->heightForWidth(rect.width())));
            } else {
                // The desktop font may be wider than the one the layout was drawn with: let
                // a one-line label run into the free space on its right rather than cut it.
                const QSize needed = metrics.size(0, text);
                rect.setWidth(std::max(rect.width(), needed.width() + 1));
                rect.setHeight(std::max(rect.height(), needed.height()));
            }
            widget = label;
            break;
        }
        case ControlKind::Icon: {
            auto* icon = new QLabel(&window);
            icon->setPixmap(QIcon::fromTheme(text).pixmap(rect.size()));
            // An icon may come back smaller than the rectangle asked for; centring keeps it in the
            // middle.
            icon->setAlignment(Qt::AlignCenter);
            widget = icon;
            break;
        }
        case ControlKind::CheckBox: {
            auto* box = new QCheckBox(text, &window);
            const int id = control.id;
            // Uses clicked rather than toggled, so a change made by setChecked() stays silent. The
            // box already has its new state when the handlers run.
            QObject::connect(box, &QCheckBox::clicked, &window, [this, id] {
                for (const auto& [handlerId, handler] : clickHandlers) {
                    if (handlerId == id) {
                        handler();
                    }
                }
            });
            widget = box;
            break;
        }
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(text, &window);
            edit->setReadOnly((control.styles & style::kReadOnly) != 0);
            widget = edit;
            break;
        }
        case ControlKind::List: {
            auto* list = new QTreeWidget(&window);
            // Also fixes the number of columns: "Name\tValue" makes two.
            list->setHeaderLabels(text.split('\t'));
            list->setRootIsDecorated(false);
            // Lets the view take one row's height for them all instead of measuring each, which
            // matters for long lists.
            list->setUniformRowHeights(true);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setAllColumnsShowFocus(true);
            list->header()->setStretchLastSection(true);
            QObject::connect(list, &QTreeWidget::itemDoubleClicked, &window, [this, &window] {
                if (updateData(true)) {
                    window.accept();
                }
            });
            widget = list;
            break;
        }
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton: {
            auto* button = new QPushButton(text, &window);
            // Enter in an edit box presses the default button only.
            button->setAutoDefault(false);
            button->setDefault(control.kind == ControlKind::DefaultPushButton);
            const int id = control.id;
            QObject::connect(button, &QPushButton::clicked, &window, [this, id, &window] {
                // Shared by the immediate and the deferred path below. It holds window by
                // reference, which is sound as long as it runs while runModal() is still active.
                const auto press = [this, id, &window] {
                    if (id == kIdOk) {
                        // When the save or the check is refused nothing closes, and the person can
                        // correct the entry.
                        if (accepted()) {
                            window.accept();
                        }
                    } else if (id == kIdCancel) {
                        // Closes without a save pass, so what was typed since the last save does
                        // not reach the members.
                        window.reject();
                    } else {
                        // Walks clickHandlers itself, so a handler must not call onClick():
                        // growing the vector would invalidate this loop.
                        for (const auto& [handlerId, handler] : clickHandlers) {
                            if (handlerId == id) {
                                handler();
                            }
                        }
                    }
                };
                // A person's click runs its command once the click itself has been handled:
                // until then Qt keeps the mouse for this button, and a progress window the
                // command shows (a fit's) would not take a click on its Cancel.
                if (scriptedClick || id == kIdCancel) {
                    // A scripted click has to finish before DialogHandle::click() returns, so that
                    // a test can look at the result in its next statement.
                    press();
                } else {
                    // Passing the window as context drops the pending call if the window is
                    // destroyed before the timer fires.
                    QTimer::singleShot(0, &window, press);
                }
            });
            widget = button;
            break;
        }
        case ControlKind::RadioButton: {
            auto* radio = new QRadioButton(text, &window);
            const int id = control.id;
            QObject::connect(radio, &QRadioButton::clicked, &window, [this, id] {
                for (const auto& [handlerId, handler] : clickHandlers) {
                    if (handlerId == id) {
                        handler();
                    }
                }
            });
            widget = radio;
            break;
        }
        }
        widget->setGeometry(rect);
        // An explicit hide() survives the showing of the window, which otherwise shows its
        // children along with it.
        if (control.styles & style::kHidden) {
            widget->hide();
        }
        // Controls with kIdStatic cannot be found by id and so never get the first focus. If two
        // controls share an id, the later one in the template is the one that is found.
        if (control.id != kIdStatic) {
            built.controls[control.id] = widget;
        }
    }

    widgets = std::make_unique<Widgets>(std::move(built));
    // The widgets die with window at the end of this call; forget them first.
    struct Forget {
        std::unique_ptr<Widgets>& widgets;
        // Runs on exceptions too, so a throw from initialize() does not leave dangling pointers
        // behind, and runModal() can be called again.
        ~Forget() { widgets.reset(); }
    } forget{widgets};

    if (initialize()) {
        // Focus the first control that takes it, in template order; a read-only box is for
        // looking at, so typing starts in the next one.
        for (const ControlTemplate& control : templ.controls) {
            QWidget* widget = widgets->control(control.id);
            // Asks isHidden() because isVisible() is false for all controls until the window is
            // shown. Labels drop out through their focus policy.
            if (widget && !widget->isHidden() && widget->focusPolicy() != Qt::NoFocus &&
                (control.styles & style::kReadOnly) == 0) {
                widget->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }

    // An empty function tests false, which leaves the dialog to the person. The copy keeps the
    // responder alive even if the slot is replaced while it runs.
    if (const DialogResponder responder = dialogResponder()) {
        // A zero timer fires once exec() is processing events, so the responder meets a window
        // that is already on screen.
        QTimer::singleShot(0, &window, [this, responder, &window] {
            DialogHandle handle(*this);
            responder(handle);
            // Ends exec() when the responder left the dialog open; otherwise a test would wait
            // here forever.
            if (window.isVisible()) {
                window.reject();
            }
        });
    }
    // Blocks until accept() or reject(). Closing the window from its title bar counts as a
    // rejection and so gives kIdCancel.
    return window.exec() == QDialog::Accepted ? kIdOk : kIdCancel;
}

// ---- DialogHandle ----

int DialogHandle::templateId() const {
    // Lets one responder tell dialogs apart, as it is also called for a dialog opened by a command
    // of this one.
    return dialog.templ.id;
}

std::string DialogHandle::caption() const {
    return dialog.templ.caption;
}

std::string DialogHandle::text(int id) const {
    return dialog.controlText(id);
}

void DialogHandle::type(int id, const std::string& text) {
    QLineEdit* edit = dialog.widgets ? dialog.widgets->edit(id) : nullptr;
    if (edit && !edit->isReadOnly() && !edit->isHidden()) {
        // Takes the focus first, as a person would have to, so focusedId() reports this box
        // afterwards.
        edit->setFocus(Qt::OtherFocusReason);
        edit->setText(QString::fromStdString(text));
    }
}

void DialogHandle::click(int id) {
    QWidget* control = dialog.widgets ? dialog.widgets->control(id) : nullptr;
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // Raised around the click alone, so the button's slot picks the immediate path. Qt ignores
        // click() on a disabled button, and then no command runs.
        scriptedClick = true;
        button->click();
        scriptedClick = false;
    }
}

bool DialogHandle::isChecked(int id) const {
    return dialog.isChecked(id);
}

bool DialogHandle::isEnabled(int id) const {
    QWidget* control = dialog.widgets ? dialog.widgets->control(id) : nullptr;
    return control && control->isEnabled();
}

bool DialogHandle::isOpen() const {
    // Can be asked after a click on OK: the window is hidden by then, but widgets stays set until
    // runModal() returns.
    return dialog.isOpen();
}

bool DialogHandle::isReadOnly(int id) const {
    QLineEdit* edit = dialog.widgets ? dialog.widgets->edit(id) : nullptr;
    return edit && edit->isReadOnly();
}

bool DialogHandle::isVisible(int id) const {
    QWidget* control = dialog.widgets ? dialog.widgets->control(id) : nullptr;
    // Tells whether the control itself has been hidden, regardless of whether the window is on
    // screen.
    return control && !control->isHidden();
}

int DialogHandle::focusedId() const {
    if (!dialog.widgets) {
        return kIdStatic;
    }
    // The window remembers its focus widget even while it is not the active window, so this does
    // not depend on the desktop activating it.
    return dialog.widgets->idOf(dialog.widgets->window->focusWidget());
}

int DialogHandle::rowCount(int id) const {
    const QTreeWidget* list = dialog.widgets ? dialog.widgets->list(id) : nullptr;
    return list ? list->topLevelItemCount() : 0;
}

std::string DialogHandle::rowText(int id, int row) const {
    const QTreeWidget* list = dialog.widgets ? dialog.widgets->list(id) : nullptr;
    // A row out of range gives null here and ends as an empty text, the same as a missing list.
    const QTreeWidgetItem* item = list ? list->topLevelItem(row) : nullptr;
    if (!item) {
        return {};
    }
    QStringList columns;
    for (int c = 0; c < item->columnCount(); ++c) {
        columns.push_back(item->text(c));
    }
    return columns.join('\t').toStdString();
}

int DialogHandle::selectedRow(int id) const {
    const QTreeWidget* list = dialog.widgets ? dialog.widgets->list(id) : nullptr;
    QTreeWidgetItem* item = list ? list->currentItem() : nullptr;
    return item ? list->indexOfTopLevelItem(item) : -1;
}

void DialogHandle::selectRow(int id, int row) {
    QTreeWidget* list = dialog.widgets ? dialog.widgets->list(id) : nullptr;
    // A row out of range leaves the selection alone, unlike exchangeSelection(), which clears it.
    if (list && row >= 0 && row < list->topLevelItemCount()) {
        list->setCurrentItem(list->topLevelItem(row));
    }
}

void DialogHandle::wait(int milliseconds) {
    // A nested loop on top of the dialog's own: timers, paints and deferred commands run
    // meanwhile, so the dialog may have closed by the time this returns.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool DialogHandle::saveImage(const std::string& path) const {
    if (!dialog.widgets) {
        return false;
    }
    // Renders the window and its controls into a pixmap. save() returns false for an unknown
    // extension or a path it cannot write.
    return dialog.widgets->window->grab().save(QString::fromStdString(path));
}

} // namespace platform

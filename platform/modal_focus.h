// Inside the platform only: gives the keyboard back to the window that had it once a modal box,
// dialog or menu has closed. Without a window manager nothing else would, and keys typed next
// would reach no window.
#pragma once

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>

namespace platform {

// The window a modal box or dialog belongs to: the active one, or else the main window, so that
// a box shown before the main window was ever activated still sits over it.
inline QWidget* dialogOwner() {
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && qobject_cast<QMainWindow*>(top) != nullptr) {
            return top;
        }
    }
    return nullptr;
}

// Remembers the owner of the modal window about to open and its focused widget; on destruction,
// activates them again when they still exist and are shown.
class FocusKeeper {
public:
    FocusKeeper() : m_window(dialogOwner()), m_widget(QApplication::focusWidget()) {}
    ~FocusKeeper() {
        if (m_window && m_window->isVisible()) {
            m_window->activateWindow();
            if (m_widget && m_widget->isVisible() && m_widget->window() == m_window) {
                m_widget->setFocus(Qt::OtherFocusReason);
            }
        }
    }
    FocusKeeper(const FocusKeeper&) = delete;
    FocusKeeper& operator=(const FocusKeeper&) = delete;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_widget;
};

} // namespace platform

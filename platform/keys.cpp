// Modifier-key state asked of the window system at the moment of the call.
#include "platform/keys.h"

#include <QGuiApplication>

#include <utility>

namespace platform {
namespace {

KeyStateSource& source() {
    static KeyStateSource instance;
    return instance;
}

} // namespace

bool keyHeld(Key key) {
    if (source()) {
        return source()(key);
    }
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    switch (key) {
    case Key::Control:
        return held.testFlag(Qt::ControlModifier);
    case Key::Shift:
        return held.testFlag(Qt::ShiftModifier);
    case Key::Alt:
        return held.testFlag(Qt::AltModifier);
    }
    return false;
}

void setKeyStateSource(KeyStateSource source_) {
    source() = std::move(source_);
}

} // namespace platform

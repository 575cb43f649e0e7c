// The three mouse styles' tables.
#include "app/mouse_style.h"

#include <array>

namespace {

using platform::MouseButton;

// Turns a mouse button or wheel movement, with the Ctrl and Shift keys held, into a gesture by
// looking it up in constant tables. The style picks the button table, while the wheel has one
// table for all styles. Lookups scan for an exact match and hold no state, so calls may come in
// any order. The style is also converted to and from the integer used as its setting.
constexpr Modifiers kNone{};
// The flags are filled by position, Ctrl first and Shift second, so swapping the members of
// Modifiers would swap the keys in every table.
constexpr Modifiers kCtrl{true, false};
constexpr Modifiers kShift{false, true};
constexpr Modifiers kCtrlShift{true, true};

// This program's own habit: Ctrl turns, Shift pans, the left button alone drags.
constexpr std::array kVelorin{
    MouseBinding{MouseButton::Left, kNone, Gesture::PickDrag},
    MouseBinding{MouseButton::Left, kCtrl, Gesture::Turn},
    MouseBinding{MouseButton::Left, kShift, Gesture::Pan},
    MouseBinding{MouseButton::Left, kCtrlShift, Gesture::SelectToggle},
    MouseBinding{MouseButton::Right, kNone, Gesture::Menu},
    MouseBinding{MouseButton::Right, kCtrl, Gesture::Menu},
    MouseBinding{MouseButton::Right, kShift, Gesture::Menu},
    MouseBinding{MouseButton::Right, kCtrlShift, Gesture::Menu},
};

// The left button picks and selects, the middle one navigates.
constexpr std::array kMiddleButton{
    MouseBinding{MouseButton::Left, kNone, Gesture::PickDrag},
    MouseBinding{MouseButton::Left, kShift, Gesture::SelectAdd},
    MouseBinding{MouseButton::Left, kCtrl, Gesture::SelectRemove},
    MouseBinding{MouseButton::Middle, kNone, Gesture::Turn},
    MouseBinding{MouseButton::Middle, kShift, Gesture::Pan},
    MouseBinding{MouseButton::Middle, kCtrl, Gesture::Zoom},
    MouseBinding{MouseButton::Right, kNone, Gesture::Menu},
    MouseBinding{MouseButton::Right, kCtrl, Gesture::Menu},
    MouseBinding{MouseButton::Right, kShift, Gesture::Menu},
    MouseBinding{MouseButton::Right, kCtrlShift, Gesture::Menu},
};

// The left button as in Middle Button, the right one navigates and still opens the menu.
constexpr std::array kRightButton{
    MouseBinding{MouseButton::Left, kNone, Gesture::PickDrag},
    MouseBinding{MouseButton::Left, kShift, Gesture::SelectAdd},
    MouseBinding{MouseButton::Left, kCtrl, Gesture::SelectRemove},
    MouseBinding{MouseButton::Right, kNone, Gesture::TurnOrMenu},
    MouseBinding{MouseButton::Right, kShift, Gesture::Pan},
    MouseBinding{MouseButton::Right, kCtrl, Gesture::Zoom},
};

// The four rows cover each combination of the two flags; with both held, Ctrl wins and the wheel
// moves U.
constexpr std::array kWheel{
    WheelBinding{kNone, WheelGesture::Zoom},
    WheelBinding{kCtrl, WheelGesture::MoveU},
    WheelBinding{kShift, WheelGesture::MoveV},
    // Ctrl was always asked first.
    WheelBinding{kCtrlShift, WheelGesture::MoveU},
};

} // namespace

// The tables differ in length, so a span is returned. It views constants that live as long as the
// program, so callers may keep it.
std::span<const MouseBinding> mouseBindings(MouseStyle style) {
    switch (style) {
    case MouseStyle::MiddleButton:
        return kMiddleButton;
    case MouseStyle::RightButton:
        return kRightButton;
    case MouseStyle::Velorin:
        break;
    }
    return kVelorin;
}

std::span<const WheelBinding> wheelBindings(MouseStyle /*style*/) {
    return kWheel;
}

// Modifiers must match exactly, not merely include the row's: Left with Ctrl + Shift is
// SelectToggle in the program's own table but has no row in the other two, giving None. The first
// match wins, so a repeated button and modifier pair would never be reached.
Gesture gestureFor(MouseStyle style, platform::MouseButton button, Modifiers modifiers) {
    for (const MouseBinding& binding : mouseBindings(style)) {
        if (binding.button == button && binding.modifiers == modifiers) {
            return binding.gesture;
        }
    }
    return Gesture::None;
}

WheelGesture wheelGestureFor(MouseStyle style, Modifiers modifiers) {
    for (const WheelBinding& binding : wheelBindings(style)) {
        if (binding.modifiers == modifiers) {
            return binding.gesture;
        }
    }
    // An unlisted combination zooms, unlike an unlisted button, which does nothing.
    return WheelGesture::Zoom;
}

// The number is the enumerator's own value, so MiddleButton must stay 1 and RightButton 2 for
// mouseStyleFromSetting to give the same style back.
int mouseStyleSetting(MouseStyle style) {
    return static_cast<int>(style);
}

// A switch rather than a cast, so that an unknown number such as 7 or -1 falls back to the default
// style instead of becoming an invalid enum value.
MouseStyle mouseStyleFromSetting(int value) {
    switch (value) {
    case 1:
        return MouseStyle::MiddleButton;
    case 2:
        return MouseStyle::RightButton;
    default:
        return MouseStyle::Velorin;
    }
}

// The three mouse styles' tables.
#include "app/mouse_style.h"

#include <array>

namespace {

using platform::MouseButton;

constexpr Modifiers kNone{};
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

constexpr std::array kWheel{
    WheelBinding{kNone, WheelGesture::Zoom},
    WheelBinding{kCtrl, WheelGesture::MoveU},
    WheelBinding{kShift, WheelGesture::MoveV},
    // Ctrl was always asked first.
    WheelBinding{kCtrlShift, WheelGesture::MoveU},
};

const char* buttonName(MouseButton button) {
    switch (button) {
    case MouseButton::Left:
        return "left button";
    case MouseButton::Middle:
        return "middle button";
    case MouseButton::Right:
        return "right button";
    }
    return "";
}

const char* gestureText(Gesture gesture) {
    switch (gesture) {
    case Gesture::Turn:
        return "turns";
    case Gesture::Pan:
        return "pans";
    case Gesture::Zoom:
        return "zooms (drag up to zoom in)";
    case Gesture::PickDrag:
        return "picks and drags a control point";
    case Gesture::SelectAdd:
        return "adds to the selection";
    case Gesture::SelectRemove:
        return "removes from the selection";
    case Gesture::SelectToggle:
        return "toggles points in the selection";
    case Gesture::Menu:
        return "opens the context menu";
    case Gesture::TurnOrMenu:
        return "turns when dragged, opens the context menu when clicked";
    case Gesture::None:
        break;
    }
    return "";
}

std::string modifierText(Modifiers modifiers) {
    std::string text;
    if (modifiers.control) {
        text += "Ctrl + ";
    }
    if (modifiers.shift) {
        text += "Shift + ";
    }
    return text;
}

} // namespace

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
    return WheelGesture::Zoom;
}

const char* mouseStyleName(MouseStyle style) {
    switch (style) {
    case MouseStyle::MiddleButton:
        return "Middle Button";
    case MouseStyle::RightButton:
        return "Right Button";
    case MouseStyle::Velorin:
        break;
    }
    return "Velorin";
}

std::string mouseStyleUsage(MouseStyle style) {
    std::string text;
    for (const MouseBinding& binding : mouseBindings(style)) {
        // The menu rows with modifiers repeat the plain right click.
        if (binding.gesture == Gesture::Menu && !(binding.modifiers == Modifiers{})) {
            continue;
        }
        std::string line = modifierText(binding.modifiers) + buttonName(binding.button) + " " +
                           gestureText(binding.gesture);
        line[0] = static_cast<char>(line[0] >= 'a' && line[0] <= 'z' ? line[0] - 32 : line[0]);
        text += line + "\n";
    }
    for (const WheelBinding& binding : wheelBindings(style)) {
        text += modifierText(binding.modifiers);
        text += binding.modifiers == Modifiers{} ? "The wheel" : "wheel";
        switch (binding.gesture) {
        case WheelGesture::Zoom:
            text += " zooms\n";
            break;
        case WheelGesture::MoveU:
            text += " moves the evaluation point along u\n";
            break;
        case WheelGesture::MoveV:
            text += " moves the evaluation point along v\n";
            break;
        }
    }
    return text;
}

int mouseStyleSetting(MouseStyle style) {
    return static_cast<int>(style);
}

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

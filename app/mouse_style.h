// The mouse styles as data: for each style, a table from (button, modifiers) to the gesture a
// press starts, and one from the wheel's modifiers to what a notch does. The view's handlers
// are written once against the gestures. No style binds Alt: window managers take Alt + drag.
#pragma once

#include "platform/gl_window.h"

#include <span>

enum class MouseStyle { Velorin, MiddleButton, RightButton };

// What a press and the drag after it do.
enum class Gesture {
    None,
    Turn,
    Pan,
    // Drag up to zoom in.
    Zoom,
    // Pick the control point under the cursor and drag it; on empty background a box select.
    PickDrag,
    // Add to the selection (a click or a box).
    SelectAdd,
    // Remove from the selection (a click or a box).
    SelectRemove,
    // Toggle the point under the cursor, or add a box.
    SelectToggle,
    // The background menu on release.
    Menu,
    // A turn when the mouse moves, the background menu when it is released within a few
    // pixels of the press.
    TurnOrMenu,
};

// What a wheel notch does.
enum class WheelGesture { Zoom, MoveU, MoveV };

struct Modifiers {
    bool control = false;
    bool shift = false;
    // No row has it: a press with Alt held does nothing.
    bool alt = false;
    bool operator==(const Modifiers&) const = default;
};

struct MouseBinding {
    platform::MouseButton button;
    Modifiers modifiers;
    Gesture gesture;
};

struct WheelBinding {
    Modifiers modifiers;
    WheelGesture gesture;
};

// The bindings of a style, one row per (button, modifiers) it uses.
std::span<const MouseBinding> mouseBindings(MouseStyle style);
std::span<const WheelBinding> wheelBindings(MouseStyle style);
// The gesture of a press: the row of the table, else None.
Gesture gestureFor(MouseStyle style, platform::MouseButton button, Modifiers modifiers);
// The wheel's gesture; Zoom when no row matches.
WheelGesture wheelGestureFor(MouseStyle style, Modifiers modifiers);

// A right press that moves less than this many pixels before its release is a click.
constexpr int kClickSlop = 4;

// The setting's value and back; an unknown value gives Velorin.
int mouseStyleSetting(MouseStyle style);
MouseStyle mouseStyleFromSetting(int value);

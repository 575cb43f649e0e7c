// Modifier-key state read at the moment of the call, with a test override.
#pragma once

#include <functional>

namespace platform {

enum class Key { Control, Shift, Alt };

// True when the key is held right now (asked of the window system, not of the last event).
bool keyHeld(Key key);

using KeyStateSource = std::function<bool(Key key)>;
// Tests set a source that answers keyHeld instead of the window system; an empty one restores it.
void setKeyStateSource(KeyStateSource source);

} // namespace platform

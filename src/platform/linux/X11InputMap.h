#pragma once

#include <QtGlobal>
#include <optional>

// How the portable key codes, modifier bits and button numbers land on an X server.
namespace platform::x11 {

// The X keycode of the key at the same physical position (evdev code + 8), so the result does
// not depend on the keyboard layout. None for a key code without a counterpart.
std::optional<unsigned> keycodeFor(quint32 keyCode);
// The portable key code of the key at an X keycode's physical position: the inverse of
// keycodeFor. None for a keycode without a counterpart.
std::optional<quint32> keyCodeForKeycode(unsigned xKeycode);
// command → Mod4 (Super), option → Mod1 (Alt), control → Control, shift → Shift.
unsigned modifierMaskFor(quint32 modifiers);
// The modifier masks that take part in matching a key press (the four above).
unsigned relevantModifierMask();

// Button 2 is X's middle button 2; 3 and up (back, forward, …) are X buttons 8 and up,
// skipping X's scroll buttons 4 to 7. None for the left and right buttons and below.
std::optional<unsigned> buttonFor(qint64 button);
std::optional<qint64> buttonNumberFor(unsigned xButton);

}  // namespace platform::x11

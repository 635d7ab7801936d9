#include "platform/KeyboardCodes.h"

#include "platform/linux/X11InputMap.h"

namespace platform {

// On X11 a key event's native scan code is its X keycode (evdev code + 8).
std::optional<quint32> portableKeyCode(quint32 nativeScanCode)
{
    if (nativeScanCode == 0)
        return std::nullopt;
    return x11::keyCodeForKeycode(nativeScanCode);
}

}  // namespace platform

#pragma once

#include <QtGlobal>
#include <optional>

namespace platform {

// The portable key code (the one stored combos keep) of a key event's native scan code, by the
// key's physical position. None for a key without one, and where events carry no scan code.
std::optional<quint32> portableKeyCode(quint32 nativeScanCode);

}  // namespace platform

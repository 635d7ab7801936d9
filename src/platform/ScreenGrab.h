#pragma once

#include <QImage>
#include <QRect>

namespace platform {

// What the screen shows in `area` (in the desktop's pixels), whatever window is there, taken
// through memory shared with the window system so that no picture of the screen travels
// through its connection. Null where that cannot be done (no such window system, or the
// sharing is refused); the caller then takes the picture the toolkit's way. Main thread.
QImage grabScreenArea(const QRect& area);

// Between these two, one shared picture of `area`'s size is kept ready, so that a grab only
// waits for the window system to copy the screen into it: a fresh one costs several
// milliseconds of the system setting up its memory. Main thread.
void prepareScreenGrab(const QRect& area);
void releaseScreenGrab();

}  // namespace platform

#pragma once

#include <QImage>
#include <QRect>

class QScreen;

namespace platform {

// The whole of `screen`, whatever window is on it: through shared memory where the desktop
// allows it (an X server on this machine, at a scale of 1), else the toolkit's way, which
// sends the whole picture over the window system's connection. Null without a screen.
QImage grabScreen(QScreen* screen);
// prepareScreenGrab() for `screen`, where grabScreen() would use shared memory for it.
void prepareScreenGrab(QScreen* screen);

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

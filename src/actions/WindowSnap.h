#pragma once

#include <QList>
#include <QRectF>
#include <optional>

// Moves the focused window of another application to a half, the whole or the centre of its
// screen. Failures are logged with the prefix "Pallavoro snap: ".
//
// Rectangles named "snap space" use the deck's screen convention: origin at the bottom-left of
// the first screen, y upwards; a QRectF there is (minX, minY, width, height) and its top()/
// bottom() accessors must not be read as screen edges. Qt's top-left screen coordinates are
// turned into snap space once, where a window is read or placed.
namespace WindowSnap {

enum class Position {
    left,
    right,
    full,
    centre,
};

// Main thread, once at start-up; later calls do nothing. Remembers the last application other
// than this one that became frontmost.
void startTrackingFrontmost();

// Main thread. Snaps the frontmost application's focused window, or that of the last other
// application when this one is frontmost.
void snap(Position position);

// The target rectangle for a screen's visible frame (both in snap space).
QRectF frame(Position position, const QRectF& visibleFrame);

// The index of the screen (frames in snap space, in the system's order) holding the largest part
// of `rect`; when it lies on none, `mainScreen` (when valid), else the first screen, else nothing.
std::optional<qsizetype> screenContaining(const QRectF& rect, const QList<QRectF>& screenFrames,
                                          std::optional<qsizetype> mainScreen);

// Converts a rectangle between Qt's global top-left coordinates and snap space (the mapping is its
// own inverse). `top` is the bottom edge, in Qt coordinates, of the first screen.
QRectF flipped(const QRectF& rect, qreal top);

}  // namespace WindowSnap

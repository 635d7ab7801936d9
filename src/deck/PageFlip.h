#pragma once

#include <QElapsedTimer>

class QWheelEvent;
class QWidget;

// Turns scroll-wheel events over the desktop panel into page changes.
namespace PageFlip {

struct Scroll {
    double dx = 0;
    double dy = 0;
    bool precise = false;   // a touchpad's pixel deltas rather than wheel notches
    bool momentum = false;  // the coasting after the fingers left
};

// -1 (previous page), +1 (next page) or 0. `secondsSinceLastFlip` is negative when there was none.
int decide(const Scroll& scroll, bool folderOpen, double secondsSinceLastFlip);
// The scroll an event stands for: wheel deltas in notches, touchpad deltas in points.
Scroll scrollOf(const QWheelEvent& event);
// Flips the shared deck's page; whether it did.
bool handle(const QWheelEvent& event);

// Scene items that scroll with the wheel themselves carry this data key set to true; the wheel
// over them does not flip pages.
inline constexpr int scrollsItselfKey = 0x5C01;
// Whether a wheel event sent to `widget` (a graphics view, its viewport or their window) lies
// over such an item.
bool overScrollingItem(const QWidget* widget, const QWheelEvent& event);

}  // namespace PageFlip

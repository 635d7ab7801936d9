#pragma once

#include "model/BandModule.h"

#include <QList>
#include <functional>

// The accessory band's engines as the style coordinator drives them (its band hooks).
struct BandHooks {
    std::function<void()> refreshMicMute;
    std::function<void(const QList<BandModule>& modules)> sync;
    std::function<void()> stopAll;
    // The modules a compact band shows out of `modules`, at most `maxButtons` buttons.
    std::function<QList<BandModule>(const QList<BandModule>& modules, int maxButtons, bool showBand)> compactShown;
    // The modules the band strip under the desktop panel shows now; empty without a strip.
    std::function<QList<BandModule>()> stripVisible;
};

// Decides which band engines run: each runs only while a module that shows its data is on
// screen. Main thread only.
namespace BandEngines {

// Starts the engine of every shown module and stops the engines no shown module needs; gives
// back the keep-awake lock when its module is gone. Leaves the microphone, dark-mode, clock and
// focus-timer engines alone.
void sync(const QList<BandModule>& shown);
// Stops every polling engine and the clock, and gives back the keep-awake lock.
void stopAll();

// The coordinator's band hooks pointed at these engines; start-up hands them to it.
BandHooks hooks();

}  // namespace BandEngines

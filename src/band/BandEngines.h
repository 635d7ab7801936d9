#pragma once

#include "model/BandModule.h"

#include <QList>

class StyleCoordinator;

// Decides which band engines run: each runs only while a module that shows its data is on
// screen. Main thread only.
namespace BandEngines {

// Starts the engine of every shown module and stops the engines no shown module needs; gives
// back the keep-awake lock when its module is gone. Leaves the microphone, dark-mode, clock and
// focus-timer engines alone.
void sync(const QList<BandModule>& shown);
// Stops every polling engine and the clock, and gives back the keep-awake lock.
void stopAll();

// Points the coordinator's band hooks at these engines.
void installHooks(StyleCoordinator& coordinator);

}  // namespace BandEngines

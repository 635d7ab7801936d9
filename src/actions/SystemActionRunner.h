#pragma once

#include "model/SystemAction.h"

namespace SystemActions {

// Main thread; returns at once. Volume, mute, dark mode, lock and sleep are handed to the
// system controls on a background thread, one after another in the order of the calls; the
// four snaps move the window here and now.
void run(SystemAction action);

}  // namespace SystemActions

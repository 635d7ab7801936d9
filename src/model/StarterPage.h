#pragma once

#include "model/Tile.h"

// The first page of a first run: launch tiles for the desktop's favourite applications.
namespace StarterDeck {

// At most `limit` new launch tiles, in the favourites' order, one per application; this
// application's own entry is left out. Nothing is read when `limit` is 0 or less.
QList<Tile> tiles(int limit);

}  // namespace StarterDeck

// The one-time note shown on the deck after a starter page was built.
namespace StarterHint {

// The user-defaults key that holds whether the note is still to be shown.
QString pendingKey();
// Clears the note; writes only when it was pending.
void dismiss();

}  // namespace StarterHint

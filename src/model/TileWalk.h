#pragma once

#include "model/Tile.h"

// Every tile of a deck, folder contents included. Stateless.
namespace TileWalk {

// Pages in order, slots in order; a folder comes before its contents, depth first, at any
// depth. Empty tiles are included.
QList<Tile> allTiles(const Pages& pages);

}  // namespace TileWalk

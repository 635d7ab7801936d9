#pragma once

#include "model/Tile.h"

#include <QUuid>
#include <optional>

// Folder edits on a deck passed in by reference, and the lookup of a tile by id. The edits
// change `pages` only when they succeed; publishing the result is the caller's business.
// Folders never go into folders.
namespace FolderOps {

// Appends the tile at the top-level slot `from` to the folder at the top-level slot `folder`
// while it holds fewer than `capacity` tiles; `from` gets a fresh empty tile. False (and
// nothing changed) when the move is refused.
bool moveIntoFolder(Pages& pages, const TileAddress& from, const TileAddress& folder, int capacity);

// The address of the tile with `id`, looking one level into folders; the first match wins.
std::optional<TileAddress> address(const QUuid& id, const Pages& pages);

// Takes the folder child at `child` out onto the first empty slot among the first
// `slotsPerPage` slots of its page, or onto a new page appended at the end. Where the tile
// now stands (a top-level address), or nothing when nothing moved.
std::optional<TileAddress> moveOut(Pages& pages, const TileAddress& child, int slotsPerPage);

// Wraps the tile at the top-level slot `with` (nothing, for an empty slot) in a new folder
// named `name`. A folder is not wrapped.
void makeFolder(Pages& pages, const TileAddress& with, const QString& name);

}  // namespace FolderOps

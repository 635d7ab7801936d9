/*
 * Flattens pages into one list: a recursive walk appends to a single output list shared by the
 * whole descent.
 */
#include "model/TileWalk.h"

namespace TileWalk {
namespace {

void walk(const Tile& tile, QList<Tile>& out)
{
    out.append(tile);
    if (tile.isFolder()) {
        // `action` is dereferenced only after isFolder() holds.
        for (const Tile& child : tile.action->tiles)
            walk(child, out);
    }
}

}  // namespace

QList<Tile> allTiles(const Pages& pages)
{
    QList<Tile> out;
    for (const Page& page : pages) {
        for (const Tile& tile : page)
            walk(tile, out);
    }
    return out;
}

}  // namespace TileWalk

// Music artwork for playlist and album tiles. The fetches start here once the music bridge
// exists; until then a tile keeps its automatic icon.
#include "model/TileStore.h"

void TileStore::fetchArtworkIfNeeded(const TileAddress& address)
{
    Q_UNUSED(address);
}

void TileStore::fetchAllMissingPlaylistArtwork()
{
}

void TileStore::applyFetchedArtwork(const std::optional<QString>& fileName, const TileAddress& address,
                                    const TileAction& matching)
{
    if (!fileName)
        return;
    Tile tile = this->tile(address);
    if (!tile.action || !(*tile.action == matching) || tile.icon.kind != TileIcon::Kind::auto_)
        return;
    tile.icon = TileIcon::custom(*fileName);
    // Deck sync reads the flag while `pages` is published, to tell artwork from an edit.
    changeIsAutomatic_ = true;
    set(tile, address);
    changeIsAutomatic_ = false;
}

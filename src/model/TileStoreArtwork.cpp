// Music artwork for playlist and album tiles that still show the automatic icon.
#include "model/TileStore.h"

#include "model/MusicArtwork.h"

#include <QPointer>

namespace {

bool qualifiesForArtwork(const Tile& tile)
{
    return tile.icon.kind == TileIcon::Kind::auto_ && tile.action
           && (tile.action->kind == TileAction::Kind::playPlaylist || tile.action->kind == TileAction::Kind::playAlbum);
}

}  // namespace

void TileStore::fetchArtworkIfNeeded(const TileAddress& address)
{
    const Tile tile = this->tile(address);
    if (!qualifiesForArtwork(tile))
        return;
    const TileAction action = *tile.action;
    QPointer<TileStore> self(this);
    auto completion = [self, address, action](std::optional<QString> fileName) {
        if (self)
            self->applyFetchedArtwork(fileName, address, action);
    };
    if (action.kind == TileAction::Kind::playAlbum)
        MusicArtwork::fetch(action.name, action.artist, completion);
    else
        MusicArtwork::fetch(action.name, completion);
}

void TileStore::fetchAllMissingPlaylistArtwork()
{
    // Asking the player whether it runs may block, so the walk follows its answer.
    QPointer<TileStore> self(this);
    MusicArtwork::isMusicRunning([self](bool running) {
        if (!self || !running)
            return;
        const Pages pages = self->pages();
        for (int page = 0; page < pages.size(); ++page) {
            for (int index = 0; index < pages.at(page).size(); ++index) {
                const Tile& tile = pages.at(page).at(index);
                self->fetchArtworkIfNeeded({page, index, std::nullopt});
                if (tile.isFolder()) {
                    for (int child = 0; child < tile.action->tiles.size(); ++child)
                        self->fetchArtworkIfNeeded({page, index, child});
                }
            }
        }
    });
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

/*
 * A timer tick asks the player for its state, and the answer flows through apply into the setters,
 * whose signals tell the listeners. Artwork needs a second request, made when the track ID differs
 * from the last one seen. Both answers come back later, so each callback first checks that the
 * model still exists.
 */
#include "actions/NowPlayingModel.h"

#include "model/TileStore.h"
#include "model/TileWalk.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

NowPlayingModel& NowPlayingModel::shared()
{
    static NowPlayingModel model;
    return model;
}

void NowPlayingModel::start()
{
    if (timer_)
        return;
    timer_ = new QTimer(this);
    timer_->setInterval(pollIntervalMs);
    connect(timer_, &QTimer::timeout, this, &NowPlayingModel::tick);
    timer_->start();
    // The timer first fires after a full interval, so this call gives the first reading without
    // that wait.
    tick();
}

void NowPlayingModel::refreshSoon()
{
    QTimer::singleShot(refreshDelayMs, this, &NowPlayingModel::tick);
}

bool NowPlayingModel::holdsNowPlayingTile(const Pages& pages)
{
    const QList<Tile> tiles = TileWalk::allTiles(pages);
    return std::any_of(tiles.begin(), tiles.end(), [](const Tile& tile) {
        return tile.action && tile.action->kind == TileAction::Kind::nowPlaying;
    });
}

bool NowPlayingModel::anyNowPlayingTile() const
{
    return tileGate_ ? tileGate_() : holdsNowPlayingTile(TileStore::shared().pages());
}

void NowPlayingModel::tick()
{
    if (!anyNowPlayingTile())
        return;
    // The pointer turns null if the model is destroyed before the answer arrives, and the answer
    // is then dropped.
    QPointer<NowPlayingModel> self(this);
    MusicBridge::fetchNowPlayingWhenRunning([self](std::optional<NowPlayingInfo> info) {
        // An answer without a value leaves the last published state as it is.
        if (self && info)
            self->apply(*info);
    });
}

void NowPlayingModel::apply(const NowPlayingInfo& info)
{
    setIsPlaying(info.isPlaying);
    setTrackName(info.track);
    setArtistName(info.artist);
    if (info.trackID == lastTrackID_)
        return;
    // Recorded before the artwork arrives, so a poll during the fetch doesn't request the same
    // picture again.
    lastTrackID_ = info.trackID;
    QPointer<NowPlayingModel> self(this);
    MusicBridge::fetchNowPlayingArtwork([self](QImage image) {
        if (self)
            self->setArtwork(image);
    });
}

void NowPlayingModel::setArtwork(const QImage& artwork)
{
    artwork_ = artwork;
    emit artworkChanged();
}

void NowPlayingModel::setIsPlaying(bool isPlaying)
{
    isPlaying_ = isPlaying;
    emit isPlayingChanged();
}

void NowPlayingModel::setTrackName(const QString& name)
{
    trackName_ = name;
    emit trackNameChanged();
}

void NowPlayingModel::setArtistName(const QString& name)
{
    artistName_ = name;
    emit artistNameChanged();
}

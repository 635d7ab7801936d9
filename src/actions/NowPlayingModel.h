#pragma once

#include "actions/MusicBridge.h"
#include "model/Tile.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

class QTimer;

// What the music player is playing, for every Now Playing tile. Polls every 5 s once
// started, but only while the deck holds a Now Playing tile and the player runs; otherwise
// nothing is sent to the player at all.
class NowPlayingModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QImage artwork READ artwork WRITE setArtwork NOTIFY artworkChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying WRITE setIsPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(QString trackName READ trackName WRITE setTrackName NOTIFY trackNameChanged)
    Q_PROPERTY(QString artistName READ artistName WRITE setArtistName NOTIFY artistNameChanged)

public:
    static constexpr int pollIntervalMs = 5000;
    static constexpr int refreshDelayMs = 600;

    static NowPlayingModel& shared();

    // Main thread. Starts the poll and polls at once; later calls do nothing.
    void start();
    bool isStarted() const { return timer_ != nullptr; }
    // Main thread. Polls once, 0.6 s from now (each call schedules one).
    void refreshSoon();

    // Whether the deck holds a Now Playing tile, asked before every poll; without one set, the
    // pages of the shared tile store are walked.
    using TileGate = std::function<bool()>;
    void setTileGate(TileGate gate) { tileGate_ = std::move(gate); }
    // Whether any tile of the pages, folder children included, is a Now Playing tile.
    static bool holdsNowPlayingTile(const Pages& pages);

    QImage artwork() const { return artwork_; }
    bool isPlaying() const { return isPlaying_; }
    QString trackName() const { return trackName_; }
    QString artistName() const { return artistName_; }

    // Every assignment publishes, equal values included.
    void setArtwork(const QImage& artwork);
    void setIsPlaying(bool isPlaying);
    void setTrackName(const QString& name);
    void setArtistName(const QString& name);

signals:
    void artworkChanged();
    void isPlayingChanged();
    void trackNameChanged();
    void artistNameChanged();

private:
    NowPlayingModel() = default;

    void tick();
    bool anyNowPlayingTile() const;
    void apply(const NowPlayingInfo& info);

    QImage artwork_;
    bool isPlaying_ = false;
    QString trackName_;
    QString artistName_;
    QTimer* timer_ = nullptr;
    QString lastTrackID_;
    TileGate tileGate_;
};

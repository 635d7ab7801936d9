#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace platform {

// An album of the music library. Held as one string (`key`) where a choice is stored.
struct AlbumEntry {
    QString name;
    QString artist;

    // name, U+001F, artist.
    QString key() const { return name + QChar(0x1F) + artist; }
    // Splits at every U+001F: name, artist; a missing part is empty, later parts are dropped.
    static AlbumEntry fromKey(const QString& key)
    {
        const QStringList parts = key.split(QChar(0x1F));
        return {parts.value(0), parts.value(1)};
    }

    friend bool operator==(const AlbumEntry& a, const AlbumEntry& b) = default;
};

inline size_t qHash(const AlbumEntry& entry, size_t seed = 0)
{
    return qHashMulti(seed, entry.name, entry.artist);
}

// What the player is playing. `trackID` identifies the current track (empty without one).
struct NowPlayingInfo {
    bool isPlaying = false;
    QString track;
    QString artist;
    QString trackID;

    friend bool operator==(const NowPlayingInfo& a, const NowPlayingInfo& b) = default;
};

// The music player the deck drives. Every call blocks (a script run or a bus round trip):
// call off the main thread. Calls may run on several threads at once.
class MusicPlayer {
public:
    virtual ~MusicPlayer() = default;

    // Whether the player is there to be asked at all.
    virtual bool isRunning() = 0;
    // No value when the player gave no usable answer.
    virtual std::optional<NowPlayingInfo> nowPlaying() = 0;
    // Writes the current track's artwork, as the player hands it out, to `path`. Without
    // artwork nothing is written.
    virtual void saveNowPlayingArtwork(const QString& path) = 0;
    // The user's playlists in the player's order.
    virtual QStringList playlists() = 0;
    // Library albums, first-seen order, one entry per album.
    virtual QList<AlbumEntry> albums() = 0;
    // Write the artwork to `path`; without artwork they may leave nothing or an empty file.
    virtual void saveAlbumArtwork(const QString& album, const QString& artist, const QString& path) = 0;
    virtual void savePlaylistArtwork(const QString& playlist, const QString& path) = 0;

    virtual void playAlbum(const QString& album, const QString& artist) = 0;
    virtual void playPlaylist(const QString& name) = 0;
    virtual void playPause() = 0;
    virtual void nextTrack() = 0;
    virtual void previousTrack() = 0;

    // The MPRIS player on the session bus.
    static std::unique_ptr<MusicPlayer> createDefault();
};

}  // namespace platform

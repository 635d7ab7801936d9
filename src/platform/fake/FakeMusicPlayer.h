/*
 * Replaces the music player with scripted answers and a log of calls. Each override logs its name
 * and arguments through record(), then copies its answer out under the mutex; the playback
 * commands only log. Artwork saves write the scripted bytes to the given path after releasing the
 * mutex. The current track's artwork save can also be held busy, to measure how many such reads
 * overlap.
 */
#pragma once

#include "platform/MusicPlayer.h"

#include <QFile>
#include <QMutex>
#include <QThread>
#include <algorithm>

namespace platform {

// Records every call and answers with scripted values. Thread-safe.
class FakeMusicPlayer final : public MusicPlayer {
public:
    struct Call {
        QString name;        // "nowPlaying", "playPause", "playPlaylist", ...
        QStringList args;
    };

private:
    // Runs f under the mutex and returns its result by value, so no reference to a guarded field
    // gets out. f must not call record() or locked() again, as the mutex is not recursive.
    template <class F>
    auto locked(F f) const
    {
        QMutexLocker lock(&mutex_);
        return f();
    }

public:
    bool isRunning() override
    {
        // Logging takes and releases the mutex by itself, so it has to come before locked(), not
        // inside it.
        record("isRunning");
        return locked([&] { return running_; });
    }
    std::optional<NowPlayingInfo> nowPlaying() override
    {
        record("nowPlaying");
        return locked([&] { return nowPlaying_; });
    }
    void saveNowPlayingArtwork(const QString& path) override
    {
        record("saveNowPlayingArtwork", {path});
        int inFlight = 0;
        std::optional<QByteArray> data;
        unsigned long holdMs = 0;
        {
            QMutexLocker lock(&mutex_);
            // Counts this read as in flight and keeps the peak: two overlapping reads raise it to
            // 2, while two in a row leave it at 1.
            inFlight = ++artworkInFlight_;
            maxArtworkInFlight_ = std::max(maxArtworkInFlight_, inFlight);
            // Copied at the start, so changing the scripted artwork during the hold does not
            // affect this read.
            data = nowPlayingArtwork_;
            holdMs = artworkHoldMs_;
        }
        // Waits without the mutex; otherwise a second read could not enter and no overlap would
        // ever be counted.
        if (holdMs)
            QThread::msleep(holdMs);
        if (data)
            write(path, *data);
        // The read counts as in flight until its file is written.
        QMutexLocker lock(&mutex_);
        --artworkInFlight_;
    }
    QStringList playlists() override
    {
        record("playlists");
        return locked([&] { return playlists_; });
    }
    QList<AlbumEntry> albums() override
    {
        record("albums");
        return locked([&] { return albums_; });
    }
    void saveAlbumArtwork(const QString& album, const QString& artist, const QString& path) override
    {
        record("saveAlbumArtwork", {album, artist, path});
        // Tests whether a value is set, not whether it has bytes: an empty array still produces a
        // file, no value produces none.
        if (auto data = locked([&] { return itemArtwork_; }))
            write(path, *data);
    }
    void savePlaylistArtwork(const QString& playlist, const QString& path) override
    {
        record("savePlaylistArtwork", {playlist, path});
        if (auto data = locked([&] { return itemArtwork_; }))
            write(path, *data);
    }
    void playAlbum(const QString& album, const QString& artist) override { record("playAlbum", {album, artist}); }
    void playPlaylist(const QString& name) override { record("playPlaylist", {name}); }
    void playPause() override { record("playPause"); }
    void nextTrack() override { record("nextTrack"); }
    void previousTrack() override { record("previousTrack"); }

    // Scripting.
    void setRunning(bool running) { locked([&] { running_ = running; }); }
    void setNowPlaying(std::optional<NowPlayingInfo> info) { locked([&] { nowPlaying_ = std::move(info); }); }
    // What saveNowPlayingArtwork writes; no value: it writes nothing.
    void setNowPlayingArtwork(std::optional<QByteArray> data) { locked([&] { nowPlayingArtwork_ = std::move(data); }); }
    // Keeps each artwork read busy this long, so that overlapping reads would show.
    void setArtworkHold(unsigned long ms) { locked([&] { artworkHoldMs_ = ms; }); }
    // What the album and playlist artwork saves write (an empty array makes an empty file).
    void setItemArtwork(std::optional<QByteArray> data) { locked([&] { itemArtwork_ = std::move(data); }); }
    void setPlaylists(const QStringList& names) { locked([&] { playlists_ = names; }); }
    void setAlbums(const QList<AlbumEntry>& albums) { locked([&] { albums_ = albums; }); }

    QList<Call> calls() const { return locked([&] { return calls_; }); }
    int count(const QString& name) const
    {
        return locked([&] {
            // Matches the name alone, whatever the arguments; clear() starts the count over.
            return int(std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.name == name; }));
        });
    }
    int maxArtworkReadsInFlight() const { return locked([&] { return maxArtworkInFlight_; }); }
    // Empties only the log; the scripted answers and the peak of overlapping reads remain.
    void clear() { locked([&] { calls_.clear(); }); }

private:
    void record(const char* name, const QStringList& args = {})
    {
        QMutexLocker lock(&mutex_);
        calls_.append({QString::fromLatin1(name), args});
    }
    static void write(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        // Replaces any earlier content. If the path cannot be opened, nothing is written and the
        // caller is not told.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(data);
    }

    mutable QMutex mutex_;
    QList<Call> calls_;
    // Independent of nowPlaying_: by default the player is running with nothing playing, and
    // playPause() changes neither.
    bool running_ = true;
    std::optional<NowPlayingInfo> nowPlaying_;
    std::optional<QByteArray> nowPlayingArtwork_;
    std::optional<QByteArray> itemArtwork_;
    unsigned long artworkHoldMs_ = 0;
    int artworkInFlight_ = 0;
    int maxArtworkInFlight_ = 0;
    QStringList playlists_;
    QList<AlbumEntry> albums_;
};

}  // namespace platform

/*
 * Puts the music player behind asynchronous calls: requests run on pool threads, and results
 * return through deliver to the main thread. Now-playing artwork has its own single-thread queue
 * because it passes through one file on disk. Artwork for a named album or playlist, and the check
 * whether the player is running, are forwarded to MusicArtwork. The playback commands report
 * nothing back.
 */
#include "actions/MusicBridge.h"

#include "model/MusicArtwork.h"
#include "model/TileStore.h"
#include "platform/Services.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThreadPool>
#include <algorithm>

namespace MusicBridge {
namespace {

platform::MusicPlayer& player()
{
    return platform::service<platform::MusicPlayer>();
}

// Hands a result to the main thread.
template <class T>
void deliver(std::function<void(T)> completion, T value)
{
    // An empty completion is dropped here, as calling an empty std::function would throw.
    if (!completion)
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [completion = std::move(completion), value = std::move(value)]() mutable { completion(std::move(value)); },
        Qt::QueuedConnection);
}

// The global pool promises no order, so two commands sent in quick succession may overlap or
// change places.
template <class Work>
void inBackground(Work work)
{
    QThreadPool::globalInstance()->start(std::move(work));
}

// Every now-playing artwork read goes through the one shared file, so two reads at once
// would write it together; a queue of one thread runs them one after the other, in order.
QThreadPool& artworkQueue()
{
    static QThreadPool* queue = [] {
        auto* pool = new QThreadPool;
        pool->setMaxThreadCount(1);
        return pool;
    }();
    return *queue;
}

}  // namespace

QString nowPlayingArtworkPath()
{
    return TileStore::supportDir() + QLatin1String("/nowplaying-art.png");
}

void fetchNowPlaying(std::function<void(std::optional<NowPlayingInfo>)> completion)
{
    inBackground([completion = std::move(completion)]() mutable {
        deliver(std::move(completion), player().nowPlaying());
    });
}

void fetchNowPlayingWhenRunning(std::function<void(std::optional<NowPlayingInfo>)> completion)
{
    inBackground([completion = std::move(completion)]() mutable {
        auto& music = player();
        // The player is asked for its track only once it is known to be running; otherwise the
        // completion still comes, with nothing in it.
        deliver(std::move(completion), music.isRunning() ? music.nowPlaying() : std::nullopt);
    });
}

void fetchNowPlayingArtwork(std::function<void(QImage)> completion)
{
    // The path is worked out on the calling thread and copied into the work, so TileStore is not
    // touched from the queue.
    const QString path = nowPlayingArtworkPath();
    artworkQueue().start([path, completion = std::move(completion)]() mutable {
        // A track without artwork writes nothing: the last track's picture must not stay.
        QFile::remove(path);
        player().saveNowPlayingArtwork(path);
        QImageReader reader(path);
        // The format is taken from the data, so artwork that is not really PNG still loads despite
        // the .png name.
        reader.setDecideFormatFromContent(true);
        // A missing or unreadable file gives a null QImage, so the completion hears of a failure
        // too.
        deliver(std::move(completion), reader.read());
    });
}

void fetchPlaylists(std::function<void(QStringList)> completion)
{
    inBackground([completion = std::move(completion)]() mutable {
        deliver(std::move(completion), player().playlists());
    });
}

void fetchAlbums(std::function<void(QList<AlbumEntry>)> completion)
{
    inBackground([completion = std::move(completion)]() mutable {
        QList<AlbumEntry> albums = player().albums();
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Sorted on the pool thread, ignoring case. The sort is stable, so albums sharing a name,
        // such as two by different artists, keep the player's order.
        std::stable_sort(albums.begin(), albums.end(), [&](const AlbumEntry& a, const AlbumEntry& b) {
            return collator.compare(a.name, b.name) < 0;
        });
        deliver(std::move(completion), std::move(albums));
    });
}

// Does not use the shared now-playing file, so it need not wait in artworkQueue.
void fetchArtwork(const QString& album, const QString& artist, std::function<void(std::optional<QString>)> completion)
{
    MusicArtwork::fetch(album, artist, std::move(completion));
}

void fetchArtwork(const QString& playlist, std::function<void(std::optional<QString>)> completion)
{
    MusicArtwork::fetch(playlist, std::move(completion));
}

void isMusicRunning(std::function<void(bool)> completion)
{
    MusicArtwork::isMusicRunning(std::move(completion));
}

void play(const QString& album, const QString& artist)
{
    inBackground([album, artist] { player().playAlbum(album, artist); });
}

void playPlaylist(const QString& name)
{
    inBackground([name] { player().playPlaylist(name); });
}

// Returns before the player has reacted, so a state read straight afterwards may still be the old
// one; ActionRunner follows this call with refreshSoon.
void playPause()
{
    inBackground([] { player().playPause(); });
}

void nextTrack()
{
    inBackground([] { player().nextTrack(); });
}

void previousTrack()
{
    inBackground([] { player().previousTrack(); });
}

}  // namespace MusicBridge

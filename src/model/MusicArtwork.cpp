/*
 * Both fetches share one pool job: it creates the icons folder if needed, lets the player write to
 * a fresh file name, checks what arrived and posts the result to the main thread. The running
 * check uses the same pool and the same delivery without touching any file.
 */
#include "model/MusicArtwork.h"

#include "model/TileStore.h"
#include "platform/MusicPlayer.h"
#include "platform/Services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThreadPool>
#include <QUuid>

namespace MusicArtwork {
namespace {

template <class T>
void deliver(std::function<void(T)> completion, T value)
{
    // Calling an empty `std::function` throws, so a caller without a completion is simply not
    // told.
    if (!completion)
        return;
    // The application object serves as context, so the queued call runs in its thread. The lambda
    // is mutable because it moves the captured value out.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [completion = std::move(completion), value = std::move(value)]() mutable { completion(std::move(value)); },
        Qt::QueuedConnection);
}

QString newArtworkName(const char* prefix)
{
    return QLatin1String(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
           + QLatin1String(".png");
}

// A tile shows the file as its icon: only a regular file that decodes as a picture stays.
std::optional<QString> keptArtwork(const QString& dir, const QString& name)
{
    const QString path = dir + QLatin1Char('/') + name;
    const QFileInfo info(path);
    // `isFile` follows links, hence the separate link test.
    if (info.isFile() && !info.isSymLink() && info.size() >= 1) {
        QImageReader reader(path);
        // The name ends in ".png" whatever format the player wrote, so the content decides.
        reader.setDecideFormatFromContent(true);
        if (reader.canRead() && !reader.read().isNull())
            return name;
    }
    // For a link this removes the link and not its target.
    QFile::remove(path);
    return std::nullopt;
}

// `prefix` is kept as a bare pointer until the job runs, so it must outlive the call, as the
// string literals passed below do. `save` has to finish writing before it returns, because the
// file is checked right after.
void fetchInto(const char* prefix, std::function<void(const QString& path)> save,
               std::function<void(std::optional<QString>)> completion)
{
    const QString dir = TileStore::iconsDir();
    QThreadPool::globalInstance()->start(
        [dir, prefix, save = std::move(save), completion = std::move(completion)]() mutable {
            QDir().mkpath(dir);
            const QString name = newArtworkName(prefix);
            save(dir + QLatin1Char('/') + name);
            deliver(std::move(completion), keptArtwork(dir, name));
        });
}

platform::MusicPlayer& player()
{
    return platform::service<platform::MusicPlayer>();
}

}  // namespace

void fetch(const QString& album, const QString& artist, std::function<void(std::optional<QString>)> completion)
{
    fetchInto(
        "album-", [album, artist](const QString& path) { player().saveAlbumArtwork(album, artist, path); },
        std::move(completion));
}

void fetch(const QString& playlist, std::function<void(std::optional<QString>)> completion)
{
    fetchInto(
        "playlist-", [playlist](const QString& path) { player().savePlaylistArtwork(playlist, path); },
        std::move(completion));
}

void isMusicRunning(std::function<void(bool)> completion)
{
    QThreadPool::globalInstance()->start([completion = std::move(completion)]() mutable {
        deliver(std::move(completion), player().isRunning());
    });
}

}  // namespace MusicArtwork

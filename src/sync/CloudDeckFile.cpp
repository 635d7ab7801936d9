#include "sync/CloudDeckFile.h"

#include "model/DeckFormat.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/SyncedFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>
#include <QSet>

namespace {

using Kind = CloudRemote::Kind;

CloudRemote only(Kind kind, QList<qint64> stamp = {})
{
    CloudRemote remote;
    remote.kind = kind;
    remote.stamp = std::move(stamp);
    return remote;
}

// Another user could put a deck here for us to apply, or read ours: leave such a place alone,
// and say so once per path.
bool isSafePlace(const QString& path)
{
    if (platform::isPrivateToUser(path))
        return true;
    static QMutex mutex;
    static QSet<QString> told;
    QMutexLocker lock(&mutex);
    if (!told.contains(path)) {
        told.insert(path);
        logLine(QStringLiteral("sync skips %1: it belongs to another user or others may write to it").arg(path));
    }
    return false;
}

}  // namespace

CloudRemote CloudDeckFile::readRemote(const QString& root)
{
    platform::SyncedFolder& synced = platform::service<platform::SyncedFolder>();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return only(Kind::unavailable);
    const QString path = file(root);
    if (!QFileInfo::exists(path)) {
        if (QFileInfo::exists(placeholder(root))) {
            synced.startDownloading(path);
            return only(Kind::pending);
        }
        return only(Kind::missing);
    }
    if (!isSafePlace(folder(root)) || !isSafePlace(path))
        return only(Kind::failed);

    using Status = platform::SyncedFolder::DownloadStatus;
    switch (synced.downloadStatus(path)) {
    case Status::unknown:
    case Status::current:
        stalePasses_ = 0;
        break;
    case Status::notDownloaded:
        stalePasses_ = 0;
        synced.startDownloading(path);
        return only(Kind::pending);
    case Status::downloaded:
        ++stalePasses_;
        if (stalePasses_ <= 2) {
            synced.startDownloading(path);
            return only(Kind::pending);
        }
        break;
    }

    if (lastRead_ && lastRead_->stamp == platform::fileStamp(path))
        return lastRead_->remote;

    QLockFile lock(lockFile(root));
    lock.setStaleLockTime(lockStaleMs);
    if (!lock.tryLock(lockWaitMs))
        return only(Kind::failed);
    const QList<qint64> stamp = platform::fileStamp(path);
    if (stamp.isEmpty())
        return only(Kind::failed);

    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return only(Kind::failed);
    const QByteArray bytes = in.read(DeckTransfer::maxFileBytes + 1);
    if (in.error() != QFileDevice::NoError)
        return only(Kind::failed);
    // Conflict copies a sync tool leaves beside the file hold another machine's deck: they are
    // never read or removed here.

    DeckTransfer::TransferError error = DeckTransfer::TransferError::unreadable;
    CloudRemote result;
    result.stamp = stamp;
    if (auto deck = DeckTransfer::decode(bytes, &error)) {
        result.kind = Kind::deck;
        result.fingerprint = DeckFormat::fingerprint(deck->pages, deck->gridColumns, deck->gridRows,
                                                     deck->pageNames.value_or(PageNames()));
        result.file = std::move(*deck);
    } else {
        result.kind = error == DeckTransfer::TransferError::newerFormat ? Kind::newer : Kind::damaged;
    }
    lastRead_ = LastRead{stamp, result};
    return result;
}

CloudDeckFile::WriteResult CloudDeckFile::write(const DeckTransfer::DeckFile& deck, const WriteRequest& request)
{
    if (request.root.isEmpty() || !QFileInfo(request.root).isDir())
        return WriteResult::failed;
    const QByteArray bytes = DeckTransfer::encode(deck);
    if (bytes.isEmpty())
        return WriteResult::failed;
    const QString dir = folder(request.root);
    if (!QDir().mkpath(dir) || !isSafePlace(dir))
        return WriteResult::failed;
    const QString path = file(request.root);
    if (QFileInfo::exists(path) && !isSafePlace(path))
        return WriteResult::failed;

    QLockFile lock(lockFile(request.root));
    lock.setStaleLockTime(lockStaleMs);
    if (!lock.tryLock(lockWaitMs))
        return WriteResult::failed;
    if (platform::fileStamp(path) != request.expectedStamp)
        return WriteResult::changedSinceRead;

    if (request.keepDamagedCopy && QFileInfo::exists(path)) {
        const QString copy = request.backupsDir + QStringLiteral("/Deck-damaged-")
                             + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))
                             + QStringLiteral(".pallavoro");
        QDir().mkpath(request.backupsDir);
        QFile::remove(copy);
        if (!QFile::copy(path, copy))
            return WriteResult::failed;
        logLine(QStringLiteral("the unreadable deck file in the sync folder was kept as ") + copy);
    }

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return WriteResult::failed;
    return WriteResult::written;
}

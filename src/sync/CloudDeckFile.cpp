/*
 * Reads the deck file into a CloudRemote and writes it back, both under a lock file that other
 * instances respect. A read returns the file's stamp with its content, and a write goes ahead only
 * if the stamp is still the same, so a deck that arrived in between is not lost. The last decoded
 * result is kept and returned while the stamp stays equal. Outcomes are kept apart by what the
 * caller may do: a missing or damaged file may be replaced, while a failed, pending or newer one
 * is left alone.
 */
#include "sync/CloudDeckFile.h"

#include "model/DeckFormat.h"
#include "model/TileStore.h"
#include "platform/FileAccess.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/SyncedFolder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QSet>

namespace {

using Kind = CloudRemote::Kind;

// For outcomes without a deck. The stamp stays empty by default, which for a missing file is just
// what write() expects to find.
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
        // The placeholder stands for a file that is in the cloud but not on this disk. Reported as
        // missing, it would make the caller write the local deck in its place.
        if (QFileInfo::exists(placeholder(root))) {
            synced.startDownloading(path);
            return only(Kind::pending);
        }
        return only(Kind::missing);
    }
    // The folder is tested as well as the file, since whoever can write to the folder can swap the
    // file.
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
    // There is a copy on disk, but maybe not the latest. The first two passes ask for a newer one
    // and wait; the third and later ones read what is there, so a download that never completes
    // can't stall sync. Another status sets the count back to 0.
    case Status::downloaded:
        ++stalePasses_;
        if (stalePasses_ <= 2) {
            synced.startDownloading(path);
            return only(Kind::pending);
        }
        break;
    }

    // An unchanged file needs neither the lock nor another decoding. The checks above still run
    // each time.
    if (lastRead_ && lastRead_->stamp == platform::fileStamp(path))
        return lastRead_->remote;

    // Waits up to a second for the lock; one older than 10 seconds may be taken as left behind.
    QLockFile lock(lockFile(root));
    lock.setStaleLockTime(lockStaleMs);
    if (!lock.tryLock(lockWaitMs))
        return only(Kind::failed);
    // Taken before the bytes, because a sync tool need not respect the lock. If the file is
    // replaced during the read, the older stamp no longer matches and the file is read again.
    const QList<qint64> stamp = platform::fileStamp(path);
    if (stamp.isEmpty())
        return only(Kind::failed);

    // Anything but a regular file is no file we can read, and is never written over; a file
    // larger than any deck file is a damaged one, replaced by the local deck.
    const platform::FileRead in = platform::readRegularFile(path, DeckTransfer::maxFileBytes);
    if (!in.ok() && !in.tooLarge)
        return only(Kind::failed);
    const QByteArray& bytes = in.bytes;
    // Conflict copies a sync tool leaves beside the file hold another machine's deck: they are
    // never read or removed here.

    DeckTransfer::TransferError error = DeckTransfer::TransferError::unreadable;
    CloudRemote result;
    result.stamp = stamp;
    if (in.tooLarge) {
        result.kind = Kind::damaged;
    } else if (auto deck = DeckTransfer::decode(bytes, &error)) {
        result.kind = Kind::deck;
        // The same function and inputs as for the local deck, or the two could not be compared.
        // Absent page names count as none.
        result.fingerprint = DeckFormat::fingerprint(deck->pages, deck->gridColumns, deck->gridRows,
                                                     deck->pageNames.value_or(PageNames()));
        result.file = std::move(*deck);
    } else {
        // A newer format is not damage: the caller would overwrite a damaged file, but must keep
        // this one.
        result.kind = error == DeckTransfer::TransferError::newerFormat ? Kind::newer : Kind::damaged;
    }
    // Damaged and newer files are remembered too. The failures above return earlier, so they are
    // tried again on the next pass.
    lastRead_ = LastRead{stamp, result};
    return result;
}

// Everything that can fail without touching the deck file is tested first; the lock, the stamp and
// the write come last.
CloudDeckFile::WriteResult CloudDeckFile::write(const DeckTransfer::DeckFile& deck, const WriteRequest& request,
                                                QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return WriteResult::failed;
    };
    if (request.root.isEmpty() || !QFileInfo(request.root).isDir())
        return fail(QStringLiteral("there is no synced folder"));
    const QByteArray bytes = DeckTransfer::encode(deck);
    if (bytes.isEmpty())
        return fail(QStringLiteral("the deck could not be encoded"));
    // Never a file that the reader on the other side, or ours next cycle, would refuse.
    if (const QString problem = DeckTransfer::sizeProblem(deck, bytes); !problem.isEmpty())
        return fail(problem);
    const QString dir = folder(request.root);
    // Created before the test below, so that a new folder is checked as well.
    if (!QDir().mkpath(dir))
        return fail(QStringLiteral("couldn't create ") + dir);
    if (!isSafePlace(dir))
        return fail(dir + QStringLiteral(" is not private to this user"));
    const QString path = file(request.root);
    // On a first write there is no file to test yet.
    if (QFileInfo::exists(path) && !isSafePlace(path))
        return fail(path + QStringLiteral(" is not private to this user"));

    QLockFile lock(lockFile(request.root));
    lock.setStaleLockTime(lockStaleMs);
    if (!lock.tryLock(lockWaitMs))
        return fail(QStringLiteral("another program holds ") + lockFile(request.root));
    // Compared while the lock is held, so no other instance can write between this test and the
    // write. If no file was expected and one has arrived, the stamps differ and nothing is
    // written.
    if (platform::fileStamp(path) != request.expectedStamp)
        return WriteResult::changedSinceRead;

    // A failed copy ends the write, since the bytes below would replace the only one there is.
    if (request.keepDamagedCopy && QFileInfo::exists(path)) {
        QString reason;
        if (!keepDamagedCopy(path, request.backupsDir, &reason))
            return fail(QStringLiteral("the unreadable deck file could not be kept (") + reason + u')');
    }

    QString reason;
    if (!platform::writeFileAtomically(path, bytes, std::nullopt, &reason))
        return fail(reason);
    return WriteResult::written;
}

// True means that the file may be written over, even where no copy was made. `error` must not be
// null here, unlike in write().
bool CloudDeckFile::keepDamagedCopy(const QString& path, const QString& backupsDir, QString* error)
{
    const platform::FileRead damaged = platform::readRegularFile(path, DeckTransfer::maxFileBytes);
    if (damaged.tooLarge) {
        // Too large to hold in memory or among the backups: it is written over uncopied, and
        // said once for each such file.
        static QMutex mutex;
        static QSet<QList<qint64>> told;
        QMutexLocker lock(&mutex);
        const QList<qint64> stamp = platform::fileStamp(path);
        // Keyed by stamp, not path, so another oversized file in the same place is logged too.
        if (!told.contains(stamp)) {
            told.insert(stamp);
            logLine(QStringLiteral("the unreadable deck file in the sync folder is larger than %1 bytes and was not kept")
                        .arg(DeckTransfer::maxFileBytes));
        }
        return true;
    }
    if (!damaged.ok()) {
        *error = damaged.reason;
        return false;
    }
    // Named by its content, so the same damaged file is kept once however often it is met.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(damaged.bytes, QCryptographicHash::Sha256).left(8).toHex());
    const QString suffix = u'-' + digest + QStringLiteral(".pallavoro");
    const QString prefix = TileStore::damagedDeckCopyPrefix();
    // Eight bytes of the hash give 16 hex digits. The `*` spans the time in the name, so a copy
    // saved at another moment is found and not made twice.
    if (!QDir(backupsDir).entryList({prefix + QStringLiteral("*") + suffix}, QDir::Files | QDir::Hidden).isEmpty())
        return true;
    const QString copy =
        backupsDir + u'/' + prefix + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + suffix;
    QDir().mkpath(backupsDir);
    if (!platform::writeFileAtomically(copy, damaged.bytes, damaged.permissions, error))
        return false;
    logLine(QStringLiteral("the unreadable deck file in the sync folder was kept as ") + copy);
    TileStore::pruneBackups();
    return true;
}

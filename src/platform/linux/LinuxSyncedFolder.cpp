/*
 * Supplies the synced folder the user chose, the wake notifier, file stamps, an ownership check
 * and the computer's display name. The folder is read from the settings on each request, while the
 * name is worked out once and kept for the process.
 */
#include "platform/SyncedFolder.h"
#include "platform/UserDefaults.h"
#include "platform/linux/LinuxWakeNotifier.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSysInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The folder the user picked in the setting "syncFolder". No sync tool here reports download
// states, so every file reads as having none.
class LinuxSyncedFolder final : public SyncedFolder {
public:
    // An empty string means no usable folder: the setting is missing, not a string, relative, or
    // names no existing directory.
    QString root() const override
    {
        const QVariant value = userDefaults().value(QStringLiteral("syncFolder"));
        if (value.typeId() != QMetaType::QString)
            return QString();
        const QString path = value.toString();
        if (path.isEmpty() || !QDir::isAbsolutePath(path) || !QFileInfo(path).isDir())
            return QString();
        return QDir::cleanPath(path);
    }
    DownloadStatus downloadStatus(const QString&) override { return DownloadStatus::unknown; }
    void startDownloading(const QString&) override {}
};

}  // namespace

std::unique_ptr<SyncedFolder> SyncedFolder::createDefault()
{
    return std::make_unique<LinuxSyncedFolder>();
}

std::unique_ptr<WakeNotifier> WakeNotifier::createDefault()
{
    return std::make_unique<LinuxWakeNotifier>();
}

// Follows symbolic links, and is empty when the file cannot be read. Inode and device reveal a
// file replaced by another of equal size and time.
QList<qint64> fileStamp(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    // Whole milliseconds: 5 s and 123456789 ns give 5123.
    const qint64 millis = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    return {millis, qint64(info.st_size), qint64(info.st_ino), qint64(info.st_dev)};
}

// lstat() judges a symbolic link itself, not its target; Linux gives links mode 0777, so they
// yield false.
bool isPrivateToUser(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return info.st_uid == ::geteuid() && (info.st_mode & S_IWOTH) == 0;
}

// The lock is held during the bus call, so simultaneous callers wait for the one lookup.
QString computerName()
{
    static QMutex mutex;
    static bool known = false;
    static QString name;
    QMutexLocker lock(&mutex);
    if (known)
        return name;
    QDBusInterface host(QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
                        QStringLiteral("org.freedesktop.DBus.Properties"), QDBusConnection::systemBus());
    // Milliseconds; without an answer by then the host name serves.
    host.setTimeout(1000);
    if (host.isValid()) {
        const QDBusReply<QDBusVariant> reply =
            host.call(QStringLiteral("Get"), QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("PrettyHostname"));
        if (reply.isValid())
            name = reply.value().variant().toString().trimmed();
    }
    if (name.isEmpty())
        name = QSysInfo::machineHostName().trimmed();
    // Set even when the name came from the fallback, so the bus is not asked again.
    known = true;
    return name;
}

}  // namespace platform


#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

namespace platform {

// A folder that a sync tool keeps the same on the user's machines. Its members other than
// root() may run on any thread.
class SyncedFolder {
public:
    // What the sync tool says of a file's local copy; `unknown` when it says nothing.
    enum class DownloadStatus { unknown, notDownloaded, downloaded, current };

    virtual ~SyncedFolder() = default;
    // Absolute path of the folder; empty when none is set up. Main thread.
    virtual QString root() const = 0;
    virtual DownloadStatus downloadStatus(const QString& file) = 0;
    // Asks the sync tool to bring the latest copy of `file`; failures are not reported.
    virtual void startDownloading(const QString& file) = 0;

    static std::unique_ptr<SyncedFolder> createDefault();
};

// What identifies one version of a file: modification time in milliseconds (0 unknown), size
// (-1 unknown) and the file's identity on its volume (an atomic replace changes it). Empty when
// there is no file. Any thread.
QList<qint64> fileStamp(const QString& path);
// The path is owned by this user and no other user may write to it. Any thread.
bool isPrivateToUser(const QString& path);
// The name to show for this computer: the desktop's pretty name, else the host name; empty when
// neither is known. Any thread; may wait briefly for the system bus.
QString computerName();

// Tells when the computer woke from sleep.
class WakeNotifier : public QObject {
    Q_OBJECT
public:
    ~WakeNotifier() override = default;
    static std::unique_ptr<WakeNotifier> createDefault();
signals:
    void woke();
};

}  // namespace platform

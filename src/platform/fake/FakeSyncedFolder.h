#pragma once

#include "platform/SyncedFolder.h"

#include <QMutex>
#include <QStringList>

namespace platform {

// A synced folder at a path the test chooses. Download states are scripted: each call takes the
// next one from `statuses` and repeats the last when the list runs out (unknown when empty).
class FakeSyncedFolder final : public SyncedFolder {
public:
    explicit FakeSyncedFolder(QString root = {}) : root_(std::move(root)) {}

    QString root() const override
    {
        QMutexLocker lock(&mutex_);
        return root_;
    }
    void setRoot(const QString& root)
    {
        QMutexLocker lock(&mutex_);
        root_ = root;
    }
    DownloadStatus downloadStatus(const QString&) override
    {
        QMutexLocker lock(&mutex_);
        if (statuses_.isEmpty())
            return last_;
        last_ = statuses_.takeFirst();
        return last_;
    }
    void setStatuses(QList<DownloadStatus> statuses)
    {
        QMutexLocker lock(&mutex_);
        statuses_ = std::move(statuses);
        last_ = DownloadStatus::unknown;
    }
    void startDownloading(const QString& file) override
    {
        QMutexLocker lock(&mutex_);
        downloads_.append(file);
    }
    QStringList downloads() const
    {
        QMutexLocker lock(&mutex_);
        return downloads_;
    }

private:
    mutable QMutex mutex_;
    QString root_;
    QList<DownloadStatus> statuses_;
    DownloadStatus last_ = DownloadStatus::unknown;
    QStringList downloads_;
};

class FakeWakeNotifier final : public WakeNotifier {
public:
    void wake() { emit woke(); }
};

}  // namespace platform

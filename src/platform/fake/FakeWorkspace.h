#pragma once

#include "platform/Workspace.h"

#include <QList>
#include <QMutex>

namespace platform {

// Records every URL it is asked to open and opens nothing. Thread-safe.
class FakeWorkspace final : public Workspace {
public:
    bool open(const QUrl& url) override
    {
        QMutexLocker lock(&mutex_);
        opened_.append(url);
        return true;
    }

    QList<QUrl> opened() const
    {
        QMutexLocker lock(&mutex_);
        return opened_;
    }
    qsizetype openedCount() const
    {
        QMutexLocker lock(&mutex_);
        return opened_.size();
    }

private:
    mutable QMutex mutex_;
    QList<QUrl> opened_;
};

}  // namespace platform

#pragma once

#include "platform/FileManager.h"

#include <QCoreApplication>
#include <QMutex>
#include <QStringList>

namespace platform {

// Records every path it is asked to reveal and answers `shown` (true unless told otherwise),
// on the next turn of the main thread's event loop as the desktop's answer comes.
class FakeFileManager final : public FileManager {
public:
    void reveal(const QString& path, std::function<void(bool shown)> done) override
    {
        bool shown;
        {
            QMutexLocker lock(&mutex_);
            revealed_.append(path);
            shown = shown_;
        }
        if (!done)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done = std::move(done), shown] { done(shown); }, Qt::QueuedConnection);
    }

    void setShown(bool shown)
    {
        QMutexLocker lock(&mutex_);
        shown_ = shown;
    }
    QStringList revealed() const
    {
        QMutexLocker lock(&mutex_);
        return revealed_;
    }
    void clear()
    {
        QMutexLocker lock(&mutex_);
        revealed_.clear();
    }

private:
    mutable QMutex mutex_;
    QStringList revealed_;
    bool shown_ = true;
};

}  // namespace platform

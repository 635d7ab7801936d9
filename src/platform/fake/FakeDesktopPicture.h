#pragma once

#include "platform/DesktopPicture.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <atomic>

namespace platform {

// Answers the path it was given; counts reads, and those made on the main thread (which
// should be none). Thread-safe.
class FakeDesktopPicture final : public DesktopPicture {
public:
    QString currentPicturePath() override
    {
        ++reads;
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            ++mainThreadReads;
        QMutexLocker lock(&mutex_);
        return path_;
    }
    void watchDesktopSwitches() override { ++watchCalls; }

    void setPath(const QString& path)
    {
        QMutexLocker lock(&mutex_);
        path_ = path;
    }
    // As the desktop does when the user moves to another desktop.
    void switchDesktop() { emit desktopSwitched(); }

    std::atomic<int> reads{0};
    std::atomic<int> mainThreadReads{0};
    int watchCalls = 0;

private:
    QMutex mutex_;
    QString path_;
};

}  // namespace platform

#pragma once

#include "platform/DesktopPicture.h"

#include <QMutex>
#include <atomic>

namespace platform {

// Answers the path it was given; counts reads. Thread-safe.
class FakeDesktopPicture final : public DesktopPicture {
public:
    QString currentPicturePath() override
    {
        ++reads;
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
    int watchCalls = 0;

private:
    QMutex mutex_;
    QString path_;
};

}  // namespace platform

#pragma once

#include "platform/SystemControls.h"

#include <QMutex>
#include <QStringList>
#include <atomic>

namespace platform {

// Records each call as a word ("volumeUp", "volumeDown", "mute", "darkMode", "lock",
// "sleep"). Thread-safe.
class FakeSystemControls final : public SystemControls {
public:
    void outputVolumeUp() override { record(QStringLiteral("volumeUp")); }
    void outputVolumeDown() override { record(QStringLiteral("volumeDown")); }
    void toggleOutputMute() override { record(QStringLiteral("mute")); }
    void toggleDarkMode() override { record(QStringLiteral("darkMode")); }
    void lockScreen() override { record(QStringLiteral("lock")); }
    void sleep() override { record(QStringLiteral("sleep")); }

    bool isOutputMuted() override { return outputMuted; }
    bool isDarkMode() override { return darkMode; }
    // What the two reads answer.
    std::atomic<bool> outputMuted{false};
    std::atomic<bool> darkMode{false};

    QStringList calls() const
    {
        QMutexLocker lock(&mutex_);
        return calls_;
    }
    void clear()
    {
        QMutexLocker lock(&mutex_);
        calls_.clear();
    }

private:
    void record(const QString& call)
    {
        QMutexLocker lock(&mutex_);
        calls_.append(call);
    }

    mutable QMutex mutex_;
    QStringList calls_;
};

}  // namespace platform

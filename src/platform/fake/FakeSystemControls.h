#pragma once

#include "platform/SystemControls.h"

#include <QMutex>
#include <QStringList>
#include <atomic>

namespace platform {

// Records each call as a word ("volumeUp", "volumeDown", "mute", "darkMode", "lock",
// "sleep"). The reads answer what the fields below hold; the setters change them as the system
// would, with its announcement. Thread-safe.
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

    // The system's own change, announced when it is one.
    void setOutputMuted(bool muted)
    {
        if (outputMuted.exchange(muted) != muted)
            emit outputMuteChanged(muted);
    }
    void setDarkMode(bool dark)
    {
        if (darkMode.exchange(dark) != dark)
            emit darkModeChanged(dark);
    }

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

#pragma once

#include "platform/AudioDevices.h"

#include <QMutex>
#include <QStringList>

namespace platform {

// Scripted devices and default output; setDefaultOutput records the UID and makes it the
// default. A new default is announced, as the system would. Thread-safe.
class FakeAudioDevices final : public AudioDevices {
public:
    QList<Device> devices() override
    {
        QMutexLocker lock(&mutex_);
        return devices_;
    }
    std::optional<QString> defaultOutputUid() override
    {
        QMutexLocker lock(&mutex_);
        return default_;
    }
    void setDefaultOutput(const QString& uid) override
    {
        {
            QMutexLocker lock(&mutex_);
            setCalls_.append(uid);
        }
        setDefault(uid);
    }

    void setDevices(const QList<Device>& devices)
    {
        QMutexLocker lock(&mutex_);
        devices_ = devices;
    }
    void setDefault(std::optional<QString> uid)
    {
        bool changed = false;
        {
            QMutexLocker lock(&mutex_);
            changed = uid != default_;
            default_ = std::move(uid);
        }
        if (changed)
            emit defaultOutputChanged();
    }
    QStringList setDefaultCalls() const
    {
        QMutexLocker lock(&mutex_);
        return setCalls_;
    }

private:
    mutable QMutex mutex_;
    QList<Device> devices_;
    std::optional<QString> default_;
    QStringList setCalls_;
};

}  // namespace platform

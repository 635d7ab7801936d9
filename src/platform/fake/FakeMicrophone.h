/*
 * Simulates a single microphone whose mute, volume and failures come from one struct. The test
 * sets the struct, the overrides read or change it, and device() shows the result. Device ids
 * passed to the overrides are ignored, as there is only one device. Each override also notes its
 * calling thread, which calledOn() checks later; the test's own methods do not.
 */
#pragma once

#include "platform/Microphone.h"
#include "platform/Services.h"

#include <QMutex>
#include <QThread>

namespace platform {

// One scripted input device. Thread-safe; remembers whether any call came on a given thread.
class FakeMicrophone final : public Microphone {
public:
    // The flags are independent: with muteWriteFails alone, readMute() still answers while
    // writeMute() returns false and leaves muted unchanged.
    struct Device {
        bool present = true;
        bool hasMute = true;
        bool muted = false;
        bool muteReadFails = false;
        bool muteWriteFails = false;
        bool hasVolume = true;
        float volume = 1.0f;
        bool volumeReadFails = false;
        bool volumeWriteFails = false;
    };

    static FakeMicrophone* install()
    {
        auto mic = std::make_unique<FakeMicrophone>();
        auto* raw = mic.get();
        installService<Microphone>(std::move(mic));
        return raw;
    }

    void set(const Device& device)
    {
        QMutexLocker lock(&mutex_);
        device_ = device;
    }
    Device device() const
    {
        QMutexLocker lock(&mutex_);
        return device_;
    }
    bool calledOn(QThread* thread) const
    {
        QMutexLocker lock(&mutex_);
        return threads_.contains(thread);
    }

    std::optional<QString> defaultInput() override
    {
        QMutexLocker lock(&mutex_);
        note();
        // present matters only here; the other overrides answer from their own flags even when it
        // is false.
        if (!device_.present)
            return std::nullopt;
        return QStringLiteral("fake-input");
    }
    std::optional<bool> readMute(const QString&) override
    {
        QMutexLocker lock(&mutex_);
        note();
        if (!device_.hasMute || device_.muteReadFails)
            return std::nullopt;
        return device_.muted;
    }
    bool writeMute(const QString&, bool muted) override
    {
        QMutexLocker lock(&mutex_);
        note();
        if (!device_.hasMute || device_.muteWriteFails)
            return false;
        device_.muted = muted;
        return true;
    }
    bool hasVolume(const QString&) override
    {
        QMutexLocker lock(&mutex_);
        note();
        return device_.hasVolume;
    }
    std::optional<float> readVolume(const QString&) override
    {
        QMutexLocker lock(&mutex_);
        note();
        // No volume control and a failed read look the same to the caller here; hasVolume() tells
        // them apart.
        if (!device_.hasVolume || device_.volumeReadFails)
            return std::nullopt;
        return device_.volume;
    }
    bool writeVolume(const QString&, float volume) override
    {
        QMutexLocker lock(&mutex_);
        note();
        if (!device_.hasVolume || device_.volumeWriteFails)
            return false;
        // Stored as given, without clamping, so device() shows exactly what the caller wrote.
        device_.volume = volume;
        return true;
    }

private:
    // Call with the mutex held: it changes threads_ and takes no lock itself, since locking the
    // non-recursive mutex twice would deadlock.
    void note()
    {
        if (!threads_.contains(QThread::currentThread()))
            threads_.append(QThread::currentThread());
    }

    mutable QMutex mutex_;
    Device device_;
    // Each thread is listed once, and the pointers are only compared, never dereferenced.
    QList<QThread*> threads_;
};

}  // namespace platform

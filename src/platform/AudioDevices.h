#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace platform {

// The sound devices of the system as it lists them.
class AudioDevices : public QObject {
    Q_OBJECT

public:
    struct Device {
        // Persistent identifier; empty when it cannot be read.
        QString uid;
        // Display name; empty when it cannot be read.
        QString name;
        int outputChannels = 0;
        bool operator==(const Device&) const = default;
    };

    virtual ~AudioDevices() = default;
    // Every device in the system's order; empty when the list cannot be read.
    virtual QList<Device> devices() = 0;
    // The UID of the default output device; nothing when there is none or it cannot be read.
    // Once someone listens for `defaultOutputChanged`, the Linux one answers from what the sound
    // server last reported, without asking it again.
    virtual std::optional<QString> defaultOutputUid() = 0;
    // Makes the device with this UID (one that `devices()` listed) the default output.
    // Failures are absorbed.
    virtual void setDefaultOutput(const QString& uid) = 0;

    static std::unique_ptr<AudioDevices> createDefault();

signals:
    // The default output device changed (delivered on the main thread). Announced only while
    // someone listens: the first listener starts the following.
    void defaultOutputChanged();
};

}  // namespace platform

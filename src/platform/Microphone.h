#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace platform {

// The sound server's default input device, by its name. Every call blocks on the sound server:
// call off the main thread, one at a time in the order the user acted.
class Microphone {
public:
    virtual ~Microphone() = default;
    // The default input's name; nothing when there is no input device.
    virtual std::optional<QString> defaultInput() = 0;
    // Whether the device is muted; nothing when it has no mute control or the read failed.
    virtual std::optional<bool> readMute(const QString& device) = 0;
    // False when the device has no mute control or the change did not take.
    virtual bool writeMute(const QString& device, bool muted) = 0;
    virtual bool hasVolume(const QString& device) = 0;
    // Input volume on 0...1; nothing when the read failed.
    virtual std::optional<float> readVolume(const QString& device) = 0;
    virtual bool writeVolume(const QString& device, float volume) = 0;

    static std::unique_ptr<Microphone> createDefault();
};

}  // namespace platform

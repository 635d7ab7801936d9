#pragma once

#include <QList>
#include <QString>
#include <optional>

// The sound devices that can play, the default output, and switching it.
namespace AudioOutput {

struct Device {
    QString uid;
    // The display name, or the UID when the device has none.
    QString name;
    QString id() const { return uid; }
    bool operator==(const Device&) const = default;
};

// Devices with at least one output channel, sorted by name (case-insensitive, stable).
QList<Device> outputDevices();
// The UID of the default output device; nothing when it cannot be read.
std::optional<QString> currentDefaultUID();
// Makes the device with exactly this UID the default output; does nothing when none has it.
void setDefaultOutput(const QString& uid);

size_t qHash(const Device& device, size_t seed = 0) noexcept;

}  // namespace AudioOutput

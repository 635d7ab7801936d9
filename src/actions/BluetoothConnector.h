#pragma once

#include <QList>
#include <QString>

// The paired Bluetooth devices, and connecting or disconnecting one.
namespace BluetoothConnector {

struct Device {
    QString address;
    // The device's name, or the address when it has none.
    QString name;
    QString id() const { return address; }
    bool operator==(const Device&) const = default;
};

// Paired devices that have an address, sorted by name (case-insensitive, stable).
QList<Device> pairedDevices();
// Returns at once; in the background disconnects the paired device with this address when it
// is connected, else connects it. An address without a paired device does nothing.
void toggle(const QString& address);

size_t qHash(const Device& device, size_t seed = 0) noexcept;

}  // namespace BluetoothConnector

#pragma once

#include <QList>
#include <QString>
#include <memory>

namespace platform {

// Paired Bluetooth devices and their connections.
class Bluetooth {
public:
    struct Device {
        // Empty when the device gives none.
        QString address;
        // Empty when the device gives none.
        QString name;
        bool connected = false;
        bool operator==(const Device&) const = default;
    };

    virtual ~Bluetooth() = default;
    // The paired devices in the system's order; empty when Bluetooth cannot be reached.
    // Blocks briefly.
    virtual QList<Device> pairedDevices() = 0;
    // Opens or closes the connection to the paired device with this address. Blocks until the
    // system answers (call off the main thread); failures are absorbed.
    virtual void connectDevice(const QString& address) = 0;
    virtual void disconnectDevice(const QString& address) = 0;

    static std::unique_ptr<Bluetooth> createDefault();
};

}  // namespace platform

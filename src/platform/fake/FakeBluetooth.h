/*
 * Stands in for real Bluetooth with a device list held in memory. Connecting and disconnecting
 * both go through change(), which logs the call and updates the list under one lock, so another
 * thread never sees one without the other.
 */
#pragma once

#include "platform/Bluetooth.h"

#include <QMutex>
#include <QStringList>

namespace platform {

// Scripted paired devices; connect and disconnect are recorded ("connect ADDR",
// "disconnect ADDR") and change the device's state. Thread-safe.
class FakeBluetooth final : public Bluetooth {
public:
    QList<Device> pairedDevices() override
    {
        QMutexLocker lock(&mutex_);
        return devices_;
    }
    void connectDevice(const QString& address) override { change(QStringLiteral("connect "), address, true); }
    void disconnectDevice(const QString& address) override { change(QStringLiteral("disconnect "), address, false); }

    void setDevices(const QList<Device>& devices)
    {
        QMutexLocker lock(&mutex_);
        devices_ = devices;
    }
    QStringList calls() const
    {
        QMutexLocker lock(&mutex_);
        return calls_;
    }

private:
    // The call is logged even if no device has the address; the list then stays as it was.
    void change(const QString& verb, const QString& address, bool connected)
    {
        QMutexLocker lock(&mutex_);
        calls_.append(verb + address);
        for (auto& device : devices_) {
            if (device.address == address)
                device.connected = connected;
        }
    }

    // Mutable so that the const calls() can lock it; it guards both members below.
    mutable QMutex mutex_;
    QList<Device> devices_;
    QStringList calls_;
};

}  // namespace platform

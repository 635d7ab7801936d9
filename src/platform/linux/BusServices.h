#pragma once

#include "platform/Bluetooth.h"
#include "platform/SystemControls.h"

#include <QDBusConnection>
#include <QString>
#include <memory>

// The Linux services that speak to system daemons over D-Bus. Which bus they use is a setting of
// the layer: an empty address means the system bus (the default); tests pass the address of a
// private bus that runs fake daemons.
namespace platform {

// Bluetooth through BlueZ ("org.bluez") on the bus at `busAddress`.
std::unique_ptr<Bluetooth> createLinuxBluetooth(const QString& busAddress = {});
// System controls whose screen lock and sleep go to the login manager ("org.freedesktop.login1")
// on the bus at `loginBusAddress`.
std::unique_ptr<SystemControls> createLinuxSystemControls(const QString& loginBusAddress = {});

// The connection to the bus at `address` (the system bus when empty); made once per address.
QDBusConnection busConnection(const QString& address);

}  // namespace platform

/*
 * Lists the paired devices for display and flips the connection of one of them, with the address
 * as the link between the two. The list is built on the calling thread, while toggle reads the
 * devices again on a pool thread and decides from their state at that moment.
 */
#include "actions/BluetoothConnector.h"

#include "actions/DeviceNameOrder.h"
#include "platform/Bluetooth.h"
#include "platform/Services.h"

#include <QHashFunctions>
#include <QThreadPool>

namespace BluetoothConnector {

QList<Device> pairedDevices()
{
    QList<Device> result;
    for (const auto& device : platform::service<platform::Bluetooth>().pairedDevices()) {
        if (device.address.isEmpty())
            continue;
        result.append({device.address, device.name.isEmpty() ? device.address : device.name});
    }
    sortByName(result);
    return result;
}

void toggle(const QString& address)
{
    // The service is looked up on the calling thread and captured as a pointer, so it must outlive
    // the queued work.
    platform::Bluetooth* bluetooth = &platform::service<platform::Bluetooth>();
    QThreadPool::globalInstance()->start([bluetooth, address] {
        for (const auto& device : bluetooth->pairedDevices()) {
            // The tile light matches addresses ignoring case; so must the toggle, and it names the
            // device the way the system does.
            if (device.address.isEmpty() || device.address.compare(address, Qt::CaseInsensitive) != 0)
                continue;
            if (device.connected)
                bluetooth->disconnectDevice(device.address);
            else
                bluetooth->connectDevice(device.address);
            // Ends at the first match, so one press changes at most one device.
            return;
        }
    });
}

size_t qHash(const Device& device, size_t seed) noexcept
{
    return qHashMulti(seed, device.address, device.name);
}

}  // namespace BluetoothConnector

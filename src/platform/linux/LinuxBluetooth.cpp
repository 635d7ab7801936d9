/*
 * Lists paired Bluetooth devices and connects or disconnects them by address. Both uses start from
 * paired(), which asks BlueZ for its objects and keeps the paired ones along with their object
 * paths. Nothing is cached: connecting looks the address up afresh and then calls the method on
 * the path found. The calls block the calling thread until the bus answers or they time out.
 */
#include "platform/linux/BusServices.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QMap>
#include <QVariantMap>
#include <mutex>

namespace platform {
namespace {

using InterfaceProperties = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceProperties>;

const QString bluez = QStringLiteral("org.bluez");
const QString device1 = QStringLiteral("org.bluez.Device1");
// Connecting can take as long as the device takes to answer.
constexpr int connectTimeoutMs = 60000;

// BlueZ over D-Bus: the Device1 objects of its object manager; connecting and disconnecting are
// Device1's own methods.
class LinuxBluetooth final : public Bluetooth {
public:
    explicit LinuxBluetooth(QString busAddress) : busAddress_(std::move(busAddress))
    {
        static std::once_flag registered;
        // Qt can unpack the nested dictionaries in the reply only after their types are
        // registered. Registration holds for the whole process, so once is enough for all
        // instances.
        std::call_once(registered, [] {
            qDBusRegisterMetaType<InterfaceProperties>();
            qDBusRegisterMetaType<ManagedObjects>();
        });
    }

    QList<Device> pairedDevices() override
    {
        QList<Device> devices;
        for (const Known& known : paired())
            devices.append(known.device);
        return devices;
    }

    void connectDevice(const QString& address) override { callOn(address, QStringLiteral("Connect")); }
    void disconnectDevice(const QString& address) override { callOn(address, QStringLiteral("Disconnect")); }

private:
    struct Known {
        QString path;
        Device device;
    };

    // Paired devices in object-path order (how the object manager's dictionary arrives).
    QList<Known> paired() const
    {
        const QDBusMessage call = QDBusMessage::createMethodCall(
            bluez, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
            QStringLiteral("GetManagedObjects"));
        const QDBusReply<ManagedObjects> reply = busConnection(busAddress_).call(call);
        // A failed call, for example when the service is not running, looks the same to callers as
        // having no paired devices.
        if (!reply.isValid())
            return {};
        QList<Known> known;
        const ManagedObjects objects = reply.value();
        for (auto object = objects.cbegin(); object != objects.cend(); ++object) {
            // The object manager also returns objects that are not devices, such as adapters. They
            // have no Device1 properties and are skipped.
            const auto properties = object.value().constFind(device1);
            if (properties == object.value().cend())
                continue;
            if (!properties->value(QStringLiteral("Paired")).toBool())
                continue;
            known.append({object.key().path(),
                          {properties->value(QStringLiteral("Address")).toString(),
                           properties->value(QStringLiteral("Name")).toString(),
                           properties->value(QStringLiteral("Connected")).toBool()}});
        }
        return known;
    }

    // The address must match exactly, letter case included. An empty address, or one that no
    // paired device has, does nothing, and the method's reply is not reported back.
    void callOn(const QString& address, const QString& method) const
    {
        if (address.isEmpty())
            return;
        for (const Known& known : paired()) {
            if (known.device.address != address)
                continue;
            // The explicit timeout lets this call wait up to 60 seconds, so it can hold its thread
            // that long.
            busConnection(busAddress_)
                .call(QDBusMessage::createMethodCall(bluez, known.path, device1, method), QDBus::Block,
                      connectTimeoutMs);
            return;
        }
    }

    QString busAddress_;
};

}  // namespace

std::unique_ptr<Bluetooth> createLinuxBluetooth(const QString& busAddress)
{
    return std::make_unique<LinuxBluetooth>(busAddress);
}

std::unique_ptr<Bluetooth> Bluetooth::createDefault()
{
    return createLinuxBluetooth();
}

}  // namespace platform

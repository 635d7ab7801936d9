// A stand-in Bluetooth daemon for tests: owns "org.bluez" on the bus whose address is its one
// argument, answers GetManagedObjects with an adapter and four devices, and flips Device1's
// Connected on Connect and Disconnect. Prints "ready" once it is on the bus.
//
//   00:11:22:33:44:01  "Speaker"           paired, not connected
//   00:11:22:33:44:02  "alpha Headphones"  paired, connected
//   00:11:22:33:44:03  (no name)           paired, not connected
//   00:11:22:33:44:04  "Stranger Phone"    not paired
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMap>
#include <QVariantMap>
#include <cstdio>

using InterfaceProperties = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceProperties>;

// Serves a fixed set of Bluetooth objects over D-Bus. main creates the Device objects, exports
// each at its own path and passes the same pointers to an ObjectManager exported at "/".
// GetManagedObjects reads the devices anew for each call, so a Connect or Disconnect on one device
// shows in the next reply. Nothing here sends a change signal: a caller learns of the new state by
// asking again. The map types are registered first, then the objects, and the bus name is claimed
// last.
class Device : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluez.Device1")
    Q_PROPERTY(QString Address READ address)
    Q_PROPERTY(QString Name READ name)
    Q_PROPERTY(bool Paired READ paired)
    Q_PROPERTY(bool Connected READ connected)

public:
    Device(QString address, QString name, bool paired, bool connected, QObject* parent)
        : QObject(parent), address_(std::move(address)), name_(std::move(name)), paired_(paired), connected_(connected)
    {
    }

    // An object path may not contain colons, so 00:11:22:33:44:01 gives
    // /org/bluez/hci0/dev_00_11_22_33_44_01. The address is copied first because replace() edits
    // the string in place.
    QString path() const
    {
        return QStringLiteral("/org/bluez/hci0/dev_") + QString(address_).replace(QLatin1Char(':'), QLatin1Char('_'));
    }
    QString address() const { return address_; }
    QString name() const { return name_; }
    bool paired() const { return paired_; }
    bool connected() const { return connected_; }

    // Holds the same fields as the exported properties, plus Alias and Adapter, which appear only
    // in this map.
    QVariantMap properties() const
    {
        QVariantMap map{{QStringLiteral("Address"), address_},
                        {QStringLiteral("Alias"), name_.isEmpty() ? QString(address_).replace(':', '-') : name_},
                        {QStringLiteral("Paired"), paired_},
                        {QStringLiteral("Connected"), connected_},
                        {QStringLiteral("Adapter"), QVariant::fromValue(QDBusObjectPath("/org/bluez/hci0"))}};
        // A nameless device has no Name key at all, rather than an empty one, but still has an
        // Alias: the third device gets 00-11-22-33-44-03.
        if (!name_.isEmpty())
            map.insert(QStringLiteral("Name"), name_);
        return map;
    }

public slots:
    // Only the flag changes, whatever it was before, so a repeated call or one on an unpaired
    // device succeeds too.
    void Connect() { connected_ = true; }
    void Disconnect() { connected_ = false; }

private:
    QString address_;
    QString name_;
    bool paired_;
    bool connected_;
};

class ObjectManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.ObjectManager")

public:
    // The list is copied but the devices are not: they belong to the application object and must
    // outlive this manager.
    explicit ObjectManager(const QList<Device*>& devices) : devices_(devices) {}

public slots:
    ManagedObjects GetManagedObjects()
    {
        ManagedObjects objects;
        // The adapter exists only as this entry; main registers no object at its path.
        objects.insert(QDBusObjectPath("/org/bluez/hci0"),
                       {{QStringLiteral("org.bluez.Adapter1"),
                         {{QStringLiteral("Address"), QStringLiteral("00:AA:BB:CC:DD:EE")},
                          {QStringLiteral("Powered"), true}}}});
        for (const Device* device : devices_)
            objects.insert(QDBusObjectPath(device->path()),
                           {{QStringLiteral("org.bluez.Device1"), device->properties()},
                            {QStringLiteral("org.freedesktop.DBus.Properties"), {}}});
        return objects;
    }

private:
    QList<Device*> devices_;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fake_bluez BUS_ADDRESS\n");
        return 2;
    }
    // Qt can put these nested maps in a reply only once their types are registered, so this comes
    // before the manager is exported.
    qDBusRegisterMetaType<InterfaceProperties>();
    qDBusRegisterMetaType<ManagedObjects>();

    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("fake-bluez"));
    if (!bus.isConnected()) {
        std::fprintf(stderr, "fake_bluez: cannot connect to %s\n", argv[1]);
        return 1;
    }
    QList<Device*> devices{new Device("00:11:22:33:44:01", "Speaker", true, false, &app),
                           new Device("00:11:22:33:44:02", "alpha Headphones", true, true, &app),
                           new Device("00:11:22:33:44:03", "", true, false, &app),
                           new Device("00:11:22:33:44:04", "Stranger Phone", false, false, &app)};
    ObjectManager manager(devices);
    bool ok = bus.registerObject(QStringLiteral("/"), &manager, QDBusConnection::ExportAllSlots);
    // After the first failure the && skips the remaining registrations, and the check below ends
    // the program.
    for (Device* device : devices)
        ok = ok && bus.registerObject(device->path(), device,
                                      QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    // The name is claimed last, so a caller that sees org.bluez on the bus finds all the objects
    // in place.
    if (!ok || !bus.registerService(QStringLiteral("org.bluez"))) {
        std::fprintf(stderr, "fake_bluez: cannot register on the bus\n");
        return 1;
    }
    std::printf("ready\n");
    // Output to a pipe is buffered, so without the flush a waiting test would not see the line
    // while the event loop runs.
    std::fflush(stdout);
    return app.exec();
}

#include "fake_bluez.moc"

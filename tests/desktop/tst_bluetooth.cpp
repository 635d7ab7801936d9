// Bluetooth over BlueZ's D-Bus interface, against the fake daemon on a private bus that this test
// starts: paired devices listed and sorted, and the toggle connecting and disconnecting.
#include "actions/BluetoothConnector.h"
#include "platform/Services.h"
#include "platform/linux/BusServices.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

// Devices of the fake daemon. The tests count on the speaker starting disconnected and the
// headphones connected, `unnamed` having no name of its own, and `stranger` not being paired.
const QString speaker = QStringLiteral("00:11:22:33:44:01");
const QString headphones = QStringLiteral("00:11:22:33:44:02");
const QString unnamed = QStringLiteral("00:11:22:33:44:03");
const QString stranger = QStringLiteral("00:11:22:33:44:04");

}  // namespace

class BluetoothTest : public QObject {
    Q_OBJECT

private slots:
    // The order matters: the bus comes first, then the daemon that joins it, then the service
    // under test on the same address.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        address_ = QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("bus"));
        bus_.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                    QStringLiteral("--address=") + address_});
        QVERIFY2(bus_.waitForStarted(), qPrintable(bus_.errorString()));
        // A started process does not mean a listening bus. The daemon and the service can connect
        // once the socket file is there.
        QTRY_VERIFY(QFile::exists(dir_.filePath(QStringLiteral("bus"))));

        daemon_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/fake_bluez"), {address_});
        QVERIFY2(daemon_.waitForStarted(), qPrintable(daemon_.errorString()));
        // Also stops waiting if the daemon exits early; the comparison below then fails at once on
        // the missing "ready".
        QTRY_VERIFY(daemon_.canReadLine() || daemon_.state() != QProcess::Running);
        QCOMPARE(daemon_.readLine(), QByteArray("ready\n"));

        platform::installService<platform::Bluetooth>(platform::createLinuxBluetooth(address_));
    }

    // Taken down in reverse: pending toggles end first, then the service goes, then the daemon,
    // and the bus last.
    void cleanupTestCase()
    {
        QThreadPool::globalInstance()->waitForDone();
        platform::resetService<platform::Bluetooth>();
        for (QProcess* process : {&daemon_, &bus_}) {
            process->terminate();
            process->waitForFinished();
        }
    }

    void pairedDevicesAreListedAndSorted()
    {
        // A device without a name is listed under its address, and the digits sort before letters.
        // "alpha" comes before "Speaker", so letter case is ignored; by character code 'S' would
        // come first.
        const QList<BluetoothConnector::Device> expected{
            {unnamed, unnamed}, {headphones, "alpha Headphones"}, {speaker, "Speaker"}};
        QCOMPARE(BluetoothConnector::pairedDevices(), expected);
    }

    void toggleConnectsADisconnectedDevice()
    {
        QCOMPARE(connected(speaker), false);
        BluetoothConnector::toggle(speaker);
        // toggle() leaves the work to the thread pool, so the state is read after the pool is
        // idle.
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(connected(speaker), true);
    }

    void toggleDisconnectsAConnectedDevice()
    {
        QCOMPARE(connected(headphones), true);
        BluetoothConnector::toggle(headphones);
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(connected(headphones), false);
    }

    void toggleLeavesUnpairedAndUnknownAddressesAlone()
    {
        BluetoothConnector::toggle(stranger);
        // No device has this address; the call just has to return without harm.
        BluetoothConnector::toggle(QStringLiteral("00:11:22:33:44:99"));
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(connected(stranger), false);
    }

    // A bus without the Bluetooth daemon: nothing listed, the toggle does nothing.
    void busWithoutBluetoothListsNothing()
    {
        // A separate object on the session's bus; the installed service on the private bus stays
        // in place.
        const auto bluetooth = platform::createLinuxBluetooth(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
        QCOMPARE(bluetooth->pairedDevices(), QList<platform::Bluetooth::Device>{});
        bluetooth->connectDevice(speaker);
    }

private:
    // Asks the daemon directly, past the code under test. BlueZ writes the address into the object
    // path with underscores: "00:11:22:33:44:01" is ".../dev_00_11_22_33_44_01". A property that
    // cannot be read comes back as false.
    bool connected(const QString& address)
    {
        QDBusInterface device(QStringLiteral("org.bluez"),
                              QStringLiteral("/org/bluez/hci0/dev_") + QString(address).replace(':', '_'),
                              QStringLiteral("org.bluez.Device1"), platform::busConnection(address_));
        return device.property("Connected").toBool();
    }

    // Declared before the processes and so destroyed after them: the socket's folder outlasts the
    // bus.
    QTemporaryDir dir_;
    QString address_;
    QProcess bus_;
    QProcess daemon_;
};

QTEST_GUILESS_MAIN(BluetoothTest)
#include "tst_bluetooth.moc"

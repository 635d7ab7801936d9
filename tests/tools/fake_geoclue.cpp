// A stand-in location service: owns "org.freedesktop.GeoClue2" on the bus whose address is its
// first argument and prints "ready" once there. One client; after Start its location appears
// 300 ms later at 52.5200, 13.4050. With "deny" as second argument Start is refused. Prints one
// line per request: "GetClient", "DesktopId <id>", "Accuracy <n>", "Start", "Stop".
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>
#include <cstdio>

namespace {

// Plays a location service with a single client and a single fixed position. Manager hands out the
// path of the one Client, whose Start sets a flag after a delay; the flag switches the client's
// Location from "/" to the path of the Fix object, which holds the coordinates. Everyone who calls
// GetClient shares that Client and its state. No signal announces the position, so a caller finds
// it by reading Location.
void report(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    // Each line must reach a reading test at once, even through a pipe, where output is otherwise
    // held in a buffer.
    std::fflush(stdout);
}

// Used both to register the objects and in the replies, so the paths handed out match the exported
// ones.
const QString clientPath = QStringLiteral("/org/freedesktop/GeoClue2/Client/1");
const QString fixPath = QStringLiteral("/org/freedesktop/GeoClue2/Location/1");

}  // namespace

class Fix : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.GeoClue2.Location")
    Q_PROPERTY(double Latitude READ latitude)
    Q_PROPERTY(double Longitude READ longitude)

public:
    double latitude() const { return 52.52; }
    double longitude() const { return 13.405; }
};

// QDBusContext gives Start access to the call being served, which it needs to answer with an
// error.
class Client : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.GeoClue2.Client")
    Q_PROPERTY(QString DesktopId READ desktopId WRITE setDesktopId)
    Q_PROPERTY(uint RequestedAccuracyLevel READ accuracy WRITE setAccuracy)
    Q_PROPERTY(QDBusObjectPath Location READ location)

public:
    explicit Client(bool deny) : deny_(deny) {}

    QString desktopId() const { return desktopId_; }
    void setDesktopId(const QString& id)
    {
        desktopId_ = id;
        report(QStringLiteral("DesktopId ") + id);
    }
    uint accuracy() const { return accuracy_; }
    void setAccuracy(uint level)
    {
        accuracy_ = level;
        report(QStringLiteral("Accuracy %1").arg(level));
    }
    // A D-Bus object path cannot be empty, so "/" stands for no location yet.
    QDBusObjectPath location() const { return QDBusObjectPath(located_ ? fixPath : QStringLiteral("/")); }

public slots:
    void Start()
    {
        report(QStringLiteral("Start"));
        if (deny_) {
            // Sending the error replaces the normal reply, and the return keeps the timer from
            // starting, so Location stays "/".
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), QStringLiteral("refused"));
            return;
        }
        // Start returns at once and the flag follows from the event loop: after a first Start,
        // Location still reads "/" at 100 ms and gives the fix path at 400 ms.
        QTimer::singleShot(300, this, [this] { located_ = true; });
    }
    void Stop()
    {
        report(QStringLiteral("Stop"));
        located_ = false;
    }

private:
    bool deny_;
    QString desktopId_;
    uint accuracy_ = 0;
    bool located_ = false;
};

class Manager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.GeoClue2.Manager")

public slots:
    QDBusObjectPath GetClient()
    {
        report(QStringLiteral("GetClient"));
        return QDBusObjectPath(clientPath);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: fake_geoclue BUS_ADDRESS [deny]\n");
        return 2;
    }
    // Compares the text, not the pointers; any other second argument is ignored.
    const bool deny = argc > 2 && QByteArray(argv[2]) == "deny";
    // A failed connection shows up below, where the first registerObject then returns false.
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("fake-geoclue"));
    Manager manager;
    Client client(deny);
    Fix fix;
    // Slots become methods and Q_PROPERTYs become D-Bus properties; without the second flag
    // DesktopId, Location and the coordinates could not be reached.
    const auto exported = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties;
    // The chain stops at the first failure, and the service name comes last so that no caller
    // finds the name before the objects.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/GeoClue2/Manager"), &manager, exported)
        || !bus.registerObject(clientPath, &client, exported) || !bus.registerObject(fixPath, &fix, exported)
        || !bus.registerService(QStringLiteral("org.freedesktop.GeoClue2"))) {
        std::fprintf(stderr, "fake_geoclue: cannot register on %s\n", argv[1]);
        return 1;
    }
    report(QStringLiteral("ready"));
    return app.exec();
}

#include "fake_geoclue.moc"

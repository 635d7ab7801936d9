// A stand-in login manager for tests: owns "org.freedesktop.login1" on the bus whose address is
// its first argument and prints one line per request it serves ("GetSessionByPID", "GetSession
// auto", "Lock /org/freedesktop/login1/session/_31", "Suspend true"). With "outside" as its second
// argument the caller is in no session: GetSessionByPID fails, as it does for a process that a
// service manager started. Prints "ready" once it is on the bus.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <cstdio>

namespace {

const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

void report(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

}  // namespace

class Manager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    explicit Manager(bool outside) : outside_(outside) {}

public slots:
    QDBusObjectPath GetSessionByPID(uint)
    {
        report(QStringLiteral("GetSessionByPID"));
        if (outside_) {
            sendErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"),
                           QStringLiteral("PID does not belong to any known session"));
            return {};
        }
        return QDBusObjectPath(sessionPath);
    }
    QDBusObjectPath GetSession(const QString& id)
    {
        report(QStringLiteral("GetSession ") + id);
        return QDBusObjectPath(sessionPath);
    }
    void Suspend(bool interactive) { report(QStringLiteral("Suspend ") + (interactive ? "true" : "false")); }

private:
    bool outside_;
};

class Session : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")

public slots:
    void Lock() { report(QStringLiteral("Lock ") + sessionPath); }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: fake_login1 BUS_ADDRESS [outside]\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("fake-login1"));
    Manager manager(argc > 2 && qstrcmp(argv[2], "outside") == 0);
    Session session;
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager, QDBusConnection::ExportAllSlots)
        || !bus.registerObject(sessionPath, &session, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        std::fprintf(stderr, "fake_login1: cannot register on %s\n", argv[1]);
        return 1;
    }
    report(QStringLiteral("ready"));
    return app.exec();
}

#include "fake_login1.moc"

// A stand-in login manager that hands out inhibitor locks: owns "org.freedesktop.login1" on the
// bus whose address is its first argument, prints "ready" once there, one line per request
// ("Inhibit idle:sleep|Pallavoro|Pallavoro Keep Awake|block") and "released N" when the holder of
// lock N closes it.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

namespace {

void report(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

}  // namespace

class Manager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode)
    {
        report(QStringLiteral("Inhibit ") + QStringList{what, who, why, mode}.join(QLatin1Char('|')));
        int fds[2];
        if (::pipe(fds) != 0)
            return {};
        const int number = ++count_;
        // The read end sees the end of the pipe once every copy of the write end is closed.
        auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [notifier, number, fd = fds[0]] {
            char byte;
            if (::read(fd, &byte, 1) <= 0) {
                notifier->setEnabled(false);
                ::close(fd);
                report(QStringLiteral("released %1").arg(number));
            }
        });
        QDBusUnixFileDescriptor lock(fds[1]);
        ::close(fds[1]);
        return lock;
    }

private:
    int count_ = 0;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: fake_inhibitor BUS_ADDRESS\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("fake-inhibitor"));
    Manager manager;
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        std::fprintf(stderr, "fake_inhibitor: cannot register on %s\n", argv[1]);
        return 1;
    }
    report(QStringLiteral("ready"));
    return app.exec();
}

#include "fake_inhibitor.moc"

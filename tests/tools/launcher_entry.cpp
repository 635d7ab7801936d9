// Announces an application's launcher count on the session bus, as applications do:
//   launcher_entry APP_URI [count=N] [count-visible=true|false]
// Prints "sent" once the signal is on its way.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTextStream>
#include <QVariantMap>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        QTextStream(stderr) << "usage: launcher_entry APP_URI [count=N] [count-visible=BOOL]\n";
        return 2;
    }
    QVariantMap properties;
    for (const QString& arg : args.mid(1)) {
        const QString key = arg.section(u'=', 0, 0);
        const QString value = arg.section(u'=', 1);
        if (key == QLatin1String("count"))
            properties.insert(key, QVariant::fromValue(value.toLongLong()));
        else
            properties.insert(key, value == QLatin1String("true"));
    }
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/example/launcher"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    signal << args.first() << properties;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.send(signal))
        return 1;
    // A round trip makes sure the signal has left before the connection closes.
    bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    QTextStream(stdout) << "sent" << Qt::endl;
    return 0;
}

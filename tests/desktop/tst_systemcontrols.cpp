// The desktop's own system controls: the colour scheme through gsettings in the session, and the
// screen lock and sleep sent to a fake login manager on a private bus that this test starts.
#include "support/LogCapture.h"
#include "platform/linux/BusServices.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString colorScheme()
{
    QProcess process;
    process.start(QStringLiteral("gsettings"), {"get", "org.gnome.desktop.interface", "color-scheme"});
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}  // namespace

class SystemControlsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        installLogCapture();
        QVERIFY(dir_.isValid());
        address_ = QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("bus"));
        bus_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--nopidfile", "--address=" + address_});
        QVERIFY2(bus_.waitForStarted(), qPrintable(bus_.errorString()));
        QTRY_VERIFY(QFile::exists(dir_.filePath(QStringLiteral("bus"))));
    }

    void cleanupTestCase()
    {
        removeLogCapture();
        bus_.terminate();
        bus_.waitForFinished();
    }

    void init() { takeLog(); }

    void darkModeTogglesAndBack()
    {
        const auto controls = platform::createLinuxSystemControls(address_);
        const QString before = colorScheme();
        QVERIFY2(before.startsWith('\''), qPrintable(before));
        const QString other = before == "'prefer-dark'" ? "'default'" : "'prefer-dark'";
        controls->toggleDarkMode();
        QCOMPARE(colorScheme(), other);
        controls->toggleDarkMode();
        QCOMPARE(colorScheme(), before == "'prefer-dark'" ? before : "'default'");
        QCOMPARE(takeLog(), QStringList{});
    }

    void lockAndSleepReachTheLoginManager_data()
    {
        QTest::addColumn<bool>("outside");
        QTest::addColumn<QStringList>("lockRequests");
        const QString lock = "Lock /org/freedesktop/login1/session/_31";
        QTest::newRow("in a session") << false << QStringList{"GetSessionByPID", lock};
        QTest::newRow("outside a session") << true << QStringList{"GetSessionByPID", "GetSession auto", lock};
    }
    void lockAndSleepReachTheLoginManager()
    {
        QFETCH(bool, outside);
        QFETCH(QStringList, lockRequests);
        requests_.clear();
        QProcess login;
        QStringList args{address_};
        if (outside)
            args << "outside";
        login.start(QCoreApplication::applicationDirPath() + "/fake_login1", args);
        QVERIFY(login.waitForStarted());
        QTRY_VERIFY(login.canReadLine());
        QCOMPARE(login.readLine(), QByteArray("ready\n"));

        const auto controls = platform::createLinuxSystemControls(address_);
        controls->lockScreen();
        controls->sleep();
        QTRY_COMPARE(requests(login).size(), lockRequests.size() + 1);
        QCOMPARE(requests_, lockRequests + QStringList{"Suspend true"});
        QCOMPARE(takeLog(), QStringList{});
        login.terminate();
        login.waitForFinished();
    }

    // Without a login manager on the bus each request ends in one log line and nothing else.
    void withoutLoginManagerLogsOnce()
    {
        const auto controls = platform::createLinuxSystemControls(address_);
        controls->lockScreen();
        QCOMPARE(takeLog().size(), 1);
        controls->sleep();
        const QStringList log = takeLog();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().startsWith("Pallavoro: sleep is not available: "), qPrintable(log.first()));
    }

private:
    const QStringList& requests(QProcess& process)
    {
        while (process.canReadLine())
            requests_.append(QString::fromUtf8(process.readLine()).trimmed());
        return requests_;
    }

    QTemporaryDir dir_;
    QString address_;
    QProcess bus_;
    QStringList requests_;
};

QTEST_GUILESS_MAIN(SystemControlsTest)
#include "tst_systemcontrols.moc"

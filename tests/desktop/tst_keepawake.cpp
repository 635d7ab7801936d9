// Keep-awake locks from a stand-in login manager on a private bus: taken by the switch, given
// back by the switch and by the band's scheduler when the module leaves the band.
#include "band/BandEngines.h"
#include "band/KeepAwakeEngine.h"
#include "platform/Services.h"
#include "platform/linux/LinuxKeepAwake.h"
#include "support/LogCapture.h"
#include "ToolProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class KeepAwakeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // The socket lies in the temporary directory, which keeps this bus apart from the real
        // ones and removes it with the directory.
        address_ = QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("bus"));
        // With --nofork the daemon stays the direct child of bus_, so terminate() in
        // cleanupTestCase() reaches it.
        bus_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--nopidfile", "--address=" + address_});
        QVERIFY2(bus_.waitForStarted(), qPrintable(bus_.errorString()));
        // A started process may not be listening yet; the socket file shows that the bus has got
        // that far.
        QTRY_VERIFY(QFile::exists(dir_.filePath(QStringLiteral("bus"))));
    }

    void cleanupTestCase()
    {
        bus_.terminate();
        bus_.waitForFinished();
    }

    void withoutLoginManagerRefusesWithOneLine()
    {
        installLogCapture();
        const auto locks = platform::createLinuxKeepAwake(address_);
        // The bus runs but nothing on it answers as login manager. An id of 0 means that no lock
        // was taken.
        QCOMPARE(locks->acquire(QStringLiteral("Pallavoro Keep Awake")), 0u);
        const QStringList log = takeLog();
        // The capture is removed before the log is checked, so a failing check of the log does not
        // leave it installed.
        removeLogCapture();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().startsWith("Pallavoro: keep awake is not available: "), qPrintable(log.first()));
    }

    void lockIsHeldUntilGivenBack()
    {
        ToolProcess login;
        QVERIFY(login.start(QStringLiteral("fake_inhibitor"), {address_}));
        QVERIFY(!login.waitForLine(QStringLiteral("ready")).isEmpty());
        const auto locks = platform::createLinuxKeepAwake(address_);
        const quint32 id = locks->acquire(QStringLiteral("Pallavoro Keep Awake"));
        QVERIFY(id != 0);
        // The fields are what is held off, who asks, the reason and the mode. The reason is the
        // text given to acquire().
        QCOMPARE(login.waitForLine(QStringLiteral("Inhibit")),
                 QStringLiteral("Inhibit idle:sleep|Pallavoro|Pallavoro Keep Awake|block"));
        QVERIFY(login.lines(300).filter(QStringLiteral("released")).isEmpty());
        locks->release(id);
        QCOMPARE(login.waitForLine(QStringLiteral("released")), QStringLiteral("released 1"));
    }

    void engineAndSchedulerGiveItBack()
    {
        ToolProcess login;
        QVERIFY(login.start(QStringLiteral("fake_inhibitor"), {address_}));
        QVERIFY(!login.waitForLine(QStringLiteral("ready")).isEmpty());
        platform::installService<platform::KeepAwake>(platform::createLinuxKeepAwake(address_));
        KeepAwakeEngine& engine = KeepAwakeEngine::shared();

        engine.toggle();
        // Switching on completes later, on the event loop. The next toggle waits for it, so that
        // it switches off a lock that is really held.
        QTRY_VERIFY_WITH_TIMEOUT(engine.isOn(), 10000);
        engine.toggle();
        QCOMPARE(login.waitForLine(QStringLiteral("released")), QStringLiteral("released 1"));

        engine.toggle();
        QTRY_VERIFY_WITH_TIMEOUT(engine.isOn(), 10000);
        // A sync that still lists the module must leave the lock alone; the next one, without it,
        // must switch the engine off before it returns.
        BandEngines::sync({BandModule::keepAwake});
        QVERIFY(engine.isOn());
        BandEngines::sync({BandModule::cpuLoad});
        QVERIFY(!engine.isOn());
        QCOMPARE(login.waitForLine(QStringLiteral("released 2")), QStringLiteral("released 2"));
        BandEngines::stopAll();
    }

private:
    QTemporaryDir dir_;
    QString address_;
    QProcess bus_;
};

QTEST_GUILESS_MAIN(KeepAwakeTest)
#include "tst_keepawake.moc"

// Do Not Disturb on the session's own settings: the band's switch turns the notification
// banners off and on, and a change made outside reaches the engine without a poll.
#include "band/FocusEngine.h"
#include "platform/DoNotDisturb.h"
#include "platform/Services.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

QString banners()
{
    QProcess process;
    process.start(QStringLiteral("gsettings"), {"get", "org.gnome.desktop.notifications", "show-banners"});
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void setBanners(const QString& value)
{
    QProcess::execute(QStringLiteral("gsettings"), {"set", "org.gnome.desktop.notifications", "show-banners", value});
}

}  // namespace

class DoNotDisturbTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        platform::resetService<platform::DoNotDisturb>();
        before_ = banners();
        QVERIFY2(before_ == "true" || before_ == "false", qPrintable(before_));
        setBanners("true");
    }
    void cleanupTestCase() { setBanners(before_); }

    void switchesAndFollowsOutsideChanges()
    {
        FocusEngine engine;
        QSignalSpy polled(&engine, &FocusEngine::polled);
        engine.start();
        QTRY_VERIFY_WITH_TIMEOUT(engine.shortcutReady(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(polled.count() >= 1, 20000);
        QVERIFY(!engine.focusActive());
        QVERIFY(!engine.needsAccess());
        QVERIFY(engine.isRunning());
        QVERIFY(!engine.isPolling());

        engine.toggleDND();
        QVERIFY(engine.focusActive());
        QTRY_COMPARE_WITH_TIMEOUT(banners(), QStringLiteral("false"), 20000);
        // Both re-reads after the click agree with the switch.
        QTRY_VERIFY_WITH_TIMEOUT(polled.count() >= 3, 20000);
        QVERIFY(engine.focusActive());

        setBanners("true");
        QTRY_VERIFY_WITH_TIMEOUT(!engine.focusActive(), 20000);
        setBanners("false");
        QTRY_VERIFY_WITH_TIMEOUT(engine.focusActive(), 20000);

        // Stopped, it no longer follows.
        engine.stop();
        const int reads = polled.count();
        setBanners("true");
        QTest::qWait(1500);
        QCOMPARE(polled.count(), reads);
        QVERIFY(engine.focusActive());
    }

private:
    QString before_;
};

QTEST_GUILESS_MAIN(DoNotDisturbTest)
#include "tst_donotdisturb.moc"

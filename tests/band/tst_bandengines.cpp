/*
 * Checks that a list of band modules starts the engines it needs and stops the rest, the
 * keep-awake lock included. The cases build a list with modules(), hand it to BandEngines::sync()
 * and read the outcome back as one string from running(). The engines are shared objects that
 * outlive a case, so cleanup() stops them after each one, while the fakes beneath them are
 * installed once. The last case takes the longer road, from DeckSettings through StyleCoordinator
 * and the hooks to the same engines.
 */
#include "band/BandClock.h"
#include "band/BandEngines.h"
#include "band/FocusEngine.h"
#include "band/KeepAwakeEngine.h"
#include "band/MeetingEngine.h"
#include "band/MessagesEngine.h"
#include "band/PublicIPEngine.h"
#include "band/VitalsFastEngine.h"
#include "band/VitalsSlowEngine.h"
#include "band/WeatherEngine.h"
#include "model/DeckSettings.h"
#include "platform/fake/FakeCalendars.h"
#include "platform/fake/FakeDoNotDisturb.h"
#include "platform/fake/FakeHostStats.h"
#include "platform/fake/FakeKeepAwake.h"
#include "platform/fake/FakeLocation.h"
#include "platform/fake/FakeMessagesStore.h"
#include "platform/fake/FakeMicrophone.h"
#include "styles/StyleCoordinator.h"
#include "support/TestEnvironment.h"

#include <QTest>

namespace {

using Modules = QList<BandModule>;

// Takes raw module names parted by blanks. Skipping empty parts makes "" an empty list, and each
// word has to be a known raw value because the lookup is dereferenced at once.
Modules modules(const QString& names)
{
    Modules list;
    for (const QString& name : names.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        list.append(*BandModules::fromRawValue(name));
    return list;
}

// The engines that run, as words: "messages", "meeting", "focus", "fast", "slow" (with
// "+trash" while it counts the trash), "ip", "weather", "clock", "awake".
QString running()
{
    // The words are added in a fixed order, so an expected string has to follow it: "fast clock"
    // matches, "clock fast" does not.
    QStringList words;
    if (MessagesEngine::shared().isRunning())
        words << "messages";
    if (MeetingEngine::shared().isRunning())
        words << "meeting";
    if (FocusEngine::shared().isRunning())
        words << "focus";
    if (VitalsFastEngine::shared().isRunning())
        words << "fast";
    if (VitalsSlowEngine::shared().isRunning())
        words << (VitalsSlowEngine::shared().countsTrash() ? "slow+trash" : "slow");
    if (PublicIPEngine::shared().isRunning())
        words << "ip";
    if (WeatherEngine::shared().isRunning())
        words << "weather";
    if (BandClock::shared().isRunning())
        words << "clock";
    if (KeepAwakeEngine::shared().isOn())
        words << "awake";
    return words.join(' ');
}

// The test before toggle() keeps a second call from switching it off again. The state may follow
// later, hence the wait.
void turnKeepAwakeOn()
{
    if (!KeepAwakeEngine::shared().isOn())
        KeepAwakeEngine::shared().toggle();
    QTRY_VERIFY_WITH_TIMEOUT(KeepAwakeEngine::shared().isOn(), 10000);
}

class RailSurface final : public StyleSurface {
public:
    bool isOpen() const override { return open; }
    void install() override {}
    void uninstall() override {}
    void show() override { open = true; }
    void hide() override { open = false; }
    bool open = false;
};

}  // namespace

class BandEnginesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        platform::FakeHostStats::install();
        // Kept so that cases can count the locks held; this class does not delete it.
        locks_ = platform::FakeKeepAwake::install();
        platform::FakeMicrophone::install();
        PublicIPEngine::shared().setEndpoint(QUrl());
        platform::FakeMessagesStore::install();
        platform::FakeCalendars::install()->setAccess(platform::Calendars::Access::denied);
        platform::FakeDoNotDisturb::install();
        platform::FakeLocation::install()->setAuthorization(platform::Location::Authorization::denied);
        WeatherEngine::shared().setBaseUrl({});
    }

    // Qt Test calls this after each data row too, so a row of sync() starts with the engines
    // stopped.
    void cleanup() { BandEngines::stopAll(); }

    void sync_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("running");
        // "clock" stands in all the expected strings because sync() starts the clock itself and
        // the module lists leave it alone.
        QTest::newRow("nothing shown") << "" << "clock";
        QTest::newRow("any fast vital") << "memory" << "fast clock";
        QTest::newRow("all fast vitals") << "cpuLoad network memory" << "fast clock";
        QTest::newRow("trash alone counts it") << "trash" << "slow+trash clock";
        QTest::newRow("battery alone does not") << "battery" << "slow clock";
        QTest::newRow("every slow vital") << "battery driveSpace trash localIP wifi" << "slow+trash clock";
        QTest::newRow("public address") << "publicIP" << "ip clock";
        QTest::newRow("keep awake stays on") << "keepAwake" << "clock awake";
        QTest::newRow("engineless modules") << "micMute volumeDown volumeUp darkMode pomodoro dateTime uptime dayProgress worldClock countdown"
                                            << "clock";
        QTest::newRow("a full band") << "micMute cpuLoad wifi publicIP keepAwake trash" << "fast slow+trash ip clock awake";
        QTest::newRow("messages") << "messages" << "messages clock";
        QTest::newRow("next meeting") << "nextMeeting" << "meeting clock";
        QTest::newRow("do not disturb") << "focus" << "focus clock";
        QTest::newRow("weather") << "weather" << "weather clock";
        // Of the slow vitals this row has wifi but no trash, so the word is "slow" without its
        // suffix.
        QTest::newRow("every engine") << "weather focus nextMeeting messages memory wifi publicIP keepAwake"
                                      << "messages meeting focus fast slow ip weather clock awake";
    }
    void sync()
    {
        QFETCH(QString, shown);
        // Every case starts from all engines running, keep-awake on and the clock going.
        BandClock::shared().start();
        turnKeepAwakeOn();
        BandEngines::sync(modules("cpuLoad battery trash publicIP keepAwake messages nextMeeting focus weather"));
        QCOMPARE(running(), QStringLiteral("messages meeting focus fast slow+trash ip weather clock awake"));

        BandEngines::sync(modules(shown));
        QTEST(running(), "running");
        // Syncing the same list again changes nothing.
        BandEngines::sync(modules(shown));
        QTEST(running(), "running");
    }

    void slowEngineFollowsTheTrashModule()
    {
        BandEngines::sync(modules("trash"));
        QCOMPARE(running(), QStringLiteral("slow+trash"));
        // The engine has to keep running for the battery and yet drop the trash count. No "clock"
        // appears, since this case never starts it.
        BandEngines::sync(modules("battery"));
        QCOMPARE(running(), QStringLiteral("slow"));
    }

    void removingKeepAwakeGivesTheLockBack()
    {
        turnKeepAwakeOn();
        BandEngines::sync(modules("keepAwake cpuLoad"));
        // The same modules in another order must neither drop the lock nor take a second one.
        BandEngines::sync(modules("cpuLoad keepAwake"));
        QVERIFY(KeepAwakeEngine::shared().isOn());
        QCOMPARE(locks_->held().size(), 1);
        BandEngines::sync(modules("cpuLoad"));
        QVERIFY(!KeepAwakeEngine::shared().isOn());
        // The engine reads as off at once, but the lock may be released a little later.
        QTRY_VERIFY_WITH_TIMEOUT(locks_->held().isEmpty(), 10000);
    }

    void stopAllStopsEverythingWithTheClock()
    {
        BandClock::shared().start();
        turnKeepAwakeOn();
        BandEngines::sync(modules("cpuLoad battery publicIP keepAwake messages nextMeeting focus weather"));
        BandEngines::stopAll();
        QCOMPARE(running(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(locks_->held().isEmpty(), 10000);
    }

    void coordinatorReachesTheEngines()
    {
        // Declared first and so destroyed last, after the coordinator and the surface that it
        // uses.
        TestEnvironment environment;
        DeckSettings& settings = DeckSettings::shared();
        settings.setBandModules(modules("cpuLoad trash micMute publicIP messages volumeUp volumeDown focus nextMeeting"));
        settings.setShowBand(true);
        settings.setDeckStyle(DeckStyle::rail);
        RailSurface rail;
        StyleCoordinator coordinator;
        coordinator.register_(&rail, DeckStyle::rail);
        coordinator.setBandHooks(BandEngines::hooks());
        coordinator.start();
        // The rail shows four buttons and the meeting: the fifth button's engine stays off.
        QCOMPARE(coordinator.active(), DeckStyle::rail);
        // The fast and address engines stay off, so cpuLoad and publicIP take no button: trash,
        // micMute, messages and volumeUp fill the four.
        QCOMPARE(running(), QStringLiteral("messages meeting slow+trash"));
        settings.setShowBand(false);
        QCOMPARE(running(), QString());
    }

private:
    platform::FakeKeepAwake* locks_ = nullptr;
};

// Creates a QCoreApplication without a GUI, so nothing in these cases may build a widget or a
// pixmap.
QTEST_GUILESS_MAIN(BandEnginesTest)
#include "tst_bandengines.moc"

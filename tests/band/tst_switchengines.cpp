/*
 * Checks the engines behind three switches, microphone mute, keep-awake and dark mode, against
 * fake platform services. A fake is installed before its engine is constructed, and the test keeps
 * a plain pointer to it to script replies and inspect calls. The engines do their platform work
 * asynchronously and report through change signals, so the tests wait on a spy or a state instead
 * of reading results straight after a call. The mute rules are also tested without an engine, by
 * calling MicMuteLogic directly on a fake microphone.
 */
#include "band/DarkModeEngine.h"
#include "band/KeepAwakeEngine.h"
#include "band/MicMuteEngine.h"
#include "platform/fake/FakeKeepAwake.h"
#include "platform/fake/FakeMicrophone.h"
#include "platform/fake/FakeProcessRunner.h"
#include "platform/Services.h"
#include "platform/fake/FakeSystemControls.h"

#include <QSignalSpy>
#include <QTest>

using platform::FakeMicrophone;

class SwitchEnginesTest : public QObject {
    Q_OBJECT

private slots:
    // The steps column holds words separated by single spaces. A savedVolume of 0.75 is what the
    // logic starts with, so it marks the rows where no volume was saved, and deviceVolume is what
    // the device holds at the end.
    void micRules_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("hasMute");
        QTest::addColumn<bool>("hasVolume");
        QTest::addColumn<float>("volume");
        QTest::addColumn<bool>("volumeReadFails");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<float>("savedVolume");
        QTest::addColumn<float>("deviceVolume");

        QTest::newRow("mute control flips, volume untouched")
            << true << true << true << 0.6f << false << "toggle" << true << 0.75f << 0.6f;
        QTest::newRow("mute control twice") << true << true << true << 0.6f << false << "toggle toggle" << false << 0.75f << 0.6f;
        // Without a mute control, muting means saving the volume and setting the device to 0. The
        // second toggle, in the next row, writes the saved 0.4 back.
        QTest::newRow("volume 0.4 mutes to 0") << true << false << true << 0.4f << false << "toggle" << true << 0.4f << 0.0f;
        QTest::newRow("volume 0.4 comes back") << true << false << true << 0.4f << false << "toggle toggle" << false << 0.4f << 0.4f;
        // The saved volume has a floor: 0.1 is stored as 0.2, so unmuting ends at 0.2 and not at
        // the barely audible level it started from.
        QTest::newRow("volume 0.1 saves 0.2") << true << false << true << 0.1f << false << "toggle toggle" << false << 0.2f << 0.2f;
        // The device is at 0.4 but cannot be read, so 0.75 is kept as the volume to come back to.
        // Muting still goes ahead and sets 0.
        QTest::newRow("failed volume read saves 0.75")
            << true << false << true << 0.4f << true << "toggle" << true << 0.75f << 0.0f;
        // A volume need not be exactly 0 to count as muted. Refreshing only reads, so the device
        // keeps its 0.005 and nothing is saved.
        QTest::newRow("volume 0.005 reads muted") << true << false << true << 0.005f << false << "refresh" << true << 0.75f << 0.005f;
        QTest::newRow("volume 0.5 reads unmuted") << true << false << true << 0.5f << false << "refresh" << false << 0.75f << 0.5f;
        // With no device, or with neither control, both steps leave the logic unmuted and the
        // volume as it was.
        QTest::newRow("no device: refresh") << false << true << true << 0.0f << false << "refresh" << false << 0.75f << 0.0f;
        QTest::newRow("no device: toggle") << false << true << true << 0.5f << false << "toggle" << false << 0.75f << 0.5f;
        QTest::newRow("neither control") << true << false << false << 0.0f << false << "refresh toggle" << false << 0.75f << 0.0f;
    }
    void micRules()
    {
        QFETCH(bool, present);
        QFETCH(bool, hasMute);
        QFETCH(bool, hasVolume);
        QFETCH(float, volume);
        QFETCH(bool, volumeReadFails);
        QFETCH(QString, steps);
        FakeMicrophone mic;
        FakeMicrophone::Device device;
        device.present = present;
        device.hasMute = hasMute;
        device.hasVolume = hasVolume;
        device.volume = volume;
        device.volumeReadFails = volumeReadFails;
        mic.set(device);

        MicMuteLogic logic;
        // Every word other than "toggle" runs as a refresh, so a misspelt step in the table would
        // not be reported.
        for (const QString& step : steps.split(QLatin1Char(' '))) {
            if (step == QLatin1String("toggle"))
                logic.toggle(mic);
            else
                logic.refresh(mic);
        }
        QTEST(logic.isMuted, "muted");
        QTEST(logic.savedVolume, "savedVolume");
        // Read back from the fake, to catch a write to the volume that the logic's own fields
        // would not show.
        QTEST(mic.device().volume, "deviceVolume");
    }

    // The mute flag says unmuted but its read fails, and the volume is 0. A muted result can
    // therefore come only from the volume, and refresh() still reports success.
    void micFailedMuteReadFallsBackToVolume()
    {
        FakeMicrophone mic;
        FakeMicrophone::Device device;
        device.muteReadFails = true;
        device.muted = false;
        device.volume = 0.0f;
        mic.set(device);
        MicMuteLogic logic;
        QVERIFY(logic.refresh(mic));
        QVERIFY(logic.isMuted);
    }

    void micEngineWorksOffTheMainThread()
    {
        FakeMicrophone* mic = FakeMicrophone::install();
        MicMuteEngine engine;
        QSignalSpy published(&engine, &MicMuteEngine::isMutedChanged);
        // The three taps are made before any result can be awaited. Each must be carried out and
        // published, none merged: unmuted goes to muted, unmuted and muted again.
        engine.toggle();
        engine.toggle();
        engine.toggle();
        QTRY_COMPARE_WITH_TIMEOUT(published.size(), 3, 10000);
        QVERIFY(engine.isMuted());
        QVERIFY(mic->device().muted);
        // A refresh publishes even when the value stays the same, which is why the count reaches
        // 4.
        engine.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(published.size(), 4, 10000);
        QVERIFY(engine.isMuted());
        QVERIFY(!mic->calledOn(QThread::currentThread()));
    }

    // The Linux microphone asks the sound server through pactl, in the C locale, off the main
    // thread and in the order of the user's taps.
    void micSpeaksPactlOffTheMainThread()
    {
        // Removes the fake microphone that an earlier test may have left, so the engine gets the
        // platform's own one, whose commands go through the fake process runner.
        platform::resetService<platform::Microphone>();
        auto* runner = platform::FakeProcessRunner::install();
        // The reply runs on another thread than the test, so the lambda takes this lock before it
        // touches muted and onMainThread.
        QMutex mutex;
        bool muted = false;
        bool onMainThread = false;
        QThread* mainThread = QThread::currentThread();
        runner->setReply([&](const platform::FakeProcessRunner::Call& call) {
            QMutexLocker lock(&mutex);
            onMainThread = onMainThread || QThread::currentThread() == mainThread;
            // The program is env, so the arguments are LC_ALL=C, pactl, the command, the source
            // and the new value. The command is at index 2 and the value at index 4.
            const QString command = call.arguments.value(2);
            QByteArray out;
            if (command == QLatin1String("get-default-source"))
                out = "alsa_input.usb-mic\n";
            else if (command == QLatin1String("get-source-mute"))
                out = muted ? "Mute: yes\n" : "Mute: no\n";
            else if (command == QLatin1String("set-source-mute"))
                muted = call.arguments.value(4) == QLatin1String("1");
            return platform::ProcessRunner::Result{true, out, {}};
        });
        MicMuteEngine engine;
        QSignalSpy published(&engine, &MicMuteEngine::isMutedChanged);
        engine.refresh();
        engine.toggle();
        QTRY_COMPARE_WITH_TIMEOUT(published.size(), 2, 10000);
        QVERIFY(engine.isMuted());
        const QString pactl = QStringLiteral("env|LC_ALL=C|pactl|");
        // The first two calls are the refresh, the other three the toggle. A toggle asks for the
        // default source again, sets the opposite of the state already held without reading it
        // first, then reads back what the server made of it. The source name appears without the
        // line end it was sent with.
        QCOMPARE(runner->describedCalls(), (QStringList{
                                               pactl + "get-default-source",
                                               pactl + "get-source-mute|alsa_input.usb-mic",
                                               pactl + "get-default-source",
                                               pactl + "set-source-mute|alsa_input.usb-mic|1",
                                               pactl + "get-source-mute|alsa_input.usb-mic",
                                           }));
        QVERIFY(!onMainThread);
        // The reply captures this function's locals by reference, so the runner must not stay
        // installed for later tests.
        platform::resetService<platform::ProcessRunner>();
    }

    // Turning on shows only once the lock has been granted, while turning off shows at once and
    // the release follows later. This is why the first state is awaited and the second is checked
    // directly.
    void keepAwakeTakesOneLockPerOnOff()
    {
        auto* locks = platform::FakeKeepAwake::install();
        KeepAwakeEngine engine;
        engine.toggle();
        QTRY_VERIFY_WITH_TIMEOUT(engine.isOn(), 10000);
        QCOMPARE(locks->held(), QList<quint32>{engine.assertionID()});
        QCOMPARE(locks->lastReason(), QStringLiteral("Pallavoro Keep Awake"));
        engine.toggle();
        QVERIFY(!engine.isOn());
        QTRY_VERIFY_WITH_TIMEOUT(locks->held().isEmpty(), 10000);
        QCOMPARE(locks->acquires(), 1);
        QCOMPARE(locks->releases(), 1);
        // Already off, so this must not release a second time. The short wait gives a stray
        // release time to appear.
        engine.releaseIfOn();
        QTest::qWait(50);
        QCOMPARE(locks->releases(), 1);
    }

    // A refusal still emits isOnChanged once, although the value stays false, so a listener learns
    // that the attempt is over.
    void keepAwakeRefusedStaysOff()
    {
        auto* locks = platform::FakeKeepAwake::install();
        locks->setRefuse(true);
        KeepAwakeEngine engine;
        QSignalSpy published(&engine, &KeepAwakeEngine::isOnChanged);
        engine.toggle();
        QTRY_COMPARE_WITH_TIMEOUT(published.size(), 1, 10000);
        QVERIFY(!engine.isOn());
    }

    void keepAwakeOffWhileTakingGivesTheLockBack_data()
    {
        QTest::addColumn<bool>("byToggle");
        QTest::newRow("second toggle") << true;
        QTest::newRow("released from outside") << false;
    }
    void keepAwakeOffWhileTakingGivesTheLockBack()
    {
        QFETCH(bool, byToggle);
        auto* locks = platform::FakeKeepAwake::install();
        KeepAwakeEngine engine;
        engine.toggle();
        // Both calls are made without returning to the event loop, so the engine is told to switch
        // off while its request for the lock is still open. The lock that arrives afterwards has
        // to be given back.
        if (byToggle)
            engine.toggle();
        else
            engine.releaseIfOn();
        // Waits for the release and not for an empty list, because held() is also empty before the
        // lock has been taken.
        QTRY_COMPARE_WITH_TIMEOUT(locks->releases(), 1, 10000);
        QVERIFY(locks->held().isEmpty());
        QVERIFY(!engine.isOn());
    }

    void darkModeFlipsAtOnceThenRereads_data()
    {
        QTest::addColumn<bool>("switchTakes");
        QTest::addColumn<bool>("finallyDark");
        QTest::newRow("refused switch is corrected") << false << false;
        QTest::newRow("switch that took stays") << true << true;
    }
    void darkModeFlipsAtOnceThenRereads()
    {
        auto controls = std::make_unique<platform::FakeSystemControls>();
        // The pointer is taken before ownership moves to the service registry, and it is valid
        // until another SystemControls replaces this one.
        auto* fake = controls.get();
        platform::installService<platform::SystemControls>(std::move(controls));
        QFETCH(bool, switchTakes);
        DarkModeEngine engine;
        QSignalSpy published(&engine, &DarkModeEngine::isDarkChanged);
        // The first publication is the reading made at construction. Waiting for it keeps it from
        // being mistaken for the re-read after the toggle.
        QTRY_COMPARE_WITH_TIMEOUT(published.size(), 1, 10000);
        QVERIFY(!engine.isDark());

        engine.toggle();
        QVERIFY(engine.isDark());
        // The fake does not change darkMode when asked to switch, so the test plays the system
        // here, before the re-read. Left alone, the value stays false and the re-read takes the
        // early flip back.
        if (switchTakes)
            fake->darkMode = true;
        // Publication 2 is the immediate flip and 3 is the re-read, which is emitted in both rows,
        // also when it only confirms the flip.
        QTRY_COMPARE_WITH_TIMEOUT(published.size(), 3, 10000);
        QTEST(engine.isDark(), "finallyDark");
        // One entry means that the system was asked to switch once. A re-read that disagrees
        // corrects the engine and does not try the switch again.
        QCOMPARE(fake->calls(), QStringList{QStringLiteral("darkMode")});
    }

    void darkModeFollowsAChangeNotice()
    {
        auto controls = std::make_unique<platform::FakeSystemControls>();
        auto* fake = controls.get();
        platform::installService<platform::SystemControls>(std::move(controls));
        DarkModeEngine engine;
        // The new value is in place before the notice, because the notice carries no value and the
        // engine has to read it.
        fake->darkMode = true;
        engine.appearanceChanged();
        QTRY_VERIFY_WITH_TIMEOUT(engine.isDark(), 10000);
    }
};

QTEST_GUILESS_MAIN(SwitchEnginesTest)
#include "tst_switchengines.moc"

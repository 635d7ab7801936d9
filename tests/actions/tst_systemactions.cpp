// System actions: each case reaches the right control off the main thread; the tool controls run
// the exact scripts and power commands; the Linux controls step, clamp and toggle through pactl
// and gsettings.
#include "support/LogCapture.h"
#include "actions/SystemActionRunner.h"
#include "platform/ToolSystemControls.h"
#include "platform/Services.h"
#include "platform/fake/FakeProcessRunner.h"
#include "platform/fake/FakeSystemControls.h"
#include "platform/fake/FakeWindowSystem.h"

#include <QMutex>
#include <QTest>
#include <QThread>
#include <QThreadPool>

using platform::FakeProcessRunner;
using Call = FakeProcessRunner::Call;
using Result = platform::ProcessRunner::Result;

// Needed for SystemAction to travel through the QVariant-based data tables below. It has to stand
// at global scope, ahead of the addColumn() and QFETCH() calls that use the type.
Q_DECLARE_METATYPE(SystemAction)

class SystemActionsTest : public QObject {
    Q_OBJECT

private slots:
    // The capture stays installed for the whole run rather than per case, so lines from one case
    // could reach the next. init() therefore takes the log and drops it before every case and
    // every data row.
    void initTestCase() { installLogCapture(); }
    void cleanupTestCase() { removeLogCapture(); }
    // The returned lines are dropped on purpose: missingToolFailsSilently() and the dark mode
    // cases compare the whole log or its length, so a leftover line would fail them.
    void init() { takeLog(); }
    void cleanup()
    {
        // The wait comes before the resets, because a command still queued on the pool would
        // otherwise run while its controls or runner are being taken away. It also covers cases
        // that left early on a failed check.
        QThreadPool::globalInstance()->waitForDone();
        platform::resetService<platform::SystemControls>();
        platform::resetService<platform::ProcessRunner>();
        platform::resetService<platform::WindowSystem>();
    }

    // An empty call list has two meanings for the test body: no control may be called, and the
    // action must have gone to window snapping instead.
    void eachCaseReachesItsControl_data()
    {
        QTest::addColumn<SystemAction>("action");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("volumeUp") << SystemAction::volumeUp << QStringList{"volumeUp"};
        QTest::newRow("volumeDown") << SystemAction::volumeDown << QStringList{"volumeDown"};
        QTest::newRow("muteToggle") << SystemAction::muteToggle << QStringList{"mute"};
        QTest::newRow("darkModeToggle") << SystemAction::darkModeToggle << QStringList{"darkMode"};
        QTest::newRow("lockScreen") << SystemAction::lockScreen << QStringList{"lock"};
        QTest::newRow("sleep") << SystemAction::sleep << QStringList{"sleep"};
        // The snaps go to window snapping (which, without access, asks for it) and leave the
        // controls alone.
        QTest::newRow("snapLeft") << SystemAction::snapLeft << QStringList{};
        QTest::newRow("snapRight") << SystemAction::snapRight << QStringList{};
        QTest::newRow("snapFull") << SystemAction::snapFull << QStringList{};
        QTest::newRow("snapCentre") << SystemAction::snapCentre << QStringList{};
    }
    void eachCaseReachesItsControl()
    {
        // Runs one action against fakes on both sides, the controls and the window system, so that
        // a row shows where the action went as well as where it did not go.
        QFETCH(SystemAction, action);
        QFETCH(QStringList, calls);
        auto fake = std::make_unique<platform::FakeSystemControls>();
        // The raw pointer is taken before the move, since the service registry owns the fake from
        // then on. It may be used until cleanup() resets the service.
        auto* controls = fake.get();
        platform::installService<platform::SystemControls>(std::move(fake));
        auto windows = std::make_unique<platform::FakeWindowSystem>();
        // Without access a snap stops at asking for it, so the snap rows need no windows and leave
        // one recognisable call behind.
        windows->trusted = false;
        auto* windowSystem = windows.get();
        platform::installService<platform::WindowSystem>(std::move(windows));
        SystemActions::run(action);
        // run() returns before its command has been carried out. Reading the fake's calls without
        // this wait could find the list still empty.
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(controls->calls(), calls);
        // Both sides are booleans that must agree. For volumeUp the list holds one entry, so
        // requestAccess must be absent; for snapLeft the list is empty, so requestAccess must be
        // present.
        QCOMPARE(windowSystem->calls().contains("requestAccess"), calls.isEmpty());
    }

    // Quick presses land in the order they were made, or two steps and a mute could cross.
    void commandsKeepTheirOrder()
    {
        auto fake = std::make_unique<platform::FakeSystemControls>();
        auto* controls = fake.get();
        platform::installService<platform::SystemControls>(std::move(fake));
        QStringList expected;
        // Sixty presses are sent without waiting in between, 20 of each kind: i = 0 is up, 1 is
        // down, 2 is mute, 3 is up again. Commands running side by side on several pool threads
        // would have many chances to swap places.
        for (int i = 0; i < 60; ++i) {
            const SystemAction action = i % 3 == 0 ? SystemAction::volumeUp
                : i % 3 == 1                       ? SystemAction::volumeDown
                                                   : SystemAction::muteToggle;
            SystemActions::run(action);
            expected << (i % 3 == 0 ? "volumeUp" : i % 3 == 1 ? "volumeDown" : "mute");
        }
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(controls->calls(), expected);
    }

    // Uses the real ToolSystemControls over a fake runner. The reply runs on whichever thread
    // calls the runner, so noting the current thread inside it shows where the command was carried
    // out.
    void controlsRunOffTheMainThread()
    {
        auto* runner = platform::FakeProcessRunner::install();
        // Stays null if the runner is never called, which the first check below tells apart from a
        // call made on the wrong thread.
        QThread* thread = nullptr;
        runner->setReply([&thread](const Call&) {
            thread = QThread::currentThread();
            return Result{true, {}, {}};
        });
        platform::installService<platform::SystemControls>(std::make_unique<ToolSystemControls>());
        SystemActions::run(SystemAction::sleep);
        // The reply writes `thread` through a reference to this function's local variable, so the
        // pool has to be finished before the variable is read or goes out of scope.
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(thread);
        QVERIFY(thread != QThread::currentThread());
    }

    // The rows hold the full command text, because a script with a wrong word would still start
    // osascript and fail only there. Volume and mute are relative to the current setting, which
    // the script itself reads, so one process is enough for each action.
    void toolCommandsAreExact_data()
    {
        QTest::addColumn<SystemAction>("action");
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QStringList>("arguments");
        const QString osascript = "/usr/bin/osascript";
        const QString pmset = "/usr/bin/pmset";
        QTest::newRow("volumeUp") << SystemAction::volumeUp << osascript
            << QStringList{"-e", "set volume output volume ((output volume of (get volume settings)) + 10)"};
        QTest::newRow("volumeDown") << SystemAction::volumeDown << osascript
            << QStringList{"-e", "set volume output volume ((output volume of (get volume settings)) - 10)"};
        QTest::newRow("muteToggle") << SystemAction::muteToggle << osascript
            << QStringList{"-e", "set volume output muted (not (output muted of (get volume settings)))"};
        QTest::newRow("darkModeToggle") << SystemAction::darkModeToggle << osascript
            << QStringList{"-e", "tell application \"System Events\" to tell appearance preferences to set dark mode to not dark mode"};
        QTest::newRow("lockScreen") << SystemAction::lockScreen << pmset << QStringList{"displaysleepnow"};
        QTest::newRow("sleep") << SystemAction::sleep << pmset << QStringList{"sleepnow"};
    }
    void toolCommandsAreExact()
    {
        // The fake runner stands below the real tool controls, so the executable and arguments
        // compared here are the ones that would have been started.
        QFETCH(SystemAction, action);
        QFETCH(QString, executable);
        QFETCH(QStringList, arguments);
        auto* runner = platform::FakeProcessRunner::install();
        platform::installService<platform::SystemControls>(std::make_unique<ToolSystemControls>());
        SystemActions::run(action);
        QThreadPool::globalInstance()->waitForDone();
        // The size is checked first for two reasons: an action must start one process only, and
        // QCOMPARE leaves the function on failure, so first() is not reached on an empty list.
        QCOMPARE(runner->calls().size(), 1);
        QCOMPARE(runner->calls().first().executable, executable);
        QCOMPARE(runner->calls().first().arguments, arguments);
    }

    // run() hands back no result, so the log is the only place where the failure shows. The whole
    // log is compared, which also proves that the failure is reported once.
    void missingToolFailsSilently()
    {
        auto* runner = platform::FakeProcessRunner::install();
        // The false flag stands for a tool that could not be run, and the third field carries the
        // error text that must reappear at the end of the log line.
        runner->setReply([](const Call&) { return Result{false, {}, "No such file or directory"}; });
        platform::installService<platform::SystemControls>(std::make_unique<ToolSystemControls>());
        SystemActions::run(SystemAction::lockScreen);
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(takeLog(), QStringList{"Pallavoro: failed to run /usr/bin/pmset: No such file or directory"});
    }

    // The Linux controls read the default sink's volume, step it by 10 and clamp to 0...100.
    void linuxVolumeStepsAndClamps_data()
    {
        QTest::addColumn<bool>("up");
        QTest::addColumn<QByteArray>("reading");
        QTest::addColumn<QString>("set");
        // Both channels agree at 95, and the balance line carries no percentage, so it must not
        // disturb the reading.
        const QByteArray at95 = "Volume: front-left: 62259 /  95% / -1.34 dB,   front-right: 62259 /  95% / -1.34 dB\n"
                                "        balance 0.00\n";
        // 95 + 10 gives 105, which is cut to 100. The next row takes 10 from the same reading and
        // needs no clamping.
        QTest::newRow("up from 95 ends at 100") << true << at95 << "100%";
        QTest::newRow("down from 95") << false << at95 << "85%";
        QTest::newRow("up from 100 stays") << true << QByteArray("Volume: mono: 65536 / 100% / 0.00 dB\n") << "100%";
        // 4 - 10 gives -6, which is raised to 0.
        QTest::newRow("down from 4 ends at 0") << false << QByteArray("Volume: mono: 2621 /   4% / -83.88 dB\n") << "0%";
        // 150 + 10 gives 160, cut to 100, so pressing volume up lowers the volume here.
        QTest::newRow("above 100 comes back to 100")
            << true << QByteArray("Volume: front-left: 98304 / 150% / 10.57 dB,   front-right: 98304 / 150% / 10.57 dB\n")
            << "100%";
        // The mean of 50 and 60 is 55, and one step up gives 65. The single value set applies to
        // the sink as a whole.
        QTest::newRow("channels apart step from their mean")
            << true << QByteArray("Volume: front-left: 32768 /  50% / -18.06 dB,   front-right: 39322 /  60% / -13.31 dB\n")
            << "65%";
    }
    void linuxVolumeStepsAndClamps()
    {
        QFETCH(bool, up);
        QFETCH(QByteArray, reading);
        QFETCH(QString, set);
        auto* runner = platform::FakeProcessRunner::install();
        // Only the read gets the volume text; the write that follows succeeds with empty output.
        runner->setReply([reading](const Call& call) {
            return Result{true, call.arguments.value(0) == "get-sink-volume" ? reading : QByteArray(), {}};
        });
        // The controls are called directly, not through SystemActions, so everything happens on
        // this thread and no pool has to be waited for.
        const auto controls = platform::SystemControls::createDefault();
        up ? controls->outputVolumeUp() : controls->outputVolumeDown();
        // The read has to come before the write, and the write is expected even when the volume is
        // already at its limit, as in the row that stays at 100.
        QCOMPARE(runner->describedCalls(),
                 (QStringList{"pactl|get-sink-volume|@DEFAULT_SINK@", "pactl|set-sink-volume|@DEFAULT_SINK@|" + set}));
    }

    // The answer holds no percentage, so there is no value to step from. Writing anyway would mean
    // setting a volume derived from nothing, so the read must remain the only call.
    void linuxVolumeUnreadableChangesNothing()
    {
        auto* runner = platform::FakeProcessRunner::install();
        runner->setOutput("Connection failure: Connection refused\n");
        platform::SystemControls::createDefault()->outputVolumeUp();
        QCOMPARE(runner->describedCalls(), QStringList{"pactl|get-sink-volume|@DEFAULT_SINK@"});
    }

    // pactl does the toggling itself, so no read comes first and a single call is expected.
    void linuxMuteTogglesTheDefaultSink()
    {
        auto* runner = platform::FakeProcessRunner::install();
        platform::SystemControls::createDefault()->toggleOutputMute();
        QCOMPARE(runner->describedCalls(), QStringList{"pactl|set-sink-mute|@DEFAULT_SINK@|toggle"});
    }

    // gsettings answers with the current value; the toggle writes the other one and reads it back.
    void linuxDarkModeToggle_data()
    {
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<QByteArray>("readBack");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("logLines");
        QTest::newRow("light to dark") << QByteArray("'default'\n") << QByteArray("'prefer-dark'\n") << "prefer-dark" << 0;
        QTest::newRow("prefer-light to dark") << QByteArray("'prefer-light'\n") << QByteArray("'prefer-dark'\n") << "prefer-dark" << 0;
        QTest::newRow("dark to light") << QByteArray("'prefer-dark'\n") << QByteArray("'default'\n") << "default" << 0;
        // The write is accepted but the second read still shows the old value. That counts as a
        // failed toggle and gives one log line.
        QTest::newRow("change not kept") << QByteArray("'default'\n") << QByteArray("'default'\n") << "prefer-dark" << 1;
        // An empty answer to the first read ends the toggle: the null `written` tells the test to
        // expect no write and no second read, only the log line.
        QTest::newRow("no such setting") << QByteArray() << QByteArray() << QString() << 1;
    }
    void linuxDarkModeToggle()
    {
        QFETCH(QByteArray, current);
        QFETCH(QByteArray, readBack);
        QFETCH(QString, written);
        QFETCH(int, logLines);
        auto* runner = platform::FakeProcessRunner::install();
        // Counts the reads so that the first one answers with `current` and later ones with
        // `readBack`. The lambda holds references to these locals, which works because
        // toggleDarkMode() makes its calls before this function returns.
        int reads = 0;
        runner->setReply([&](const Call& call) {
            if (call.arguments.value(0) == "get")
                return Result{true, reads++ == 0 ? current : readBack, {}};
            return Result{true, {}, {}};
        });
        platform::SystemControls::createDefault()->toggleDarkMode();
        const QString get = "gsettings|get|org.gnome.desktop.interface|color-scheme";
        // A toggle that goes through makes three calls: get, set, get. In the appending line
        // below, + binds tighter than <<, so the set command with its value and the second get are
        // added as two entries.
        QStringList expected{get};
        if (!written.isEmpty())
            expected << "gsettings|set|org.gnome.desktop.interface|color-scheme|" + written << get;
        QCOMPARE(runner->describedCalls(), expected);
        const QStringList log = takeLog();
        QCOMPARE(log.size(), logLines);
        if (logLines)
            QVERIFY2(log.first().startsWith("Pallavoro: dark mode toggle is not available"), qPrintable(log.first()));
    }

    // When the first read cannot be run at all, the toggle must give up there: one call, no write,
    // no second try and a single log line.
    void linuxDarkModeWithoutGsettingsLogsOnce()
    {
        auto* runner = platform::FakeProcessRunner::install();
        runner->setReply([](const Call&) { return Result{false, {}, "No such file or directory"}; });
        platform::SystemControls::createDefault()->toggleDarkMode();
        QCOMPARE(runner->calls().size(), 1);
        const QStringList log = takeLog();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().startsWith("Pallavoro: dark mode toggle is not available"), qPrintable(log.first()));
    }
};

// A core application is enough here, since no case needs a screen or a real window.
QTEST_GUILESS_MAIN(SystemActionsTest)
#include "tst_systemactions.moc"

/*
 * Runs tile actions through ActionRunner against fake platform services and compares what the
 * fakes recorded with what each action should cause. Fresh fakes are installed before each test,
 * while a StyleCoordinator hook counts the reports that end a summon. Single actions report at
 * once and may finish on the thread pool, so tests drain the pool before reading effects. Scenes
 * go on after run() returns, so tests poll sceneInFlight() while the event loop turns. A recording
 * pause function notes how many URLs were open at each pause, which shows the order of steps
 * without measuring time.
 */
#include "actions/ActionRunner.h"
#include "platform/Services.h"
#include "platform/fake/FakeApplications.h"
#include "platform/fake/FakeAudioDevices.h"
#include "platform/fake/FakeBluetooth.h"
#include "platform/fake/FakeMusicPlayer.h"
#include "platform/fake/FakeProcessRunner.h"
#include "platform/fake/FakeShortcuts.h"
#include "platform/fake/FakeSystemControls.h"
#include "platform/fake/FakeWindowSystem.h"
#include "platform/fake/FakeWorkspace.h"
#include "styles/StyleCoordinator.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <memory>

namespace {

TileAction url(const QString& text)
{
    return TileAction::openURL(text);
}

// Notes when each URL was opened, on the clock the test started.
class TimedWorkspace final : public platform::Workspace {
public:
    // Keeps a reference, so the clock must outlive the installed workspace.
    explicit TimedWorkspace(const QElapsedTimer& clock) : clock_(clock) {}
    bool open(const QUrl&) override
    {
        // The scene may open URLs on a different thread from the one reading times(), so both
        // sides take the lock.
        QMutexLocker lock(&mutex_);
        times_.append(clock_.elapsed());
        return true;
    }
    QList<qint64> times() const
    {
        QMutexLocker lock(&mutex_);
        return times_;
    }

private:
    // Shared with the test, so the opening times and the test's own end reading count from the
    // same start.
    const QElapsedTimer& clock_;
    mutable QMutex mutex_;
    QList<qint64> times_;
};

}  // namespace

// QtTest calls init and cleanup around each test and each data row, so counts and recorded calls
// start from nothing every time.
class TestActionRunner : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // These pointers are borrowed: installAs hands ownership to the service registry, and init
    // sets them again for each test. A test that installs its own service in place of a fake must
    // not use the old pointer afterwards.
    platform::FakeWorkspace* workspace_ = nullptr;
    platform::FakeProcessRunner* processes_ = nullptr;
    platform::FakeMusicPlayer* music_ = nullptr;
    platform::FakeSystemControls* system_ = nullptr;
    platform::FakeBluetooth* bluetooth_ = nullptr;
    platform::FakeAudioDevices* audio_ = nullptr;
    platform::FakeApplications* applications_ = nullptr;

    // What the coordinator heard: a dismiss with the grid active ends the summon.
    int dismissals_ = 0;

    // Pauses of the scene, each as the number of URLs opened before it.
    QMutex pausesMutex_;
    QList<qsizetype> pauses_;
    // The milliseconds asked for at each pause. cleanup checks them, so tests that record pauses
    // need no check of their own.
    QList<int> pauseLengths_;

    // Service is the interface the code under test looks up, Fake the class that implements it.
    template <class Service, class Fake>
    Fake* installAs()
    {
        auto fake = std::make_unique<Fake>();
        // Taken before the move, because the moved-from unique_ptr is null afterwards.
        Fake* raw = fake.get();
        platform::installService<Service>(std::move(fake));
        return raw;
    }

    // Returns a copy made under the lock, so a comparison works on a list that no longer changes.
    QList<qsizetype> pauses()
    {
        QMutexLocker lock(&pausesMutex_);
        return pauses_;
    }

    // Gives ActionRunner a pause function that only records and returns at once. Call it before
    // run(), or the first pauses go unrecorded. It reads workspace_, so it does not fit a test
    // that installs another workspace.
    void recordPauses()
    {
        ActionRunner::setScenePauseForTesting([this](int ms) {
            QMutexLocker lock(&pausesMutex_);
            pauses_.append(workspace_->openedCount());
            pauseLengths_.append(ms);
        });
    }

    QStringList openedURLs() const
    {
        QStringList urls;
        for (const QUrl& u : workspace_->opened())
            urls.append(u.toString());
        // QUrl::toString shows an encoded blank as a plain one, which is why an expected line can
        // read "a b.txt".
        return urls;
    }

    // Every effect on the fakes, one line each, grouped by service.
    QStringList effects() const
    {
        QStringList lines;
        for (const QString& u : openedURLs())
            lines << "open " + u;
        // A call without arguments would end in a blank; trimming turns "music playPause " into
        // "music playPause". Several arguments are joined by "|", as in "Blue|Joni".
        for (const auto& call : music_->calls())
            lines << ("music " + call.name + " " + call.args.join('|')).trimmed();
        for (const QString& call : system_->calls())
            lines << "system " + call;
        for (const auto& call : processes_->calls())
            lines << ("run " + call.executable + " " + call.arguments.join('|')).trimmed();
        for (const QString& call : bluetooth_->calls())
            lines << "bluetooth " + call;
        for (const QString& uid : audio_->setDefaultCalls())
            lines << "audio " + uid;
        for (const QString& path : applications_->opened())
            lines << "launch " + path;
        // The clipboard outlives a single test, so this line is meaningful only because init
        // clears it first.
        const QString clip = QGuiApplication::clipboard()->text();
        if (!clip.isEmpty())
            lines << "clipboard " + clip;
        return lines;
    }

private slots:
    void initTestCase()
    {
        // The environment and the hook are set up once for the whole run; the fakes and the
        // counters are renewed by init.
        env_ = std::make_unique<TestEnvironment>();
        DeckPanelHooks panel;
        panel.endSummon = [this] { ++dismissals_; };
        StyleCoordinator::shared().setDeckPanelHooks(panel);
    }
    void cleanupTestCase() { env_.reset(); }

    void init()
    {
        workspace_ = installAs<platform::Workspace, platform::FakeWorkspace>();
        processes_ = installAs<platform::ProcessRunner, platform::FakeProcessRunner>();
        music_ = installAs<platform::MusicPlayer, platform::FakeMusicPlayer>();
        system_ = installAs<platform::SystemControls, platform::FakeSystemControls>();
        bluetooth_ = installAs<platform::Bluetooth, platform::FakeBluetooth>();
        audio_ = installAs<platform::AudioDevices, platform::FakeAudioDevices>();
        applications_ = installAs<platform::Applications, platform::FakeApplications>();
        installAs<platform::Shortcuts, platform::FakeShortcuts>();
        // Tests here don't look at window calls, so the pointer is used for this one setting and
        // not kept.
        installAs<platform::WindowSystem, platform::FakeWindowSystem>()->trusted = false;

        // The only known device. The row for "CC" relies on that address being absent here.
        bluetooth_->setDevices({{"AA-BB", "Headphones", false}});
        // The audio rows pick "sink-b" from this list and "gone" from outside it.
        audio_->setDevices({{"sink-a", "Speakers", 2}, {"sink-b", "Headset", 2}});
        // Opening this path succeeds because the fake is told what starts there.
        applications_->setLaunch("/apps/editor.desktop", {42, "/usr/bin/editor", "Editor", "editor"});
        QGuiApplication::clipboard()->clear();
        dismissals_ = 0;
        QMutexLocker lock(&pausesMutex_);
        pauses_.clear();
        pauseLengths_.clear();
    }

    // The order matters. A running scene can still start pool work, so it must end before the pool
    // is drained, and both must be over before the pause function, which uses this object and its
    // fakes, is taken away.
    void cleanup()
    {
        QTRY_VERIFY(!ActionRunner::sceneInFlight());
        QThreadPool::globalInstance()->waitForDone();
        ActionRunner::setScenePauseForTesting({});
        QMutexLocker lock(&pausesMutex_);
        // Compared with a plain 250 and not with the constant, so a changed pause shows up here.
        // Tests that recorded no pauses leave the list empty and check nothing.
        for (int ms : pauseLengths_)
            QCOMPARE(ms, 250);
    }

    // Each row gives an action, how many reports pressing it makes, and the exact lines effects()
    // must return afterwards.
    void eachActionHasItsEffectAndOneReport_data()
    {
        QTest::addColumn<std::optional<TileAction>>("action");
        QTest::addColumn<int>("reports");
        QTest::addColumn<QStringList>("effects");

        QTest::newRow("no action") << std::optional<TileAction>() << 0 << QStringList{};
        // Running a folder opens none of its tiles and makes no report, so the inner URL must not
        // appear.
        QTest::newRow("folder") << std::optional(TileAction::folder({Tile("Inner", {}, url("example.com"))})) << 0
                                << QStringList{};
        QTest::newRow("launchApp") << std::optional(TileAction::launchApp("/apps/editor.desktop")) << 1
                                   << QStringList{"launch /apps/editor.desktop"};
        QTest::newRow("openFile") << std::optional(TileAction::openFile("/home/me/a b.txt")) << 1
                                  << QStringList{"open file:///home/me/a b.txt"};
        QTest::newRow("openURL") << std::optional(url(" example.com/news ")) << 1
                                 << QStringList{"open https://example.com/news"};
        // The report stands for the press, not for success: nothing opens, yet one report is
        // expected. The rows for an unpaired device and an unplugged output follow the same rule.
        QTest::newRow("openURL unparsable") << std::optional(url("not a url")) << 1 << QStringList{};
        // Quotes and the backslash must reach the player unchanged, without added escapes.
        QTest::newRow("playPlaylist") << std::optional(TileAction::playPlaylist("Road \"Trip\" \\ 2")) << 1
                                      << QStringList{"music playPlaylist Road \"Trip\" \\ 2"};
        QTest::newRow("playAlbum") << std::optional(TileAction::playAlbum("Blue", "Joni")) << 1
                                   << QStringList{"music playAlbum Blue|Joni"};
        QTest::newRow("nowPlaying") << std::optional(TileAction::nowPlaying()) << 1 << QStringList{"music playPause"};
        QTest::newRow("systemAction") << std::optional(TileAction::systemAction(SystemAction::volumeUp)) << 1
                                      << QStringList{"system volumeUp"};
        // The executable path comes from the fake shortcuts service. Without files the shortcut
        // gets no arguments, so the line ends after the path.
        QTest::newRow("runShortcut") << std::optional(TileAction::runShortcut("Morning")) << 1
                                     << QStringList{"run /fake/shortcuts/Morning"};
        // The whole script is one argument after "-c", so its quotes and the redirection are left
        // for the shell to read.
        QTest::newRow("runScript shell") << std::optional(TileAction::runScript("echo \"hi\" > /tmp/x", false)) << 1
                                         << QStringList{"run /bin/zsh -c|echo \"hi\" > /tmp/x"};
        // The second argument of runScript picks the interpreter: true gives osascript with "-e",
        // false the shell with "-c".
        QTest::newRow("runScript script tool") << std::optional(TileAction::runScript("beep 2", true)) << 1
                                               << QStringList{"run /usr/bin/osascript -e|beep 2"};
        // The device is found by its address; the name passed along plays no part in the call.
        QTest::newRow("connectBluetooth") << std::optional(TileAction::connectBluetooth("AA-BB", "ignored")) << 1
                                          << QStringList{"bluetooth connect AA-BB"};
        QTest::newRow("connectBluetooth unpaired") << std::optional(TileAction::connectBluetooth("CC", "x")) << 1
                                                   << QStringList{};
        QTest::newRow("audioOutput") << std::optional(TileAction::audioOutput("sink-b", "ignored")) << 1
                                     << QStringList{"audio sink-b"};
        QTest::newRow("audioOutput unplugged") << std::optional(TileAction::audioOutput("gone", "Old")) << 1
                                               << QStringList{};
        QTest::newRow("snippet") << std::optional(TileAction::snippet("Kind regards,\nAnna")) << 1
                                 << QStringList{"clipboard Kind regards,\nAnna"};
    }
    void eachActionHasItsEffectAndOneReport()
    {
        QFETCH(std::optional<TileAction>, action);
        QFETCH(int, reports);
        QFETCH(QStringList, effects);
        // The count is compared straight after this call, before any waiting, so the report has to
        // be made inside run() itself.
        ActionRunner::run(action);
        // The report does not wait for background work.
        QCOMPARE(dismissals_, reports);
        QThreadPool::globalInstance()->waitForDone();
        // The fetched column hides the method of the same name, hence "this->".
        QCOMPARE(this->effects(), effects);
        // Counted again once the pool is done, so a second report made by the background work
        // would be noticed.
        QCOMPARE(dismissals_, reports);
    }

    void urlToOpen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("opened");  // empty: nothing opens
        QTest::newRow("bare host with path") << "example.com/path?q=1" << "https://example.com/path?q=1";
        QTest::newRow("mail link with blanks") << " \t mailto:anna@example.com \n" << "mailto:anna@example.com";
        QTest::newRow("web address kept") << "http://example.com" << "http://example.com";
        QTest::newRow("blank in a path is encoded") << "example.com/a b" << "https://example.com/a%20b";
        QTest::newRow("not a URL even with https") << "not a url" << "";
        QTest::newRow("blank") << " \n " << "";
        // Text before a colon reads as a scheme, so no "https://" is put in front.
        QTest::newRow("host and port") << "localhost:3000" << "localhost:3000";
    }
    void urlToOpen()
    {
        QFETCH(QString, text);
        QFETCH(QString, opened);
        const auto result = ActionRunner::urlToOpen(text);
        // No result becomes an empty string, which matches the empty column. The fully encoded
        // form keeps "%20" visible; the default form would show a blank.
        QCOMPARE(result ? result->toString(QUrl::FullyEncoded) : QString(), opened);
    }

    void runShortcutOnDroppedFiles()
    {
        // Each dropped file becomes one argument holding its local path, so the blank in "b c.png"
        // does not split it.
        ActionRunner::runShortcut("Resize", {QUrl::fromLocalFile("/tmp/a.png"), QUrl::fromLocalFile("/tmp/b c.png")});
        QCOMPARE(dismissals_, 1);
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(effects(), QStringList{"run /fake/shortcuts/Resize /tmp/a.png|/tmp/b c.png"});
    }

    void sceneRunsStepsInOrderWithPauses()
    {
        recordPauses();
        ActionRunner::run(TileAction::sequence({url("a.example"), TileAction::runScript("true", false), url("b.example")}));
        QCOMPARE(dismissals_, 1);
        // run() returns with the scene still going, so the steps must be awaited before their
        // effects are read.
        QVERIFY(ActionRunner::sceneInFlight());
        QTRY_VERIFY(!ActionRunner::sceneInFlight());
        QCOMPARE(openedURLs(), (QStringList{"https://a.example", "https://b.example"}));
        // The script ran between the two URLs and was waited for; the last step has its pause too.
        QCOMPARE(pauses(), (QList<qsizetype>{1, 1, 2}));
        QCOMPARE(processes_->calls().size(), 1);
        QCOMPARE(processes_->calls().first().arguments, (QStringList{"-c", "true"}));
        // Still one: the scene is reported once as a whole, and its three steps add nothing.
        QCOMPARE(dismissals_, 1);
    }

    // A sleep step is the last thing a scene does. The two URLs behind it must stay closed.
    void sleepStepEndsTheScene()
    {
        recordPauses();
        ActionRunner::run(TileAction::sequence({url("one.example"), url("two.example"),
                                                TileAction::systemAction(SystemAction::sleep), url("four.example"),
                                                url("five.example")}));
        QTRY_VERIFY(!ActionRunner::sceneInFlight());
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(openedURLs(), (QStringList{"https://one.example", "https://two.example"}));
        QCOMPARE(system_->calls(), QStringList{"sleep"});
        // One pause after each of the first two URLs. A pause after the sleep step would add a
        // second 2.
        QCOMPARE(pauses(), (QList<qsizetype>{1, 2}));
    }

    void nestedScenesAndFoldersAreSkipped()
    {
        recordPauses();
        ActionRunner::run(TileAction::sequence(
            {url("a.example"), TileAction::sequence({url("inner.example")}), TileAction::folder({}), url("b.example")}));
        QTRY_VERIFY(!ActionRunner::sceneInFlight());
        QCOMPARE(openedURLs(), (QStringList{"https://a.example", "https://b.example"}));
        // Skipped steps get no pause either. With pauses for the inner scene and the folder this
        // would read 1, 1, 1, 2.
        QCOMPARE(pauses(), (QList<qsizetype>{1, 2}));
    }

    void shortcutStepIsWaitedForAndAnotherPressIgnored()
    {
        recordPauses();
        // Starts at zero, so the faked shortcut blocks in acquire() until the test releases it.
        // This holds the scene inside its first step for as long as the test needs.
        QSemaphore finish;
        processes_->setReply([&finish](const platform::FakeProcessRunner::Call&) {
            finish.acquire();
            return platform::ProcessRunner::Result{true, {}, {}};
        });
        ActionRunner::run(TileAction::sequence({TileAction::runShortcut("Long"), url("after.example")}));
        // The fake has noted the call although its reply is still blocked, so this shows that the
        // step has begun.
        QTRY_COMPARE(processes_->calls().size(), 1);
        QCOMPARE(processes_->calls().first().executable, QStringLiteral("/fake/shortcuts/Long"));

        // Meanwhile another scene is pressed: nothing runs, but the press is reported.
        ActionRunner::run(TileAction::sequence({url("other.example")}));
        // Two presses, two reports, although the second scene is dropped.
        QCOMPARE(dismissals_, 2);
        QVERIFY(ActionRunner::sceneInFlight());
        // Lets the event loop run for a moment, so that a step started too early has a chance to
        // show.
        QTest::qWait(50);
        QVERIFY(workspace_->opened().isEmpty());

        finish.release();
        QTRY_VERIFY(!ActionRunner::sceneInFlight());
        QCOMPARE(openedURLs(), QStringList{"https://after.example"});
        // No URL was open at the pause after the shortcut, one at the pause after the URL. The
        // ignored scene adds no pause.
        QCOMPARE(pauses(), (QList<qsizetype>{0, 1}));
    }

    // Every step is followed by a quarter second: never less, however loaded the machine.
    void sceneWithTheRealPause()
    {
        // No recording pause is set here, so the scene really waits. The clock is declared first
        // because the workspace refers to it.
        QElapsedTimer clock;
        clock.start();
        auto timed = std::make_unique<TimedWorkspace>(clock);
        TimedWorkspace* workspace = timed.get();
        // Takes the place of the fake from init, so workspace_ must not be used in the rest of
        // this test.
        platform::installService<platform::Workspace>(std::move(timed));
        ActionRunner::run(TileAction::sequence({url("a.example"), url("b.example")}));
        QTRY_VERIFY(!ActionRunner::sceneInFlight());
        const qint64 ended = clock.elapsed();
        const QList<qint64> times = workspace->times();
        QCOMPARE(times.size(), 2);
        // Whole milliseconds: each reading may lose up to one.
        QVERIFY2(times.at(1) - times.at(0) >= ActionRunner::scenePauseMs - 1, qPrintable(QString::number(times.at(1) - times.at(0))));
        // The scene stays in flight until the pause after its last step is over, so its end also
        // lies one pause behind the last opening.
        QVERIFY2(ended - times.at(1) >= ActionRunner::scenePauseMs - 1, qPrintable(QString::number(ended - times.at(1))));
    }

    // A step that never ends keeps the scene running; a scene pressed meanwhile says so.
    void aSceneStillRunningIsLoggedWhenAnotherIsPressed()
    {
        recordPauses();
        QSemaphore finish;
        processes_->setReply([&finish](const platform::FakeProcessRunner::Call&) {
            finish.acquire();
            return platform::ProcessRunner::Result{true, {}, {}};
        });
        installLogCapture();
        ActionRunner::run(TileAction::sequence({TileAction::runScript("sleep infinity", false)}));
        QTRY_COMPARE(processes_->calls().size(), 1);
        // Inside a scene a script is run attached, because the next step has to wait for it.
        // Started by its own tile it is detached.
        QVERIFY(!processes_->calls().first().detached);
        // The first scene logs nothing, so the two lines counted later come from the two presses
        // below.
        QVERIFY(takeLog().isEmpty());
        ActionRunner::run(TileAction::sequence({url("other.example")}));
        ActionRunner::run(TileAction::sequence({url("third.example")}));
        const QStringList log = takeLog();
        // Done before the checks, since a failing QCOMPARE leaves the function at once and the
        // capture would stay installed.
        removeLogCapture();
        QCOMPARE(log.size(), 2);
        QVERIFY2(log.first().contains(QStringLiteral("still running")), qPrintable(log.first()));
        finish.release();
        QTRY_VERIFY(!ActionRunner::sceneInFlight());
        // Scenes pressed in the meantime are dropped and not queued, so nothing opens once the
        // first one ends.
        QVERIFY(workspace_->opened().isEmpty());
    }

    // A tile's own script or shortcut is started on its own and never waited for.
    void userToolsOutsideASceneAreNotWaitedFor()
    {
        // Nothing releases this before the pool has been checked, so a launch that waited for its
        // tool would keep a pool thread busy.
        QSemaphore never;
        processes_->setReply([&never](const platform::FakeProcessRunner::Call&) {
            never.acquire();
            return platform::ProcessRunner::Result{true, {}, {}};
        });
        ActionRunner::run(TileAction::runScript("sleep infinity", false));
        ActionRunner::run(TileAction::runShortcut("Forever"));
        ActionRunner::runShortcut("Forever", {QUrl::fromLocalFile("/tmp/a.png")});
        // False if pool work is still going after a minute. The answer is kept and checked only
        // after the release below, so a failure does not leave blocked threads behind.
        const bool poolFree = QThreadPool::globalInstance()->waitForDone(60000);
        // One permit for each of the three launches that could be waiting.
        never.release(3);
        QVERIFY(poolFree);
        const auto calls = processes_->calls();
        QCOMPARE(calls.size(), 3);
        for (const auto& call : calls)
            QVERIFY(call.detached);
    }

    void emptySceneClearsOnTheNextPass()
    {
        ActionRunner::run(TileAction::sequence({}));
        QCOMPARE(dismissals_, 1);
        // Even with no steps the scene counts as running until the event loop turns, so callers
        // see the same order as with a full scene.
        QVERIFY(ActionRunner::sceneInFlight());
        QTRY_VERIFY(!ActionRunner::sceneInFlight());
    }
};

// Provides the GUI application object that the clipboard needs, and runs the private slots in the
// order they are declared.
QTEST_MAIN(TestActionRunner)
#include "tst_actionrunner.moc"

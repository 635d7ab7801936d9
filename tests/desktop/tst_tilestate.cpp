// The tiles' lights on a real desktop: a desktop-entry tile lights while its program has a
// window, an audio-output tile while its sink is the default, the mute and dark-mode tiles
// follow the sound server and the colour scheme; none of those readings is made on the main
// thread.
#include "actions/TileStateProvider.h"
#include "model/TileStore.h"
#include "platform/Applications.h"
#include "platform/AudioDevices.h"
#include "platform/Services.h"
#include "platform/SystemControls.h"
#include "platform/WindowSystem.h"
#include "platform/fake/FakeBluetooth.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace {

// Raised by noteThread from whichever thread makes a reading, hence atomic. They add up over the
// whole run and are judged in noReadingOnTheMainThread.
std::atomic<int> readsOffMain{0};
std::atomic<int> readsOnMain{0};
void noteThread()
{
    // A reading asked for while the test ends may run after the application object went.
    if (!QCoreApplication::instance())
        return;
    // The application object lives in the main thread, so its thread is the one to compare with.
    if (QThread::currentThread() == qApp->thread())
        ++readsOnMain;
    else
        ++readsOffMain;
}

// The real services, with a note of the thread of every reading the lights make.
class WatchedApplications final : public platform::Applications {
public:
    QString displayName(const QString& path) override { return real_->displayName(path); }
    OpenResult open(const QString& path) override { return real_->open(path); }
    std::optional<platform::RunningApplication> runningInstance(const QString& path) override
    {
        noteThread();
        return real_->runningInstance(path);
    }
    QSet<QString> runningAmong(const QStringList& paths) override
    {
        noteThread();
        return real_->runningAmong(paths);
    }
    // These pass through without a note, so calling them on the main thread does not count against
    // the lights.
    QList<platform::RunningApplication> runningApplications() override { return real_->runningApplications(); }
    std::optional<platform::RunningApplication> frontmostApplication() override { return real_->frontmostApplication(); }
    void activate(const platform::RunningApplication& app) override { real_->activate(app); }

private:
    std::unique_ptr<platform::Applications> real_ = platform::Applications::createDefault();
};

// Notes only the reading of the default output. Changes announced by the wrapped object are not
// passed on here, so the tests ask the provider for refreshSoon after they change the sink.
class WatchedAudio final : public platform::AudioDevices {
public:
    QList<Device> devices() override { return real_->devices(); }
    std::optional<QString> defaultOutputUid() override
    {
        noteThread();
        return real_->defaultOutputUid();
    }
    void setDefaultOutput(const QString& uid) override { real_->setDefaultOutput(uid); }

private:
    std::unique_ptr<platform::AudioDevices> real_ = platform::AudioDevices::createDefault();
};

// Notes the two readings and passes the actions straight through. As with the audio wrapper,
// announcements of the wrapped object are not relayed.
class WatchedControls final : public platform::SystemControls {
public:
    void outputVolumeUp() override { real_->outputVolumeUp(); }
    void outputVolumeDown() override { real_->outputVolumeDown(); }
    void toggleOutputMute() override { real_->toggleOutputMute(); }
    void toggleDarkMode() override { real_->toggleDarkMode(); }
    void lockScreen() override { real_->lockScreen(); }
    void sleep() override { real_->sleep(); }
    bool isOutputMuted() override
    {
        noteThread();
        return real_->isOutputMuted();
    }
    bool isDarkMode() override
    {
        noteThread();
        return real_->isDarkMode();
    }

private:
    std::unique_ptr<platform::SystemControls> real_ = platform::SystemControls::createDefault();
};

// False also when the program is missing, since execute then returns a negative code;
// muteAndDarkModeFollowTheDesktop uses that to skip its second half.
bool run(const QString& program, const QStringList& arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

// Fills up with empty tiles to the nine slots of a 3 by 3 page: one tile gets eight more. A list
// of nine or more is returned as it is.
Page page(QList<Tile> tiles)
{
    while (tiles.size() < 9)
        tiles.append(Tile());
    return tiles;
}

// The helper that holds many windows, each of its own class; see tests/tools/test_xwindows.cpp.
class Windows {
public:
    // Starts the helper and waits for its first line. After that each command gets one answer, so
    // the two sides stay in step and an answer cannot be taken for that of another command.
    Windows(int count, const QString& prefix)
    {
        process_.start(QCoreApplication::applicationDirPath() + "/test_xwindows", {QString::number(count), prefix});
        ready_ = process_.waitForStarted(5000) && answer() == "ready";
    }
    // Asks the helper to leave and kills it if it has not gone after five seconds. Its windows go
    // with it, so the end of the scope is itself a step in the tests.
    ~Windows()
    {
        process_.write("quit\n");
        if (!process_.waitForFinished(5000))
            process_.kill();
    }
    bool ready() const { return ready_; }
    // Sends a command and waits for the server to have it.
    bool command(const QString& line)
    {
        // The write only queues the bytes; the wait inside answer sends them.
        process_.write(line.toUtf8() + '\n');
        return answer() == "ok";
    }

private:
    // Blocks until a whole line is there. If nothing comes for ten seconds or the helper has
    // ended, the answer is empty, which matches neither "ready" nor "ok", so the caller reports
    // failure.
    QByteArray answer()
    {
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(10000))
                return {};
        }
        return process_.readLine().trimmed();
    }
    QProcess process_;
    bool ready_ = false;
};

Tile launchTile(const QString& path)
{
    return Tile({}, TileIcon::automatic(), TileAction::launchApp(path));
}

// The tests switch between these two sinks but do not create them, so the sound server must
// already have both.
const QString sinkA = QStringLiteral("pallavoro_sink_a");
const QString sinkB = QStringLiteral("pallavoro_sink_b");

}  // namespace

class TileStateDesktopTest : public QObject {
    Q_OBJECT

    TestEnvironment env_;
    QTemporaryDir entries_;
    QString entryPath_;

    static TileStateProvider& provider() { return TileStateProvider::shared(); }
    // A state not known yet counts as unlit. A test for "not lit" can therefore hold before any
    // reading, while "lit" needs a real one.
    bool lit(const TileAction& action) const { return provider().isActive(action).value_or(false); }
    // The timer has no other mark than its interval, so it is found only while it has the normal
    // one. A test that changes the interval must put it back before the next search.
    static QTimer* pollTimer()
    {
        for (QTimer* timer : provider().findChildren<QTimer*>()) {
            if (timer->interval() == TileStateProvider::pollIntervalMs)
                return timer;
        }
        return nullptr;
    }
    // A desktop entry whose windows are those of class `wmClass`.
    QString writeEntry(const QString& name, const QString& wmClass)
    {
        // Nothing exists at the Exec path, so only StartupWMClass can connect a window to this
        // entry.
        const QString path = entries_.filePath(name + ".desktop");
        QFile entry(path);
        if (entry.open(QIODevice::WriteOnly))
            entry.write(("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/nonexistent/" + name
                         + "\nStartupWMClass=" + wmClass + "\n")
                            .toUtf8());
        return path;
    }
    // Asks the window system afresh at each call and gives the first match, or nothing when no
    // window has the class, so callers check the result before they use it.
    static std::optional<platform::WindowInfo> windowOfClass(const QString& wmClass)
    {
        for (const auto& window : platform::service<platform::WindowSystem>().windows()) {
            if (window.wmClass == wmClass)
                return window;
        }
        return std::nullopt;
    }

private slots:
    void initTestCase()
    {
        // The wrappers must be in place before the provider starts, or its first readings would go
        // past them uncounted.
        platform::installService<platform::Applications>(std::make_unique<WatchedApplications>());
        platform::installService<platform::AudioDevices>(std::make_unique<WatchedAudio>());
        platform::installService<platform::SystemControls>(std::make_unique<WatchedControls>());
        // A fake, so that the lights do not depend on a Bluetooth adapter in the machine.
        platform::installService<platform::Bluetooth>(std::make_unique<platform::FakeBluetooth>());

        QVERIFY(entries_.isValid());
        entryPath_ = entries_.filePath(QStringLiteral("lit-window.desktop"));
        QFile entry(entryPath_);
        QVERIFY(entry.open(QIODevice::WriteOnly));
        // This entry has no StartupWMClass; the program in Exec and its argument are the same as
        // those the test starts later.
        entry.write("[Desktop Entry]\nType=Application\nName=Lit Window\nExec="
                    + QCoreApplication::applicationDirPath().toUtf8() + "/test_window \"Lit window\"\n");
        // Written out before the provider starts and reads the entry.
        entry.close();

        QVERIFY(run("pactl", {"set-default-sink", sinkA}));
        QVERIFY(run("pactl", {"set-sink-mute", sinkA, "0"}));
        TileStore::shared().setPageNames({std::nullopt});
        TileStore::shared().setPages({page({Tile({}, TileIcon::automatic(), TileAction::launchApp(entryPath_))})});
        provider().start();
    }
    void cleanupTestCase()
    {
        // The results are not checked: this puts the sound server back for whatever runs next,
        // even after a failed test.
        run("pactl", {"set-default-sink", sinkA});
        run("pactl", {"set-sink-mute", sinkA, "0"});
        TileStore::shared().flushPendingSave();
    }

    void desktopEntryLightsWhileItsProgramRuns()
    {
        // The stored path is not written the way the entry's own path is.
        const TileAction tile = TileAction::launchApp(entries_.path() + "/./lit-window.desktop/");
        // Dark before the program starts, so the light seen below is due to the program.
        QVERIFY(!lit(tile));
        QProcess program;
        program.start(QCoreApplication::applicationDirPath() + "/test_window", {"Lit window"});
        QVERIFY(program.waitForStarted(5000));
        // No refresh is asked for here: the provider must notice the window, and later its end, by
        // itself.
        QTRY_VERIFY_WITH_TIMEOUT(lit(tile), 15000);
        program.kill();
        program.waitForFinished(5000);
        QTRY_VERIFY_WITH_TIMEOUT(!lit(tile), 15000);
    }

    void audioOutputLightsWhileItsSinkIsTheDefault()
    {
        const TileAction a = TileAction::audioOutput(sinkA, "A");
        const TileAction b = TileAction::audioOutput(sinkB, "B");
        provider().refreshSoon();
        QTRY_VERIFY(lit(a));
        // There is one default output, so once the reading that lit the first tile is in, the
        // other can be checked without waiting.
        QVERIFY(!lit(b));
        QVERIFY(run("pactl", {"set-default-sink", sinkB}));
        provider().refreshSoon();
        QTRY_VERIFY(lit(b));
        QVERIFY(!lit(a));
        QVERIFY(run("pactl", {"set-default-sink", sinkA}));
        provider().refreshSoon();
        // Leaves the first sink as the default, which the mute test below relies on.
        QTRY_VERIFY(lit(a));
    }

    void muteAndDarkModeFollowTheDesktop()
    {
        // The mute tile follows the default output, which is the first sink at this point; muting
        // the other one would not light it.
        const TileAction mute = TileAction::systemAction(SystemAction::muteToggle);
        QVERIFY(run("pactl", {"set-sink-mute", sinkA, "1"}));
        provider().refreshSoon();
        QTRY_VERIFY(lit(mute));
        QVERIFY(run("pactl", {"set-sink-mute", sinkA, "0"}));
        provider().refreshSoon();
        QTRY_VERIFY(!lit(mute));

        const TileAction dark = TileAction::systemAction(SystemAction::darkModeToggle);
        if (!run("gsettings", {"set", "org.gnome.desktop.interface", "color-scheme", "prefer-dark"}))
            QSKIP("the desktop has no colour scheme setting");
        provider().refreshSoon();
        QTRY_VERIFY(lit(dark));
        run("gsettings", {"set", "org.gnome.desktop.interface", "color-scheme", "default"});
        provider().refreshSoon();
        QTRY_VERIFY(!lit(dark));
    }

    // The cache follows a window from its notices alone: the poll is stopped throughout.
    void windowsAreFollowedWithoutAPoll()
    {
        // The helper names a window's class by its prefix and number, so "CacheApp" and window 0
        // give CacheApp0, the class of this entry. The second entry has no window until the class
        // is changed.
        const QString first = writeEntry("CacheFirst", "CacheApp0");
        const QString renamed = writeEntry("CacheRenamed", "CacheRenamed");
        TileStore::shared().setPages({page({launchTile(first), launchTile(renamed)})});
        QTimer* poll = pollTimer();
        QVERIFY(poll);
        poll->stop();
        const TileAction a = TileAction::launchApp(first);
        const TileAction b = TileAction::launchApp(renamed);
        // Waits for the new deck to be dark, so the lights that follow come from the helper's
        // window.
        QTRY_VERIFY(!lit(a) && !lit(b));
        {
            Windows windows(1, "CacheApp");
            QVERIFY(windows.ready());
            QTRY_VERIFY_WITH_TIMEOUT(lit(a), 10000);
            QVERIFY(!lit(b));

            QVERIFY(windows.command("class 0 CacheRenamed"));
            // The same window now belongs to the other entry, so one light must go on and the
            // other off; both are checked in one condition.
            QTRY_VERIFY_WITH_TIMEOUT(lit(b) && !lit(a), 10000);

            // Minimised, it still runs.
            QVERIFY(windows.command("iconify 0"));
            // The first call guards the second, since the window may be missing from a reading
            // while it changes.
            QTRY_VERIFY_WITH_TIMEOUT(windowOfClass("CacheRenamed") && windowOfClass("CacheRenamed")->minimised, 10000);
            QVERIFY(lit(b));

            // Withdrawn, the window manager lets it go.
            QVERIFY(windows.command("withdraw 0"));
            QTRY_VERIFY_WITH_TIMEOUT(!lit(b), 10000);
            QVERIFY(windows.command("map 0"));
            QTRY_VERIFY_WITH_TIMEOUT(lit(b), 10000);
            // Mapped again, the window also loses the minimised state it had before it was
            // withdrawn.
            QVERIFY(!windowOfClass("CacheRenamed")->minimised);
        }
        // The block has ended the helper, and its window going away must put out the light without
        // a poll.
        QTRY_VERIFY_WITH_TIMEOUT(!lit(b), 10000);
        // The interval was not touched, so the next test can still find the timer by it.
        poll->start();
    }

    // What a poll sends to the X server does not grow with the number of launch tiles.
    void pollTrafficDoesNotGrowWithTheTiles()
    {
        Windows windows(10, "CountApp");
        QVERIFY(windows.ready());
        QList<Tile> tiles;
        // Forty entries but ten windows: only Count0 to Count9 can light, the other thirty name
        // classes that no window has.
        for (int n = 0; n < 40; ++n)
            tiles.append(launchTile(writeEntry(QStringLiteral("Count%1").arg(n), QStringLiteral("CountApp%1").arg(n))));
        auto& x = platform::service<platform::WindowSystem>();
        // The last of the ten windows, so the helper's set is complete before anything is
        // measured.
        QTRY_VERIFY_WITH_TIMEOUT(windowOfClass("CountApp9"), 10000);
        // A counter stuck at zero would let the limits below pass without measuring anything.
        QVERIFY(x.requestCount() > 0);

        QTimer* poll = pollTimer();
        QVERIFY(poll);
        // Puts a deck in the store, waits for the expected number of lights and then measures the
        // requests of a fast run of polls. The result comes back through perPoll because the
        // QtTest macros return without a value when they fail, so the lambda has to be void.
        const auto requestsPerPoll = [&](const QList<Tile>& deck, int lights, double& perPoll) {
            Pages pages;
            // Twelve tiles to a page: 40 tiles make pages of 12, 12, 12 and 4, and the page names
            // are set to the same number.
            for (qsizetype i = 0; i < deck.size(); i += 12)
                pages.append(deck.mid(i, 12));
            TileStore::shared().setPageNames(PageNames(pages.size(), std::nullopt));
            TileStore::shared().setPages(pages);
            // The deck must have settled first, or the requests caused by changing it would count
            // as those of a poll.
            QTRY_COMPARE_WITH_TIMEOUT(int(provider().runningApps().size()), lights, 10000);
            QSignalSpy applied(&provider(), &TileStateProvider::readingApplied);
            const quint64 before = x.requestCount();
            // Every 20 milliseconds, so enough polls come together quickly. This also changes the
            // timer's interval, which is put back after both measurements.
            poll->start(20);
            // Each poll applies two readings: the running applications and the rest.
            QTRY_VERIFY_WITH_TIMEOUT(applied.count() >= 10, 20000);
            poll->stop();
            // Two readings make one poll: 10 readings and 100 requests are 5 polls of 20 requests
            // each.
            perPoll = double(x.requestCount() - before) / (applied.count() / 2.0);
        };
        double few = 0, many = 0;
        // The first four tiles all have a window, so 4 lights; the whole deck has 10, as only ten
        // windows exist.
        requestsPerPoll(tiles.mid(0, 4), 4, few);
        requestsPerPoll(tiles, 10, many);
        // Restores the normal interval, by which pollTimer recognises the timer.
        poll->setInterval(TileStateProvider::pollIntervalMs);
        poll->start();
        qInfo() << "X requests per poll:" << few << "with 4 tiles," << many << "with 40";
        // Reading the windows for every tile would cost hundreds (about seven requests per window
        // and tile); what remains is the notices of other clients of the same server (other
        // tests run beside this one), a few per poll whatever the deck.
        QVERIFY2(many < 40 && few < 40, qPrintable(QStringLiteral("%1 and %2").arg(few).arg(many)));
    }

    // Judges the counts gathered by all the tests before it, so it has to stay the last slot;
    // QtTest runs them in the order they are declared. The first check makes sure that the
    // wrappers were used at all, as without readings the second would hold by itself.
    void noReadingOnTheMainThread()
    {
        QVERIFY(readsOffMain > 0);
        QCOMPARE(readsOnMain.load(), 0);
    }
};

QTEST_MAIN(TileStateDesktopTest)
#include "tst_tilestate.moc"

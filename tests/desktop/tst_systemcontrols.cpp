// The desktop's own system controls: the colour scheme through gsettings in the session, and the
// screen lock and sleep sent to a fake login manager on a private bus that this test starts;
// the sound server's and the desktop's announcements of mute, default output and dark mode.
#include "support/LogCapture.h"
#include "platform/AudioDevices.h"
#include "platform/ProcessRunner.h"
#include "platform/Services.h"
#include "platform/linux/BusServices.h"

#include <QSignalSpy>
#include <atomic>

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives the value as gsettings prints it, with its single quotes, so callers compare with
// "'prefer-dark'" and not "prefer-dark". If gsettings cannot run, the text is empty.
QString colorScheme()
{
    QProcess process;
    process.start(QStringLiteral("gsettings"), {"get", "org.gnome.desktop.interface", "color-scheme"});
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The real runner, counting the processes it starts.
class CountingRunner final : public platform::ProcessRunner {
public:
    Result run(const QString& executable, const QStringList& arguments) override
    {
        // Counted before the call, so a process that fails to start counts too.
        ++runs;
        return real_->run(executable, arguments);
    }
    Result startDetached(const QString& executable, const QStringList& arguments) override
    {
        ++runs;
        return real_->startDetached(executable, arguments);
    }
    // Atomic, so the test can read it while a service starts a process from another thread.
    std::atomic<int> runs{0};

private:
    // Made directly and not looked up as a service, since this object takes that place in the
    // test.
    std::unique_ptr<platform::ProcessRunner> real_ = platform::ProcessRunner::createDefault();
};

// True only for exit code 0; a program that crashes or cannot start gives a negative code and so
// false. It uses QProcess directly, so the processes the test itself starts do not raise the count
// of CountingRunner.
bool run(const QString& program, const QStringList& arguments)
{
    return QProcess::execute(program, arguments) == 0;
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
        // With --nofork the daemon stays the direct child of bus_, so terminating bus_ at the end
        // stops the bus itself.
        bus_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--nopidfile", "--address=" + address_});
        QVERIFY2(bus_.waitForStarted(), qPrintable(bus_.errorString()));
        // A started process need not be listening yet; the socket's appearance is the sign that it
        // has got that far.
        QTRY_VERIFY(QFile::exists(dir_.filePath(QStringLiteral("bus"))));
    }

    void cleanupTestCase()
    {
        removeLogCapture();
        bus_.terminate();
        bus_.waitForFinished();
    }

    // Drops lines left by an earlier test, so each test and each data row checks only its own log.
    void init() { takeLog(); }

    // Once listened to, the services follow the sound server and the desktop by their
    // announcements, and answer reads without starting a process.
    void changesAreAnnounced()
    {
        // The registry takes ownership below; this plain pointer is kept to read the count and is
        // good only until the service is reset at the end. The runner goes in before the controls
        // and audio devices are made, so their processes are counted.
        auto* runner = new CountingRunner;
        platform::installService<platform::ProcessRunner>(std::unique_ptr<platform::ProcessRunner>(runner));
        // A known start: the first sink is the default and is not muted, whatever an earlier run
        // left.
        QVERIFY(run("pactl", {"set-default-sink", "pallavoro_sink_a"}));
        QVERIFY(run("pactl", {"set-sink-mute", "pallavoro_sink_a", "0"}));
        const auto controls = platform::createLinuxSystemControls(address_);
        const auto audio = platform::AudioDevices::createDefault();
        QSignalSpy mute(controls.get(), &platform::SystemControls::outputMuteChanged);
        QSignalSpy dark(controls.get(), &platform::SystemControls::darkModeChanged);
        QSignalSpy output(audio.get(), &platform::AudioDevices::defaultOutputChanged);
        QTRY_COMPARE(audio->defaultOutputUid(), std::optional<QString>("pallavoro_sink_a"));
        // The first readings are made; from now on only announcements make more.
        QTRY_VERIFY(runner->runs >= 3);
        // Lets late first readings finish, so that they are in the baseline taken next and not
        // mistaken for processes started by the reads.
        QTest::qWait(500);
        const int runs = runner->runs;
        for (int i = 0; i < 5; ++i) {
            QVERIFY(!controls->isOutputMuted());
            QCOMPARE(audio->defaultOutputUid(), std::optional<QString>("pallavoro_sink_a"));
        }
        (void)controls->isDarkMode();
        // Ten reads in the loop and one of the dark mode have started no process, so the answers
        // came from what the services already knew.
        QCOMPARE(runner->runs.load(), runs);
        // What the first readings announced is not under test.
        mute.clear();
        dark.clear();
        output.clear();

        QVERIFY(run("pactl", {"set-sink-mute", "pallavoro_sink_a", "1"}));
        QTRY_VERIFY(!mute.isEmpty());
        // There may be more than one announcement, so the latest is the one that counts.
        QCOMPARE(mute.last().at(0).toBool(), true);
        QVERIFY(controls->isOutputMuted());
        QVERIFY(run("pactl", {"set-default-sink", "pallavoro_sink_b"}));
        QTRY_VERIFY(!output.isEmpty());
        QCOMPARE(audio->defaultOutputUid(), std::optional<QString>("pallavoro_sink_b"));
        // The new default is not muted.
        QTRY_COMPARE(mute.last().at(0).toBool(), false);
        QVERIFY(run("pactl", {"set-default-sink", "pallavoro_sink_a"}));
        QVERIFY(run("pactl", {"set-sink-mute", "pallavoro_sink_a", "0"}));
        QTRY_COMPARE(audio->defaultOutputUid(), std::optional<QString>("pallavoro_sink_a"));

        // The test starts from whichever scheme is set, switches to the opposite and then back:
        // from dark it sets "default", from light "prefer-dark".
        const bool wasDark = controls->isDarkMode();
        QVERIFY(run("gsettings", {"set", "org.gnome.desktop.interface", "color-scheme", wasDark ? "default" : "prefer-dark"}));
        QTRY_VERIFY(!dark.isEmpty());
        QCOMPARE(dark.last().at(0).toBool(), !wasDark);
        QCOMPARE(controls->isDarkMode(), !wasDark);
        QVERIFY(run("gsettings", {"set", "org.gnome.desktop.interface", "color-scheme", wasDark ? "prefer-dark" : "default"}));
        QTRY_COMPARE(controls->isDarkMode(), wasDark);
        // Takes the counting runner out of use, so the tests after this one do not run through it.
        platform::resetService<platform::ProcessRunner>();
    }

    void darkModeTogglesAndBack()
    {
        const auto controls = platform::createLinuxSystemControls(address_);
        const QString before = colorScheme();
        // A quoted value shows that gsettings answered; an empty text would make the comparisons
        // below meaningless.
        QVERIFY2(before.startsWith('\''), qPrintable(before));
        const QString other = before == "'prefer-dark'" ? "'default'" : "'prefer-dark'";
        controls->toggleDarkMode();
        QCOMPARE(colorScheme(), other);
        controls->toggleDarkMode();
        // Leaving dark mode always gives 'default' here. A start at 'prefer-light' therefore goes
        // to 'prefer-dark' and then to 'default', not back to 'prefer-light'.
        QCOMPARE(colorScheme(), before == "'prefer-dark'" ? before : "'default'");
        QCOMPARE(takeLog(), QStringList{});
    }

    void lockAndSleepReachTheLoginManager_data()
    {
        QTest::addColumn<bool>("outside");
        QTest::addColumn<QStringList>("lockRequests");
        const QString lock = "Lock /org/freedesktop/login1/session/_31";
        QTest::newRow("in a session") << false << QStringList{"GetSessionByPID", lock};
        // Outside a session the lookup by process finds none, so one more request, for the session
        // named auto, comes before the same lock.
        QTest::newRow("outside a session") << true << QStringList{"GetSessionByPID", "GetSession auto", lock};
    }
    void lockAndSleepReachTheLoginManager()
    {
        QFETCH(bool, outside);
        QFETCH(QStringList, lockRequests);
        // The list is a member that outlives a data row, so requests of the row before must go.
        requests_.clear();
        QProcess login;
        QStringList args{address_};
        if (outside)
            args << "outside";
        login.start(QCoreApplication::applicationDirPath() + "/fake_login1", args);
        QVERIFY(login.waitForStarted());
        QTRY_VERIFY(login.canReadLine());
        // Reading this line here keeps it out of the recorded requests and holds back the calls
        // below until the fake is ready.
        QCOMPARE(login.readLine(), QByteArray("ready\n"));

        const auto controls = platform::createLinuxSystemControls(address_);
        controls->lockScreen();
        controls->sleep();
        // The one added is the suspend request: 3 lines in a session, 4 outside. Waiting for the
        // number first lets the next line compare the whole order at once.
        QTRY_COMPARE(requests(login).size(), lockRequests.size() + 1);
        QCOMPARE(requests_, lockRequests + QStringList{"Suspend true"});
        QCOMPARE(takeLog(), QStringList{});
        // The fake must be off the bus before withoutLoginManagerLogsOnce, which counts on finding
        // no login manager.
        login.terminate();
        login.waitForFinished();
    }

    // Without a login manager on the bus each request ends in one log line and nothing else.
    void withoutLoginManagerLogsOnce()
    {
        const auto controls = platform::createLinuxSystemControls(address_);
        controls->lockScreen();
        // takeLog also empties the log, so the count after sleep below starts from nothing.
        QCOMPARE(takeLog().size(), 1);
        controls->sleep();
        const QStringList log = takeLog();
        QCOMPARE(log.size(), 1);
        // Only the start is fixed; the reason after the colon is left open.
        QVERIFY2(log.first().startsWith("Pallavoro: sleep is not available: "), qPrintable(log.first()));
    }

private:
    // Moves the complete lines printed so far into requests_ and returns the whole list. A
    // half-written line stays in the process buffer for the next call, so this can be polled
    // without splitting a request.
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

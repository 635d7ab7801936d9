// The tiles' lights: which actions show one and when it is on, the readings made on the
// provider's worker and published on the main thread only when they change.
#include "actions/NowPlayingModel.h"
#include "actions/TileStateProvider.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Applications.h"
#include "platform/AudioDevices.h"
#include "platform/Bluetooth.h"
#include "platform/Services.h"
#include "platform/fake/FakeSystemControls.h"
#include "platform/fake/FakeWindowSystem.h"
#include "support/TestEnvironment.h"

#include <QMutex>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace {

// Every fake below notes whether it was ever called on the main thread.
std::atomic<bool> calledOnMainThread{false};
// Counts calls to noteThread(), not distinct threads. It is atomic like the flag above, because
// the fakes write it on the worker while the test reads it on the main thread.
std::atomic<int> readingThreads{0};
// The application object lives on the main thread, so its thread serves as the reference. The flag
// is never cleared: one call on the main thread is remembered until the check.
void noteThread()
{
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        calledOnMainThread = true;
    ++readingThreads;
}

// Stands in for the list of running applications. The test changes `running` on the main thread
// while the provider's worker looks paths up, so both sides go through the mutex.
class TestApplications final : public platform::Applications {
public:
    QString displayName(const QString&) override { return {}; }
    // The lookup matches the exact string. A tile path with dot components or a trailing slash is
    // therefore found only if the provider tidies it before asking.
    std::optional<platform::RunningApplication> runningInstance(const QString& path) override
    {
        noteThread();
        QMutexLocker lock(&mutex);
        ++asked;
        if (!running.contains(path))
            return std::nullopt;
        return platform::RunningApplication{42, path, QStringLiteral("app"), {}};
    }
    QMutex mutex;
    QSet<QString> running;
    int asked = 0;
};

// Plays the default output device. Setting the value sends no signal, so a case that wants an
// announcement has to emit defaultOutputChanged() itself.
class TestAudio final : public platform::AudioDevices {
public:
    QList<Device> devices() override { return {}; }
    std::optional<QString> defaultOutputUid() override
    {
        noteThread();
        QMutexLocker lock(&mutex);
        // Counted under the same lock as the value. The provider asks for the output once per
        // reading, so this number tells how many readings were made.
        ++reads;
        return uid;
    }
    void setDefaultOutput(const QString& value) override
    {
        QMutexLocker lock(&mutex);
        uid = value;
    }
    QMutex mutex;
    std::optional<QString> uid;
    int reads = 0;
};

// Hands out a copy of the list under the lock, so the worker can go through it while the test puts
// another list in place.
class TestBluetooth final : public platform::Bluetooth {
public:
    QList<Device> pairedDevices() override
    {
        noteThread();
        QMutexLocker lock(&mutex);
        return devices;
    }
    void connectDevice(const QString&) override {}
    void disconnectDevice(const QString&) override {}
    QMutex mutex;
    QList<Device> devices;
};

Tile launchTile(const QString& path)
{
    return Tile({}, TileIcon::automatic(), TileAction::launchApp(path));
}

// Fills the list up to nine tiles with empty ones. A list that already has nine or more comes back
// as it is.
Page page(QList<Tile> tiles)
{
    while (tiles.size() < 9)
        tiles.append(Tile());
    return tiles;
}

const QString terminal = QStringLiteral("/apps/terminal.desktop");
const QString editor = QStringLiteral("/apps/editor.desktop");
// A data row needs a value of the column's exact type. Passing std::nullopt directly would offer
// another type than std::optional<bool>.
std::optional<bool> noLight() { return std::nullopt; }

}  // namespace

// The table columns hold optionals, and each optional type needs its own declaration before it can
// be stored in a QVariant.
Q_DECLARE_METATYPE(std::optional<TileAction>)
Q_DECLARE_METATYPE(std::optional<bool>)

class TestTileState : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // The fakes belong to the service registry; these are borrowed pointers set once in
    // initTestCase(). No case resets the services, so the state one case leaves behind is what the
    // next one starts from.
    TestApplications* apps_ = nullptr;
    TestAudio* audio_ = nullptr;
    TestBluetooth* bluetooth_ = nullptr;
    platform::FakeWindowSystem* windows_ = nullptr;
    platform::FakeSystemControls* controls_ = nullptr;

    // There is one provider for the whole run. Its published values carry over from case to case,
    // which is why several cases restore what they changed.
    static TileStateProvider& provider() { return TileStateProvider::shared(); }

    // Takes the lock because the worker may be adding to the counter at the same moment.
    int audioReads()
    {
        QMutexLocker lock(&audio_->mutex);
        return audio_->reads;
    }
    void setRunning(const QSet<QString>& running)
    {
        QMutexLocker lock(&apps_->mutex);
        apps_->running = running;
    }
    // Changes only what the next reading will find. The provider learns of it through a poll,
    // refreshSoon() or an announcement.
    void setDefault(std::optional<QString> uid)
    {
        QMutexLocker lock(&audio_->mutex);
        audio_->uid = std::move(uid);
    }
    void setBluetooth(const QList<platform::Bluetooth::Device>& devices)
    {
        QMutexLocker lock(&bluetooth_->mutex);
        bluetooth_->devices = devices;
    }
    // Readings are applied in the order they were asked for: once the output UID that a
    // reading found shows, every earlier reading has been applied too.
    void pollUntilOutputIs(const std::optional<QString>& uid)
    {
        // The value is set before the reading is asked for, so that reading is bound to find it.
        // Pass a UID other than the published one: with the same one the wait ends at once and
        // says nothing about earlier readings.
        setDefault(uid);
        provider().refreshSoon();
        QTRY_COMPARE(provider().defaultOutputUID(), uid);
    }

private slots:
    // Installs the fakes before the provider is started, so its first reading already meets them,
    // then lights every kind of tile that has a light. lit() relies on this state.
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        auto apps = std::make_unique<TestApplications>();
        apps_ = apps.get();
        platform::installService<platform::Applications>(std::move(apps));
        auto audio = std::make_unique<TestAudio>();
        audio_ = audio.get();
        platform::installService<platform::AudioDevices>(std::move(audio));
        auto bluetooth = std::make_unique<TestBluetooth>();
        bluetooth_ = bluetooth.get();
        platform::installService<platform::Bluetooth>(std::move(bluetooth));
        auto windows = std::make_unique<platform::FakeWindowSystem>();
        windows_ = windows.get();
        platform::installService<platform::WindowSystem>(std::move(windows));
        auto controls = std::make_unique<platform::FakeSystemControls>();
        controls_ = controls.get();
        platform::installService<platform::SystemControls>(std::move(controls));
        NowPlayingModel::shared().setTileGate([] { return false; });

        TileStore::shared().setPageNames({std::nullopt});
        // Both tiles name the same application. The second path has a dot component, an x/.. pair
        // and a trailing slash, and comes down to the first one.
        TileStore::shared().setPages({page({launchTile(terminal), launchTile("/apps/./x/../terminal.desktop/")})});

        // Everything lit.
        setRunning({terminal});
        setDefault(QStringLiteral("pallavoro_sink_a"));
        // Covers three situations: connected, paired but not connected, and connected without an
        // address, which no tile could refer to.
        setBluetooth({{QStringLiteral("AA:BB:CC:DD:EE:FF"), QStringLiteral("Headphones"), true},
                      {QStringLiteral("11:22:33:44:55:66"), QStringLiteral("Keyboard"), false},
                      {QString(), QStringLiteral("No address"), true}});
        // Assigned as plain fields, which announces nothing. That is enough here because the first
        // reading comes after it.
        controls_->outputMuted = true;
        controls_->darkMode = true;
        NowPlayingModel::shared().setIsPlaying(true);

        // The spy is made before start(), so it also counts the first publication.
        QSignalSpy running(&provider(), &TileStateProvider::runningAppsChanged);
        provider().start();
        QVERIFY(provider().isStarted());
        // Nothing is read on the main thread, so nothing is known when start() returns.
        QCOMPARE(provider().runningApps(), QSet<QString>());
        // Read before control goes back to the event loop, so even a reading the worker has
        // already finished cannot have been applied yet.
        QCOMPARE(provider().defaultOutputUID(), std::nullopt);
        QTRY_COMPARE(provider().defaultOutputUID(), std::optional<QString>("pallavoro_sink_a"));
        QTRY_VERIFY(provider().isMusicPlaying());
        QTRY_COMPARE(running.count(), 1);
    }
    void cleanupTestCase()
    {
        // Writes a deck save that is still pending while env_ exists; env_ is destroyed with the
        // test object, after this function.
        TileStore::shared().flushPendingSave();
    }

    // Depends on initTestCase() having waited for a first reading. The count is checked as well,
    // since the flag alone would also stay false if no fake had ever been asked.
    void readingsStayOffTheMainThread()
    {
        QVERIFY(readingThreads > 0);
        QVERIFY(!calledOnMainThread);
    }

    // One table serves two cases: `lit` is expected while everything is on, `off` after
    // switchEverythingOff(). An empty optional means that the tile has no light at all, which
    // differs from false, a light that is off.
    void lit_data()
    {
        QTest::addColumn<std::optional<TileAction>>("action");
        QTest::addColumn<std::optional<bool>>("lit");
        QTest::addColumn<std::optional<bool>>("off");

        const auto on = std::optional(true);
        const auto offLight = std::optional(false);
        QTest::newRow("empty slot") << std::optional<TileAction>() << noLight() << noLight();
        QTest::newRow("application") << std::optional(TileAction::launchApp(terminal)) << on << offLight;
        QTest::newRow("application, trailing slash") << std::optional(TileAction::launchApp(terminal + "/")) << on << offLight;
        QTest::newRow("application, dot components") << std::optional(TileAction::launchApp("/apps/./x/../terminal.desktop")) << on << offLight;
        // The editor is running in neither state, so both columns expect a light that is off.
        QTest::newRow("application not running") << std::optional(TileAction::launchApp(editor)) << offLight << offLight;
        QTest::newRow("mute") << std::optional(TileAction::systemAction(SystemAction::muteToggle)) << on << offLight;
        QTest::newRow("dark mode") << std::optional(TileAction::systemAction(SystemAction::darkModeToggle)) << on << offLight;
        // These actions have no lasting state to show, so the tile gets no light instead of one
        // that is off.
        for (SystemAction action : {SystemAction::volumeUp, SystemAction::volumeDown, SystemAction::lockScreen,
                                    SystemAction::sleep, SystemAction::snapLeft, SystemAction::snapRight,
                                    SystemAction::snapFull, SystemAction::snapCentre})
            QTest::addRow("system action %d", int(action)) << std::optional(TileAction::systemAction(action)) << noLight() << noLight();
        // The device reports its address in capitals while the tile stores small letters.
        // Bluetooth addresses must match regardless of case.
        QTest::newRow("bluetooth") << std::optional(TileAction::connectBluetooth("aa:bb:cc:dd:ee:ff", "Headphones")) << on << offLight;
        QTest::newRow("bluetooth stored upper-case") << std::optional(TileAction::connectBluetooth("AA:BB:CC:DD:EE:FF", "Headphones")) << on << offLight;
        QTest::newRow("bluetooth not connected") << std::optional(TileAction::connectBluetooth("11:22:33:44:55:66", "Keyboard")) << offLight << offLight;
        QTest::newRow("audio output") << std::optional(TileAction::audioOutput("pallavoro_sink_a", "A")) << on << offLight;
        // In contrast to Bluetooth addresses, output UIDs are compared exactly, so a different
        // case is a different device.
        QTest::newRow("audio output, other case") << std::optional(TileAction::audioOutput("Pallavoro_Sink_A", "A")) << offLight << offLight;
        QTest::newRow("audio output, other device") << std::optional(TileAction::audioOutput("pallavoro_sink_b", "B")) << offLight << offLight;
        QTest::newRow("now playing") << std::optional(TileAction::nowPlaying()) << on << offLight;
        // The path is that of the running terminal, yet opening a file is not launching an
        // application, so no light appears.
        QTest::newRow("file") << std::optional(TileAction::openFile(terminal)) << noLight() << noLight();
        QTest::newRow("url") << std::optional(TileAction::openURL("https://example.org")) << noLight() << noLight();
        QTest::newRow("playlist") << std::optional(TileAction::playPlaylist("Mix")) << noLight() << noLight();
        QTest::newRow("album") << std::optional(TileAction::playAlbum("Album", "Artist")) << noLight() << noLight();
        QTest::newRow("shortcut") << std::optional(TileAction::runShortcut("Backup")) << noLight() << noLight();
        QTest::newRow("script") << std::optional(TileAction::runScript("true", false)) << noLight() << noLight();
        // The scene contains a launch of the running terminal but does not take over its light.
        // The folder row below checks the same for folders.
        QTest::newRow("scene") << std::optional(TileAction::sequence({TileAction::launchApp(terminal)})) << noLight() << noLight();
        QTest::newRow("snippet") << std::optional(TileAction::snippet("hello")) << noLight() << noLight();
        QTest::newRow("folder") << std::optional(TileAction::folder({launchTile(terminal)})) << noLight() << noLight();
    }
    // No waiting is needed: isActive() answers from values already published, and initTestCase()
    // returned only after they had arrived.
    void lit()
    {
        QFETCH(std::optional<TileAction>, action);
        QFETCH(std::optional<bool>, lit);
        QCOMPARE(provider().isActive(action), lit);
    }

    // The spies watch all five published values, while only the output is changed. The other four
    // must stay silent although every reading looks at them again.
    void publishedOnlyOnChange()
    {
        QSignalSpy running(&provider(), &TileStateProvider::runningAppsChanged);
        QSignalSpy bluetooth(&provider(), &TileStateProvider::connectedBluetoothChanged);
        QSignalSpy mute(&provider(), &TileStateProvider::isMutedChanged);
        QSignalSpy output(&provider(), &TileStateProvider::defaultOutputUIDChanged);
        QSignalSpy darkMode(&provider(), &TileStateProvider::isDarkModeChanged);
        // Two readings that find everything as it was, then one with a new output.
        windows_->activate(1);
        provider().refreshSoon();
        pollUntilOutputIs(QStringLiteral("pallavoro_sink_b"));
        QCOMPARE(output.count(), 1);
        // This zero means something because pollUntilOutputIs() returned only after the two
        // earlier readings had been applied as well.
        QCOMPARE(running.count() + bluetooth.count() + mute.count() + darkMode.count(), 0);
        // Puts back the output that the later cases start from.
        pollUntilOutputIs(QStringLiteral("pallavoro_sink_a"));
    }

    // Two requests in a row must not be merged into one. With 7 reads before, the counter has to
    // reach 9.
    void everyRefreshReadsOnce()
    {
        const int before = audioReads();
        provider().refreshSoon();
        provider().refreshSoon();
        QTRY_COMPARE(audioReads(), before + 2);
    }

    void startTwiceKeepsOneTimer()
    {
        provider().start();
        int polls = 0;
        // The poll timer is recognised among the provider's child timers by its interval alone. If
        // a second start() made another one, the count would be 2.
        for (const QTimer* timer : provider().findChildren<QTimer*>())
            polls += timer->interval() == TileStateProvider::pollIntervalMs ? 1 : 0;
        QCOMPARE(polls, 1);
    }

    void runningAppsFollowTheWindowsAndTheDeck()
    {
        // A new launch tile of a running application.
        setRunning({terminal, editor});
        // The editor is already running, but no tile on the deck launches it, so the provider has
        // not asked about it. value() is fine here because a launch action has a light, on or off.
        QVERIFY(!provider().isActive(TileAction::launchApp(editor)).value());
        auto& store = TileStore::shared();
        store.setPages({page({launchTile(terminal), launchTile(editor)})});
        QTRY_VERIFY(provider().isActive(TileAction::launchApp(editor)).value());
        // A quit behind other windows: only the window list changes.
        setRunning({editor});
        // Emitted by hand without changing the focus, so the window list is the only hint that an
        // application has quit.
        emit windows_->windowListChanged();
        QTRY_VERIFY(!provider().isActive(TileAction::launchApp(terminal)).value());
        QVERIFY(provider().isActive(TileAction::launchApp(editor)).value());
        // A launch: the new window takes the focus.
        setRunning({terminal});
        // Activating a window stands for the new application coming to the front, which must also
        // lead to a fresh reading.
        windows_->activate(3);
        QTRY_VERIFY(provider().isActive(TileAction::launchApp(terminal)).value());
    }

    // Window changes come in bursts: they ask the applications again, but the deck's launch
    // tiles are gathered only when the deck changes.
    void windowChangesDoNotWalkTheDeck()
    {
        QSignalSpy applied(&provider(), &TileStateProvider::readingApplied);
        const int builds = provider().launchPathBuilds();
        for (int i = 0; i < 5; ++i) {
            // The count is taken before the signal and waited for after it. Each of the five
            // changes is thus followed by a reading of its own before the next one comes.
            const qsizetype before = applied.count();
            emit windows_->windowListChanged();
            QTRY_VERIFY(applied.count() > before);
        }
        // Five readings have been applied by now, so an unchanged count shows that they reused the
        // gathered launch paths.
        QCOMPARE(provider().launchPathBuilds(), builds);
        setRunning({editor});
        TileStore::shared().setPages({page({launchTile(editor)})});
        QTRY_VERIFY(provider().isActive(TileAction::launchApp(editor)).value());
        // Changing the deck gathers the paths once more, and only once. The focus change that
        // follows must leave the count there.
        QCOMPARE(provider().launchPathBuilds(), builds + 1);
        const qsizetype before = applied.count();
        emit windows_->activeWindowChanged();
        QTRY_VERIFY(applied.count() > before);
        QCOMPARE(provider().launchPathBuilds(), builds + 1);
        // Back to the deck the next cases expect.
        setRunning({terminal});
        TileStore::shared().setPages({page({launchTile(terminal), launchTile(editor)})});
        QTRY_VERIFY(provider().isActive(TileAction::launchApp(terminal)).value());
        QVERIFY(!provider().isActive(TileAction::launchApp(editor)).value());
    }

    // With the poll stopped, only the services' announcements can move the lights.
    void announcementsAreReadAtOnce()
    {
        // Looks for the provider's poll timer by its interval, as startTwiceKeepsOneTimer() does.
        QTimer* poll = nullptr;
        for (QTimer* timer : provider().findChildren<QTimer*>()) {
            if (timer->interval() == TileStateProvider::pollIntervalMs)
                poll = timer;
        }
        QVERIFY(poll);
        // With the timer running, a change could show up through a regular poll and hide a missing
        // connection to a service's signal.
        poll->stop();
        const auto mute = TileAction::systemAction(SystemAction::muteToggle);
        const auto dark = TileAction::systemAction(SystemAction::darkModeToggle);
        const auto output = TileAction::audioOutput("pallavoro_sink_b", "B");
        const auto app = TileAction::launchApp(editor);
        // The lights must be on before they are switched off below, otherwise the waits would
        // succeed at once without any announcement.
        QVERIFY(provider().isActive(mute).value());
        QVERIFY(provider().isActive(dark).value());

        // Uses the setter, not the field as in initTestCase(): with the poll stopped, the change
        // has to be announced to be noticed.
        controls_->setOutputMuted(false);
        QTRY_VERIFY(!provider().isActive(mute).value());
        controls_->setDarkMode(false);
        QTRY_VERIFY(!provider().isActive(dark).value());
        setDefault(QStringLiteral("pallavoro_sink_b"));
        // setDefault() only stores the value; this signal is what makes the provider read it.
        emit audio_->defaultOutputChanged();
        QTRY_VERIFY(provider().isActive(output).value());
        // A window that changes its class becomes another application's.
        QVERIFY(!provider().isActive(app).value());
        setRunning({terminal, editor});
        emit windows_->windowDetailsChanged();
        QTRY_VERIFY(provider().isActive(app).value());
        setRunning({terminal});
        emit windows_->windowDetailsChanged();
        QTRY_VERIFY(!provider().isActive(app).value());

        // Restores the muted, dark and first-output state for the cases that follow, then restarts
        // the poll.
        controls_->setOutputMuted(true);
        controls_->setDarkMode(true);
        pollUntilOutputIs(QStringLiteral("pallavoro_sink_a"));
        QTRY_VERIFY(provider().isActive(mute).value() && provider().isActive(dark).value());
        poll->start();
    }

    // The playing state does not come from the worker's readings. It is passed on whenever the
    // model delivers it, so a signal is expected even though the value was already true.
    void musicPlaybackIsMirroredAsDelivered()
    {
        QSignalSpy playing(&provider(), &TileStateProvider::isMusicPlayingChanged);
        NowPlayingModel::shared().setIsPlaying(true);
        // Nothing may arrive within the call itself. The signal comes once the event loop runs,
        // which the next line lets happen.
        QCOMPARE(playing.count(), 0);
        QTRY_COMPARE(playing.count(), 1);
        QVERIFY(provider().isMusicPlaying());
    }

    // This is a step as much as a case. Qt Test runs the slots in the order they are declared, so
    // it has to stay after the cases that need the lights on and directly before off(), which
    // would fail without it.
    void switchEverythingOff()
    {
        setRunning({});
        setBluetooth({});
        // Plain field writes announce nothing. The reading requested through pollUntilOutputIs()
        // picks them up.
        controls_->outputMuted = false;
        controls_->darkMode = false;
        NowPlayingModel::shared().setIsPlaying(false);
        windows_->activate(4);
        // The missing output doubles as the marker: once it shows, the readings asked for before
        // it have been applied too.
        pollUntilOutputIs(std::nullopt);
        // Waited for separately, because playback reaches the provider by another way than the
        // readings do.
        QTRY_VERIFY(!provider().isMusicPlaying());
        QTRY_COMPARE(provider().runningApps(), QSet<QString>());
    }

    // Reuses the rows of lit(), so each action is checked in both states; only the other column is
    // fetched.
    void off_data() { lit_data(); }
    void off()
    {
        QFETCH(std::optional<TileAction>, action);
        QFETCH(std::optional<bool>, off);
        QCOMPARE(provider().isActive(action), off);
    }
};

QTEST_MAIN(TestTileState)
#include "tst_tilestate.moc"

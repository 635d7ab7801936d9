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
#include "platform/fake/FakeBluetooth.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>

namespace {

std::atomic<int> readsOffMain{0};
std::atomic<int> readsOnMain{0};
void noteThread()
{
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
    QList<platform::RunningApplication> runningApplications() override { return real_->runningApplications(); }
    std::optional<platform::RunningApplication> frontmostApplication() override { return real_->frontmostApplication(); }
    void activate(const platform::RunningApplication& app) override { real_->activate(app); }

private:
    std::unique_ptr<platform::Applications> real_ = platform::Applications::createDefault();
};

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

bool run(const QString& program, const QStringList& arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

Page page(QList<Tile> tiles)
{
    while (tiles.size() < 9)
        tiles.append(Tile());
    return tiles;
}

const QString sinkA = QStringLiteral("pallavoro_sink_a");
const QString sinkB = QStringLiteral("pallavoro_sink_b");

}  // namespace

class TileStateDesktopTest : public QObject {
    Q_OBJECT

    TestEnvironment env_;
    QTemporaryDir entries_;
    QString entryPath_;

    static TileStateProvider& provider() { return TileStateProvider::shared(); }
    bool lit(const TileAction& action) const { return provider().isActive(action).value_or(false); }

private slots:
    void initTestCase()
    {
        platform::installService<platform::Applications>(std::make_unique<WatchedApplications>());
        platform::installService<platform::AudioDevices>(std::make_unique<WatchedAudio>());
        platform::installService<platform::SystemControls>(std::make_unique<WatchedControls>());
        platform::installService<platform::Bluetooth>(std::make_unique<platform::FakeBluetooth>());

        QVERIFY(entries_.isValid());
        entryPath_ = entries_.filePath(QStringLiteral("lit-window.desktop"));
        QFile entry(entryPath_);
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Lit Window\nExec="
                    + QCoreApplication::applicationDirPath().toUtf8() + "/test_window \"Lit window\"\n");
        entry.close();

        QVERIFY(run("pactl", {"set-default-sink", sinkA}));
        QVERIFY(run("pactl", {"set-sink-mute", sinkA, "0"}));
        TileStore::shared().setPageNames({std::nullopt});
        TileStore::shared().setPages({page({Tile({}, TileIcon::automatic(), TileAction::launchApp(entryPath_))})});
        provider().start();
    }
    void cleanupTestCase()
    {
        run("pactl", {"set-default-sink", sinkA});
        run("pactl", {"set-sink-mute", sinkA, "0"});
        TileStore::shared().flushPendingSave();
    }

    void desktopEntryLightsWhileItsProgramRuns()
    {
        // The stored path is not written the way the entry's own path is.
        const TileAction tile = TileAction::launchApp(entries_.path() + "/./lit-window.desktop/");
        QVERIFY(!lit(tile));
        QProcess program;
        program.start(QCoreApplication::applicationDirPath() + "/test_window", {"Lit window"});
        QVERIFY(program.waitForStarted(5000));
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
        QVERIFY(!lit(b));
        QVERIFY(run("pactl", {"set-default-sink", sinkB}));
        provider().refreshSoon();
        QTRY_VERIFY(lit(b));
        QVERIFY(!lit(a));
        QVERIFY(run("pactl", {"set-default-sink", sinkA}));
        provider().refreshSoon();
        QTRY_VERIFY(lit(a));
    }

    void muteAndDarkModeFollowTheDesktop()
    {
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

    void noReadingOnTheMainThread()
    {
        QVERIFY(readsOffMain > 0);
        QCOMPARE(readsOnMain.load(), 0);
    }
};

QTEST_MAIN(TileStateDesktopTest)
#include "tst_tilestate.moc"

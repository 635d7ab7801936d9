// The settings window in the X11 session: activation under the window manager, the shortcut
// recorder with keys typed by xdotool (and another client holding one), the login item, and a
// picture of each tab.
#include "ToolProcess.h"

#include "actions/DeckHotKeys.h"
#include "actions/HotKeyCenter.h"
#include "app/DesktopPanelController.h"
#include "app/HookWiring.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsWindowController.h"
#include "settings/ShortcutRecorder.h"
#include "settings/StyleTab.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QPushButton>
#include <QTest>

// Works the settings window as the active window of a real session. Widgets are clicked from
// inside the process, but keys are typed by xdotool, so they pass through the X server and meet
// real key grabs. initTestCase wires the hooks and registers the deck's hot keys with actions that
// only count toggles and collect pop-outs, which shows where a typed combination ended up. The
// window, the settings and the registrations are shared, so the tests run in order and a shortcut
// recorded in one is still set in the next.
class TestDesktopSettings : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> env;
    // Counts over the whole run; the recorder test relies on no toggle having happened before it.
    int toggles = 0;
    QList<DeckStyle> popOuts;

    SettingsWindow* window() { return SettingsWindowController::window(); }
    // Null if the page at that index is not a StyleTab; callers use the result unchecked.
    StyleTab* styleTab() { return qobject_cast<StyleTab*>(window()->page(SettingsWindow::styleTab)); }

private slots:
    void initTestCase()
    {
        env = std::make_unique<TestEnvironment>();
        // The settings reach the deck's window as in the run.
        HookWiring::install();
        platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
        TileStore::shared();
        // The actions are set before the keys are registered, so no key can fire without a
        // receiver.
        DeckHotKeys::setActions({[this] { ++toggles; }, [this](DeckStyle style) { popOuts.append(style); }, {}, {}});
        DeckHotKeys::startPopOutTriggers();
        DeckHotKeys::registerAll();
        // Fails here, before any other test, if the toggle key could not be taken, for instance
        // because another client holds it.
        QVERIFY(HotKeyCenter::shared().isRegistered(DeckHotKeys::toggleId));
    }
    // The actions capture this object, so they are dropped before it goes away.
    void cleanupTestCase() { DeckHotKeys::setActions({}); }

    void showActivatesTheWindow()
    {
        SettingsWindowController::show();
        QVERIFY(QTest::qWaitForWindowActive(window(), 10000));
        // Behind another window, then shown again: it comes forward and takes the focus.
        QWidget other;
        other.setWindowTitle(QStringLiteral("other"));
        other.resize(300, 200);
        other.show();
        other.activateWindow();
        // The other window must truly have the focus first; otherwise the settings window would
        // just have kept it and the last check would say nothing.
        QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), 10000);
        SettingsWindowController::show();
        QTRY_VERIFY_WITH_TIMEOUT(window()->isActiveWindow(), 10000);
    }

    void recordsWithTheDesktopKeys()
    {
        window()->select(SettingsWindow::styleTab);
        SettingsWindowController::show();
        QVERIFY(QTest::qWaitForWindowActive(window(), 10000));
        ShortcutRecorder* recorder = styleTab()->orbitRecorder();
        QTest::mouseClick(recorder->button(), Qt::LeftButton);
        QVERIFY(recorder->isRecording());
        // The deck's own keys are released while recording, so that they reach the recorder as
        // plain key presses instead of running the deck.
        QVERIFY(!HotKeyCenter::shared().isRegistered(DeckHotKeys::toggleId));

        // The deck's own combination is refused and does not toggle the deck.
        QVERIFY(xdotool({"key", "ctrl+alt+space"}));
        QTRY_COMPARE_WITH_TIMEOUT(recorder->message(), QStringLiteral("Ctrl+Alt+Space and Ctrl+Alt+1 to 9 already run the deck."), 5000);
        // Checked after the message has arrived, so the key press is known to have been handled by
        // then.
        QCOMPARE(toggles, 0);

        QVERIFY(xdotool({"key", "ctrl+alt+o"}));
        // A refused combination leaves the recorder running; only an accepted one ends the
        // recording, so no second click is needed.
        QTRY_VERIFY_WITH_TIMEOUT(!recorder->isRecording(), 5000);
        QCOMPARE(DeckSettings::shared().orbitShortcut(), (KeyCombo{31, 0x1800}));
        const QString stored = env->defaults().value(QStringLiteral("orbitShortcut")).toString();
        // The stored text holds decimal numbers, so 0x1800 is looked for as 6144.
        QVERIFY2(stored.contains("31") && stored.contains(QString::number(0x1800)), qPrintable(stored));
        QCOMPARE(recorder->button()->text(), QStringLiteral("Ctrl+Alt+O"));

        // Afterwards the deck's key works again.
        QVERIFY(HotKeyCenter::shared().isRegistered(DeckHotKeys::toggleId));
        QVERIFY(xdotool({"key", "ctrl+alt+space"}));
        QTRY_COMPARE_WITH_TIMEOUT(toggles, 1, 5000);
        QVERIFY(HotKeyCenter::shared().isRegistered(DeckHotKeys::orbitId));
        // The recorded shortcut pops the orbit out.
        QVERIFY(xdotool({"key", "ctrl+alt+o"}));
        // The list has exactly one entry, so typing the same keys during the recording popped
        // nothing out.
        QTRY_COMPARE_WITH_TIMEOUT(popOuts, QList<DeckStyle>{DeckStyle::orbit}, 5000);
    }

    void pageNameReachesTheTilesFile()
    {
        window()->select(SettingsWindow::layoutTab);
        SettingsWindowController::show();
        QVERIFY(QTest::qWaitForWindowActive(window(), 10000));
        auto* field = window()->page(SettingsWindow::layoutTab)->findChild<QLineEdit*>("pageName0");
        QVERIFY(field);
        QTest::mouseClick(field, Qt::LeftButton);
        // xdotool types into whatever has the focus, so the field must have it before the first
        // letter.
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(xdotool({"type", "--delay", "20", "Errands"}));
        // Leaving the field with Tab finishes the edit; the name is looked for in the store after
        // that.
        QVERIFY(xdotool({"key", "Tab"}));
        QTRY_COMPARE_WITH_TIMEOUT(TileStore::shared().pageName(0), QStringLiteral("Errands"), 5000);
        // The file may be written later than the store changes, so each try opens and reads it
        // anew.
        QTRY_VERIFY_WITH_TIMEOUT(
            [] {
                QFile file(TileStore::tilesFile());
                return file.open(QIODevice::ReadOnly) && file.readAll().contains("Errands");
            }(),
            5000);
    }

    void heldElsewhereIsStoredAndReported()
    {
        ToolProcess holder;
        // The holder takes code 35 with modifiers 6144, the pair that Ctrl+Alt+P is expected to be
        // stored as below.
        QVERIFY(holder.start(QStringLiteral("hotkey_holder"), {QStringLiteral("35:%1").arg(0x1800)}));
        // Waits for the holder's report, or the recorder could be quicker than the grab and find
        // the combination free.
        QVERIFY(!holder.waitForLine("grabbed 1").isEmpty());
        SettingsWindowController::show();
        QVERIFY(QTest::qWaitForWindowActive(window(), 10000));
        ShortcutRecorder* recorder = styleTab()->orbitRecorder();
        QTest::mouseClick(recorder->button(), Qt::LeftButton);
        QVERIFY(recorder->isRecording());
        // The window holds the keyboard, so the held combination reaches the recorder.
        QVERIFY(xdotool({"key", "ctrl+alt+p"}));
        QTRY_VERIFY_WITH_TIMEOUT(!recorder->isRecording(), 5000);
        // A combination held by another client is still stored; the recorder only adds the
        // message.
        QCOMPARE(DeckSettings::shared().orbitShortcut(), (KeyCombo{35, 0x1800}));
        QCOMPARE(recorder->message(), QStringLiteral("Another app already uses Ctrl+Alt+P."));
    }

    void launchAtLoginWritesTheAutostartEntry()
    {
        window()->select(SettingsWindow::generalTab);
        // Without XDG_CONFIG_HOME the XDG rules put the configuration in .config under the home
        // folder.
        const QString entry = qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + "/.config")
                              + QStringLiteral("/autostart/pallavoro.desktop");
        // Removes an entry left by an earlier run, so that the switch starts off and the file
        // found later is new.
        QFile::remove(entry);
        auto* toggle = window()->page(SettingsWindow::generalTab)->findChild<SettingsForm::Switch*>("launchAtLogin");
        QVERIFY(!toggle->isChecked());
        toggle->click();
        // No polling here: the file must exist as soon as click() returns, and be gone just as
        // directly after the second click.
        QVERIFY(QFile::exists(entry));
        QVERIFY(toggle->isChecked());
        toggle->click();
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!toggle->isChecked());
    }

    void resetPutsThePanelInTheCorner()
    {
        DesktopPanelController& panel = DesktopPanelController::shared();
        panel.showPanel();
        QWidget* deck = panel.window();
        QVERIFY(deck);
        QVERIFY(QTest::qWaitForWindowExposed(deck));
        // Moves the deck away from the corner first, so that the reset has something to change.
        deck->move(40, 40);
        QTRY_COMPARE(deck->pos(), QPoint(40, 40));
        window()->select(SettingsWindow::generalTab);
        window()->page(SettingsWindow::generalTab)->findChild<QPushButton*>("resetPosition")->click();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QSizeF expanded = panel.expandedSize();
        // right() is the last inner column, so 1 is added to get the edge: in a work area 1280
        // wide from 0 the deck's right edge must be at 1279 + 1 - 32 = 1248.
        QTRY_COMPARE(deck->geometry().right() + 1, available.right() + 1 - 32);
        // The top follows from the expanded height, not the present one: with an area 800 high and
        // an expanded height of 400 it is 800 - 32 - 400 = 368.
        QCOMPARE(deck->geometry().top(), available.bottom() + 1 - 32 - int(expanded.height()));
        // Where the window manager put it (xwininfo's absolute corner).
        QProcess info;
        info.start("xwininfo", {"-id", QString::number(deck->winId())});
        QVERIFY(info.waitForFinished(5000));
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        // xwininfo prints two spaces after the colon, and the search text has to match them.
        QVERIFY2(text.contains(QStringLiteral("Absolute upper-left X:  %1").arg(deck->geometry().left())), qPrintable(text));
        // The reset must also leave a stored frame, not just move the window.
        QVERIFY(env->defaults().value(DesktopPanelController::frameKey).isValid());
    }

    void pictures()
    {
        const QString out = qEnvironmentVariable("PALLAVORO_SHOTS");
        // The pictures are optional, so a run without the folder skips this test rather than
        // failing.
        if (out.isEmpty())
            QSKIP("PALLAVORO_SHOTS names no folder for the pictures");
        SettingsWindowController::show();
        for (int tab = 0; tab < 5; ++tab) {
            window()->select(tab);
            // Lets the newly chosen tab lay itself out and paint before it is grabbed.
            QTest::qWait(300);
            // grab() renders the widget itself, so the window manager's frame is not in the
            // picture. The files are numbered 0 to 4 by tab.
            window()->grab().save(QStringLiteral("%1/desktop_settings_%2.png").arg(out).arg(tab));
        }
    }
};

QTEST_MAIN(TestDesktopSettings)
#include "tst_settingswindow.moc"

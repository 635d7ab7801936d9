// Global hot keys on a real X server, with keys typed by xdotool and a second X client
// (tests/tools/hotkey_holder) competing for them.
#include "ToolProcess.h"

#include "actions/DeckHotKeys.h"
#include "actions/HotKeyCenter.h"
#include "model/DeckOptions.h"
#include "model/DeckSettings.h"
#include "model/KeyCombo.h"
#include "model/TileStore.h"
#include "platform/HotKeys.h"
#include "platform/Services.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>
#include <QTest>

namespace {
constexpr quint32 controlOption = 0x1800;
constexpr quint32 space = 49;
constexpr quint32 escape = 53;
constexpr quint32 keyO = 31;
}  // namespace

// The deck's callbacks write short texts to calls_, and the cases compare that log, while cases
// that register keys directly count in local variables. Keys are typed by xdotool, so presses
// arrive through the event loop and are awaited with QTRY_COMPARE.
class TestDesktopHotKeys : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // What the deck's actions were asked to do, in order. init() empties it, so a case compares
    // the whole list.
    QList<QString> calls_;

    // Builds the argument form the hotkey_holder tool takes, both numbers in decimal: combo(31,
    // 0x1800) gives "31:6144".
    static QString combo(quint32 keyCode, quint32 modifiers) { return QStringLiteral("%1:%2").arg(keyCode).arg(modifiers); }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        // The four callbacks are positional: toggle, pop out, open folder, run. They capture this,
        // so cleanupTestCase() replaces them before the test object goes away.
        DeckHotKeys::setActions({
            [this] { calls_.append("toggle"); },
            [this](DeckStyle style) { calls_.append(style == DeckStyle::orbit ? "popOut orbit" : "popOut fullScreen"); },
            [this](const TileAddress& a) { calls_.append(QStringLiteral("openFolder %1").arg(a.index)); },
            [this](const TileAction& action) { calls_.append("run " + action.urlString); },
        });
    }
    void init()
    {
        platform::resetService<platform::HotKeys>();
        QVERIFY(HotKeyCenter::shared().isAvailable());
        DeckSettings::shared().setOrbitShortcut(std::nullopt);
        DeckSettings::shared().setFullScreenShortcut(std::nullopt);
        // Order matters: events still queued from the previous case or from the two setters are
        // delivered first, and the log is emptied afterwards, so nothing late from them counts in
        // the new case.
        QCoreApplication::processEvents();
        calls_.clear();
    }
    void cleanup()
    {
        // The center is shared by the whole process and many handlers capture a test function's
        // local variables by reference, so they must not survive into the next case. Qt Test calls
        // this after a failed case too. Ids a case never registered are passed as well. 1 to 9 are
        // the digits, 100 is the toggle, 200 Escape and 300 the orbit shortcut.
        for (quint32 id : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 100u, 200u, 300u, 301u})
            HotKeyCenter::shared().unregister(id);
    }
    void cleanupTestCase() { DeckHotKeys::setActions({}); }

    void pressReachesTheHandlerOnce_data()
    {
        QTest::addColumn<QString>("locks");
        QTest::newRow("no locks") << QString();
        QTest::newRow("caps lock") << QStringLiteral("Caps_Lock");
        QTest::newRow("num lock") << QStringLiteral("Num_Lock");
    }
    void pressReachesTheHandlerOnce()
    {
        // A lock key adds its own modifier bit to an X key event, so a grab for exactly ctrl+alt
        // would miss the press while a lock is on. The rows check that locks are ignored.
        QFETCH(QString, locks);
        int toggles = 0;
        QVERIFY(HotKeyCenter::shared().register_(100, space, controlOption, [&] { ++toggles; }));
        if (!locks.isEmpty())
            QVERIFY(xdotool({"key", locks}));
        QVERIFY(xdotool({"key", "ctrl+alt+space"}));
        // The second press switches the lock off again, since its state belongs to the X server
        // and would carry over into later cases.
        if (!locks.isEmpty())
            QVERIFY(xdotool({"key", locks}));
        QTRY_COMPARE(toggles, 1);
        // Other modifiers, or none, are not the combination.
        QVERIFY(xdotool({"key", "ctrl+alt+shift+space", "space", "ctrl+space"}));
        // That nothing happens cannot be polled for, so a fixed wait gives a wrong match time to
        // show up before the count is compared again.
        QTest::qWait(100);
        QCOMPARE(toggles, 1);
    }

    void heldCombinationFiresOnce()
    {
        int toggles = 0;
        QVERIFY(HotKeyCenter::shared().register_(100, space, controlOption, [&] { ++toggles; }));
        // The key stays down long enough for the server to repeat it. The held press must count
        // once and the separate press after it once more, hence 2; a counted repeat would push the
        // total past that.
        QVERIFY(xdotool({"keydown", "ctrl+alt+space"}));
        QTest::qWait(900);  // past the server's auto-repeat delay (660 ms)
        QVERIFY(xdotool({"keyup", "ctrl+alt+space"}));
        QVERIFY(xdotool({"key", "ctrl+alt+space"}));
        QTRY_COMPARE(toggles, 2);
        // QTRY_COMPARE returns as soon as the count is 2, so a late extra press is given time to
        // arrive before the second comparison.
        QTest::qWait(50);
        QCOMPARE(toggles, 2);
    }

    void digitKeysByPosition()
    {
        // The nine digit keys' codes: 1 2 3 4 5 6 7 8 9.
        const quint32 codes[] = {18, 19, 20, 21, 23, 22, 26, 28, 25};
        QList<int> fired;
        // The codes do not rise with the digits: 5 is 23 but 6 is 22, and 9 is 25 after 28 for 8.
        // The handler captures n by value because it runs after the loop has ended, and the digit
        // doubles as the id.
        for (int n = 1; n <= 9; ++n)
            QVERIFY(HotKeyCenter::shared().register_(quint32(n), codes[n - 1], controlOption, [&fired, n] { fired.append(n); }));
        QVERIFY(xdotool({"key", "ctrl+alt+1", "ctrl+alt+5", "ctrl+alt+6", "ctrl+alt+9"}));
        QTRY_COMPARE(fired, (QList<int>{1, 5, 6, 9}));
        for (quint32 n = 1; n <= 9; ++n)
            HotKeyCenter::shared().unregister(n);
    }

    void keyHeldByAnotherClientIsRefused()
    {
        ToolProcess holder;
        QVERIFY(holder.start("hotkey_holder", {QStringLiteral("%1:%2").arg(keyO).arg(controlOption)}));
        // Waiting for this line settles the race: the other client owns the key before the center
        // asks for it. The number is the position of the argument, counted from 1.
        QCOMPARE(holder.waitForLine("grabbed"), QStringLiteral("grabbed 1"));
        int runs = 0;
        // A refused registration returns false and leaves no entry behind, so the id does not
        // count as registered.
        QVERIFY(!HotKeyCenter::shared().register_(300, keyO, controlOption, [&] { ++runs; }));
        QVERIFY(!HotKeyCenter::shared().isRegistered(300));
        QVERIFY(xdotool({"key", "ctrl+alt+o"}));
        QCOMPARE(holder.waitForLine("pressed"), QStringLiteral("pressed 1"));
        QCOMPARE(runs, 0);
    }

    void unregisteredKeyCanBeTakenByAnotherClient()
    {
        int runs = 0;
        QVERIFY(HotKeyCenter::shared().register_(100, space, controlOption, [&] { ++runs; }));
        QVERIFY(HotKeyCenter::shared().register_(200, escape, 0, [&] { ++runs; }));
        // One key is given up and one kept. The holder then gets its first argument and is refused
        // its second, which shows that unregister() releases the grab on the server for that id
        // alone.
        HotKeyCenter::shared().unregister(100);
        ToolProcess holder;
        QVERIFY(holder.start("hotkey_holder", {QStringLiteral("%1:%2").arg(space).arg(controlOption),
                                               QStringLiteral("%1:0").arg(escape)}));
        QCOMPARE(holder.waitForLine("grabbed"), QStringLiteral("grabbed 1"));
        QCOMPARE(holder.waitForLine("refused"), QStringLiteral("refused 2"));
        QVERIFY(xdotool({"key", "ctrl+alt+space"}));
        QCOMPARE(holder.waitForLine("pressed"), QStringLiteral("pressed 1"));
        QVERIFY(xdotool({"key", "Escape"}));
        // Both handlers raise the same counter, so 1 means that Escape ran its handler and the
        // released ctrl+alt+space did not.
        QTRY_COMPARE(runs, 1);
    }

    void pressRunsOnALaterTurnAndNotAfterUnregister()
    {
        int runs = 0;
        QVERIFY(HotKeyCenter::shared().register_(2, 19, controlOption, [&] { ++runs; }));
        // The spy watches the platform service beneath the center, which lets the case stop
        // between the arrival of the press and the run of the handler.
        QSignalSpy pressed(&platform::service<platform::HotKeys>(), &platform::HotKeys::pressed);
        QVERIFY(xdotool({"key", "ctrl+alt+2"}));
        // Dispatching the X event only schedules the handler; unregistering before it runs
        // drops it.
        QVERIFY(pressed.wait(5000));
        HotKeyCenter::shared().unregister(2);
        // Gives the event loop the turns in which the scheduled handler would have run.
        QTest::qWait(50);
        QCOMPARE(runs, 0);
    }

    // --- The deck's keys ---

    void deckToggleFromAnywhere()
    {
        DeckHotKeys::registerAll();
        QVERIFY(xdotool({"key", "ctrl+alt+space"}));
        QTRY_COMPARE(calls_, QList<QString>{"toggle"});
    }

    void digitKeysRunTheCurrentPagesTiles()
    {
        Page first(9);
        first[0] = Tile({}, {}, TileAction::openURL("https://elsewhere.example"));
        Page current(9);
        // Digits count from 1 and tiles from 0. Tiles 0, 2, 4, 5 and 8 get the addresses 1, 3, 5,
        // 6 and 9; tile 6 is a folder, so digit 7 logs "openFolder 6". Tiles 1, 3 and 7 stay
        // empty, and digits 2, 4 and 8 must log nothing.
        for (int i : {0, 2, 4, 5, 8})
            current[i] = Tile({}, {}, TileAction::openURL(QStringLiteral("https://%1.example").arg(i + 1)));
        current[6] = Tile({}, {}, TileAction::folder({}));
        auto& store = TileStore::shared();
        store.setPageNames({std::nullopt, std::nullopt});
        store.setPages({first, current});
        store.setCurrentPage(1);
        DeckHotKeys::registerAll();
        QVERIFY(xdotool({"key", "ctrl+alt+1", "ctrl+alt+2", "ctrl+alt+3", "ctrl+alt+4", "ctrl+alt+5",
                         "ctrl+alt+6", "ctrl+alt+7", "ctrl+alt+8", "ctrl+alt+9"}));
        QTRY_COMPARE(calls_, (QList<QString>{"run https://1.example", "run https://3.example", "run https://5.example",
                                             "run https://6.example", "openFolder 6", "run https://9.example"}));
    }

    void popOutShortcutHeldElsewhereIsUnavailableUntilCleared()
    {
        const KeyCombo orbit{keyO, controlOption};
        // Adding 0x200 to the mask makes this the combination typed below as ctrl+alt+shift+f.
        const KeyCombo fullScreen{3 /* F */, controlOption | 0x200};
        auto holder = std::make_unique<ToolProcess>();
        QVERIFY(holder->start("hotkey_holder", {combo(orbit.keyCode, orbit.modifiers)}));
        QCOMPARE(holder->waitForLine("grabbed"), QStringLiteral("grabbed 1"));
        DeckSettings::shared().setOrbitShortcut(orbit);
        DeckSettings::shared().setFullScreenShortcut(fullScreen);
        // The first application of the shortcuts is finished when this returns, so unavailable()
        // can be read at once. Later changes of the settings are picked up through the event loop
        // and need QTRY.
        DeckHotKeys::startPopOutTriggers();
        // Only the orbit shortcut, id 300, is refused. The full screen one must still register and
        // fire.
        QCOMPARE(DeckHotKeys::unavailable(), QSet<quint32>{300});
        QVERIFY(xdotool({"key", "ctrl+alt+o", "ctrl+alt+shift+f"}));
        QCOMPARE(holder->waitForLine("pressed"), QStringLiteral("pressed 1"));
        QTRY_COMPARE(calls_, QList<QString>{"popOut fullScreen"});
        // Clearing the shortcut empties the list (the settings watch applies it).
        DeckSettings::shared().setOrbitShortcut(std::nullopt);
        QTRY_VERIFY(DeckHotKeys::unavailable().isEmpty());
        // Once the other program lets go, the same shortcut works.
        holder.reset();
        // The setting was cleared above, so storing the same combination again is a change that
        // the watch sees, and the key is tried anew.
        DeckSettings::shared().setOrbitShortcut(orbit);
        QTRY_VERIFY(HotKeyCenter::shared().isRegistered(300));
        QVERIFY(DeckHotKeys::unavailable().isEmpty());
        QVERIFY(xdotool({"key", "ctrl+alt+o"}));
        QTRY_COMPARE(calls_, (QList<QString>{"popOut fullScreen", "popOut orbit"}));
    }

    void suspendForRecordingFreesTheKeysButNotEscape()
    {
        DeckHotKeys::registerAll();
        DeckSettings::shared().setOrbitShortcut(KeyCombo{keyO, controlOption});
        QCoreApplication::processEvents();  // the settings watch of an earlier case, if any
        // Applied by hand because the settings watch runs only if an earlier case started it; this
        // way the case also works when run alone.
        DeckHotKeys::applyPopOutShortcuts();
        QVERIFY(HotKeyCenter::shared().isRegistered(300));
        QVERIFY(HotKeyCenter::shared().register_(200, escape, 0, [this] { calls_.append("escape"); }));
        // Releases the toggle, the digits and the orbit shortcut, but leaves id 200, so Escape
        // still reaches its handler during recording.
        DeckHotKeys::suspendForRecording();
        {
            // The inner block ends the holder and with it its grabs. The deck could not take the
            // keys back below while this process lived.
            ToolProcess holder;
            QVERIFY(holder.start("hotkey_holder", {combo(space, controlOption), combo(18, controlOption), combo(25, controlOption),
                                                   combo(keyO, controlOption), combo(escape, 0)}));
            // The refusal belongs to the last argument, so once it is seen the four results before
            // it are in as well.
            QVERIFY(!holder.waitForLine("refused").isEmpty());
            QStringList got = holder.lines();
            QCOMPARE(got, (QStringList{"grabbed 1", "grabbed 2", "grabbed 3", "grabbed 4", "refused 5"}));
            QVERIFY(xdotool({"key", "ctrl+alt+space", "ctrl+alt+1", "ctrl+alt+9", "ctrl+alt+o", "Escape"}));
            QTRY_COMPARE(calls_, QList<QString>{"escape"});
            QVERIFY(!holder.waitForLine("pressed 4").isEmpty());
            got = holder.lines();
            // The first five lines are the results of the grabs, so the presses start at index 5.
            // Escape is missing there because it went to the test's own handler.
            QCOMPARE(got.mid(5), (QStringList{"pressed 1", "pressed 2", "pressed 3", "pressed 4"}));
        }
        // Recording ends: the deck takes its keys back.
        DeckHotKeys::registerAll();
        // The pop-out shortcuts have their own call besides registerAll(), so both are made before
        // checking that nothing is unavailable.
        DeckHotKeys::applyPopOutShortcuts();
        QVERIFY(DeckHotKeys::unavailable().isEmpty());
        QVERIFY(xdotool({"key", "ctrl+alt+space"}));
        QTRY_COMPARE(calls_, (QList<QString>{"escape", "toggle"}));
    }
};

QTEST_MAIN(TestDesktopHotKeys)
#include "tst_hotkeys.moc"

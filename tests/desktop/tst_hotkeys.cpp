// Global hot keys on a real X server, with keys typed by xdotool and a second X client
// (tests/tools/hotkey_holder) competing for them.
#include "ToolProcess.h"

#include "actions/HotKeyCenter.h"
#include "platform/HotKeys.h"
#include "platform/Services.h"

#include <QSignalSpy>
#include <QTest>

namespace {
constexpr quint32 controlOption = 0x1800;
constexpr quint32 space = 49;
constexpr quint32 escape = 53;
constexpr quint32 keyO = 31;
}  // namespace

class TestDesktopHotKeys : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        platform::resetService<platform::HotKeys>();
        QVERIFY(HotKeyCenter::shared().isAvailable());
    }
    void cleanup()
    {
        for (quint32 id : {1u, 2u, 100u, 200u, 300u})
            HotKeyCenter::shared().unregister(id);
    }

    void pressReachesTheHandlerOnce_data()
    {
        QTest::addColumn<QString>("locks");
        QTest::newRow("no locks") << QString();
        QTest::newRow("caps lock") << QStringLiteral("Caps_Lock");
        QTest::newRow("num lock") << QStringLiteral("Num_Lock");
    }
    void pressReachesTheHandlerOnce()
    {
        QFETCH(QString, locks);
        int toggles = 0;
        QVERIFY(HotKeyCenter::shared().register_(100, space, controlOption, [&] { ++toggles; }));
        if (!locks.isEmpty())
            QVERIFY(xdotool({"key", locks}));
        QVERIFY(xdotool({"key", "ctrl+alt+space"}));
        if (!locks.isEmpty())
            QVERIFY(xdotool({"key", locks}));
        QTRY_COMPARE(toggles, 1);
        // Other modifiers, or none, are not the combination.
        QVERIFY(xdotool({"key", "ctrl+alt+shift+space", "space", "ctrl+space"}));
        QTest::qWait(100);
        QCOMPARE(toggles, 1);
    }

    void digitKeysByPosition()
    {
        // The nine digit keys' codes: 1 2 3 4 5 6 7 8 9.
        const quint32 codes[] = {18, 19, 20, 21, 23, 22, 26, 28, 25};
        QList<int> fired;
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
        QCOMPARE(holder.waitForLine("grabbed"), QStringLiteral("grabbed 1"));
        int runs = 0;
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
        HotKeyCenter::shared().unregister(100);
        ToolProcess holder;
        QVERIFY(holder.start("hotkey_holder", {QStringLiteral("%1:%2").arg(space).arg(controlOption),
                                               QStringLiteral("%1:0").arg(escape)}));
        QCOMPARE(holder.waitForLine("grabbed"), QStringLiteral("grabbed 1"));
        QCOMPARE(holder.waitForLine("refused"), QStringLiteral("refused 2"));
        QVERIFY(xdotool({"key", "ctrl+alt+space"}));
        QCOMPARE(holder.waitForLine("pressed"), QStringLiteral("pressed 1"));
        QVERIFY(xdotool({"key", "Escape"}));
        QTRY_COMPARE(runs, 1);
    }

    void pressRunsOnALaterTurnAndNotAfterUnregister()
    {
        int runs = 0;
        QVERIFY(HotKeyCenter::shared().register_(2, 19, controlOption, [&] { ++runs; }));
        QSignalSpy pressed(&platform::service<platform::HotKeys>(), &platform::HotKeys::pressed);
        QVERIFY(xdotool({"key", "ctrl+alt+2"}));
        // Dispatching the X event only schedules the handler; unregistering before it runs
        // drops it.
        QVERIFY(pressed.wait(5000));
        HotKeyCenter::shared().unregister(2);
        QTest::qWait(50);
        QCOMPARE(runs, 0);
    }
};

QTEST_MAIN(TestDesktopHotKeys)
#include "tst_hotkeys.moc"

// Extra mouse buttons on a real X server: clicks by xdotool over a window of another program
// (tests/tools/click_counter) that reports what it receives.
#include "ToolProcess.h"

#include "actions/DeckHotKeys.h"
#include "actions/MouseTrigger.h"
#include "model/DeckOptions.h"
#include "model/DeckSettings.h"
#include "platform/MouseButtons.h"
#include "platform/Services.h"
#include "support/TestEnvironment.h"

#include <QTest>

// Each case binds buttons, clicks over a foreign window and compares two records: what the window
// reported and what the deck's actions logged in calls_.
class TestDesktopMouseButtons : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // One window serves all cases. Its lines are cleared before each measured click.
    ToolProcess counter_;
    QList<QString> calls_;

    // Stores both buttons and applies them at once, so mode() can be checked right after. 0 means
    // no button. The settings and xdotool number the buttons differently: 3 is clicked as 8 and 4
    // as 9, while the middle button is 2 in both.
    void bind(int summon, int orbit)
    {
        DeckSettings::shared().setSummonMouseButton(summon);
        DeckSettings::shared().setOrbitMouseButton(orbit);
        DeckHotKeys::applyMouseButtons();
    }

    // Clicks `xButton`, then the left button as a marker, and returns what the window got
    // up to the marker.
    QStringList clickOverWindow(const QStringList& xdotoolArguments)
    {
        // Removes the lines of earlier clicks, since an old "release 1" would end the wait too
        // soon.
        counter_.clear();
        // A failure is returned as a one-entry list, so the caller's comparison fails and prints
        // the reason.
        if (!xdotool(xdotoolArguments) || !xdotool({"click", "1"}))
            return {"xdotool failed"};
        // The window receives its events in order. Once the marker's release is there, whatever
        // the earlier clicks sent has arrived too, so a swallowed click shows as an empty list
        // without a fixed wait.
        if (counter_.waitForLine("release 1").isEmpty())
            return {"no marker"};
        QStringList got = counter_.lines();
        got.removeAll(QStringLiteral("press 1"));
        got.removeAll(QStringLiteral("release 1"));
        return got;
    }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        // The mouse buttons lead only to the first two actions here, so the folder and run
        // callbacks stay empty.
        DeckHotKeys::setActions({[this] { calls_.append("toggle"); },
                                 [this](DeckStyle style) { calls_.append(style == DeckStyle::orbit ? "popOut orbit" : "popOut"); },
                                 {}, {}});
        QVERIFY(counter_.start("click_counter", {}));
        const QString ready = counter_.waitForLine("ready", 10000);
        QVERIFY2(!ready.isEmpty(), "the click counter window did not show");
        const QStringList parts = ready.split(u' ');
        // The ready line carries x and y as its second and third word. The pointer stays there, so
        // the later clicks land on the window.
        QVERIFY(xdotool({"mousemove", parts.value(1), parts.value(2)}));
    }
    void init()
    {
        platform::resetService<platform::MouseButtons>();
        bind(0, 0);
        // Cleared last, after the service is reset and the buttons are unbound, so the case starts
        // with an empty log.
        calls_.clear();
    }
    void cleanupTestCase()
    {
        bind(0, 0);
        DeckHotKeys::setActions({});
    }

    void unboundButtonsReachTheWindow()
    {
        QCOMPARE(clickOverWindow({"click", "8"}), (QStringList{"press 8", "release 8"}));
        QCOMPARE(MouseTrigger::shared().mode(), MouseTrigger::Mode::off);
        QVERIFY(calls_.isEmpty());
    }

    void boundButtonsRunTheirActionAndNeverReachTheWindow_data()
    {
        QTest::addColumn<int>("summon");
        QTest::addColumn<int>("orbit");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QList<QString>>("expected");
        QTest::addColumn<QStringList>("windowGets");
        QTest::newRow("back summons") << 3 << 0 << QStringList{"click", "8"} << QList<QString>{"toggle"} << QStringList{};
        QTest::newRow("forward pops out the orbit") << 3 << 4 << QStringList{"click", "9"} << QList<QString>{"popOut orbit"} << QStringList{};
        QTest::newRow("middle summons") << 2 << 0 << QStringList{"click", "2"} << QList<QString>{"toggle"} << QStringList{};
        // With one button bound to both actions the orbit wins, and there is one call, not two.
        QTest::newRow("same button: orbit") << 4 << 4 << QStringList{"click", "9"} << QList<QString>{"popOut orbit"} << QStringList{};
        QTest::newRow("with control held") << 3 << 0 << QStringList{"keydown", "ctrl", "click", "8", "keyup", "ctrl"} << QList<QString>{"toggle"} << QStringList{};
        // Press, movement and release must all be kept from the window. The pointer then moves
        // back by the same distance, so later rows click at the old place; "--" stops xdotool from
        // reading -5 as an option.
        QTest::newRow("drag") << 3 << 0 << QStringList{"mousedown", "8", "mousemove_relative", "5", "5", "mouseup", "8", "mousemove_relative", "--", "-5", "-5"} << QList<QString>{"toggle"} << QStringList{};
        // Binding one button must not take the other: 9 still reaches the window while 8 is bound.
        QTest::newRow("other buttons pass") << 3 << 0 << QStringList{"click", "9"} << QList<QString>{} << QStringList{"press 9", "release 9"};
    }
    void boundButtonsRunTheirActionAndNeverReachTheWindow()
    {
        QFETCH(int, summon);
        QFETCH(int, orbit);
        QFETCH(QStringList, clicks);
        QFETCH(QList<QString>, expected);
        QFETCH(QStringList, windowGets);
        bind(summon, orbit);
        // Tap is the mode in which the deck has the buttons to itself and the window gets nothing
        // of them.
        QCOMPARE(MouseTrigger::shared().mode(), MouseTrigger::Mode::tap);
        QCOMPARE(clickOverWindow(clicks), windowGets);
        QTRY_COMPARE(calls_, expected);
        QTest::qWait(50);
        QCOMPARE(calls_, expected);  // once per press
    }

    void buttonHeldByAnotherProgramIsOnlyWatched()
    {
        auto other = platform::MouseButtons::createDefault();
        // A second instance plays the other program. It must take the button before bind() does,
        // so that the deck finds it already held.
        QVERIFY(other->swallow({3}));
        bind(3, 0);
        // The deck cannot swallow the button now and falls back to watching, which still runs the
        // action.
        QCOMPARE(MouseTrigger::shared().mode(), MouseTrigger::Mode::monitor);
        QVERIFY(xdotool({"click", "8"}));
        QTRY_COMPARE(calls_, QList<QString>{"toggle"});
        other.reset();
        // Once the other program lets go, clicks of a watched button reach the window again.
        QCOMPARE(clickOverWindow({"click", "8"}), (QStringList{"press 8", "release 8"}));
        // The deck stays in watching mode after the other side lets go, so this click did both: it
        // reached the window and ran the action a second time.
        QTRY_COMPARE(calls_, (QList<QString>{"toggle", "toggle"}));
    }

    void unbindingGivesTheButtonBack()
    {
        bind(3, 0);
        bind(0, 0);
        QCOMPARE(clickOverWindow({"click", "8"}), (QStringList{"press 8", "release 8"}));
        // Delivers pending events first, so a press that was wrongly still noticed would be in the
        // log when it is checked.
        QCoreApplication::processEvents();
        QVERIFY(calls_.isEmpty());
    }
};

QTEST_MAIN(TestDesktopMouseButtons)
#include "tst_mousebuttons.moc"

// The extra mouse buttons over a fake button service.
#include "actions/DeckHotKeys.h"
#include "actions/MouseTrigger.h"
#include "model/DeckOptions.h"
#include "model/DeckSettings.h"
#include "platform/Services.h"
#include "platform/fake/FakeMouseButtons.h"
#include "support/TestEnvironment.h"

#include <QTest>

using State = platform::FakeMouseButtons::State;
using Mode = MouseTrigger::Mode;

// Every test drives the shared MouseTrigger and injects clicks with press() on the fake, whose
// return value says whether the click goes on to the application: true passes, false is swallowed.
// Bound actions come from record(), so calls_ shows which of them ran, in what order and, by when
// it is read, whether at once or on a later event loop turn.
class TestMouseTrigger : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // Borrowed: init() hands ownership to the service registry and replaces the fake before each
    // test.
    platform::FakeMouseButtons* buttons_ = nullptr;
    QList<QString> calls_;

    MouseTrigger::Action record(const QString& name)
    {
        return [this, name] { calls_.append(name); };
    }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        // Set once for the whole run, since init() empties calls_ between tests. Both lambdas
        // capture this, which is why cleanupTestCase() takes them out again.
        DeckHotKeys::setActions({[this] { calls_.append("toggle"); }, [this](DeckStyle) { calls_.append("popOut"); }, {}, {}});
    }
    void init()
    {
        auto buttons = std::make_unique<platform::FakeMouseButtons>();
        buttons_ = buttons.get();
        platform::installService<platform::MouseButtons>(std::move(buttons));
        // The trigger outlives each test, so the bindings of the previous one are dropped here,
        // once the new fake is in place.
        MouseTrigger::shared().configure({});
        calls_.clear();
    }
    void cleanupTestCase()
    {
        MouseTrigger::shared().configure({});
        DeckHotKeys::setActions({});
    }

    void onlyExtraButtonsCount_data()
    {
        QTest::addColumn<QList<qint64>>("bound");
        QTest::addColumn<QList<qint64>>("watched");
        QTest::newRow("nothing") << QList<qint64>{} << QList<qint64>{};
        QTest::newRow("left and right only") << QList<qint64>{0, 1} << QList<qint64>{};
        QTest::newRow("negative") << QList<qint64>{-2} << QList<qint64>{};
        // Numbers below 2 are left out without spoiling the rest: {0, 1, 2} watches just {2}.
        QTest::newRow("middle among them") << QList<qint64>{0, 1, 2} << QList<qint64>{2};
        QTest::newRow("back and forward") << QList<qint64>{3, 4} << QList<qint64>{3, 4};
    }
    void onlyExtraButtonsCount()
    {
        QFETCH(QList<qint64>, bound);
        QFETCH(QList<qint64>, watched);
        QHash<qint64, MouseTrigger::Action> map;
        for (qint64 b : bound)
            map.insert(b, record(QString::number(b)));
        MouseTrigger::shared().configure(map);
        QCOMPARE(MouseTrigger::shared().mode(), watched.isEmpty() ? Mode::off : Mode::tap);
        QCOMPARE(buttons_->buttons(), QSet<qint64>(watched.begin(), watched.end()));
        // Presses the ignored buttons too. With {0, 1, 2} bound, three presses must leave one
        // call.
        for (qint64 b : bound)
            buttons_->press(b);
        QCoreApplication::processEvents();
        QCOMPARE(calls_.size(), watched.size());
    }

    void tapSwallowsAndRunsOnALaterTurn()
    {
        MouseTrigger::shared().configure({{2, record("middle")}});
        QCOMPARE(MouseTrigger::shared().mode(), Mode::tap);
        QVERIFY(!buttons_->press(2));  // the application under the pointer gets nothing
        // The press has returned but its action is still queued; it needs the event loop, which
        // the next line runs.
        QVERIFY(calls_.isEmpty());
        QTRY_COMPARE(calls_, QList<QString>{"middle"});
        QVERIFY(buttons_->press(3));  // an unbound button passes
        QCoreApplication::processEvents();
        QCOMPARE(calls_, QList<QString>{"middle"});
    }

    void withoutAccessOrWhenRefusedItOnlyWatches_data()
    {
        QTest::addColumn<bool>("access");
        QTest::newRow("no access") << false;
        QTest::newRow("grab refused") << true;
    }
    void withoutAccessOrWhenRefusedItOnlyWatches()
    {
        QFETCH(bool, access);
        buttons_->setCanSwallow(access);
        // Refusal is set in both rows. Without access swallowing is ruled out beforehand, with
        // access the attempt itself fails, and both must end in monitor mode.
        buttons_->setRefuseSwallow(true);
        MouseTrigger::shared().configure({{3, record("back")}});
        QCOMPARE(MouseTrigger::shared().mode(), Mode::monitor);
        QCOMPARE(buttons_->state(), State::observing);
        QVERIFY(buttons_->press(3));  // the click still reaches the application
        // A plain compare, with no event loop turn in between: while only watching, the action
        // runs inside press().
        QCOMPARE(calls_, QList<QString>{"back"});  // at once
    }

    void watchingThatCannotStartStillReportsMonitor()
    {
        buttons_->setCanSwallow(false);
        buttons_->setCanObserve(false);
        MouseTrigger::shared().configure({{3, record("back")}});
        QCOMPARE(MouseTrigger::shared().mode(), Mode::monitor);
        // The mode tells which way was chosen, the state what the service really runs, so the two
        // may differ.
        QCOMPARE(buttons_->state(), State::off);
    }

    void configuringAgainReplacesTheBindings()
    {
        MouseTrigger::shared().configure({{2, record("middle")}, {3, record("back")}});
        MouseTrigger::shared().configure({{4, record("forward")}});
        QCOMPARE(buttons_->state(), State::swallowing);
        QCOMPARE(buttons_->buttons(), QSet<qint64>{4});
        buttons_->press(2);
        buttons_->press(4);
        // An exact match also proves that button 2 lost its action, as "middle" would have come
        // first in the list.
        QTRY_COMPARE(calls_, QList<QString>{"forward"});
        MouseTrigger::shared().configure({});
        QCOMPARE(MouseTrigger::shared().mode(), Mode::off);
        QCOMPARE(buttons_->state(), State::off);
        QVERIFY(buttons_->press(4));
        QCoreApplication::processEvents();
        QCOMPARE(calls_, QList<QString>{"forward"});
    }

    void grantedAccessSwitchesToTheTapHalfASecondLater()
    {
        buttons_->setCanSwallow(false);
        DeckSettings::shared().setSummonMouseButton(2);
        DeckSettings::shared().setOrbitMouseButton(0);
        DeckHotKeys::applyMouseButtons();
        DeckHotKeys::applyMouseButtons();  // the access watch is installed once
        QCOMPARE(MouseTrigger::shared().mode(), Mode::monitor);
        // Read after monitoring has begun, so that the difference below counts only the switch to
        // the tap.
        const int starts = buttons_->starts();
        buttons_->grantAccess(true);
        // Granting access alone changes nothing yet; the switch follows after the delay.
        QCOMPARE(MouseTrigger::shared().mode(), Mode::monitor);
        QTRY_COMPARE(MouseTrigger::shared().mode(), Mode::tap);
        QCOMPARE(buttons_->starts(), starts + 1);
        QVERIFY(!buttons_->press(2));
        QTRY_COMPARE(calls_, QList<QString>{"toggle"});
        // Settings live as long as env_, which all tests share, so the button is unbound again.
        DeckSettings::shared().setSummonMouseButton(0);
    }

    void accessSettingsAreAskedOfTheDesktop()
    {
        MouseTrigger::openAccessibilitySettings();
        QCOMPARE(buttons_->accessRequests(), 1);
    }
};

QTEST_MAIN(TestMouseTrigger)
#include "tst_mousetrigger.moc"

// The deal: when it gathers and deals (launch, summons within and after the pause, the
// preview), and the keyframe tracks each slot follows.
#include "deck/DealEngine.h"

#include <QSignalSpy>
#include <QTimeZone>
#include <QTest>

// Drives a DealEngine through its three entries, arrive, summoned and preview, with the clock, the
// settings and the panel call replaced by members of the test. Whether a call gathers is decided
// before it returns, so most checks follow it directly; the deal and the release after it come
// from real timers and are waited for. The clock is only read for the pause between summons, so
// moving it does not speed up those timers. The DealIn functions keep no state and are checked
// with tables of numbers.
Q_DECLARE_METATYPE(DealIn::Values)

class TestDealEngine : public QObject {
    Q_OBJECT

    QDateTime now_ = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    // The engine reads this and the next flag through lambdas, so a test can change them after
    // make() and before the call under test.
    bool reduceMotion_ = false;
    bool dealSetting_ = true;
    int panelSummons_ = 0;

    // The lambdas hold on to this test object, and each engine is a local of one test function, so
    // it is gone before the members it reads.
    std::unique_ptr<DealEngine> make()
    {
        auto engine = std::make_unique<DealEngine>();
        engine->setClock([this] { return now_; });
        engine->setReduceMotion([this] { return reduceMotion_; });
        engine->setDealAllowed([this] { return dealSetting_; });
        engine->setSummonPanel([this] { ++panelSummons_; });
        return engine;
    }

private slots:
    // The clock is not put back: a test that moved it leaves it moved. The tests cope because they
    // only use times relative to now_ and a new engine without a stamp.
    void init()
    {
        reduceMotion_ = false;
        dealSetting_ = true;
        panelSummons_ = 0;
    }

    void arriveGathersAtOnceAndDealsAfterTheWait()
    {
        auto engine = make();
        QSignalSpy generation(engine.get(), &DealEngine::generationChanged);
        bool gatheredAtDeal = false;
        // Records the state at the very moment of the signal. Looking after the wait would be too
        // late, since the release may have run by then.
        connect(engine.get(), &DealEngine::generationChanged, this, [&] { gatheredAtDeal = engine->gathered(); });
        engine->arrive();
        QVERIFY(engine->gathered());
        QVERIFY(!engine->gatherAnimated());
        QVERIFY(engine->dealPending());
        QCOMPARE(engine->dealDelayMs(), 900);
        QCOMPARE(engine->lastSummon(), now_);
        QTRY_COMPARE_WITH_TIMEOUT(engine->generation(), 1, 5000);
        // One deal gives one signal, even though both the deal and the release have their own
        // step.
        QCOMPARE(generation.count(), 1);
        // The gather lifts only after the tracks hold the tiles invisible.
        QVERIFY(gatheredAtDeal);
        QTRY_VERIFY_WITH_TIMEOUT(!engine->gathered(), 5000);
        QVERIFY(!engine->dealPending());
        QVERIFY(!engine->releasePending());
    }

    void whenTheDealHappens_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<bool>("dealSetting");
        QTest::addColumn<int>("secondsSinceLast");  // -1: no earlier stamp
        QTest::addColumn<bool>("deals");
        QTest::addColumn<int>("delayMs");

        // A launch waits 900 ms before it deals, a summon or preview 120 ms. A delay of 0 marks
        // the rows that do not deal.
        QTest::newRow("launch") << "arrive" << false << true << -1 << true << 900;
        QTest::newRow("launch, reduce motion") << "arrive" << true << true << -1 << false << 0;
        QTest::newRow("launch, deal off") << "arrive" << false << false << -1 << false << 0;
        QTest::newRow("first summon") << "summoned" << false << true << -1 << true << 120;
        // The pause is 1200 s with the limit included: 1199 s is too soon and 1200 s deals.
        QTest::newRow("summon 1199 s later") << "summoned" << false << true << 1199 << false << 0;
        QTest::newRow("summon 1200 s later") << "summoned" << false << true << 1200 << true << 120;
        QTest::newRow("summon an hour later") << "summoned" << false << true << 3600 << true << 120;
        QTest::newRow("summon, reduce motion") << "summoned" << true << true << 3600 << false << 0;
        QTest::newRow("summon, deal off") << "summoned" << false << false << 3600 << false << 0;
        // A preview ignores both the setting and the pause, here only 10 s, but the next row shows
        // that reduce motion still stops it.
        QTest::newRow("preview, deal off") << "preview" << false << false << 10 << true << 120;
        QTest::newRow("preview, reduce motion") << "preview" << true << true << 3600 << false << 0;
    }
    void whenTheDealHappens()
    {
        QFETCH(QString, call);
        QFETCH(bool, reduceMotion);
        QFETCH(bool, dealSetting);
        QFETCH(int, secondsSinceLast);
        QFETCH(bool, deals);
        QFETCH(int, delayMs);

        auto engine = make();
        reduceMotion_ = reduceMotion;
        dealSetting_ = dealSetting;
        // Leaving the stamp unset is a case of its own: a first summon has nothing to measure the
        // pause from, and it deals.
        if (secondsSinceLast >= 0)
            engine->setLastSummon(now_.addSecs(-secondsSinceLast));
        if (call == "arrive")
            engine->arrive();
        else if (call == "summoned")
            engine->summoned();
        else
            engine->preview();

        // No event loop has run since the call, so these values are what the call itself decided.
        QCOMPARE(engine->gathered(), deals);
        QCOMPARE(engine->dealPending(), deals);
        if (deals)
            QCOMPARE(engine->dealDelayMs(), delayMs);
        // A launch gathers without animation; the other two calls animate the tiles away first.
        if (call != "arrive" && deals)
            QVERIFY(engine->gatherAnimated());
        // Every call moves the stamp to now, dealt or not.
        QCOMPARE(engine->lastSummon(), now_);
        QCOMPARE(panelSummons_, call == "preview" ? 1 : 0);
        // Still 0, because the deal waits for its timer even when the delay is short.
        QCOMPARE(engine->generation(), 0);
    }

    void aSecondGatherReplacesThePendingDeal()
    {
        auto engine = make();
        engine->summoned();
        // Only the injected clock jumps. In real time the second summon comes at once, well inside
        // the 120 ms of the first, whose deal is therefore still pending.
        now_ = now_.addSecs(1300);
        engine->summoned();  // stamped 1300 s ago: deals again
        QVERIFY(engine->dealPending());
        QTRY_COMPARE_WITH_TIMEOUT(engine->generation(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!engine->gathered(), 5000);
        // Longer than the 120 ms delay, so a timer left over from the first summon would have
        // fired by now and raised the generation to 2.
        QTest::qWait(300);
        QCOMPARE(engine->generation(), 1);
    }

    void aSummonSoonAfterAPreviewDoesNotDeal()
    {
        auto engine = make();
        engine->preview();
        // Lets the preview finish completely. Otherwise gathered() could still be true from the
        // preview and would say nothing about the summon.
        QTRY_VERIFY_WITH_TIMEOUT(!engine->gathered() && !engine->releasePending(), 5000);
        // 600 s is inside the 1200 s pause, counted from the stamp that the preview left.
        now_ = now_.addSecs(600);
        engine->summoned();
        QVERIFY(!engine->gathered());
        QVERIFY(!engine->dealPending());
    }

    void tracks_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("delay");
        QTest::addColumn<DealIn::Values>("expected");

        // The offset is half a pitch times 0.22, so -0.5 x 114 x 0.22 = -12.54 on both axes. A
        // default-made Values is the tile at rest.
        const DealIn::Values start{0, -12.54, -12.54, -6, 3, 0.9};
        const DealIn::Values rest{};
        QTest::newRow("at the deal") << 0.0 << 0.0 << start;
        // A delay of 0 still holds the start look for 0.001 s, so there is a moment in which the
        // tile is invisible on its track.
        QTest::newRow("delay 0 still holds at 0.0009 s") << 0.0009 << 0.0 << start;
        QTest::newRow("slot (1,1) holds through its delay") << 0.079 << 0.08 << start;
        // The landing is over at 0.08 + 0.5 = 0.58 s, just before this sample.
        QTest::newRow("landed after delay + 0.5 s") << 0.59 << 0.08 << rest;
        QTest::newRow("long after") << 10.0 << 0.16 << rest;
    }
    void tracks()
    {
        QFETCH(double, seconds);
        // Delay and offset are separate inputs: the rows with 0.08 and 0.16 use later slots'
        // delays but keep the offset of slot (0, 0).
        QFETCH(double, delay);
        QFETCH(DealIn::Values, expected);
        // Slot (0, 0) of the regular deck: pitch 114.
        const DealIn::Values v = DealIn::valuesAt(seconds, delay, DealIn::slotFrom(0, 0, 114));
        QVERIFY2(qAbs(v.opacity - expected.opacity) < 1e-9, qPrintable(QString::number(v.opacity)));
        QVERIFY2(qAbs(v.x - expected.x) < 1e-9, qPrintable(QString::number(v.x)));
        QVERIFY2(qAbs(v.y - expected.y) < 1e-9, qPrintable(QString::number(v.y)));
        QCOMPARE(v.turn, expected.turn);
        QCOMPARE(v.blur, expected.blur);
        QVERIFY(qAbs(v.scale - expected.scale) < 1e-9);
    }

    void tracksMoveTowardsRestWhileLanding()
    {
        const QSizeF from = DealIn::slotFrom(2, 2, 114);
        double lastOpacity = 0;
        // Samples from 0.04 s after the hold of 0.16 s up to about 0.65 s.
        for (double t = 0.2; t < 0.66; t += 0.05) {
            const DealIn::Values v = DealIn::valuesAt(t, 0.16, from);
            QVERIFY(v.opacity >= lastOpacity - 1e-9);  // the fade spring is critically damped
            QVERIFY(v.opacity >= 0 && v.opacity <= 1);
            lastOpacity = v.opacity;
        }
        const DealIn::Values mid = DealIn::valuesAt(0.16 + 0.15, 0.16, from);
        // The start is -2.5 x 114 x 0.22 = -62.7. The upper bound of 10 lets the position swing a
        // little past its rest at 0.
        QVERIFY(mid.x > from.width() && mid.x < 10);
        QVERIFY(mid.scale > 0.9);
        // The delay plus 0.6 s. With delay 0 the short hold of 0.001 s takes its place, which
        // gives 0.601.
        QCOMPARE(DealIn::duration(0.16), 0.76);
        QCOMPARE(DealIn::duration(0), 0.601);
    }

    void slotParameters_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<double>("delay");
        QTest::addColumn<QSizeF>("from");
        // The rows fit 0.04 s of delay for each step of row plus column, and an offset of (index +
        // 0.5) x pitch x 0.22 towards the top left, with the column in the width and the row in
        // the height.
        QTest::newRow("top-left") << 0 << 0 << 0.0 << QSizeF(-0.5 * 114 * 0.22, -0.5 * 114 * 0.22);
        QTest::newRow("row 0, column 2") << 0 << 2 << 0.08 << QSizeF(-2.5 * 114 * 0.22, -0.5 * 114 * 0.22);
        QTest::newRow("bottom-right") << 2 << 2 << 0.16 << QSizeF(-2.5 * 114 * 0.22, -2.5 * 114 * 0.22);
    }
    void slotParameters()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(double, delay);
        QFETCH(QSizeF, from);
        // qFuzzyCompare is relative and does not work against 0, the delay of the first slot, so
        // both sides are raised by 1.
        QVERIFY(qFuzzyCompare(DealIn::slotDelay(row, column) + 1, delay + 1));
        QCOMPARE(DealIn::slotFrom(row, column, 114), from);
    }

    void gather_data()
    {
        QTest::addColumn<bool>("isCard");
        QTest::addColumn<bool>("onCurrentPage");
        QTest::addColumn<bool>("gathered");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("drifts");
        QTest::newRow("card, current page, gathered") << true << true << true << 0.0 << 0.94 << true;
        // Cards on other pages fade like the rest but neither shrink nor drift, since nobody sees
        // them move.
        QTest::newRow("card on another page hides but stays") << true << false << true << 0.0 << 1.0 << false;
        QTest::newRow("empty slot stays visible") << false << true << true << 1.0 << 1.0 << false;
        QTest::newRow("not gathered") << true << true << false << 1.0 << 1.0 << false;
    }
    void gather()
    {
        QFETCH(bool, isCard);
        QFETCH(bool, onCurrentPage);
        QFETCH(bool, gathered);
        QFETCH(double, opacity);
        QFETCH(double, scale);
        QFETCH(bool, drifts);
        const QSizeF from(-40, -20);
        const DealIn::Gather g = DealIn::gather(isCard, onCurrentPage, gathered, from);
        QCOMPARE(g.opacity, opacity);
        QCOMPARE(g.scale, scale);
        // A gathered card drifts a quarter of its slot offset: (-40, -20) becomes (-10, -5).
        QCOMPARE(g.offset, drifts ? QSizeF(-10, -5) : QSizeF(0, 0));
    }
};

QTEST_GUILESS_MAIN(TestDealEngine)
#include "tst_dealengine.moc"

// Tooltips: the delayed, restartable request of the hover state, and the bubble's measured
// size and placement.
#include "deck/TileHoverState.h"
#include "deck/TileTooltipView.h"

#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

using Anchor = TileHoverState::Anchor;
using TileAnchor = TileHoverState::TileAnchor;

// Exercises the hover state through schedule, clear and tip with its real timer, then compares the
// bubble's size and position with values worked out from the tooltip font's own metrics. Each test
// that schedules builds its own TileHoverState, so no pending request or shown tip passes from one
// test to the next. The expected sizes follow the font in use, so the tables give text widths and
// line counts instead of finished sizes.
class TestTileHover : public QObject {
    Q_OBJECT

    // A text about `points` wide in the tooltip font.
    static QString textOfWidth(double points)
    {
        const QFontMetricsF metrics(TileTooltipView::font());
        QString text;
        // The next letter is measured before it is added, so the text never exceeds the asked
        // width and falls short by less than one n. The 200 row of bubbleSize needs this to stay
        // on one line.
        while (metrics.horizontalAdvance(text + QLatin1Char('n')) <= points)
            text += QLatin1Char('n');
        return text;
    }

private slots:
    void restartsAndShowsOnlyTheLast()
    {
        TileHoverState state;
        QSignalSpy spy(&state, &TileHoverState::tipChanged);
        state.schedule(QStringLiteral("one"), TileAnchor{0, 0});
        state.schedule(QStringLiteral("two"), TileAnchor{0, 1});
        state.schedule(QStringLiteral("three"), TileAnchor{0, 2});
        // No event loop has run since the three calls, so the delay cannot have ended yet.
        QVERIFY(!state.tip());
        QVERIFY(state.hasPending());
        QTRY_VERIFY(state.tip().has_value());
        QCOMPARE(*state.tip(), (TileHoverState::Tip{QStringLiteral("three"), TileAnchor{0, 2}}));
        QCOMPARE(spy.count(), 1);
        QVERIFY(!state.hasPending());
    }

    void leavingEarlyShowsNothing()
    {
        TileHoverState state;
        QSignalSpy spy(&state, &TileHoverState::tipChanged);
        state.schedule(QStringLiteral("one"), TileAnchor{1, 1});
        state.clear();
        QVERIFY(!state.hasPending());
        // Outlasts the delay by 300 ms, so a request that survived clear() would have shown its
        // tip by now.
        QTest::qWait(TileHoverState::delayMs + 300);
        QVERIFY(!state.tip());
        // Nothing was shown, so nothing was published.
        QCOMPARE(spy.count(), 0);
    }

    void immediateAndEmpty()
    {
        TileHoverState state;
        QSignalSpy spy(&state, &TileHoverState::tipChanged);
        // With true as the last argument the tip is there on return; the next line reads it
        // without running the event loop.
        state.schedule(QStringLiteral("Run with file"), QPointF(10, 20), true);
        QCOMPARE(*state.tip(), (TileHoverState::Tip{QStringLiteral("Run with file"), QPointF(10, 20)}));
        // An empty request cancels a pending one and leaves the shown tip.
        state.schedule(QStringLiteral("later"), TileAnchor{0, 0});
        state.schedule(QString(), TileAnchor{0, 0});
        QVERIFY(!state.hasPending());
        QCOMPARE(state.tip()->text, QStringLiteral("Run with file"));
        state.clear();
        QVERIFY(!state.tip());
        state.clear();
        // One signal for the immediate tip and one for the first clear(). The empty request and
        // the second clear() change nothing that is shown, so they publish nothing.
        QCOMPARE(spy.count(), 2);
        // Anchors of either case compare by case and payload.
        QVERIFY(Anchor(TileAnchor{1, 2}) != Anchor(TileAnchor{2, 1}));
        QVERIFY(Anchor(QPointF(1, 2)) != Anchor(TileAnchor{1, 2}));
        QCOMPARE(&TileHoverState::orShared(nullptr), &TileHoverState::shared());
        QCOMPARE(&TileHoverState::orShared(&state), &state);
    }

    void bubbleSize_data()
    {
        QTest::addColumn<double>("textWidth");
        QTest::addColumn<double>("lines");

        QTest::newRow("150 wide") << 150.0 << 1.0;
        QTest::newRow("200 wide, still one line") << 200.0 << 1.0;
        // At 200 per line, 300 needs two lines; 500 would need three but is held at two.
        QTest::newRow("300 wide") << 300.0 << 2.0;
        QTest::newRow("500 wide counts two lines") << 500.0 << 2.0;
    }
    void bubbleSize()
    {
        QFETCH(double, textWidth);
        QFETCH(double, lines);

        const QString text = textOfWidth(textWidth);
        const QFontMetricsF metrics(TileTooltipView::font());
        const double w = metrics.horizontalAdvance(text);
        QCOMPARE(TileTooltipView::width(text), std::ceil(std::min(w, 200.0)) + 16);
        QCOMPARE(TileTooltipView::height(text), std::ceil(metrics.height() * lines) + 10);
        QVERIFY(TileTooltipView::width(text) <= 216);
    }

    void font()
    {
        // 11.5 device-independent pixels, regular weight.
        QVERIFY(std::abs(TileTooltipView::font().pointSizeF() * 96.0 / 72.0 - 11.5) < 1e-9);
    }

    void placement_data()
    {
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<double>("layerWidth");
        QTest::addColumn<QString>("kept");

        QTest::newRow("centred") << QPointF(200, 100) << 400.0 << "centred";
        QTest::newRow("off the left edge") << QPointF(20, 100) << 400.0 << "left";
        QTest::newRow("off the right edge") << QPointF(390, 100) << 400.0 << "right";
        // The bubble is at most 150 + 16 = 166 wide. Keeping the right margin would put its left
        // edge near 100 - 166 - 4 = -70, so the left margin of 4 takes precedence.
        QTest::newRow("narrow layer: the left margin wins") << QPointF(50, 100) << 100.0 << "left";
    }
    void placement()
    {
        QFETCH(QPointF, anchor);
        QFETCH(double, layerWidth);
        QFETCH(QString, kept);

        const QString text = textOfWidth(150);
        const double w = TileTooltipView::width(text);
        const double h = TileTooltipView::height(text);
        const QRectF rect = TileTooltipView::placement(text, anchor, layerWidth);
        const double left = kept == "left" ? 4.0 : kept == "right" ? layerWidth - w - 4 : anchor.x() - w / 2;
        QCOMPARE(rect.left(), left);
        QCOMPARE(rect.top(), anchor.y() - h / 2);
        QCOMPARE(rect.size(), QSizeF(w, h));
    }
};

QTEST_MAIN(TestTileHover)
#include "tst_tilehover.moc"

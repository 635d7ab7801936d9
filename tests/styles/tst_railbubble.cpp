// The hover bubble: its size over a stand-in text measurer, its window (level, behaviour, never
// taking the pointer, reused after being unmapped, a shadow margin only with a compositor) and
// a rendered probe of its body.
#include "platform/Services.h"
#include "platform/fake/FakeWindowLevels.h"
#include "styles/HoverBubble.h"
#include "support/TestEnvironment.h"

#include <QPainter>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {
// Names measure their length given in the text ("w100" is 100 wide); shortcuts likewise.
double fakeMeasure(const QString& text, const QFont&)
{
    // A text without the leading "w" measures 0, and so does an empty one, so the "empty name" and
    // empty shortcut rows need no special case. "w239.2" gives 239.2, which lets the rows probe
    // fractional widths without depending on installed fonts.
    return text.startsWith(u'w') ? text.mid(1).toDouble() : 0;
}
}  // namespace

class TestRailBubble : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> env_;
    // Not owned: the object is handed over to the service registry in initTestCase(), and this
    // pointer is kept so that tests can switch the compositor on and off.
    platform::FakeWindowLevels* levels_ = nullptr;

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        auto levels = std::make_unique<platform::FakeWindowLevels>();
        levels_ = levels.get();
        platform::installService<platform::WindowLevels>(std::move(levels));
    }

    // The widths follow one sum: the name rounded up and capped at 240, plus 20 of padding, plus 8
    // and the shortcut's width when there is a shortcut. So "w100" with "w20" gives 100 + 8 + 20 +
    // 20 = 148, and "w500" with "w20" gives 240 + 8 + 20 + 20 = 288. A name that passes 240 after
    // rounding takes a second line, and the height goes from 28 to 46.
    void size_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("shortcut");
        QTest::addColumn<QSizeF>("size");
        const std::optional<QString> none;
        QTest::newRow("100") << "w100" << none << QSizeF(120, 28);
        QTest::newRow("100 with a 20 shortcut") << "w100" << std::optional<QString>("w20") << QSizeF(148, 28);
        QTest::newRow("240 does not wrap") << "w240" << none << QSizeF(260, 28);
        QTest::newRow("241 wraps") << "w241" << none << QSizeF(260, 46);
        QTest::newRow("239.2 rounds up") << "w239.2" << none << QSizeF(260, 28);
        QTest::newRow("240.2 rounds up and wraps") << "w240.2" << none << QSizeF(260, 46);
        QTest::newRow("wraps with a shortcut") << "w500" << std::optional<QString>("w20") << QSizeF(288, 46);
        // A present but empty shortcut differs from none: 100 + 8 + 0 + 20 = 128 instead of 120.
        QTest::newRow("empty shortcut adds the spacing") << "w100" << std::optional<QString>("") << QSizeF(128, 28);
        QTest::newRow("empty name") << "" << none << QSizeF(20, 28);
    }
    void size()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, shortcut);
        QFETCH(QSizeF, size);
        QCOMPARE(BubbleView::size(text, shortcut, fakeMeasure), size);
    }

    void fonts()
    {
        // Pixel sizes, whatever the screen's resolution; 11.5 through the points that resolution
        // turns into exactly that.
        QCOMPARE(BubbleView::nameFont().weight(), QFont::Medium);
        QCOMPARE(BubbleView::nameFont().pixelSize(), 13);
        QCOMPARE(BubbleView::keyFont().weight(), QFont::Normal);
        const double dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
        // Undoes the conversion from points to pixels. At 96 dpi, for instance, the font must have
        // 8.625 points, since 8.625 * 96 / 72 = 11.5.
        QCOMPARE(BubbleView::keyFont().pointSizeF() * dpi / 72.0, 11.5);
    }

    void windowIsMadeOnceAndNeverTakesThePointer_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::addColumn<double>("margin");
        QTest::newRow("compositor: a shadow margin") << true << HoverBubble::shadowMargin;
        QTest::newRow("none: the window is the body") << false << 0.0;
    }
    void windowIsMadeOnceAndNeverTakesThePointer()
    {
        QFETCH(bool, compositor);
        QFETCH(double, margin);
        // Set before the bubble exists, so its window is made for this state from the start.
        // followsTheCompositor() covers a change made later.
        levels_->compositor = compositor;
        HoverBubble bubble(SurfacePanel::Level::floating, {true, true});
        // The window is made by the first show(), so a bubble that was never shown has no panel,
        // and hide() must cope with that.
        QVERIFY(!bubble.panel());
        QVERIFY(!bubble.isShown());
        bubble.hide();  // nothing to unmap
        // The place depends on the size show() worked out. For a one-line body 28 high the
        // origin's y is 664 - 28 + 28 = 664, the value expected below; a wrapped body would land
        // elsewhere.
        const QSizeF size = bubble.show(QStringLiteral("Mail"), QStringLiteral("Ctrl+Alt+1"),
                                        [](QSizeF s) { return QPointF(94, 664 - s.height() + 28); });
        SurfacePanel* panel = bubble.panel();
        QVERIFY(panel);
        QVERIFY(bubble.isShown());
        QVERIFY(!panel->canKey());
        QVERIFY(panel->isClickThrough());
        QCOMPARE(panel->level(), SurfacePanel::Level::floating);
        QCOMPARE(bubble.model()->text(), QStringLiteral("Mail"));
        QCOMPARE(bubble.model()->shortcut(), std::optional<QString>(QStringLiteral("Ctrl+Alt+1")));
        QCOMPARE(size, BubbleView::size(QStringLiteral("Mail"), QStringLiteral("Ctrl+Alt+1")));
        // Polled, because the window system may apply the geometry after show() has returned.
        QTRY_COMPARE(bubble.bodyFrame(), QRectF(QPointF(94, 664), size));
        QCOMPARE(panel->frame().width(), size.width() + 2 * margin);
        bubble.hide();
        QVERIFY(!bubble.isShown());
        bubble.show(QStringLiteral("Notes"), std::nullopt, [](QSizeF) { return QPointF(10, 20); });
        // The same pointer as before hide() shows that the window was kept and not built anew. The
        // shortcut check below makes sure nothing of the first text is left over.
        QCOMPARE(bubble.panel(), panel);
        QVERIFY(bubble.isShown());
        QVERIFY(panel->isClickThrough());
        QCOMPARE(bubble.model()->shortcut(), std::nullopt);
        // The fake is shared by the whole class, so its usual state is put back for the tests that
        // follow.
        levels_->compositor = true;
    }

    void followsTheCompositor()
    {
        levels_->compositor = true;
        HoverBubble bubble(SurfacePanel::Level::floating, {true, true});
        const QSizeF size = bubble.show(QStringLiteral("Mail"), std::nullopt, [](QSizeF) { return QPointF(94, 664); });
        SurfacePanel* panel = bubble.panel();
        QTRY_COMPARE(bubble.bodyFrame(), QRectF(QPointF(94, 664), size));
        // Gone: the window shrinks to the body, cut to its rounded shape, where it stood.
        levels_->setCompositor(false);
        // Translucency is checked at once, while the frame is polled: the first changes within
        // setCompositor(), the second may wait for the window system.
        QVERIFY(!panel->isTranslucent());
        QTRY_COMPARE(panel->frame(), QRectF(QPointF(94, 664), size));
        QVERIFY(!panel->mask().isEmpty());
        QVERIFY(!panel->mask().contains(QPoint(0, 0)));  // the rounded corner is cut
        QVERIFY(panel->mask().contains(QPoint(int(size.width() / 2), int(size.height() / 2))));
        // Back: the shadow's margin around the same body, nothing cut.
        levels_->setCompositor(true);
        QTRY_COMPARE(bubble.bodyFrame(), QRectF(QPointF(94, 664), size));
        QCOMPARE(panel->frame().width(), size.width() + 2 * HoverBubble::shadowMargin);
        // An empty mask means in Qt that the widget isn't clipped at all.
        QVERIFY(panel->mask().isEmpty());
    }

    void bodyRenders()
    {
        BubbleModel model;
        model.set(QStringLiteral("Mail"), QStringLiteral("Ctrl+Alt+1"));
        // The view works on a pointer to the model, so the model is declared first and is
        // destroyed last.
        BubbleView view(&model);
        view.setBodySize({120, 28});
        QImage image(120, 28, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        view.paint(&painter, nullptr, nullptr);
        // Painting has to be finished before the pixels are read.
        painter.end();
        // The dark fill at 92 % away from the text, clear beyond the rounded corner.
        const QColor body = image.pixelColor(60, 2);
        // 92 % of 255 is 234.6, hence 235, with 2 either way for rounding in the premultiplied
        // image.
        QVERIFY2(qAbs(body.alpha() - 235) <= 2, qPrintable(QString::number(body.alpha())));
        QVERIFY(body.red() < 60 && body.blue() < 70);
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        // Some bright text pixels where the name stands.
        int bright = 0;
        // Looks at 50 by 16 pixels starting at the left padding of 10. Each comparison adds 0 or
        // 1, so the sum counts bright pixels; a low threshold keeps the check independent of the
        // font's exact shapes.
        for (int x = 10; x < 60; ++x)
            for (int y = 6; y < 22; ++y)
                bright += image.pixelColor(x, y).lightness() > 150;
        QVERIFY(bright > 10);
    }
};

QTEST_MAIN(TestRailBubble)
#include "tst_railbubble.moc"

// The fan's geometry: the arc of items, the opening layout in every corner, the empty page, the
// name cap, the band and its size, and the resting layout.
#include "styles/FanGeometry.h"

#include <QTest>

Q_DECLARE_METATYPE(FanCorner)

namespace {

// Every character 10 wide, so widths need no fonts.
double tenEach(const QString& text, FanMetrics::Font)
{
    return 10.0 * double(text.size());
}

PageEntry entry(int index, const QString& name, std::optional<QString> shortcut = std::nullopt)
{
    return PageEntry{TileAddress{0, index, std::nullopt}, name, shortcut};
}

QRectF moved(const FanLayout& layout, const QRectF& rect)
{
    // Back into pile coordinates (pile at the origin).
    return rect.translated(-layout.pile.topLeft());
}

}  // namespace

class TestFanGeometry : public QObject {
    Q_OBJECT

private slots:
    void items_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<double>>("expected");  // dx, rise, tilt for each item
        QTest::newRow("none") << 0 << QList<double>{};
        QTest::newRow("negative") << -3 << QList<double>{};
        QTest::newRow("one") << 1 << QList<double>{18, 62, 0};
        QTest::newRow("two") << 2 << QList<double>{18, 62, 0, 138, 112, 7};
        QTest::newRow("nine, first middle last")
            << 9 << QList<double>{18, 62, 0, 18 + 120 * 0.25, 62 + 4 * 50, 3.5, 138, 62 + 8 * 50, 7};
    }
    void items()
    {
        QFETCH(int, count);
        QFETCH(QList<double>, expected);
        const auto items = FanGeometry::items(count, 50);
        if (count <= 0) {
            QVERIFY(items.empty());
            return;
        }
        QCOMPARE(int(items.size()), count);
        QList<FanItem> picked{items.front()};
        if (count == 9)
            picked.append(items[4]);
        if (count > 1)
            picked.append(items.back());
        QCOMPARE(picked.size() * 3, expected.size());
        for (qsizetype i = 0; i < picked.size(); ++i) {
            QCOMPARE(picked[i].dx, expected[i * 3]);
            QCOMPARE(picked[i].rise, expected[i * 3 + 1]);
            QCOMPARE(picked[i].tilt, expected[i * 3 + 2]);
        }
    }

    void workedCase()
    {
        const FanLayout layout = FanLayout::open({entry(0, "Mail"), entry(1, "Notes")}, FanCorner::bottomLeft, 54,
                                                 QSizeF(100, 16), QSizeF(), "x", tenEach);
        QCOMPARE(moved(layout, layout.icons[0]), QRectF(18, -62, 48, 48));
        QCOMPARE(moved(layout, layout.icons[1]), QRectF(138, -116, 48, 48));
        QCOMPARE(moved(layout, layout.header), QRectF(142, -150, 100, 16));
        QCOMPARE(layout.tilts, (QList<double>{0, 7}));
        QVERIFY(layout.pillOnRight);
        // Pills 9 beyond the icons, centred on them: "Mail" is 40 + 18 wide.
        QCOMPARE(moved(layout, layout.pills[0]), QRectF(18 + 57, -62 + 11, 58, 26));
        QCOMPARE(layout.band, QRectF());
        // The box: the header's top grown by 8 is the highest point; the pile grown by 14 the lowest
        // and leftmost.
        QCOMPARE(layout.pile.topLeft(), QPointF(14, 158));
        QCOMPARE(layout.size.height(), 158.0 + 84 + 14);
        QCOMPARE(layout.regions.size(), 4);
        QCOMPARE(layout.regions[0], layout.pile.adjusted(-10, -10, 10, 10));
        QCOMPARE(layout.regions[1], layout.header.adjusted(-6, -6, 6, 6));
        // The first item is not turned: its region is icon ∪ pill grown by 10.
        QCOMPARE(layout.regions[2], layout.icons[0].united(layout.pills[0]).adjusted(-10, -10, 10, 10));
        // The second is turned by 7°, so its region is the wider bounding box.
        QVERIFY(layout.regions[3].height() > 48 + 20);
    }

    void workedCaseInEveryCorner_data()
    {
        QTest::addColumn<FanCorner>("corner");
        QTest::newRow("bottom left") << FanCorner::bottomLeft;
        QTest::newRow("bottom right") << FanCorner::bottomRight;
        QTest::newRow("top left") << FanCorner::topLeft;
        QTest::newRow("top right") << FanCorner::topRight;
    }
    void workedCaseInEveryCorner()
    {
        // Mirrored edges are sums that land on whole points: rounded out only past them. With 12
        // a character the turned second item's far edge is such a sum on the right corners.
        QFETCH(FanCorner, corner);
        const auto twelveEach = [](const QString& text, FanMetrics::Font) { return 12.0 * double(text.size()); };
        const FanLayout layout = FanLayout::open({entry(0, "Mail"), entry(1, "Notes")}, corner, 54, QSizeF(100, 16),
                                                 QSizeF(), "x", twelveEach);
        QCOMPARE(layout.size, QSizeF(302, 256));
    }

    void cornersMirror_data()
    {
        QTest::addColumn<FanCorner>("corner");
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("mirrorY");
        QTest::addColumn<double>("tiltSign");
        QTest::newRow("bottom right") << FanCorner::bottomRight << true << false << -1.0;
        QTest::newRow("top left") << FanCorner::topLeft << false << true << -1.0;
        QTest::newRow("top right") << FanCorner::topRight << true << true << 1.0;
    }
    void cornersMirror()
    {
        QFETCH(FanCorner, corner);
        QFETCH(bool, mirrorX);
        QFETCH(bool, mirrorY);
        QFETCH(double, tiltSign);
        const QList<PageEntry> entries{entry(0, "Mail", "1"), entry(1, "Notes", "2"), entry(2, "Terminal")};
        const QSizeF band(66, 30);
        const FanLayout base = FanLayout::open(entries, FanCorner::bottomLeft, 52, QSizeF(90, 16), band, "x", tenEach);
        const FanLayout other = FanLayout::open(entries, corner, 52, QSizeF(90, 16), band, "x", tenEach);
        // Mirror a rectangle about the pile's centre lines (pile at 0…84).
        auto mirror = [&](const QRectF& r) {
            QRectF m = r;
            if (mirrorX)
                m.moveLeft(84 - r.right());
            if (mirrorY)
                m.moveTop(84 - r.bottom());
            return m;
        };
        QCOMPARE(other.size, base.size);
        QCOMPARE(other.pillOnRight, !mirrorX);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(moved(other, other.icons[i]), mirror(moved(base, base.icons[i])));
            QCOMPARE(moved(other, other.pills[i]), mirror(moved(base, base.pills[i])));
            QCOMPARE(other.tilts[i], tiltSign * base.tilts[i]);
        }
        QCOMPARE(moved(other, other.header), mirror(moved(base, base.header)));
        QCOMPARE(moved(other, other.band), mirror(moved(base, base.band)));
        // Pills always lie on the side away from the nearest screen edge.
        QCOMPARE(other.pills[0].left() > other.icons[0].left(), !mirrorX);
    }

    void noEntries()
    {
        const FanLayout layout =
            FanLayout::open({}, FanCorner::bottomLeft, 54, QSizeF(60, 16), QSizeF(), "No tiles on this page", tenEach);
        QCOMPARE(layout.icons.size(), 1);
        QCOMPARE(layout.tilts, QList<double>{0});
        QCOMPARE(layout.pills.size(), 1);
        // Gap 0: the pill starts at the icon slot; the text is never capped (210 + 18).
        QCOMPARE(layout.pills[0], QRectF(layout.icons[0].left(), layout.icons[0].center().y() - 13, 228, 26));
        QCOMPARE(layout.regions.size(), 3);
        QCOMPARE(layout.regions[2], layout.pills[0].adjusted(-10, -10, 10, 10));
    }

    void pillWidths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("shortcut");
        QTest::addColumn<double>("width");
        QTest::newRow("short") << "Mail" << std::optional<QString>() << 58.0;
        QTest::newRow("capped at 200") << QString(30, 'x') << std::optional<QString>() << 218.0;
        QTest::newRow("shortcut on top of the cap") << QString(30, 'x') << std::optional<QString>("3") << 236.0;
        QTest::newRow("shortcut") << "Mail" << std::optional<QString>("⌘1") << 58.0 + 20 + 8;
    }
    void pillWidths()
    {
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, shortcut);
        QFETCH(double, width);
        const FanLayout layout =
            FanLayout::open({entry(0, name, shortcut)}, FanCorner::topRight, 54, QSizeF(), QSizeF(), "", tenEach);
        QCOMPARE(layout.pills[0].width(), width);
        // Right corners: the pill ends 57 before the icon's right edge.
        QCOMPARE(layout.pills[0].right(), layout.icons[0].right() - 57);
    }

    void widthsRoundUp()
    {
        auto fractional = [](const QString& text, FanMetrics::Font) { return text.size() * 10.0 + 0.2; };
        const FanLayout layout =
            FanLayout::open({entry(0, "Mail", "1")}, FanCorner::bottomLeft, 54, QSizeF(), QSizeF(), "", fractional);
        QCOMPARE(layout.pills[0].width(), 41.0 + 11 + 8 + 18);
    }

    void band()
    {
        const QList<PageEntry> entries{entry(0, "Mail")};
        const FanLayout none = FanLayout::open(entries, FanCorner::bottomLeft, 54, QSizeF(40, 16), QSizeF(0, 30), "", tenEach);
        QCOMPARE(none.band, QRectF());
        QCOMPARE(none.regions.size(), 3);
        const FanLayout left = FanLayout::open(entries, FanCorner::bottomLeft, 54, QSizeF(40, 16), QSizeF(66, 30), "", tenEach);
        QCOMPARE(moved(left, left.band), QRectF(102, 27, 66, 30));
        QCOMPARE(left.regions.size(), 4);
        QCOMPARE(left.regions.last(), left.band.adjusted(-8, -8, 8, 8));
        const FanLayout right = FanLayout::open(entries, FanCorner::topRight, 54, QSizeF(40, 16), QSizeF(66, 30), "", tenEach);
        QCOMPARE(moved(right, right.band), QRectF(-84, 27, 66, 30));
        // The band reaches 12 beyond its left edge.
        QCOMPARE(right.pile.left(), 84.0 + 12);
    }

    void resting()
    {
        const FanLayout rest = FanLayout::resting();
        QCOMPARE(rest.size, QSizeF(112, 112));
        QCOMPARE(rest.pile, QRectF(14, 14, 84, 84));
        QVERIFY(rest.icons.isEmpty() && rest.pills.isEmpty() && rest.tilts.isEmpty() && rest.regions.isEmpty());
        QVERIFY(rest.pillOnRight);
        QCOMPARE(rest.header, QRectF());
        QCOMPARE(rest.band, QRectF());
        QCOMPARE(rest.pile.adjusted(-14, -14, 14, 14), QRectF(QPointF(), rest.size));
    }

    void bandSize_data()
    {
        QTest::addColumn<QList<BandModule>>("modules");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("none") << QList<BandModule>{} << QSizeF(0, 0);
        QTest::newRow("one") << QList<BandModule>{BandModule::nextMeeting} << QSizeF(150, 30);
        QTest::newRow("three") << QList<BandModule>{BandModule::nextMeeting, BandModule::micMute,
                                                    BandModule::darkMode}
                               << QSizeF(150 + 30 + 30 + 12, 30);
    }
    void bandSize()
    {
        QFETCH(QList<BandModule>, modules);
        QFETCH(QSizeF, size);
        QCOMPARE(FanMetrics::bandSize(modules), size);
    }

    void fontsMeasure()
    {
        // The real measurer gives a width for each font, wider for bolder type of the same size.
        QVERIFY(FanMetrics::measure("Terminal", FanMetrics::Font::name) > 0);
        QVERIFY(FanMetrics::measure("Terminal", FanMetrics::Font::title) >=
                FanMetrics::measure("Terminal", FanMetrics::Font::count));
        QCOMPARE(&FanMetrics::font(FanMetrics::Font::key), &FanMetrics::font(FanMetrics::Font::key));
    }
};

QTEST_MAIN(TestFanGeometry)
#include "tst_fangeometry.moc"

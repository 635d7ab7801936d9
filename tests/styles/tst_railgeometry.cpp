// The rail's geometry from the worked examples: band lengths, layouts per edge, the band dropped
// when it does not fit, panel frames in y-up screen coordinates, reveal zones, tuck offsets,
// hover boosts and the hover bubble's place; and the model's published state.
#include "support/DeckFixtures.h"
#include "deck/TileHoverState.h"
#include "styles/RailGeometry.h"
#include "styles/RailModel.h"

#include <QSignalSpy>
#include <QTest>

// Checks a rail's numbers and published state without drawing anything. Most tests call a
// RailGeometry function with an edge, a screen rectangle and counts, then compare the result with
// figures that can be added up by hand. Two kinds of coordinates meet here: rectangles inside the
// panel run y-down from its top left corner, while panel frames, reveal zones and bubble places
// are y-up screen points. The last tests feed a computed layout and page entries to a RailModel
// and watch its signals and its hover callback.
Q_DECLARE_METATYPE(RailEdge)

using namespace RailGeometry;

// Each slot ending in _data fills the table for the slot of the same name, which QTest then runs
// once per row. RailEdge can be a table column only because it is declared as a metatype above.
class TestRailGeometry : public QObject {
    Q_OBJECT

private slots:
    void bandLength_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<bool>("chip");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<double>("length");
        QTest::newRow("vertical 4 + chip") << 4 << true << true << 86.0;
        // Along a horizontal rail two more buttons add 30 points: 162 with two and the chip, 192
        // with four. The first two add 32 to the 130 of the chip alone, because the space between
        // buttons and chip comes with them.
        QTest::newRow("horizontal 4 + chip") << 4 << true << false << 192.0;
        QTest::newRow("horizontal chip only") << 0 << true << false << 130.0;
        QTest::newRow("horizontal 2 + chip") << 2 << true << false << 162.0;
        QTest::newRow("vertical chip only") << 0 << true << true << 26.0;
        QTest::newRow("vertical 1") << 1 << false << true << 26.0;
        QTest::newRow("horizontal 3") << 3 << false << false << 56.0;
        // With neither buttons nor chip the length is 0, not the bare padding, so an empty band
        // takes no room. A negative count is treated the same way.
        QTest::newRow("nothing vertical") << 0 << false << true << 0.0;
        QTest::newRow("nothing horizontal") << 0 << false << false << 0.0;
        QTest::newRow("negative") << -2 << false << true << 0.0;
    }
    void bandLength()
    {
        QFETCH(int, buttons);
        QFETCH(bool, chip);
        QFETCH(bool, vertical);
        QFETCH(double, length);
        // The namespace must be spelled out: inside this slot the plain name bandLength finds the
        // slot itself and hides the function. The same holds for the other slots named after the
        // function they test.
        QCOMPARE(RailGeometry::bandLength(buttons, chip, vertical), length);
    }

    void layoutLeftWithBand()
    {
        const Computed c = layout(RailEdge::left, QRectF(0, 0, 1440, 875), 4, 9, 4, true);
        QVERIFY(c.showsBand);
        // Tiles start at 34 and step by 54, a 50-point side and a gap of 4, so the ninth ends at
        // 466 + 50 = 516. Then come 12 points, the rule of 1, 10 points, the band of 86 and 12 at
        // the end: 516 + 12 + 1 + 10 + 86 + 12 = 637.
        QCOMPARE(c.length, 637.0);
        QCOMPARE(c.layout.strip, QRectF(8, 0, 76, 637));
        QCOMPARE(c.layout.dots, QRectF(8, 10, 76, 18));
        QCOMPARE(c.layout.tiles.size(), 9);
        // Across the strip everything is centred in its 76 points: a tile starts at 8 + (76 - 50)
        // / 2 = 21, the rule at 8 + 18 = 26 and the band at 8 + 10 = 18.
        QCOMPARE(c.layout.tiles.first(), QRectF(21, 34, 50, 50));
        QCOMPARE(c.layout.tiles.last(), QRectF(21, 466, 50, 50));
        QCOMPARE(c.layout.rule, QRectF(26, 528, 40, 1));
        QCOMPARE(c.layout.band, QRectF(18, 539, 56, 86));
        QCOMPARE(c.layout.size, QSizeF(84, 637));
    }

    void layoutBottomWithBand()
    {
        const Computed c = layout(RailEdge::bottom, QRectF(0, 0, 1440, 875), 3, 9, 2, true);
        QVERIFY(c.showsBand);
        // The same sum as on the left edge with x and y exchanged. Only the band differs, 162 for
        // two buttons and the chip: 539 + 162 + 12 = 713.
        QCOMPARE(c.length, 713.0);
        QCOMPARE(c.layout.strip, QRectF(0, 0, 713, 76));
        QCOMPARE(c.layout.dots, QRectF(10, 0, 18, 76));
        QCOMPARE(c.layout.tiles.first(), QRectF(34, 13, 50, 50));
        QCOMPARE(c.layout.rule, QRectF(528, 18, 1, 40));
        QCOMPARE(c.layout.band, QRectF(539, 10, 162, 56));
        QCOMPARE(c.layout.size, QSizeF(713, 84));
    }

    // The strip sits 8 points off the screen edge inside the panel, on every edge.
    void stripPerEdge_data()
    {
        QTest::addColumn<RailEdge>("edge");
        QTest::addColumn<QRectF>("strip");
        QTest::addColumn<QRectF>("firstTile");
        QTest::addColumn<QSizeF>("size");
        // The 84-point side of the panel is the strip's 76 plus the gap of 8. On the left and top
        // edges the gap comes first and shifts the contents, so a tile lies at 8 + 13 = 21; on the
        // right and bottom it comes last and the tile lies at 13.
        QTest::newRow("left") << RailEdge::left << QRectF(8, 0, 76, 312) << QRectF(21, 34, 50, 50) << QSizeF(84, 312);
        QTest::newRow("right") << RailEdge::right << QRectF(0, 0, 76, 312) << QRectF(13, 34, 50, 50) << QSizeF(84, 312);
        QTest::newRow("top") << RailEdge::top << QRectF(0, 8, 312, 76) << QRectF(34, 21, 50, 50) << QSizeF(312, 84);
        QTest::newRow("bottom") << RailEdge::bottom << QRectF(0, 0, 312, 76) << QRectF(34, 13, 50, 50) << QSizeF(312, 84);
    }
    void stripPerEdge()
    {
        QFETCH(RailEdge, edge);
        QFETCH(QRectF, strip);
        QFETCH(QRectF, firstTile);
        QFETCH(QSizeF, size);
        // 5 rows, no band: 46 + 250 + 16 = 312.
        const Computed c = layout(edge, QRectF(0, 0, 1440, 875), 2, 5, 0, false);
        QVERIFY(!c.showsBand);
        QCOMPARE(c.layout.strip, strip);
        QCOMPARE(c.layout.tiles.first(), firstTile);
        QCOMPARE(c.layout.size, size);
        // Without a band both rectangles are null rather than merely zero-sized at some place, and
        // the strip ends 12 points after the last tile.
        QCOMPARE(c.layout.rule, QRectF());
        QCOMPARE(c.layout.band, QRectF());
    }

    void bandDroppedWhenTooLong()
    {
        // Usable 500 along a left edge: even 40-point tiles with the band give 547.
        const Computed c = layout(RailEdge::left, QRectF(0, 0, 800, 516), 2, 9, 4, true);
        QVERIFY(!c.showsBand);
        QCOMPARE(c.layout.rule, QRectF());
        QCOMPARE(c.layout.band, QRectF());
        // The 500 usable points less the fixed 46 leave 454 for nine tiles. Each share of 50.444
        // includes a gap of 4, which gives a side of 46.444. Nine tiles have only eight gaps
        // between them, so one gap is left over and the rail ends up at 496, 4 short of the usable
        // length.
        QVERIFY(qAbs(c.layout.tiles.first().width() - 454.0 / 9 + 4) < 1e-9);
        QVERIFY(qAbs(c.layout.tiles.first().width() - 46.444) < 0.001);
        QCOMPARE(c.length, 496.0);  // usable - 4 when the side is not held
        QCOMPARE(c.layout.size.height(), 496.0);
    }

    void dotsLength_data()
    {
        QTest::addColumn<RailEdge>("edge");
        QTest::addColumn<int>("pages");
        QTest::addColumn<double>("dots");
        QTest::addColumn<double>("firstTile");
        QTest::newRow("horizontal 6 pages") << RailEdge::top << 6 << 18.0 << 34.0;
        // A horizontal rail has only 18 points along its length for the dots. From the seventh
        // page on they take 34, and the tiles move by the same 16, from 34 to 50. More pages do
        // not widen them further, as the row with 20 shows.
        QTest::newRow("horizontal 7 pages") << RailEdge::top << 7 << 34.0 << 50.0;
        QTest::newRow("horizontal 20 pages") << RailEdge::bottom << 20 << 34.0 << 50.0;
        // On a vertical rail the dots keep their 18 points at seven pages, and the first tile
        // stays at 34.
        QTest::newRow("vertical 7 pages") << RailEdge::left << 7 << 18.0 << 34.0;
    }
    void dotsLength()
    {
        QFETCH(RailEdge, edge);
        QFETCH(int, pages);
        QFETCH(double, dots);
        QFETCH(double, firstTile);
        const Computed c = layout(edge, QRectF(0, 0, 1440, 875), pages, 4, 0, false);
        const bool vertical = RailEdges::isVertical(edge);
        // The length along the rail is the height on a vertical edge and the width on a horizontal
        // one, so one table serves both.
        QCOMPARE(vertical ? c.layout.dots.height() : c.layout.dots.width(), dots);
        QCOMPARE(vertical ? c.layout.tiles.first().top() : c.layout.tiles.first().left(), firstTile);
    }

    void emptyDeckHasOneTile()
    {
        const Computed c = layout(RailEdge::left, QRectF(0, 0, 1440, 875), 1, 0, 0, false);
        // No rows counts as one, which leaves a rectangle for the empty slot: 46 + 50 = 96.
        QCOMPARE(c.layout.tiles.size(), 1);
        QCOMPARE(c.layout.tiles.first(), QRectF(21, 34, 50, 50));
        QCOMPARE(c.length, 96.0);
    }

    void sidesHeldBetween40And50()
    {
        // Many rows: held at 40, longer than the screen.
        const Computed many = layout(RailEdge::left, QRectF(0, 0, 1440, 875), 1, 48, 0, false);
        // The usable 859 points would give 48 tiles a side of about 12.9, (859 - 46) / 48 - 4. The
        // lower limit of 40 wins, and the rail becomes 46 + 1920 + 188 = 2154 long instead of
        // shrinking further.
        QCOMPARE(many.layout.tiles.first().width(), 40.0);
        QCOMPARE(many.length, 46 + 48 * 40.0 + 4 * 47);
        for (const QRectF& tile : many.layout.tiles)
            QCOMPARE(tile.size(), QSizeF(40, 40));
        // Between the limits the rail fills the usable length less 4.
        const Computed mid = layout(RailEdge::left, QRectF(0, 0, 1440, 875), 1, 16, 0, false);
        // Here (859 - 46) / 16 - 4 = 46.8125 lies between the limits and is used as it is, without
        // rounding to whole points.
        QVERIFY(mid.layout.tiles.first().width() > 40 && mid.layout.tiles.first().width() < 50);
        QCOMPARE(mid.length, 859.0 - 4);
    }

    void panelFrame_data()
    {
        QTest::addColumn<RailEdge>("edge");
        QTest::addColumn<QRectF>("visible");
        QTest::addColumn<double>("length");
        QTest::addColumn<QRectF>("frame");
        const QRectF screen(0, 0, 1440, 875);
        // Centred means half the rest on each side: (875 - 637) / 2 = 119 along the left edge and
        // (1440 - 713) / 2 = 363.5 along the bottom. The frame always touches its screen edge, so
        // the right one starts at 1440 - 84 = 1356.
        QTest::newRow("left centred") << RailEdge::left << screen << 637.0 << QRectF(0, 119, 84, 637);
        QTest::newRow("right centred") << RailEdge::right << screen << 637.0 << QRectF(1356, 119, 84, 637);
        QTest::newRow("bottom centred") << RailEdge::bottom << screen << 713.0 << QRectF(363.5, 0, 713, 84);
        QTest::newRow("top centred") << RailEdge::top << screen << 713.0 << QRectF(363.5, 791, 713, 84);
        // In y-up coordinates the rail's beginning is its upper end. That end is pinned at 875 - 8
        // = 867, and the surplus runs off the bottom, down to y -133.
        QTest::newRow("left too long keeps its top 8 inside")
            << RailEdge::left << screen << 1000.0 << QRectF(0, 875 - 8 - 1000, 84, 1000);
        QTest::newRow("top too long keeps its left end 8 inside")
            << RailEdge::top << screen << 2000.0 << QRectF(8, 791, 2000, 84);
        QTest::newRow("exactly fits") << RailEdge::left << screen << 859.0 << QRectF(0, 8, 84, 859);
        // A screen that does not start at the origin: 1440 + 1920 - 84 = 3276 across and 25 +
        // (1055 - 500) / 2 = 302.5 up.
        QTest::newRow("offset visible frame")
            << RailEdge::right << QRectF(1440, 25, 1920, 1055) << 500.0 << QRectF(3276, 302.5, 84, 500);
    }
    void panelFrame()
    {
        QFETCH(RailEdge, edge);
        QFETCH(QRectF, visible);
        QFETCH(double, length);
        QFETCH(QRectF, frame);
        QCOMPARE(RailGeometry::panelFrame(edge, visible, length), frame);
    }

    void revealZone_data()
    {
        QTest::addColumn<RailEdge>("edge");
        QTest::addColumn<QRectF>("zone");
        const QRectF frame(100, 200, 84, 300);
        // The zone is 3 points deep, lies on the screen's edge and not on the panel's, and takes
        // only its extent along the edge from the panel's frame.
        QTest::newRow("left") << RailEdge::left << QRectF(0, 200, 3, 300);
        QTest::newRow("right") << RailEdge::right << QRectF(1437, 200, 3, 300);
        // y-up puts the top zone at the high end, 875 - 3 = 872, and the bottom one at 0.
        QTest::newRow("top") << RailEdge::top << QRectF(100, 872, 84, 3);
        QTest::newRow("bottom") << RailEdge::bottom << QRectF(100, 0, 84, 3);
    }
    void revealZone()
    {
        QFETCH(RailEdge, edge);
        QFETCH(QRectF, zone);
        QCOMPARE(RailGeometry::revealZone(edge, QRectF(0, 0, 1440, 875), QRectF(100, 200, 84, 300)), zone);
    }

    void tuckOffset_data()
    {
        QTest::addColumn<RailEdge>("edge");
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("left") << RailEdge::left << QPointF(-84, 0);
        QTest::newRow("right") << RailEdge::right << QPointF(84, 0);
        // These offsets are y-down, unlike the panel frames: a rail on the top edge leaves upwards
        // with a negative y. The distance is the panel's whole depth of 84, so nothing of the
        // strip stays inside.
        QTest::newRow("top") << RailEdge::top << QPointF(0, -84);
        QTest::newRow("bottom") << RailEdge::bottom << QPointF(0, 84);
    }
    void tuckOffset()
    {
        QFETCH(RailEdge, edge);
        QFETCH(QPointF, offset);
        QCOMPARE(RailGeometry::tuckOffset(edge), offset);
    }

    void hoverBoost_data()
    {
        QTest::addColumn<double>("side");
        QTest::addColumn<double>("boost");
        // The boost is 12 percent of the side, rounded to whole points: 50 gives 6, 46.44 gives
        // 5.57 and so 6, and 40 gives 4.8 and so 5.
        QTest::newRow("50") << 50.0 << 6.0;
        QTest::newRow("46.44") << 46.44 << 6.0;
        QTest::newRow("40") << 40.0 << 5.0;
        QTest::newRow("half rounds up") << 12.5 << 2.0;  // 1.5
    }
    void hoverBoost()
    {
        QFETCH(double, side);
        QFETCH(double, boost);
        QCOMPARE(RailGeometry::hoverBoost(side), boost);
    }

    void bubbleOrigin_data()
    {
        QTest::addColumn<RailEdge>("edge");
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<QRectF>("anchor");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("origin");
        // The first tile of the left rail in the panel (0, 100, 84, 637): y 653 to 703, mid 678.
        QTest::newRow("left first tile") << RailEdge::left << QRectF(0, 100, 84, 637) << QRectF(21, 34, 50, 50)
                                         << QSizeF(148, 28) << QPointF(94, 664);
        // On the right the bubble stands left of the strip, so its own width is subtracted as
        // well: 1356 - 10 - 148 = 1198. Vertically it is centred on the tile as on the left.
        QTest::newRow("right") << RailEdge::right << QRectF(1356, 100, 84, 637) << QRectF(13, 34, 50, 50)
                               << QSizeF(148, 28) << QPointF(1356 - 10 - 148, 664);
        // Bottom: 10 above the strip's top, centred on the tile.
        QTest::newRow("bottom") << RailEdge::bottom << QRectF(363.5, 0, 713, 84) << QRectF(34, 13, 50, 50)
                                << QSizeF(120, 28) << QPointF(363.5 + 59 - 60, 84 + 10);
        // Top rail's last tile at the right end: pushed to 4 inside the right edge.
        QTest::newRow("top clamped right") << RailEdge::top << QRectF(700, 791, 732, 84) << QRectF(676, 21, 50, 50)
                                           << QSizeF(200, 28) << QPointF(1440 - 4 - 200, 791 - 10 - 28);
        // Too large for the bounds: the right edge meets them.
        QTest::newRow("wider than the screen") << RailEdge::bottom << QRectF(8, 0, 300, 84) << QRectF(34, 13, 50, 50)
                                               << QSizeF(2000, 28) << QPointF(1436 - 2000, 94);
        // The panel's top is at y 337 and the tile's middle 625 below it, at -288. Centring would
        // put the bubble at -302, so it is lifted to 4 points inside the screen.
        QTest::newRow("left near the bottom") << RailEdge::left << QRectF(0, -300, 84, 637) << QRectF(21, 600, 50, 50)
                                              << QSizeF(120, 28) << QPointF(94, 4);
    }
    void bubbleOrigin()
    {
        QFETCH(RailEdge, edge);
        QFETCH(QRectF, frame);
        QFETCH(QRectF, anchor);
        QFETCH(QSizeF, size);
        QFETCH(QPointF, origin);
        // Only the strip's sides across the rail matter for the bubble, so this layout need not
        // have the length of the row's frame.
        const Computed c = layout(edge, QRectF(0, 0, 1440, 875), 2, 9, 0, false);
        QCOMPARE(RailGeometry::bubbleOrigin(edge, anchor, c.layout.strip, frame, size, QRectF(0, 0, 1440, 875)),
                 origin);
    }

    void modelPublishesChangesOnly()
    {
        RailModel model;
        QCOMPARE(model.edge(), RailEdge::left);
        QCOMPARE(model.layout(), RailLayout::empty());
        QCOMPARE(model.pageCount(), 1);
        // The model has a hover state of its own; sharing one would let hovering in the deck act
        // on the rail.
        QVERIFY(model.hover() != &TileHoverState::shared());
        QSignalSpy tucked(&model, &RailModel::tuckedChanged);
        QSignalSpy layoutSpy(&model, &RailModel::layoutChanged);
        model.setTucked(true);
        // Setting an equal value must not emit, or the rail's view would start its work again for
        // nothing. The same is asked of the layout below, which is compared by value.
        model.setTucked(true);
        QCOMPARE(tucked.count(), 1);
        const RailLayout l = layout(RailEdge::left, QRectF(0, 0, 1440, 875), 1, 3, 0, false).layout;
        model.setLayout(l);
        model.setLayout(l);
        QCOMPARE(layoutSpy.count(), 1);
    }

    // Cells report their entry's id: a report after the entries changed names the entry's new
    // place, and one for an entry that is gone (or has no tile rectangle) does nothing.
    void hoverReportsFollowTheEntries()
    {
        RailModel model;
        QList<std::pair<int, bool>> calls;
        model.onTileHover = [&](int index, bool inside) { calls.append({index, inside}); };
        Page tiles(4);
        tiles[1] = app(QStringLiteral("Mail"));
        tiles[3] = app(QStringLiteral("Notes"));
        // Empty tiles make no entry: of the four places only 1 and 3 are filled, so "Mail" becomes
        // entry 0 and "Notes" entry 1.
        model.setEntries(PageEntry::entries(tiles, 0, 4));
        // The layout must be set before the reports, because a report counts only if its entry has
        // a tile rectangle. Two rows give one for each entry.
        model.setLayout(layout(RailEdge::left, QRectF(0, 0, 1440, 875), 1, 2, 0, false).layout);
        const qint64 second = model.entries()[1].id();
        const qint64 first = model.entries()[0].id();
        model.reportTileHover(second, true);
        QCOMPARE(calls, (QList<std::pair<int, bool>>{{1, true}}));
        // The first entry goes away: the second one is now at index 0.
        tiles[1] = Tile{};
        // "Notes" stays at place 3 of the page and keeps its id, while its index among the entries
        // drops from 1 to 0.
        model.setEntries(PageEntry::entries(tiles, 0, 4));
        model.reportTileHover(second, false);
        // This id no longer belongs to an entry, so the list below holds two calls and not three.
        model.reportTileHover(first, true);
        QCOMPARE(calls, (QList<std::pair<int, bool>>{{1, true}, {0, false}}));
    }
};

// A guiless main is enough, since rectangles, the model and its signals need no screen and no
// fonts.
QTEST_GUILESS_MAIN(TestRailGeometry)
#include "tst_railgeometry.moc"

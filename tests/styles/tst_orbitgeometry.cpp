// The orbit's arithmetic and model: ring metrics and derived sizes per ring size, the panel
// frame around the pointer, slot angles, page and folder positions, hit classes, the name
// bubble and tooltip placement, and the model's published values.
#include "deck/TileHoverState.h"
#include "styles/OrbitGeometry.h"
#include "styles/OrbitModel.h"
#include "support/DeckFixtures.h"

#include <QSignalSpy>
#include <QTest>

using namespace OrbitGeometry;

// Checks pure calculations and a model without any window, so every expected value can be worked
// out by hand. The diameter of 520 has scale 1, and the values for 440 and 360 follow from it.
// Points within the panel grow downwards while frames on the screen grow upwards, which is why
// several expected values subtract a y from the panel's height.
class TestOrbitGeometry : public QObject {
    Q_OBJECT

private slots:
    void metrics_data()
    {
        QTest::addColumn<OrbitSize>("size");
        QTest::addColumn<double>("d");
        QTest::addColumn<double>("side");
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("tile");
        QTest::addColumn<double>("hub");
        QTest::addColumn<double>("scale");
        // The side is the diameter plus 24, the tile 0.15 of the diameter, and radius and scale
        // shrink with the diameter. The hub keeps 12 clear of the tiles' inner edges: at 520 that
        // is 2 * (196 - 39) - 24 = 290, and at 360 it is 2 * (135.6923 - 27) - 24 = 193.3846. It
        // is therefore not a fixed share of the diameter.
        QTest::newRow("small") << OrbitSize::small << 360.0 << 384.0 << 135.6923 << 54.0 << 193.3846 << 0.6923;
        QTest::newRow("medium") << OrbitSize::medium << 440.0 << 464.0 << 165.8462 << 66.0 << 241.6923 << 0.8462;
        QTest::newRow("large") << OrbitSize::large << 520.0 << 544.0 << 196.0 << 78.0 << 290.0 << 1.0;
    }
    void metrics()
    {
        QFETCH(OrbitSize, size);
        QFETCH(double, d);
        QCOMPARE(diameter(size), d);
        const Metrics m = Metrics::of(d);
        QFETCH(double, side);
        QFETCH(double, radius);
        QFETCH(double, tile);
        QFETCH(double, hub);
        QFETCH(double, scale);
        QCOMPARE(m.side, side);
        QCOMPARE(m.centre, side / 2);
        // The table holds four decimals, so radius, hub and scale are compared loosely, while the
        // tile side is a short decimal and can be compared closely.
        QVERIFY(qAbs(m.ring.radius - radius) < 1e-3);
        QVERIFY(qAbs(m.ring.tileSide - tile) < 1e-9);
        QVERIFY(qAbs(m.ring.hubDiameter - hub) < 1e-3);
        QVERIFY(qAbs(m.scale - scale) < 1e-3);
        QCOMPARE(m.discRect(), QRectF(12, 12, d, d));
    }

    void derivedSizes_data()
    {
        QTest::addColumn<double>("d");
        QTest::addColumn<QList<double>>("expected");  // boost, p, pill, clock, gap, above clock, band, dots
        QTest::addColumn<QList<double>>("fractional"); // title, corner, plus
        // Most whole numbers are the large ones times the scale, rounded: a clock of 52 * 0.6923
        // gives 36. The band button is the exception, as 26 * 0.6923 would give 18 but 22 is
        // expected, the same as at medium, and the pill keeps its medium width with it.
        QTest::newRow("small") << 360.0 << QList<double>{6, 22, 144, 36, 3, 1, 8, 4} << QList<double>{116.03, 10.57, 16.2};
        QTest::newRow("medium") << 440.0 << QList<double>{8, 22, 144, 44, 3, 2, 10, 5} << QList<double>{145.02, 12.91, 19.8};
        QTest::newRow("large") << 520.0 << QList<double>{9, 26, 170, 52, 4, 2, 12, 6} << QList<double>{174, 15.26, 23.4};
    }
    void derivedSizes()
    {
        QFETCH(double, d);
        QFETCH(QList<double>, expected);
        QFETCH(QList<double>, fractional);
        const Sizes s = sizes(Metrics::of(d));
        // The order must match the columns listed at the data above, as the two lists are compared
        // place by place.
        const QList<double> got{s.hoverBoost, s.bandButton, s.pillWidth, s.clockFont,
                                s.timeDateSpacing, s.aboveClock, s.aboveBand, s.aboveDots};
        QCOMPARE(got, expected);
        // The title may take 0.6 of the hub's diameter, 174 of 290 at the large size; the plus
        // sign is 0.3 of the tile side.
        QVERIFY(qAbs(s.titleWidth - fractional[0]) < 0.01);
        QVERIFY(qAbs(s.emptyCorner - fractional[1]) < 0.01);
        QVERIFY(qAbs(s.plusSize - fractional[2]) < 1e-9);
    }

    void rounding()
    {
        QCOMPARE(rounded(2.5), 3.0);
        // Halves go away from zero on both sides. Adding a half and rounding down would give -2
        // here.
        QCOMPARE(rounded(-2.5), -3.0);
        QCOMPARE(rounded(2.49), 2.0);
    }

    void panel_data()
    {
        QTest::addColumn<double>("d");
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<QRectF>("visible");
        QTest::addColumn<QRectF>("frame");
        const QRectF screen(0, 0, 1440, 875);
        QTest::newRow("centred") << 440.0 << QPointF(500, 400) << screen << QRectF(268, 168, 464, 464);
        // Centred on the pointer the frame would start at -222, so it is moved to 8 from the edge.
        // The other edges keep the same 8: below the top, 875 - 8 - 464 gives 403.
        QTest::newRow("left edge") << 440.0 << QPointF(10, 400) << screen << QRectF(8, 168, 464, 464);
        QTest::newRow("below the top") << 440.0 << QPointF(500, 865) << screen << QRectF(268, 403, 464, 464);
        QTest::newRow("bottom right") << 360.0 << QPointF(1439, 0) << screen << QRectF(1048, 8, 384, 384);
        // A frame of 384 cannot keep both margins in 300. The limit at the far edge wins: 300 - 8
        // - 384 is -92, and the near limit of 8 is given up.
        QTest::newRow("screen too small") << 360.0 << QPointF(150, 150) << QRectF(0, 0, 300, 300) << QRectF(-92, -92, 384, 384);
        QTest::newRow("offset screen") << 520.0 << QPointF(2000, 500) << QRectF(1440, 0, 1920, 1080) << QRectF(1728, 228, 544, 544);
    }
    void panel()
    {
        QFETCH(double, d);
        QFETCH(QPointF, pointer);
        QFETCH(QRectF, visible);
        QFETCH(QRectF, frame);
        QCOMPARE(panelFrame(d, pointer, visible), frame);
    }

    void angles()
    {
        // Nine positions are 40 degrees apart, starting at -90, the top of the ring, and going
        // clockwise, as y grows downwards within the panel.
        const QList<double> nine{-90, -50, -10, 30, 70, 110, 150, 190, 230};
        for (int i = 0; i < 9; ++i)
            QCOMPARE(angleDegrees(i, 9), nine[i]);
        QCOMPARE(angleDegrees(0, 0), -90.0);  // no division by zero
        const Metrics m = Metrics::of(520);
        QCOMPARE(slotRect(m, 0, 9), QRectF(272 - 39, 272 - 196 - 39, 78, 78));
        // The second of four positions is at 0 degrees, directly to the right of the centre.
        const QPointF right = slotCentre(m, 1, 4);
        QVERIFY(qAbs(right.x() - (272 + 196)) < 1e-9 && qAbs(right.y() - 272) < 1e-9);
        // A ring with no positions still has its hub, and the hit carries slot -1 as nothing was
        // matched.
        QCOMPARE(hitTest(QPointF(272, 272), m, 0), (Hit{HitKind::hub, -1}));
    }

    void pagePositions_data()
    {
        QTest::addColumn<QList<Tile>>("tiles");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("filled");  // index of each position's slot, -1 for empty
        QTest::addColumn<int>("lastShortcut");   // positions from here on have none
        // A page keeps its gaps, so a position always equals the tile's index on the page, unlike
        // in a folder.
        QTest::newRow("gaps") << QList<Tile>{app("a"), Tile(), app("c"), Tile()} << 4 << QList<int>{0, -1, 2, -1} << 9;
        QTest::newRow("twelve") << apps(12) << 12 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11} << 9;
        // Positions beyond the end of the tile list are empty, so the result always has the length
        // asked for.
        QTest::newRow("past the page") << apps(2) << 4 << QList<int>{0, 1, -1, -1} << 9;
        QTest::newRow("no tiles") << QList<Tile>() << 9 << QList<int>(9, -1) << 9;
        QTest::newRow("count 0") << apps(3) << 0 << QList<int>() << 9;
    }
    void pagePositions()
    {
        QFETCH(QList<Tile>, tiles);
        QFETCH(int, count);
        QFETCH(QList<int>, filled);
        QFETCH(int, lastShortcut);
        const QList<OrbitSlot> positions = OrbitModel::pageSlots(tiles, 2, count);
        QCOMPARE(positions.size(), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(positions[i].has_value(), filled[i] >= 0);
            if (!positions[i])
                continue;
            QCOMPARE(positions[i]->address, (TileAddress{2, i, std::nullopt}));
            QCOMPARE(positions[i]->name, tiles[i].label);
            // Shortcuts count from 1 and the bound is exclusive: position 8 has the key 9, while
            // position 9 has none.
            const std::optional<QString> key =
                i < lastShortcut ? std::optional<QString>(QStringLiteral("Ctrl+Alt+") + QString::number(i + 1)) : std::nullopt;
            QCOMPARE(positions[i]->shortcut, key);
        }
    }

    void unnamedTile()
    {
        Tile tile = app("x");
        // Without a label, the name falls back to the default label of the tile's action, so the
        // bubble still has something to show.
        tile.label.clear();
        const QList<OrbitSlot> positions = OrbitModel::pageSlots(QList<Tile>{tile}, 0, 1);
        QCOMPARE(positions[0]->name, tile.action->defaultLabel());
    }

    void folderPositions()
    {
        const QList<Tile> children{app("a"), Tile(), Tile(), app("d")};
        const TileAddress at{1, 4, std::nullopt};
        const QList<OrbitSlot> positions = OrbitModel::folderSlots(children, at, 9);
        QCOMPARE(positions.size(), 9);
        QCOMPARE(positions[0]->address, (TileAddress{1, 4, 0}));
        // The filled children close up, so the second one stands at position 1, while its address
        // keeps the child index 3 that leads back to the tile in the folder.
        QCOMPARE(positions[1]->address, (TileAddress{1, 4, 3}));
        QCOMPARE(positions[1]->name, QStringLiteral("d"));
        // Only tiles on a page carry a shortcut, not the children of a folder.
        QVERIFY(!positions[1]->shortcut);
        for (int i = 2; i < 9; ++i)
            QVERIFY(!positions[i]);
        QCOMPARE(OrbitModel::folderSlots(children, at, 0).size(), 0);
    }

    void hits_data()
    {
        QTest::addColumn<double>("d");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("slot");
        const Metrics l = Metrics::of(520);
        QTest::newRow("corner") << 520.0 << QPointF(4, 4) << int(HitKind::catcher) << -1;
        // The point is inside the square around the disc, but 212 away on each axis makes about
        // 300 from the centre, beyond the radius of 260. The test is therefore against the circle
        // and not its square.
        QTest::newRow("disc corner outside the circle") << 520.0 << QPointF(60, 60) << int(HitKind::catcher) << -1;
        QTest::newRow("top tile") << 520.0 << QPointF(272, 76) << int(HitKind::tile) << 0;
        QTest::newRow("tile 3") << 520.0 << slotCentre(l, 3, 9) << int(HitKind::tile) << 3;
        // Between tiles 0 and 1 on the ring, on the glass.
        QTest::newRow("glass between tiles") << 520.0 << slotCentre(l, 1, 18)
                                             << int(HitKind::disc) << -1;
        QTest::newRow("hub") << 520.0 << QPointF(272, 272) << int(HitKind::hub) << -1;
        // The small ring's centre is at 192, so this point is 179.5 away from it, just within the
        // radius of 180.
        QTest::newRow("small disc edge") << 360.0 << QPointF(192, 12.5) << int(HitKind::disc) << -1;
    }
    void hits()
    {
        QFETCH(double, d);
        QFETCH(QPointF, point);
        QFETCH(int, kind);
        QFETCH(int, slot);
        QCOMPARE(hitTest(point, Metrics::of(d), 9), (Hit{HitKind(kind), slot}));
    }

    void nameBubble_data()
    {
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QRectF>("frame");
        const QSizeF b(100, 28);
        // Outward above the top tile: the bottom edge 10 above the boosted tile's square.
        QTest::newRow("top tile") << QPointF(720, 400) << 0 << QRectF(670, 400 + 196 + 43.68 + 10, 100, 28);
        // Near the screen top: inward, its top edge 10 below the boosted square's bottom.
        QTest::newRow("near the top") << QPointF(720, 700) << 0 << QRectF(670, 700 + 196 - 43.68 - 10 - 28, 100, 28);
        // Inward and still off screen (a ring clamped past the top): held 4 inside.
        QTest::newRow("clamped") << QPointF(720, 1100) << 0 << QRectF(670, 900 - 4 - 28, 100, 28);
    }
    void nameBubble()
    {
        QFETCH(QPointF, centre);
        QFETCH(int, slot);
        QFETCH(QRectF, frame);
        // 43.68 is half the tile, 39, times 1.12. In the second case the outward place would reach
        // 700 + 196 + 43.68 + 10 + 28 = 977.68 on a screen of 900, so the bubble goes inward. In
        // the third even the inward place is too high, and it is held at 900 - 4 - 28 = 868.
        const QRectF got = nameBubbleFrame(520, centre, slot, 9, QSizeF(100, 28), QRectF(0, 0, 1440, 900));
        QVERIFY2(qAbs(got.x() - frame.x()) < 1e-6 && qAbs(got.y() - frame.y()) < 1e-6,
                 qPrintable(QStringLiteral("%1, %2").arg(got.x()).arg(got.y())));
        QCOMPARE(got.size(), frame.size());
    }

    void nameBubbleOnTheRay()
    {
        // θ = 30°: to the lower right on the y-up screen, its centre on the ray.
        const QPointF c(720, 450);
        const QRectF got = nameBubbleFrame(520, c, 3, 9, QSizeF(80, 28), QRectF(0, 0, 1440, 900));
        const QPointF v = got.center() - c;
        QVERIFY(v.x() > 196 && v.y() < 0);
        // Slot angles are measured with y growing downwards, so the screen's y is negated before
        // the angle is taken. Slot 3 of 9 must come out at -90 + 3 * 40 = 30.
        QVERIFY(qAbs(std::atan2(-v.y(), v.x()) * 180 / M_PI - 30) < 1e-6);
    }

    void tips_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QSizeF>("size");
        // The text width is rounded up and gets 20 of padding: 100.2 becomes 101 + 20. Text wider
        // than 240 stays at 260 overall and takes a second line, which adds 18 to the height.
        QTest::newRow("one line") << 100.2 << QSizeF(121, 28);
        QTest::newRow("exactly 240") << 240.0 << QSizeF(260, 28);
        QTest::newRow("two lines") << 241.0 << QSizeF(260, 46);
    }
    void tips()
    {
        QFETCH(double, width);
        QFETCH(QSizeF, size);
        QCOMPARE(tipSize(width), size);
    }

    void tipPlacement()
    {
        const QRectF panel(100, 20, 464, 464);
        // The panel's lower edge is at 20, so an anchor 100 down from its top is at screen height
        // 20 + 464 - 100 = 384. The tip's upper edge is 22 below that, and its centre is at 100 +
        // 232.
        const QRectF visible(0, 0, 1440, 900);
        // Centred under the anchor, its top 22 below.
        QCOMPARE(tipFrame(panel, QPointF(232, 100), QSizeF(60, 28), visible), QRectF(302, 20 + 464 - 100 - 22 - 28, 60, 28));
        // Near the bottom: held 4 above the visible frame's bottom, and 4 from the left.
        QCOMPARE(tipFrame(panel, QPointF(0, 460), QSizeF(60, 28), visible), QRectF(70, 4, 60, 28));
        QCOMPARE(tipFrame(QRectF(0, 20, 464, 464), QPointF(0, 460), QSizeF(60, 28), visible), QRectF(4, 4, 60, 28));
    }

    void modelPublishes()
    {
        OrbitModel model;
        QCOMPARE(model.diameter(), 440.0);
        QCOMPARE(model.pageCount(), 1);
        QVERIFY(!model.shown() && !model.hovered() && !model.folderName() && model.slotList().isEmpty());
        QVERIFY(model.hover());
        // The spies are attached before the setters run, so they count each signal from the first
        // change on.
        QSignalSpy diameter(&model, &OrbitModel::diameterChanged);
        QSignalSpy hovered(&model, &OrbitModel::hoveredChanged);
        QSignalSpy shown(&model, &OrbitModel::shownChanged);
        model.setDiameter(520);
        model.setDiameter(520);
        model.setHovered(2);
        model.setHovered(2);
        model.setHovered(std::nullopt);
        model.setShown(true);
        QCOMPARE(diameter.count(), 1);
        // One signal for the change to 2 and one for clearing it; setting 2 a second time is not a
        // change and sends nothing.
        QCOMPARE(hovered.count(), 2);
        QCOMPARE(shown.count(), 1);
    }

    void hoverReportsByEntry()
    {
        OrbitModel model;
        QList<std::pair<int, bool>> calls;
        model.onSlotHover = [&](int i, bool inside) { calls.append({i, inside}); };
        const TileAddress folderAt{0, 4, std::nullopt};
        model.setSlots(OrbitModel::folderSlots(QList<Tile>{app("a"), app("b"), app("c")}, folderAt, 9));
        // The id belongs to the entry and not to its position, so it can be kept while the list
        // changes around it.
        const qint64 c = model.slotList()[2]->id();
        model.reportSlotHover(c, true);
        // "b" emptied: "c" moves up to position 1, and the same cell's report names position 1.
        model.setSlots(OrbitModel::folderSlots(QList<Tile>{app("a"), Tile(), app("c")}, folderAt, 9));
        // The child "c" has index 2 in both lists, so its id still matches, but the position is
        // looked up in the current list. The leave therefore reports 1 although the entry reported
        // 2.
        model.reportSlotHover(c, false);
        // An entry that is gone reports nothing.
        model.reportSlotHover(PageEntry{{0, 7, std::nullopt}, "x", {}}.id(), true);
        QCOMPARE(calls, (QList<std::pair<int, bool>>{{2, true}, {1, false}}));
    }

    void copyForPicture()
    {
        OrbitModel live;
        live.setDiameter(360);
        live.setSlots(OrbitModel::pageSlots(apps(2), 1, 9));
        live.setPage(1);
        live.setPageCount(3);
        live.setPageName("Work");
        live.setFolderName(QStringLiteral("Games"));
        live.setHovered(1);
        OrbitModel copy;
        // The copy takes what the ring displays but not the hover, and it counts as shown although
        // the source was never set so. A view built on it is then visible at once.
        copy.copyShownState(live);
        QCOMPARE(copy.diameter(), 360.0);
        QCOMPARE(copy.slotList(), live.slotList());
        QCOMPARE(copy.pageName(), QStringLiteral("Work"));
        QCOMPARE(copy.folderName(), std::optional<QString>(QStringLiteral("Games")));
        QVERIFY(copy.shown());
        QVERIFY(!copy.hovered());
    }
};

QTEST_MAIN(TestOrbitGeometry)
#include "tst_orbitgeometry.moc"

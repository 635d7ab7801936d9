// The rail's views rendered offscreen with pixel probes: the strip on each edge, the cells at
// their rectangles with the hover boost, the empty-page slot and its click, the back control of
// an open folder, the rule and band slot only with the band, and the tucked rail sliding out or
// fading under Reduce Motion.
#include "support/DeckFixtures.h"
#include "deck/DeckScene.h"
#include "deck/EditModeState.h"
#include "deck/FolderViews.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeLauncherBadges.h"
#include "platform/fake/FakeMotion.h"
#include "platform/fake/FakeSounds.h"
#include "styles/RailView.h"
#include "styles/StyleTileView.h"
#include "styles/SurfaceChrome.h"
#include "support/TestEnvironment.h"

#include <QPainter>
#include <QTest>

// Draws the rail's view into an image and reads single pixels and item positions back. Stage
// computes a layout as the geometry tests do, puts it into a RailModel with the entries of one
// page of the shared TileStore, and adds a RailView for that model to a scene. Tests then change
// the model and look at the view, or act on an item of the view and look at what the model
// reports. Positions and opacity may take time to arrive, so they are polled. The platform
// services are fakes, and the tile pages are set once for all tests.
Q_DECLARE_METATYPE(RailEdge)

namespace {
// One rail ready to draw. The scene owns the view once it has been added, so the plain pointer is
// only for access. The defaults give three rows for the three apps of page 0, without a band.
struct Stage {
    DeckScene scene;
    RailModel model;
    RailView* view;
    explicit Stage(RailEdge edge, int rows = 3, int buttons = 0, int page = 0)
    {
        model.setEdge(edge);
        // A positive number of buttons also asks for the chip, and none asks for no band at all.
        // Whether the band is shown is then the layout's decision, which is why c.showsBand goes
        // into the model instead of the request.
        const RailGeometry::Computed c = RailGeometry::layout(edge, QRectF(0, 0, 1440, 875), 2, rows, buttons, buttons > 0);
        model.setShowsBand(c.showsBand);
        model.setLayout(c.layout);
        // value() gives an empty page for a number past the end, where an index would stop the
        // test.
        model.setEntries(PageEntry::entries(TileStore::shared().pages().value(page), page, 9));
        view = new RailView(&model);
        scene.addItem(view);
    }
    QImage render()
    {
        const QSizeF size = model.layout().size;
        QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Source and target are the same rectangle, so one point is one pixel and layout
        // coordinates can be used directly as pixel positions.
        scene.render(&painter, QRectF(QPointF(), size), QRectF(QPointF(), size));
        return image;
    }
};

bool painted(const QImage& image, const QPointF& at)
{
    // Any alpha counts, because the strip may be translucent. The image started fully transparent,
    // so a pixel above 0 was drawn by the scene.
    return image.pixelColor(at.toPoint()).alpha() > 0;
}
}  // namespace

class TestRailView : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> env_;
    // A plain pointer to the fake that the service registry owns. It is kept so that single tests
    // can turn Reduce Motion on.
    platform::FakeMotion* motion_ = nullptr;

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        auto motion = std::make_unique<platform::FakeMotion>(false);
        // The address must be taken before the move, which leaves the unique pointer empty.
        motion_ = motion.get();
        platform::installService<platform::Motion>(std::move(motion));
        platform::installService<platform::Sounds>(std::make_unique<platform::FakeSounds>());
        platform::installService<platform::LauncherBadges>(std::make_unique<platform::FakeLauncherBadges>());
        // The gap between "A" and "B" is deliberate: entries skip it, so the page has four tiles
        // and three entries, with "B" as entry 1. The second page is empty for the slot test.
        TileStore::shared().setPages({page({app("A"), Tile(), app("B"), app("C")}), page({})});
    }
    // Runs before every test and every data row, so that the row with Reduce Motion does not
    // change the ones after it.
    void init() { motion_->setReduceMotion(false); }

    // The strip leaves 8 clear points on the screen side of the panel.
    void stripPerEdge_data()
    {
        QTest::addColumn<RailEdge>("edge");
        QTest::addColumn<QPointF>("gap");
        QTest::addColumn<QPointF>("glass");
        // The strip covers 8 to 84 here, so x 3 lies in the gap and x 12 on the glass. Tiles begin
        // at 21, so the second probe meets the strip itself and not a cell. On the right edge the
        // strip covers 0 to 76, and the probes become 80 and 72.
        QTest::newRow("left") << RailEdge::left << QPointF(3, 100) << QPointF(12, 100);
        QTest::newRow("right") << RailEdge::right << QPointF(80, 100) << QPointF(72, 100);
        QTest::newRow("top") << RailEdge::top << QPointF(100, 3) << QPointF(100, 12);
        QTest::newRow("bottom") << RailEdge::bottom << QPointF(100, 80) << QPointF(100, 72);
    }
    void stripPerEdge()
    {
        QFETCH(RailEdge, edge);
        QFETCH(QPointF, gap);
        QFETCH(QPointF, glass);
        Stage stage(edge);
        const QImage image = stage.render();
        QVERIFY(!painted(image, gap));
        QVERIFY(painted(image, glass));
        QCOMPARE(stage.view->cells().size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(stage.view->cells()[i]->pos(), stage.model.layout().tiles[i].topLeft());
        const bool vertical = RailEdges::isVertical(edge);
        auto* dots = qobject_cast<PageDots*>(stage.view->dotsItem());
        QVERIFY(dots);
        QCOMPARE(dots->pos(), stage.model.layout().dots.topLeft());
        // The dots run across the strip.
        QVERIFY(!dots->dots().isEmpty());
        const QRectF first = dots->dots().first()->boundingRect();
        // A page dot is longer one way than the other. Its long side lies across the rail:
        // horizontal on a vertical edge, upright on a horizontal one.
        QCOMPARE(vertical ? first.width() : first.height(), SurfacePageDot::along);
    }

    void hoverBoostGoesToTheHoveredCell()
    {
        Stage stage(RailEdge::left);
        stage.model.setHovered(1);
        QList<StyleTileView*> cells = stage.view->cells();
        // With 50-point tiles the boost is 12 percent, 6 points. The value is polled because the
        // cell need not reach it at once; the neighbours must stay at 0.
        QTRY_COMPARE(cells[1]->hoverBoost(), 6.0);
        QCOMPARE(cells[0]->hoverBoost(), 0.0);
        QCOMPARE(cells[2]->hoverBoost(), 0.0);
        stage.model.setHovered(std::nullopt);
        QTRY_COMPARE(cells[1]->hoverBoost(), 0.0);
    }

    void cellsAreKeptByEntryAndReportTheirEntry()
    {
        Stage stage(RailEdge::left);
        QList<std::pair<int, bool>> calls;
        stage.model.onTileHover = [&](int index, bool inside) { calls.append({index, inside}); };
        // Cell and id are remembered before the change, to show afterwards that the view kept this
        // very item instead of building a new one.
        StyleTileView* cellB = stage.view->cells()[1];
        const qint64 idB = stage.model.entries()[1].id();
        // "A" goes away: "B" keeps its cell and now reports index 0.
        Page tiles = page({Tile(), Tile(), app("B"), app("C")});
        // "B" stays at place 2 of the page, only its index among the entries moves from 1 to 0.
        // The view matches cells to entries by id, so a cell in the middle of a hover survives the
        // change.
        stage.model.setEntries(PageEntry::entries(tiles, 0, 9));
        QCOMPARE(stage.view->cellFor(idB), cellB);
        QCOMPARE(stage.view->cells().size(), 2);
        // The hover goes in at the cell and comes out of the model's callback. The index is looked
        // up at that moment, so it is 0 and not the 1 the cell was made with.
        cellB->setHovering(true);
        QCOMPARE(calls, (QList<std::pair<int, bool>>{{0, true}}));
    }

    void entriesBeyondTheRectanglesAreNotDrawn()
    {
        Stage stage(RailEdge::left, 2);
        // The model keeps all three entries although the layout has two rectangles. The view stops
        // at the shorter of the two, since a cell without a rectangle would have no place.
        QCOMPARE(stage.model.entries().size(), 3);
        QCOMPARE(stage.view->cells().size(), 2);
    }

    void emptyPageShowsTheSlot()
    {
        // Page 1 has no apps. One row gives the layout a single tile rectangle, and the slot takes
        // its place.
        Stage stage(RailEdge::left, 1, 0, 1);
        QVERIFY(stage.view->cells().isEmpty());
        RailEmptySlot* slot = stage.view->emptySlot();
        QVERIFY(slot);
        QCOMPARE(slot->pos(), stage.model.layout().tiles.first().topLeft());
        QList<bool> hovers;
        stage.model.onEmptyHover = [&](bool inside) { hovers.append(inside); };
        // Entering and leaving go to onEmptyHover, which has no index because no entry is
        // involved.
        slot->setHovering(true);
        slot->setHovering(false);
        QCOMPARE(hovers, (QList<bool>{true, false}));
        const QImage image = stage.render();
        const QRectF tile = stage.model.layout().tiles.first();
        // The plus at the centre, brighter than the slot's faint fill beside it.
        QVERIFY(image.pixelColor(tile.center().toPoint()).lightness() > image.pixelColor((tile.center() + QPointF(14, 14)).toPoint()).lightness());
        // Edit mode is shared by the whole process. It is switched off first so that the click
        // alone can have turned it on, and off again afterwards for the following tests.
        EditModeState::shared().setIsEditing(false);
        slot->click();
        QVERIFY(EditModeState::shared().isEditing());
        EditModeState::shared().setIsEditing(false);
    }

    void openFolderShowsTheBackControl()
    {
        Stage stage(RailEdge::left);
        stage.model.setFolderName(QStringLiteral("Work"));
        // dotsItem() holds either the page dots or the back control, and the cast tells which. It
        // has to be asked again after every change of the folder name, as the item is replaced.
        auto* back = qobject_cast<SurfaceFolderBack*>(stage.view->dotsItem());
        QVERIFY(back);
        QCOMPARE(back->accessibleLabel(), QStringLiteral("Back from Work"));
        QCOMPARE(back->pos(), stage.model.layout().dots.topLeft());
        stage.model.setFolderName(std::nullopt);
        QVERIFY(qobject_cast<PageDots*>(stage.view->dotsItem()));
    }

    void backControlCarriesTheName_data()
    {
        QTest::addColumn<RailEdge>("edge");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("whole");
        QTest::newRow("left, short") << RailEdge::left << QStringLiteral("Work") << true;
        QTest::newRow("left, long") << RailEdge::left << QStringLiteral("Everything for the weekend") << false;
        QTest::newRow("bottom, short") << RailEdge::bottom << QStringLiteral("Work") << true;
        QTest::newRow("top, long") << RailEdge::top << QStringLiteral("Everything for the weekend") << false;
    }
    void backControlCarriesTheName()
    {
        QFETCH(RailEdge, edge);
        QFETCH(QString, name);
        QFETCH(bool, whole);
        Stage stage(edge);
        stage.model.setFolderName(name);
        auto* back = qobject_cast<SurfaceFolderBack*>(stage.view->dotsItem());
        QVERIFY(back);
        if (whole) {
            QCOMPARE(back->shownName(), name);
        } else {
            // A name that does not fit ends in an ellipsis, and more than two characters in all
            // means that at least two of the name remain in front of it.
            QVERIFY(back->shownName().endsWith(QChar(0x2026)));
            QVERIFY(back->shownName().size() > 2);
        }
        // Ink runs along the control well beyond the chevron's few points.
        const QImage image = stage.render();
        const QRectF dots = stage.model.layout().dots;
        const bool vertical = RailEdges::isVertical(edge);
        // The bounds start the wrong way round. If no bright pixel is found, last - first stays
        // hugely negative and the check below fails.
        double first = 1e9, last = -1e9;
        for (int y = int(dots.top()); y < int(dots.bottom()); ++y) {
            for (int x = int(dots.left()); x < int(dots.right()); ++x) {
                if (qGray(image.pixel(x, y)) > 160) {
                    // Text runs across the strip on every edge, so the span is measured in x on a
                    // vertical rail and in y on a horizontal one, where the control is 18 wide and
                    // 76 high.
                    first = std::min(first, double(vertical ? x : y));
                    last = std::max(last, double(vertical ? x : y));
                }
            }
        }
        QVERIFY2(last - first > 20, qPrintable(QStringLiteral("ink spans %1").arg(last - first)));
    }

    void ruleOnlyWithTheBand()
    {
        // Three rows with four buttons fit easily on this screen, so the layout keeps the band.
        Stage with(RailEdge::left, 3, 4);
        QVERIFY(with.model.showsBand());
        QVERIFY(with.view->rule());
        const QRectF rule = with.model.layout().rule;
        QCOMPARE(with.view->rule()->pos(), rule.topLeft());
        const QImage shown = with.render();
        // The probe sits in the middle of the 40-point line. Its partner 4 points lower lies in
        // the 10 points between rule and band, on bare strip.
        const QColor onRule = shown.pixelColor(QPoint(int(rule.x()) + 20, int(rule.y())));
        const QColor beside = shown.pixelColor(QPoint(int(rule.x()) + 20, int(rule.y()) + 4));
        QVERIFY(onRule.lightness() > beside.lightness());
        // A band rectangle without the band showing draws nothing there.
        with.model.setShowsBand(false);
        // The layout still has its rule and band rectangles; the flag alone decides whether the
        // view makes the items.
        QVERIFY(!with.view->rule());
        QVERIFY(!with.view->bandItem());
    }

    void tucked_data()
    {
        QTest::addColumn<RailEdge>("edge");
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<double>("opacity");
        QTest::newRow("left slides") << RailEdge::left << false << QPointF(-84, 0) << 1.0;
        QTest::newRow("right slides") << RailEdge::right << false << QPointF(84, 0) << 1.0;
        QTest::newRow("top slides") << RailEdge::top << false << QPointF(0, -84) << 1.0;
        QTest::newRow("bottom slides") << RailEdge::bottom << false << QPointF(0, 84) << 1.0;
        // Under Reduce Motion the content stays where it is and loses its opacity instead. The
        // sliding rows keep full opacity, so each row shows that only one of the two changes.
        QTest::newRow("reduce motion fades") << RailEdge::left << true << QPointF(0, 0) << 0.0;
    }
    void tucked()
    {
        QFETCH(RailEdge, edge);
        QFETCH(bool, reduce);
        QFETCH(QPointF, pos);
        QFETCH(double, opacity);
        // Set before the stage is built and tucked, so that the change already runs under the
        // chosen setting.
        motion_->setReduceMotion(reduce);
        Stage stage(edge);
        stage.model.setTucked(true);
        QTRY_COMPARE(stage.view->content()->pos(), pos);
        QTRY_COMPARE(stage.view->content()->opacity(), opacity);
        // Nothing of a tucked rail shows inside its panel.
        const QImage image = stage.render();
        // Every seventh pixel both ways is enough to catch a strip 76 points deep that stopped
        // short, without reading the whole image.
        for (int x = 0; x < image.width(); x += 7)
            for (int y = 0; y < image.height(); y += 7)
                QVERIFY2(image.pixelColor(x, y).alpha() == 0, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        // Both ways of hiding must end in the same shown state: no offset and full opacity.
        stage.model.setTucked(false);
        QTRY_COMPARE(stage.view->content()->pos(), QPointF(0, 0));
        QTRY_COMPARE(stage.view->content()->opacity(), 1.0);
    }
};

// Graphics items, text and painting need a full application object, so the guiless main does not
// do here.
QTEST_MAIN(TestRailView)
#include "tst_railview.moc"

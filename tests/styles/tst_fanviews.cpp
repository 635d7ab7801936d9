// The fan's model and views: the published values, the pile in each corner, open items and their
// pills, the empty page, the folder heading, the fold of an item and the order items go back in.
#include "support/DeckFixtures.h"
#include "band/CompactBand.h"
#include "deck/DeckScene.h"
#include "deck/EditModeState.h"
#include "deck/FolderViews.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "styles/FanModel.h"
#include "styles/FanViews.h"
#include "styles/StyleTileView.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>
#include <algorithm>
#include <QPicture>
#include <QTest>

// Drives the fan's model and view inside an off-screen scene and checks both the items' state and
// the pixels they draw. Most slots build a fresh Stage, push entries and a matching layout through
// the model, and let the view follow the model's changes; rendered images are then probed at
// points taken from that same layout. Animations are either jumped to their end or waited for, so
// few checks depend on timing. The tile store, the deck settings and the edit mode are shared by
// the whole run, so a slot that changes them puts them back.
Q_DECLARE_METATYPE(FanCorner)

namespace {


// Entries sit on page 0 in slots 0 to count - 1 and are named "in0", "in1" and so on. The store is
// not consulted here; initTestCase fills page 0 from apps(9), which is why the slots keep to small
// counts. A count of 0 gives an empty list.
QList<PageEntry> entriesOf(int count)
{
    QList<PageEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.append(PageEntry{TileAddress{0, i, std::nullopt}, QStringLiteral("in%1").arg(i), std::nullopt});
    return entries;
}

// One fan in its own scene. Member order matters: the view is built from the model, and on
// destruction the scene goes first and takes the view with it while the model is still alive. The
// view pointer is therefore not deleted here.
struct Stage {
    FanModel model;
    DeckScene scene{ViewContext{nullptr, FolderHost::fan, false}};
    FanView* view;

    // addItem hands ownership of the view to the scene.
    Stage() : view(new FanView(&model)) { scene.addItem(view); }

    // Brings the fan to rest fully open. The layout is computed from the same entries and corner
    // that the model receives, so index i means the same item in items(), icons, pills and tilts.
    // A folder has a taller heading, 22 instead of 16, and its own text for the empty pill. The
    // items are asked for last, when everything they are placed by is set.
    void openWith(const QList<PageEntry>& entries, FanCorner corner, bool folder = false)
    {
        model.setCorner(corner);
        model.setEntries(entries);
        model.setFolderOpen(folder);
        model.setHeading(PageHeading{folder ? "Work" : "Page 1", folder ? std::nullopt : std::optional<QString>(" of 2")});
        model.setLayout(FanLayout::open(entries, corner, 54, QSizeF(90, folder ? 22 : 16), {},
                                        folder ? FanEmptyPill::folderText : FanEmptyPill::pageText));
        model.setPhase(FanModel::Phase::open);
        model.setShowItems(true);
        // Jumps past the opening animation, so callers start from items at fold 0 without running
        // the event loop.
        view->finishTransitions();
    }

    // Draws the layout's whole area at one pixel per point from the origin, so a layout coordinate
    // is also a pixel coordinate in the image.
    QImage render() { return scene.renderImage(model.layout().size, 1, QRectF(QPointF(), model.layout().size)); }
};

// Opacity from 0 to 255 at the nearest whole pixel. The point has to lie inside the image, since
// QImage gives no meaningful value beyond its edges.
int alphaAt(const QImage& image, const QPointF& p)
{
    return qAlpha(image.pixel(p.toPoint()));
}

// Empty when, inside `area`, the two renders differ by resampling only; else how they differ.
QString lookDiffers(const QImage& live, const QImage& pictured, const QRect& area)
{
    // Two measures are kept because each misses something: the mean shows a slight change spread
    // over the area, while the count of far pixels shows a small patch that is badly wrong and
    // would vanish in the mean.
    double total = 0;
    int far = 0;
    // QRect's bottom and right are the last pixels inside it, hence the inclusive bounds. The area
    // must already be clipped to both images.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb a = live.pixel(x, y);
            const QRgb b = pictured.pixel(x, y);
            // A pixel counts by its worst channel, alpha included, so a change in one colour is
            // not diluted by the three channels that agree.
            const int d = qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))),
                               qMax(qAbs(qBlue(a) - qBlue(b)), qAbs(qAlpha(a) - qAlpha(b))));
            total += d;
            far += d > 96;
        }
    }
    // An empty area divides zero by zero. The result is not a number, it fails the test below, and
    // the area is reported as different instead of passing unseen.
    const double mean = total / (area.width() * area.height());
    // Up to half a percent of the pixels may be far off, as edges are when resampled. For an area
    // of 120 by 50, which is 6000 pixels, fewer than 30 may differ by more than 96. The division
    // is in whole numbers, so an area under 200 pixels allows none and is reported as different.
    if (mean < 3 && far < area.width() * area.height() / 200)
        return {};
    return QStringLiteral("mean %1, far %2 of %3").arg(mean).arg(far).arg(area.width() * area.height());
}

// Where `item` draws, in the pixels of a render at `dpr`.
QRect itemArea(const QGraphicsItem* item, qreal dpr, const QImage& image)
{
    // Children are included because they can reach beyond the item's own bounds. For a turned item
    // the mapped rectangle is the upright box around it, so it also takes in some background.
    const QRectF scene = item->mapRectToScene(item->boundingRect() | item->childrenBoundingRect());
    return QRectF(scene.topLeft() * dpr, scene.size() * dpr).toAlignedRect() & image.rect();
}

}  // namespace

// Qt Test runs each slot once, or once per row when a slot of the same name ending in _data
// exists. The environment is a member so that it outlives the slots, which all work on the same
// shared store and settings.
class TestFanViews : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;

private slots:
    // Runs once before the other slots. The environment is made before the shared objects are
    // first touched, and a grid of 3 by 3 gives room for the nine tiles.
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        TileStore::shared().setPages({page(apps(9))});
        DeckSettings::shared().setGridColumns(3);
        DeckSettings::shared().setGridRows(3);
    }

    void modelStartsAtRest()
    {
        FanModel model;
        QCOMPARE(model.phase(), FanModel::Phase::resting);
        QVERIFY(!model.showItems());
        QCOMPARE(model.motion(), FanModel::Motion::bend);
        QCOMPARE(model.layout(), FanLayout::resting());
        QCOMPARE(model.corner(), FanCorner::bottomLeft);
        QVERIFY(model.entries().isEmpty());
        QCOMPARE(model.heading(), PageHeading{});
        QVERIFY(!model.folderOpen());
        QVERIFY(!model.topTile());
        QVERIFY(model.hover());
        QVERIFY(!model.onPileHover && !model.onPileClick);
        // Each change is published once.
        QSignalSpy phase(&model, &FanModel::phaseChanged);
        // The second call sets the value the model already has and must stay silent, so the spy
        // counts one signal and not two.
        model.setPhase(FanModel::Phase::open);
        model.setPhase(FanModel::Phase::open);
        QCOMPARE(phase.count(), 1);
    }

    void phaseRawValues_data()
    {
        // A known name must survive the round trip through phaseFromRaw and rawValue unchanged.
        // Matching is by exact case, so "Open" yields no phase, just as the empty string does.
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("phase");  // -1: none
        QTest::newRow("resting") << "resting" << int(FanModel::Phase::resting);
        QTest::newRow("open") << "open" << int(FanModel::Phase::open);
        QTest::newRow("closing") << "closing" << int(FanModel::Phase::closing);
        QTest::newRow("capitalised") << "Open" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void phaseRawValues()
    {
        QFETCH(QString, raw);
        QFETCH(int, phase);
        const auto parsed = FanModel::phaseFromRaw(raw);
        QCOMPARE(parsed.has_value(), phase >= 0);
        if (parsed)
            QCOMPARE(FanModel::rawValue(*parsed), raw);
    }

    void pileInEachCorner_data()
    {
        QTest::addColumn<FanCorner>("corner");
        QTest::addColumn<bool>("mirrored");
        // Each mirrored axis reverses the turn of the cards. The top right corner is mirrored
        // along both, so the two cancel and it looks like the bottom left.
        QTest::newRow("bottom left") << FanCorner::bottomLeft << false;
        QTest::newRow("bottom right") << FanCorner::bottomRight << true;
        QTest::newRow("top left") << FanCorner::topLeft << true;
        QTest::newRow("top right") << FanCorner::topRight << false;
    }
    void pileInEachCorner()
    {
        QFETCH(FanCorner, corner);
        QFETCH(bool, mirrored);
        Stage stage;
        stage.model.setCorner(corner);
        QCOMPARE(stage.view->pile()->mirrored(), mirrored);
        QCOMPARE(FanPileView::cardTurns(mirrored).first(), mirrored ? 11.0 : -11.0);
        const QImage image = stage.render();
        QCOMPARE(image.size(), QSize(112, 112));
        // No layout was set, so the resting one applies: 112 by 112 with the pile from 14 to 98,
        // which puts its centre at 56, 56.
        QVERIFY(alphaAt(image, {56, 56}) > 200);
        // The back card, turned one way or the other, reaches past the upright square at one top corner.
        const QPointF probe = mirrored ? QPointF(100, 20) : QPointF(12, 20);
        // The probes lie 2 points outside the pile's square, at x 12 against its left edge of 14,
        // or at x 100 against its right edge of 98. Only a card turned the right way can colour
        // them.
        QVERIFY(alphaAt(image, probe) > 0);
        // With the resting layout nothing but the pile is there, even with items asked for.
        stage.model.setShowItems(true);
        QVERIFY(stage.view->items().isEmpty());
        QVERIFY(!stage.view->emptyPill());
    }

    void nineEntriesOpen()
    {
        Stage stage;
        stage.openWith(entriesOf(9), FanCorner::bottomLeft);
        QCOMPARE(stage.view->items().size(), 9);
        const QImage image = stage.render();
        // Setting FAN_SHOT to a file path keeps the rendered fan for looking at; without it
        // nothing is written.
        if (qEnvironmentVariableIsSet("FAN_SHOT"))
            image.save(qEnvironmentVariable("FAN_SHOT"));
        const FanLayout& layout = stage.model.layout();
        // The first, middle and last items stand for the whole arc, from no tilt at the start to
        // the full tilt at the end.
        for (int i : {0, 4, 8}) {
            QVERIFY2(alphaAt(image, layout.icons[i].center()) > 150, qPrintable(QString::number(i)));
            // The pill's left end (clear of the text), beside its icon.
            const QRectF pill = layout.pills[i];
            QVERIFY2(alphaAt(image, QPointF(pill.left() + 4, pill.center().y())) > 150,
                     qPrintable(QStringLiteral("%1 %2").arg(i).arg(alphaAt(image, QPointF(pill.left() + 4, pill.center().y())))));
        }
        // Between two pills (beyond the far ones) the window is clear.
        QCOMPARE(alphaAt(image, QPointF(layout.size.width() - 3, layout.pile.center().y())), 0);
        QVERIFY(stage.view->header());
        // A plain QGraphicsItem is no QObject, so it has to be turned into a graphics object
        // before qobject_cast can check its class.
        QVERIFY(qobject_cast<FanHeader*>(stage.view->header()->childItems().value(0)->toGraphicsObject()));
    }

    void highlightedPill()
    {
        Stage stage;
        stage.openWith(entriesOf(2), FanCorner::bottomLeft);
        FanItemView* item = stage.view->items()[0];
        const QRectF pill = stage.model.layout().pills[0];
        const QPointF probe(pill.left() + 4, pill.center().y());
        // The same pixel is read before and after the highlight. The plain reading proves that the
        // blue seen later comes from the highlight and was not there already.
        const QRgb plain = stage.render().pixel(probe.toPoint());
        item->setPillHovered(true);
        QVERIFY(item->highlighted());
        // highlighted() answers at once, but the amount drawn runs up to 1 over time. Rendering
        // before it arrives would catch a colour in between.
        QTRY_COMPARE_WITH_TIMEOUT(item->pill()->highlight(), 1.0, 5000);
        const QRgb blue = stage.render().pixel(probe.toPoint());
        QVERIFY(qBlue(blue) > 200 && qRed(blue) < 60);
        QVERIFY(qBlue(plain) < 100);
        item->setPillHovered(false);
        QVERIFY(!item->highlighted());
    }

    void emptyPage_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("page") << false;
        QTest::newRow("folder") << true;
    }
    void emptyPage()
    {
        QFETCH(bool, folder);
        Stage stage;
        stage.openWith({}, FanCorner::topRight, folder);
        QVERIFY(stage.view->items().isEmpty());
        FanEmptyPill* empty = stage.view->emptyPill();
        QVERIFY(empty);
        QCOMPARE(empty->text(), folder ? FanEmptyPill::folderText : FanEmptyPill::pageText);
        const QImage image = stage.render();
        // The layout keeps one place even with no entries, so pills[0] exists. The pill is 26
        // high, so 13 down is its middle, and 4 in stays clear of the text.
        QVERIFY(alphaAt(image, stage.model.layout().pills[0].topLeft() + QPointF(4, 13)) > 150);
        // Edit mode is shared by the whole run. It is cleared first so that the click alone can
        // turn it on, and cleared again afterwards for the slots that follow.
        EditModeState::shared().setIsEditing(false);
        empty->click();
        QVERIFY(EditModeState::shared().isEditing());
        EditModeState::shared().setIsEditing(false);
    }

    void folderHeading()
    {
        Stage stage;
        stage.openWith(entriesOf(3), FanCorner::bottomLeft, true);
        // The heading's child is a back chip only because the stage was opened as a folder; with a
        // page the same place holds a FanHeader.
        auto* chip = dynamic_cast<FolderBackChip*>(stage.view->header()->childItems().value(0));
        QVERIFY(chip);
        QCOMPARE(chip->name(), QStringLiteral("Work"));
        QCOMPARE(chip->size(), stage.model.layout().header.size());
        const QImage image = stage.render();
        QVERIFY(alphaAt(image, stage.model.layout().header.center()) > 0);
    }

    void foldLooks_data()
    {
        QTest::addColumn<double>("fold");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<double>("opacity");
        // With a tilt of 7 and a way to the pile of (-120, 200), the rows fit straight lines in
        // the fold: rotation 7 × (1 - fold), scale 1 - 0.6 × fold and offset fold × way. At -0.05
        // that gives 7.35, 1.03 and (6, -10). Opacity is the exception, since it stops at 1 when
        // the spring overshoots.
        QTest::newRow("shown") << 0.0 << 7.0 << 1.0 << QPointF() << 1.0;
        QTest::newRow("folded") << 1.0 << 0.0 << 0.4 << QPointF(-120, 200) << 0.0;
        QTest::newRow("overshoot past shown") << -0.05 << 7.35 << 1.03 << QPointF(6, -10) << 1.0;
    }
    void foldLooks()
    {
        QFETCH(double, fold);
        QFETCH(double, rotation);
        QFETCH(double, scale);
        QFETCH(QPointF, offset);
        QFETCH(double, opacity);
        const FanFold::Look look = FanFold::look(fold, 7, QPointF(-120, 200));
        // qFuzzyCompare is relative and cannot match a rounding error against zero. Rotation and
        // offset may both be zero, so each side is shifted away from it first.
        QVERIFY(qFuzzyCompare(look.rotation + 1, rotation + 1));
        QVERIFY(qFuzzyCompare(look.scale, scale));
        QVERIFY(qFuzzyCompare(look.offset.x() + 1000, offset.x() + 1000) && qFuzzyCompare(look.offset.y() + 1000, offset.y() + 1000));
        QCOMPARE(look.opacity, opacity);
    }

    void bendItemFoldsOntoThePile()
    {
        Stage stage;
        stage.openWith(entriesOf(3), FanCorner::bottomLeft);
        FanItemView* last = stage.view->items()[2];
        QCOMPARE(last->fold(), 0.0);
        QCOMPARE(last->opacity(), 1.0);
        // Shown: the icon sits turned by its tilt at its place.
        QVERIFY(qAbs(last->mapToScene(QPointF(24, 24)).x() - stage.model.layout().icons[2].center().x()) < 0.01);
        QImage shown = stage.render();
        QVERIFY(alphaAt(shown, stage.model.layout().icons[2].center()) > 150);

        // Going back: the last item starts first, the first waits (n - 1) × 18 ms.
        stage.model.setShowItems(false);
        // Read straight after the change, before the event loop can run a timer. With three items
        // the first waits 2 × 18 = 36 ms, so it cannot have started yet.
        QVERIFY(!stage.view->items()[2]->isWaiting());
        QVERIFY(stage.view->items()[0]->isWaiting());
        QVERIFY(!last->isEnabled());  // a leaving item takes no click or hover
        last->finishNow();
        QCOMPARE(last->fold(), 1.0);
        QCOMPARE(last->opacity(), 0.0);
        // The icon is 48 wide, so 24, 24 is its centre. That point must land on the pile's centre,
        // whatever turn and scale the fold applies.
        const QPointF centre = last->mapToScene(QPointF(24, 24));
        QVERIFY(QLineF(centre, stage.model.layout().pile.center()).length() < 0.01);

        // Reopened while going back: the same items carry on.
        FanItemView* first = stage.view->items().value(0);
        stage.model.setShowItems(true);
        QCOMPARE(stage.view->items().value(0), first);
        QVERIFY(first->isEnabled());
        stage.view->finishTransitions();
        QCOMPARE(stage.view->items().size(), 3);
        // Looked up afresh, because only the first item was checked to be the same object. The
        // last one had already folded completely and must come back to fold 0 as well.
        QCOMPARE(stage.view->items()[2]->fold(), 0.0);
    }

    void closingTakesEntriesNotLayout()
    {
        Stage stage;
        stage.openWith(entriesOf(3), FanCorner::bottomLeft);
        stage.model.setShowItems(false);
        // More entries than the layout has places: nothing reads past it.
        stage.model.setEntries(entriesOf(7));
        // The layout still has three places, so entries 3 to 6 have no icon or pill to be placed
        // by and must not become items.
        QVERIFY(stage.view->items().size() <= 3);
        stage.view->finishTransitions();
        // Objects handed to deleteLater normally go when control returns to the event loop, which
        // this slot does not do by itself. The pending deletions are therefore carried out here,
        // before the check that no items remain.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(stage.view->items().isEmpty());
    }

    void bandBesideThePile()
    {
        Stage stage;
        stage.openWith(entriesOf(2), FanCorner::bottomLeft);
        QVERIFY(!stage.view->band());
        // Only the layout changes, while the entries stay as they are. A band with a size in the
        // new layout is enough to bring the band view in beside an open fan.
        stage.model.setLayout(FanLayout::open(stage.model.entries(), FanCorner::bottomLeft, 54, QSizeF(90, 16),
                                              QSizeF(66, 30), FanEmptyPill::pageText));
        QVERIFY(stage.view->band());
        QCOMPARE(stage.view->band()->pos(), stage.model.layout().band.topLeft());
        QVERIFY(dynamic_cast<CompactBand*>(stage.view->band()->childItems().value(0)));
    }

    // A folding item is drawn from a picture of itself: barely folded, it looks as it does live.
    void picturedItemLooksLive_data()
    {
        QTest::addColumn<FanCorner>("corner");
        QTest::addColumn<int>("index");
        QTest::addColumn<qreal>("dpr");
        // Index 0 is upright, while index 2, the last of three, has the full tilt of 7°, to the
        // other side in the bottom right corner. The 2x rows show whether the picture is sharp
        // enough for a denser screen.
        QTest::newRow("bottom left, untilted, 1x") << FanCorner::bottomLeft << 0 << qreal(1);
        QTest::newRow("bottom left, tilted, 2x") << FanCorner::bottomLeft << 2 << qreal(2);
        QTest::newRow("top right, tilted, 1x") << FanCorner::topRight << 2 << qreal(1);
        QTest::newRow("bottom right, tilted, 2x") << FanCorner::bottomRight << 2 << qreal(2);
    }
    void picturedItemLooksLive()
    {
        QFETCH(FanCorner, corner);
        QFETCH(int, index);
        QFETCH(qreal, dpr);
        Stage stage;
        QList<PageEntry> entries = entriesOf(3);
        // The shortcut gives the tested pill a second piece of text, so the picture has to match
        // both.
        entries[index].shortcut = QStringLiteral("^1");
        stage.openWith(entries, corner);
        FanItemView* item = stage.view->items()[index];
        const QSizeF size = stage.model.layout().size;
        const QImage live = stage.scene.renderImage(size, dpr, QRectF(QPointF(), size));
        QVERIFY(!item->showsPicture());
        // Any fold other than 0 switches the item to its picture, yet this one is too small to
        // see: over a way of 200 points it moves the item by 0.00002. What differs between the
        // renders then comes from the picture itself.
        item->showAtFold(1e-7);
        QVERIFY(item->showsPicture());
        const QImage pictured = stage.scene.renderImage(size, dpr, QRectF(QPointF(), size));
        // Asked only after the render, because showing the picture and making it are separate
        // steps: an item without one makes it when it is painted.
        QVERIFY(item->pictureMade());
        QCOMPARE(pictured.size(), live.size());
        // Where the item draws, the two differ by resampling only.
        const QRect area = QRectF(item->mapRectToScene(item->boundingRect()).topLeft() * dpr,
                                  item->mapRectToScene(item->boundingRect()).size() * dpr).toAlignedRect() & live.rect();
        // Guards the comparison itself, which would say little if the item's area were clipped
        // down to a sliver.
        QVERIFY(area.width() > 100 * dpr);
        const QString differs = lookDiffers(live, pictured, area);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
        // At rest again it is live, and the picture is gone.
        item->showAtFold(0);
        QVERIFY(!item->showsPicture() && !item->pictureMade());
        QVERIFY(item->icon()->isVisible() && item->pill()->isVisible());
    }

    // Once the open fan rests, its fold pictures are made in idle turns while the items stay live.
    // A change to an item drops its picture, made again once the item keeps still; going back, the
    // picture shows the item as it looks then, also right after a change.
    void picturesPreparedAtRest_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("settles");  // the change is left to settle before going back
        QTest::newRow("none") << "" << true;
        QTest::newRow("highlight, settled") << "highlight" << true;
        QTest::newRow("highlight, just before going back") << "highlight" << false;
        QTest::newRow("face, settled") << "face" << true;
        QTest::newRow("face, just before going back") << "face" << false;
    }
    void picturesPreparedAtRest()
    {
        QFETCH(QString, change);
        QFETCH(bool, settles);
        Stage stage;
        stage.openWith(entriesOf(3), FanCorner::bottomLeft);
        const QList<FanItemView*> items = stage.view->items();
        // Waiting this way keeps the event loop turning, which gives the idle turns in which the
        // pictures are made.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(items.begin(), items.end(), [](FanItemView* i) { return i->pictureMade(); }),
                                 5000);
        for (FanItemView* item : items)
            QVERIFY(!item->showsPicture() && item->icon()->isVisible());
        FanItemView* item = items[1];
        if (change == "highlight") {
            item->setPillHovered(true);
        } else if (change == "face") {
            QList<Tile> tiles = apps(9);
            // The tile keeps its place and the name "in1" that the entry carries, so the look of
            // the icon is what changes.
            tiles[1] = Tile("in1", TileIcon::symbol("globe", "#FF3366"), TileAction::openURL("https://example.com"));
            TileStore::shared().setPages({page(tiles)});
        }
        if (settles && !change.isEmpty()) {
            // Delivers the calls queued for the scene and nothing else. The picture must be
            // dropped by then, and no idle turn has had a chance to make it again, so the next
            // check sees the gap between the two.
            QCoreApplication::sendPostedEvents(&stage.scene, QEvent::MetaCall);
            QVERIFY(!item->pictureMade());
            QTRY_VERIFY_WITH_TIMEOUT(item->pictureMade(), 5000);
        }
        const QSizeF size = stage.model.layout().size;
        // Taken after the change and before going back, so this is the look the picture has to
        // reproduce, even if the highlight is still on its way.
        const QImage live = stage.scene.renderImage(size, 1, QRectF(QPointF(), size));
        stage.model.setShowItems(false);
        QVERIFY(item->showsPicture());
        // A settled item has its new picture ready. One changed a moment ago must have none, as an
        // old picture would show the former look; it is made in the render that follows.
        QCOMPARE(item->pictureMade(), settles);
        const QImage pictured = stage.scene.renderImage(size, 1, QRectF(QPointF(), size));
        // The middle item of three waits 18 ms before folding, so it is still at its open place
        // and both renders can be compared over the same area.
        const QString differs = lookDiffers(live, pictured, itemArea(item, 1, live));
        // Put back before the last check, because a failing QVERIFY2 leaves the slot at once and
        // later slots would find the changed tile.
        TileStore::shared().setPages({page(apps(9))});
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }

    // Going back with the bend, every item is drawn from its picture, those still waiting too;
    // a fade keeps them live.
    void leavingItemsArePictured_data()
    {
        QTest::addColumn<bool>("bend");
        QTest::newRow("bend") << true;
        QTest::newRow("fade") << false;
    }
    void leavingItemsArePictured()
    {
        QFETCH(bool, bend);
        Stage stage;
        stage.model.setMotion(bend ? FanModel::Motion::bend : FanModel::Motion::fade);
        stage.openWith(entriesOf(3), FanCorner::bottomLeft);
        for (FanItemView* item : stage.view->items())
            QVERIFY(!item->showsPicture());
        stage.model.setShowItems(false);
        for (FanItemView* item : stage.view->items()) {
            QCOMPARE(item->showsPicture(), bend);
            // The picture takes the place of the live parts. Were the icon still visible, it would
            // be drawn a second time on top of it.
            QCOMPARE(item->icon()->isVisible(), !bend);
        }
        // Back out before they went: live again once they rest.
        stage.model.setShowItems(true);
        stage.view->finishTransitions();
        for (FanItemView* item : stage.view->items())
            QVERIFY(!item->showsPicture() && item->icon()->isVisible());
    }

    // An open fan switched to an empty page: the pill comes in over the pictures of the items
    // folding away, as when each is drawn in turn (a recorded picture draws them so).
    void emptyPillOverFoldingItems()
    {
        Stage stage;
        stage.openWith(entriesOf(3), FanCorner::bottomLeft);
        // The list is kept from before the switch, since these items are on their way out once the
        // entries are gone.
        const QList<FanItemView*> leaving = stage.view->items();
        stage.model.setEntries({});
        stage.model.setLayout(FanLayout::open({}, FanCorner::bottomLeft, 54, QSizeF(90, 16), {}, FanEmptyPill::pageText));
        QVERIFY(stage.view->emptyPill());
        stage.view->emptyPill()->finishNow();
        for (FanItemView* item : leaving) {
            // At 0.05 the items have barely moved and are still easy to see, so drawing them over
            // the pill instead of under it would show in the comparison.
            item->showAtFold(0.05);
            QVERIFY(item->showsPicture());
        }
        const QSizeF size = stage.model.layout().size;
        const QRectF all(QPointF(), size);
        const QImage batched = stage.scene.renderImage(size, 1, all);
        QPicture recorded;
        {
            // A QPicture stores the drawing commands in the order they arrive, so playing it back
            // paints one item after the other. The inner block ends the painter before the
            // recording is played, and the next one does the same before the image is read.
            QPainter p(&recorded);
            p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
            stage.scene.render(&p, all, all);
        }
        QImage inTurn(batched.size(), QImage::Format_ARGB32_Premultiplied);
        inTurn.fill(Qt::transparent);
        {
            QPainter p(&inTurn);
            recorded.play(&p);
        }
        // Only the pill's area is compared, as that is where the stacking order of pill and
        // pictures shows.
        const QString differs = lookDiffers(inTurn, batched, itemArea(stage.view->emptyPill(), 1, batched));
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }

    void fadeOnlyFades()
    {
        Stage stage;
        stage.model.setMotion(FanModel::Motion::fade);
        stage.openWith(entriesOf(2), FanCorner::topLeft);
        FanItemView* item = stage.view->items()[1];
        QCOMPARE(item->fold(), 0.0);
        stage.model.setShowItems(false);
        QVERIFY(!item->isWaiting());  // no stagger with a fade
        item->finishNow();
        // With a fade the item stays at its open place and only its opacity goes to 0; with the
        // bend the same call would leave it at fold 1 on the pile.
        QCOMPARE(item->fold(), 0.0);
        QCOMPARE(item->opacity(), 0.0);
    }
};

// The test class is declared in this source file and not in a header, so the moc output has to be
// included below it for its slots to be found.
QTEST_MAIN(TestFanViews)
#include "tst_fanviews.moc"

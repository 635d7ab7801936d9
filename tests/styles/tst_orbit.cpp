// The orbit's views and controller: rendered probes of each size (disc, track, hub, a tile, an
// empty slot's dashed edge, the hovered boost), where clicks land, and the controller with an
// injected pointer, screen and clock: reopening, the delayed order-out, two-step Escape,
// outside and off-disc clicks, size and grid changes, desktop switches, uninstall, the bubble
// and tooltips, the share picture and the pop-out over another style.
#include "support/DeckFixtures.h"
#include "band/CompactBand.h"
#include "deck/DeckScene.h"
#include "deck/EditModeState.h"
#include "deck/FolderState.h"
#include "deck/FolderViews.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeDesktopPicture.h"
#include "platform/fake/FakeHotKeys.h"
#include "platform/fake/FakeOutsidePresses.h"
#include "platform/fake/FakeWindowLevels.h"
#include "styles/OrbitController.h"
#include "styles/OrbitView.h"
#include "styles/StyleCoordinator.h"
#include "styles/StyleTileView.h"
#include "styles/SurfaceChrome.h"
#include "styles/SurfaceServices.h"
#include "support/TestEnvironment.h"

#include <QGraphicsView>
#include <QPainter>
#include <QTest>

using namespace OrbitGeometry;

namespace {

// Screen coordinates grow upwards here, so the 25 units that visibleFrame lacks are at the top of
// the screen: y 875 to 900 belongs to the screen but not to its visible part.
const QRectF screenFrame(0, 0, 1440, 900);
const QRectF visibleFrame(0, 0, 1440, 875);

// Work scheduled by the controller, run when the test says.
struct Clock {
    // One scheduled call. The delay is only recorded, so a test can check it without waiting for
    // it.
    struct Item {
        int handle;
        int ms;
        std::function<void()> work;
    };
    QList<Item> pending;
    // The last handle given out. It is raised before use, so the first handle is 1 and 0 never
    // names an item.
    int next = 0;
    // Counts only the cancels that found their item still pending.
    int cancelled = 0;
    void runAll()
    {
        // The list is emptied before anything runs. Work that schedules again then lands in the
        // fresh list and waits for the next runAll(), and the loop never walks a list that is
        // changing under it. The delays are ignored and items run in the order they were
        // scheduled.
        const QList<Item> items = std::exchange(pending, {});
        for (const Item& item : items)
            item.work();
    }
};

// Stands in for the pointer, the screens, the timer and the owner's callback. The lambdas from
// env() capture this, so a Harness must stay where it is and outlive its controller; the tests
// declare it first, so it is destroyed last.
struct Harness {
    // Where the ring opens, in screen coordinates. The lambda reads it at each call, so a test
    // moves the pointer by assigning here before show().
    QPointF pointer{500, 400};
    Clock clock;
    int closedItself = 0;
    bool noScreens = false;
    OrbitController::Environment env()
    {
        OrbitController::Environment e;
        e.pointer = [this] { return pointer; };
        // Evaluated at each call, so noScreens can be set after the environment has been made.
        // With it set the list is empty and mainScreen answers -1, in step with each other.
        e.screens = [this] {
            return noScreens ? QList<OrbitController::Screen>() : QList<OrbitController::Screen>{{screenFrame, visibleFrame, nullptr}};
        };
        e.mainScreen = [this] { return noScreens ? -1 : 0; };
        e.schedule = [this](int ms, std::function<void()> work) {
            // The braces are evaluated left to right, so the item gets the raised number and the
            // return below hands the same number back to the controller for a later cancel.
            clock.pending.append({++clock.next, ms, std::move(work)});
            return clock.next;
        };
        // Removes the item with this handle and counts it. A handle that has already run or was
        // never given out changes nothing, the counter included.
        e.cancel = [this](int handle) {
            for (int i = 0; i < clock.pending.size(); ++i) {
                if (clock.pending[i].handle == handle) {
                    clock.pending.removeAt(i);
                    ++clock.cancelled;
                    return;
                }
            }
        };
        // Rises when the controller reports that it closed by its own decision, as for Escape or
        // an outside click. A hide() called by the test must leave it at 0.
        e.closedItself = [this](OrbitController*) { ++closedItself; };
        return e;
    }
};

// A still render of a view over a mid-grey backdrop.
QImage render(OrbitView* view, const QColor& backdrop = QColor(90, 90, 90))
{
    // The scene does the painting, so the view must have been added to one. The box starts at the
    // origin and keeps its size, 464 by 464 at the medium size, so a pixel in the image has the
    // same coordinates as the point in the view.
    const QRectF box = view->boundingRect();
    QImage image(box.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the view leaves its corners unpainted, so the fill
    // has to come first.
    image.fill(backdrop);
    QPainter painter(&image);
    view->scene()->render(&painter, QRectF(QPointF(), box.size()), box);
    return image;
}

int brightness(const QImage& image, const QPointF& at)
{
    // The point is rounded to the nearest pixel and must lie inside the image. For equal channels
    // the grey value is the channel itself, so the default backdrop reads 90.
    return qGray(image.pixel(at.toPoint()));
}

}  // namespace

// The fakes are installed once for the whole run, while the shared deck, settings, folder and edit
// state are put back before each test and each data row. View tests build an OrbitModel and an
// OrbitView by hand; controller tests drive an OrbitController through a Harness and the fakes.
// Changes that reach the model through the event loop are awaited with the QTRY macros.
class TestOrbit : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // These four point into services whose ownership went to installService(), so nothing here
    // deletes them. The tests use them to send input and to read what the controller registered.
    platform::FakeHotKeys* keys_ = nullptr;
    platform::FakeOutsidePresses* presses_ = nullptr;
    platform::FakeWindowLevels* levels_ = nullptr;
    platform::FakeDesktopPicture* desktop_ = nullptr;

    // Sends Escape through the fake hot keys, without modifiers. Returns false, with no events
    // processed, when the fake reports that the press was not taken.
    bool pressEscape()
    {
        if (!keys_->press(EscapeKey::keyCode, 0))
            return false;
        // Lets queued reactions to the key run, so that callers can check the state straight
        // after.
        QCoreApplication::processEvents();
        return true;
    }

    // Two pages: page 0 with tiles at 0, 2 and a folder at 4; page 1 with one tile.
    void resetDeck()
    {
        // The state is shared by all tests and some leave it changed: one ends at the large size
        // with four columns, another with no pages at all. The folder and edit mode are closed
        // before the deck they refer to is replaced.
        FolderState::shared().close();
        EditModeState::shared().setIsEditing(false);
        DeckSettings& settings = DeckSettings::shared();
        settings.setOrbitSize(OrbitSize::medium);
        settings.setGridColumns(3);
        settings.setGridRows(3);
        TileStore& store = TileStore::shared();
        // With a 3 by 3 grid, positions 5 to 8 have no tile in the list either. The folder's
        // children sit at 0 and 3 with a gap between, which lets the folder tests tell a packed
        // ring from one that keeps the gaps.
        store.setPages({page({app("a"), Tile(), app("c"), Tile(), folder("Games", {app("g0"), Tile(), Tile(), app("g3")})}),
                        page({app("p1")})});
        // Set after the pages, so the index refers to the new deck; a test before may have left
        // page 1 current.
        store.setCurrentPage(0);
        // Notices queued by the changes above are delivered here and not in the middle of the
        // test.
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        auto keys = std::make_unique<platform::FakeHotKeys>();
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
        // The other three fakes follow the same order.
        keys_ = keys.get();
        platform::installService<platform::HotKeys>(std::move(keys));
        auto presses = std::make_unique<platform::FakeOutsidePresses>();
        presses_ = presses.get();
        platform::installService<platform::OutsidePresses>(std::move(presses));
        auto levels = std::make_unique<platform::FakeWindowLevels>();
        levels_ = levels.get();
        platform::installService<platform::WindowLevels>(std::move(levels));
        auto desktop = std::make_unique<platform::FakeDesktopPicture>();
        desktop_ = desktop.get();
        platform::installService<platform::DesktopPicture>(std::move(desktop));
    }

    void init()
    {
        // withoutCompositor() switches this off, and the fake lives on between tests, so it is
        // switched on again for each one.
        levels_->compositor = true;
        resetDeck();
    }

    // --- Views --------------------------------------------------------------------------

    void renders_data()
    {
        QTest::addColumn<double>("d");
        QTest::newRow("small") << 360.0;
        QTest::newRow("medium") << 440.0;
        QTest::newRow("large") << 520.0;
    }
    void renders()
    {
        QFETCH(double, d);
        OrbitModel model;
        model.setDiameter(d);
        // Nine positions for a page whose list has five entries: 0, 2 and 4 are filled and the
        // rest are empty.
        model.setSlots(OrbitModel::pageSlots(TileStore::shared().pages()[0], 0, 9));
        model.setPageName(QStringLiteral("Work"));
        model.setPageCount(2);
        // A model that is not shown gives its view an opacity of 0, and the picture would hold
        // nothing but the backdrop.
        model.setShown(true);
        ViewContext context;
        context.renderingStatic = true;
        // Declared after the model, so it is destroyed first and takes the view with it while the
        // model the view points to still exists.
        DeckScene scene(context);
        auto* view = new OrbitView(&model);
        scene.addItem(view);
        // Set once the view exists, so the boost checked below also shows that the view follows a
        // change in the model.
        model.setHovered(2);
        const Metrics m = Metrics::of(d);
        const QImage image = render(view);
        const QColor backdrop(90, 90, 90);

        // Off the disc only the backdrop shows; the glass is darker than it.
        QCOMPARE(QColor(image.pixel(3, 3)).rgb(), backdrop.rgb());
        // With 18 positions the step is 20 degrees, so position 1 lies at -70, halfway between
        // tile 0 at -90 and tile 1 at -50 on the ring of nine. Moving 12 down from there leaves
        // the track.
        const QPointF onGlass = slotCentre(m, 1, 18) + QPointF(0, 12);  // between tiles 0 and 1, off the track
        QVERIFY2(brightness(image, onGlass) != qGray(backdrop.rgb()), qPrintable(QString::number(brightness(image, onGlass))));
        // The track is lighter than the glass beside it.
        const QPointF onTrack = slotCentre(m, 1, 18);
        QVERIFY2(brightness(image, onTrack) > brightness(image, onGlass),
                 qPrintable(QStringLiteral("%1 vs %2").arg(brightness(image, onTrack)).arg(brightness(image, onGlass))));
        // The hub's plate differs from the glass around it.
        const QPointF inHub = m.centrePoint() + QPointF(m.ring.hubDiameter * 0.3, m.ring.hubDiameter * 0.3);
        // Equal offsets on both axes lengthen by the root of two: 0.3 becomes 0.424 of the hub's
        // diameter, inside its radius of 0.5, and 0.38 becomes 0.537, outside it. At the medium
        // size that is about 103 and 130 against a radius of 121.
        const QPointF outsideHub = m.centrePoint() + QPointF(m.ring.hubDiameter * 0.38, m.ring.hubDiameter * 0.38);
        QVERIFY(brightness(image, inHub) != brightness(image, outsideHub));
        // A tile's face fills its square; an empty position is only a faint dashed outline.
        QVERIFY(view->tileAt(0) && view->tileAt(2) && !view->tileAt(1));
        // An empty position still has a cell, only of another class, so tileAt() is null where
        // cellAt() is not.
        QVERIFY(qobject_cast<OrbitEmptySlot*>(view->cellAt(1)));
        const QRectF empty = slotRect(m, 3, 9);
        QList<int> edge;
        // Walks along the top edge and leaves out 16 at each end, which clears the rounded corners
        // at all three sizes, the largest being 15.26. The smallest square is 54 wide, so about 22
        // samples remain and the search for the extremes never meets an empty list.
        for (int x = int(empty.left() + 16); x < int(empty.right() - 16); ++x)
            edge.append(qGray(image.pixel(x, int(empty.top()))));
        QVERIFY2(*std::max_element(edge.begin(), edge.end()) - *std::min_element(edge.begin(), edge.end()) >= 4,
                 "the dashed edge alternates");
        // Only the hovered tile has its boost.
        const Sizes s = sizes(m);
        // Position 2 is the hovered one and 0 stands for the others. The boost is kept apart from
        // side(), which stays at the ring's plain tile side.
        QCOMPARE(view->tileAt(2)->hoverBoost(), s.hoverBoost);
        QCOMPARE(view->tileAt(0)->hoverBoost(), 0.0);
        QCOMPARE(view->tileAt(0)->side(), m.ring.tileSide);
        // The hub's stack fits inside its circle: title, clock, band and dots.
        OrbitHub* hub = view->hub();
        QVERIFY(hub->dots());
        const QRectF content = hub->contentRect();
        // The content rectangle is in the hub's own coordinates, so it is compared with the square
        // around the hub's circle starting at 0, 0.
        QVERIFY2(QRectF(0, 0, m.ring.hubDiameter, m.ring.hubDiameter).contains(content), "the hub's content fits");
        // The small allowance absorbs floating-point error when the title fills its whole width.
        QVERIFY(hub->titleRect().width() <= s.titleWidth + 1e-9);
        QCOMPARE(hub->titleText(), QStringLiteral("WORK"));
        QCOMPARE(hub->band()->params().buttonSide, s.bandButton);
        // Texts are sized in pixels: the clock is as tall as its pixel size's lines.
        QFont time;
        // The fonts must match the hub's in size and weight, or the line heights differ. Each
        // line's height is rounded up on its own before the spacing is added, so rounding the sum
        // once could come out one lower.
        time.setPixelSize(int(s.clockFont));
        time.setWeight(QFont::Light);
        QFont date;
        date.setPixelSize(12);
        QCOMPARE(hub->clockRect().height(), std::ceil(QFontMetricsF(time).height()) + s.timeDateSpacing
                                                + std::ceil(QFontMetricsF(date).height()));
    }

    void hiddenIsTransparent()
    {
        OrbitModel model;
        model.setSlots(OrbitModel::pageSlots(apps(3), 0, 9));
        DeckScene scene;
        auto* view = new OrbitView(&model);
        scene.addItem(view);
        // A new model is not shown, so the view starts transparent without any call to hide it.
        QCOMPARE(view->contentOpacity(), 0.0);
        // The side is the diameter of 440 plus a margin of 12 on each side.
        QCOMPARE(view->boundingRect(), QRectF(0, 0, 464, 464));  // laid out all the same
        QVERIFY(view->tileAt(0));
    }

    void hubTitleAndDots_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("dots");
        QTest::addColumn<bool>("chip");
        // Dots need more than one page and no open folder; the back chip needs an open folder. The
        // third row has two pages and still expects no dots, since the folder takes precedence.
        QTest::newRow("one page") << 1 << false << false << false;
        QTest::newRow("two pages") << 2 << false << true << false;
        QTest::newRow("folder open") << 2 << true << false << true;
    }
    void hubTitleAndDots()
    {
        QFETCH(int, pages);
        QFETCH(bool, folder);
        QFETCH(bool, dots);
        QFETCH(bool, chip);
        OrbitModel model;
        model.setPageCount(pages);
        // The page has no name of its own, so the store's text counts from 1 and index 1 reads as
        // page 2. The name does not depend on the page count, which is why the row with a single
        // page expects the same title.
        model.setPageName(TileStore::shared().pageName(1));
        if (folder)
            model.setFolderName(QStringLiteral("Games"));
        DeckScene scene;
        auto* view = new OrbitView(&model);
        scene.addItem(view);
        QCOMPARE(view->hub()->dots() != nullptr, dots);
        QCOMPARE(view->hub()->backChip() != nullptr, chip);
        // The hub shows the page name in capitals, and an open folder leaves the title text empty.
        QCOMPARE(view->hub()->titleText(), folder ? QString() : QStringLiteral("PAGE 2"));
    }

    void clock_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        // The marker for morning or afternoon is dropped from the text, but its presence in the
        // format still selects the 12-hour count: 13:05 becomes 1:05 and half past midnight
        // becomes 12:30.
        QTest::newRow("12-hour, afternoon") << "h:mm AP" << QTime(13, 5) << "1:05";
        QTest::newRow("12-hour, midnight") << "h:mm ap" << QTime(0, 30) << "12:30";
        QTest::newRow("24-hour padded") << "HH:mm" << QTime(7, 9) << "07:09";
        QTest::newRow("dot separator") << "H.mm" << QTime(21, 45) << "21.45";
    }
    void clock()
    {
        QFETCH(QString, format);
        QFETCH(QTime, time);
        QFETCH(QString, text);
        QCOMPARE(OrbitClock::timeText(time, format), text);
        // Counts what is left of the running minute, milliseconds included: at 59.5 seconds 500 ms
        // remain.
        QCOMPARE(OrbitClock::msToNextMinute(QTime(10, 0, 59, 500)), 500);
    }

    void clicks_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("offDisc");
        // The points are worked out for a diameter of 440 because clicks() leaves the model at its
        // default, which is that size.
        const Metrics m = Metrics::of(440);
        // The disc begins 12 in from the view's edges, so 4, 4 lies outside it. The hub's point is
        // 40 below the centre, well within the hub's radius of about 121.
        QTest::newRow("corner") << QPointF(4, 4) << true;
        QTest::newRow("glass between tiles") << slotCentre(m, 1, 18) << false;
        QTest::newRow("hub") << m.centrePoint() + QPointF(0, 40) << false;
    }
    void clicks()
    {
        QFETCH(QPointF, point);
        QFETCH(bool, offDisc);
        OrbitModel model;
        model.setShown(true);
        model.setSlots(OrbitModel::pageSlots(apps(2), 0, 9));
        int calls = 0;
        model.onOffDisc = [&] { ++calls; };
        DeckScene scene;
        auto* view = new OrbitView(&model);
        scene.addItem(view);
        // A fixed scene rectangle, no frame, no scroll bars and a host of exactly 464 make the
        // scene fill the viewport one to one. Otherwise the scene could be shifted and the click
        // would land elsewhere.
        scene.setSceneRect(view->boundingRect());
        QGraphicsView host(&scene);
        host.setFrameShape(QFrame::NoFrame);
        host.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        host.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        host.resize(464, 464);
        host.show();
        QTest::mouseClick(host.viewport(), Qt::LeftButton, {}, host.mapFromScene(point));
        // Clicks on the glass and the hub are inside the disc and must not reach the callback,
        // since the controller closes the ring on it.
        QCOMPARE(calls, offDisc ? 1 : 0);
    }

    void emptySlot()
    {
        // The slot works without a scene or a model: a click goes straight to the shared edit
        // state. 66 is the tile side of the medium ring.
        OrbitEmptySlot slot(66);
        QVERIFY(!EditModeState::shared().isEditing());
        slot.setHovering(true);
        QVERIFY(slot.hovering());
        slot.click();
        QVERIFY(EditModeState::shared().isEditing());
        // Puts the shared state back at once; if a check above fails and returns early, the reset
        // before the next test does it.
        EditModeState::shared().setIsEditing(false);
    }

    // --- Controller -------------------------------------------------------------------------

    void screenChoice_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("main");
        QTest::addColumn<std::optional<int>>("index");
        // The expected index often differs from the main screen given, so a wrong fall back to the
        // main screen would show.
        QTest::newRow("second screen") << QPointF(1500, 10) << 0 << std::optional<int>(1);
        QTest::newRow("top row of the first") << QPointF(10, 899) << 0 << std::optional<int>(0);
        QTest::newRow("bottom row of the first") << QPointF(10, 0) << 1 << std::optional<int>(0);
        QTest::newRow("bottom row of the second") << QPointF(1500, 0) << 0 << std::optional<int>(1);
        // The first screen covers y 0 up to but not including 900. The point at 899 is on it, the
        // one at 900 is on neither screen, and the main screen is taken instead.
        QTest::newRow("above the first") << QPointF(10, 900) << 1 << std::optional<int>(1);
        QTest::newRow("nowhere: main") << QPointF(-50, -50) << 1 << std::optional<int>(1);
        // With no screen under the point and no main one the result is empty, not -1.
        QTest::newRow("no main") << QPointF(-50, -50) << -1 << std::optional<int>();
    }
    void screenChoice()
    {
        QFETCH(QPointF, point);
        QFETCH(int, main);
        QFETCH(std::optional<int>, index);
        QCOMPARE(SurfaceScreens::screenUnder(point, {screenFrame, QRectF(1440, 0, 1920, 1080)}, main), index);
    }

    // Walks one controller through open, repeated show, close, reopen within the delay and a full
    // close. The order matters, since each part starts from the state the last one left.
    void openCloseReopen()
    {
        Harness h;
        OrbitController orbit(h.env());
        orbit.show();
        QVERIFY(orbit.isOpen() && orbit.isArmed());
        SurfacePanel* panel = orbit.panel();
        QVERIFY(panel && panel->isVisible() && !panel->isClickThrough());
        QCOMPARE(panel->level(), SurfacePanel::Level::popUpMenu);
        // The panel does not take keyboard focus, so Escape has to come through a hot key that is
        // held only while the ring is open.
        QVERIFY(!panel->canKey());
        // The ring is centred on the pointer: 500 - 232 is 268 and 400 - 232 is 168, where 232 is
        // half of 464.
        QCOMPARE(panel->frame(), QRectF(268, 168, 464, 464));
        QVERIFY(orbit.model().shown());
        QVERIFY(keys_->holds(EscapeKey::hotKeyId));
        QCOMPARE(orbit.bubble().level(), SurfacePanel::Level::popUpMenu);

        // A second show leaves the ring where it is.
        h.pointer = QPointF(900, 500);
        orbit.show();
        QCOMPARE(panel->frame(), QRectF(268, 168, 464, 464));

        // Closing: click-through, fading, the order-out pending.
        orbit.view()->finishFade();
        // The fade-in was completed first, so the close begins from full opacity and some of it is
        // surely left at the reopen below.
        orbit.hide();
        QVERIFY(!orbit.isOpen() && !orbit.isArmed());
        QVERIFY(panel->isVisible() && panel->isClickThrough());
        QVERIFY(!orbit.model().shown());
        QVERIFY(orbit.hasPendingOrderOut());
        // The window stays up for 120 ms while the content fades. The fake clock only keeps the
        // number, so the test sits inside that delay until runAll().
        QCOMPARE(h.clock.pending.first().ms, 120);
        QVERIFY(!keys_->holds(EscapeKey::hotKeyId));

        // Reopened within the delay: the same panel at the new point, the order-out cancelled.
        orbit.show();
        QCOMPARE(orbit.panel(), panel);
        // Had the pending order-out survived the reopen, it would have hidden a ring that is open
        // again.
        QCOMPARE(h.clock.cancelled, 1);
        QVERIFY(h.clock.pending.isEmpty() && panel->isVisible());
        QCOMPARE(panel->frame(), QRectF(900 - 232, 500 - 232, 464, 464));
        QVERIFY(orbit.view()->contentOpacity() > 0);  // fading in from where it stood

        orbit.hide();
        // Runs the order-out that the second hide() scheduled, and only now does the window go.
        h.clock.runAll();
        QVERIFY(!panel->isVisible());
        QVERIFY(!orbit.hasPendingOrderOut());
        QCOMPARE(h.closedItself, 0);
    }

    void noScreenDoesNothing()
    {
        Harness h;
        // With no screen there is nowhere to place the ring, so show() returns without creating a
        // panel and the share picture is empty as well.
        h.noScreens = true;
        OrbitController orbit(h.env());
        orbit.show();
        QVERIFY(!orbit.isOpen() && !orbit.panel());
        QVERIFY(!orbit.shareShot());
    }

    void escapeLeavesTheFolderFirst()
    {
        Harness h;
        OrbitController orbit(h.env());
        orbit.show();
        // The address names page 0, tile 4 and no child, which is the folder itself.
        FolderState::shared().open({0, 4, std::nullopt}, FolderHost::orbit);
        QTRY_COMPARE(orbit.model().folderName(), std::optional<QString>(QStringLiteral("Games")));
        // The folder's gaps at 1 and 2 are skipped, so child 3 stands at position 1, yet its
        // address still holds 3, its index in the folder.
        QCOMPARE(orbit.model().slotList()[1]->address, (TileAddress{0, 4, 3}));  // packed
        QVERIFY(!orbit.model().slotList()[2]);
        QTRY_VERIFY(orbit.view()->hub()->backChip());
        QVERIFY(!orbit.view()->hub()->dots());

        QVERIFY(pressEscape());
        QVERIFY(orbit.isOpen());
        // The folder state is closed by the time pressEscape() returns, while the model and the
        // hub follow through events and are awaited below.
        QVERIFY(!FolderState::shared().openAddress());
        QTRY_VERIFY(!orbit.model().folderName());
        QTRY_VERIFY(orbit.view()->hub()->dots());
        // With no folder left, the same key closes the ring, and that close is reported once.
        QVERIFY(pressEscape());
        QVERIFY(!orbit.isOpen());
        QCOMPARE(h.closedItself, 1);
    }

    void closesItself_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("off the disc") << 0;
        QTest::newRow("outside click") << 1;
        QTest::newRow("desktop switch") << 2;
    }
    void closesItself()
    {
        QFETCH(int, how);
        Harness h;
        OrbitController orbit(h.env());
        orbit.show();
        // The folder is open on purpose. Unlike Escape, these three ways do not stop at leaving
        // the folder but close the whole ring at once.
        FolderState::shared().open({0, 4, std::nullopt}, FolderHost::orbit);
        switch (how) {
        // Calls the handler that the controller put on the model; clicks() covers the way from a
        // real click to that handler.
        case 0: orbit.model().onOffDisc(); break;
        case 1: presses_->press(1); break;
        case 2: desktop_->switchDesktop(); break;
        }
        QTRY_VERIFY(!orbit.isOpen());
        QCOMPARE(h.closedItself, 1);
        QVERIFY(!FolderState::shared().openAddress());  // closing the ring closes its folder
    }

    void sizeAndGridChanges()
    {
        Harness h;
        OrbitController orbit(h.env());
        orbit.show();
        DeckSettings::shared().setOrbitSize(OrbitSize::large);
        // The ring grows around the same centre: 272 is half of 544, the large side.
        QTRY_COMPARE(orbit.panel()->frame(), QRectF(500 - 272, 400 - 272, 544, 544));
        QCOMPARE(orbit.model().diameter(), 520.0);
        DeckSettings::shared().setGridColumns(4);
        // Four columns by the three rows set before the test give twelve positions.
        QTRY_COMPARE(orbit.model().slotList().size(), 12);
        QTRY_VERIFY(orbit.view()->cellAt(11));
        // Grown near the top: clamped to the screen again around the old centre.
        orbit.hide();
        h.clock.runAll();
        // Centred here, the small ring would reach y 1052. The limit is 8 below the visible top,
        // 867, so the frame starts at 867 - 384, which is 483.
        h.pointer = QPointF(720, 860);
        DeckSettings::shared().setOrbitSize(OrbitSize::small);
        QCoreApplication::processEvents();
        orbit.show();
        QCOMPARE(orbit.panel()->frame(), QRectF(720 - 192, 875 - 8 - 384, 384, 384));
        DeckSettings::shared().setOrbitSize(OrbitSize::large);
        QTRY_COMPARE(orbit.panel()->frame().size(), QSizeF(544, 544));
        // In coordinates that grow upwards, top() is the lower edge of the frame. Adding the side
        // of 544 gives the upper edge, which stays at 867 after the ring has grown.
        QCOMPARE(orbit.panel()->frame().top() + 544, 867.0);
    }

    void pageOutsideTheDeck()
    {
        Harness h;
        OrbitController orbit(h.env());
        // The controller exists before the deck is emptied, so its current page 0 no longer has an
        // entry. The ring must then show the nine empty positions of the grid.
        TileStore::shared().setPages({});
        QCoreApplication::processEvents();
        orbit.show();
        QCOMPARE(orbit.model().slotList(), QList<OrbitSlot>(9));
    }

    void installMakesTheWindowBeforeTheFirstOpen()
    {
        Harness h;
        OrbitController orbit(h.env());
        orbit.install();
        // install() only schedules the making of the window; until the work runs there is no
        // panel.
        QVERIFY(!orbit.panel() && orbit.hasPendingPrepare());
        h.clock.runAll();
        QPointer<SurfacePanel> made = orbit.panel();
        // The attribute says that the native window exists although it has not been shown, so the
        // first open does not have to create it.
        QVERIFY(made && made->testAttribute(Qt::WA_WState_Created));
        QVERIFY(!made->isVisible() && !orbit.isOpen() && !orbit.isArmed());
        QCOMPARE(orbit.model().slotList().size(), 9);
        orbit.show();
        QCOMPARE(orbit.panel(), made.data());
        QVERIFY(made->isVisible() && orbit.isOpen());
        orbit.hide();
        h.clock.runAll();
        orbit.uninstall();
        // No events are processed after uninstall(), so the panel has to be deleted inside that
        // call.
        QVERIFY(!made);

        // Uninstalled before the moment comes: nothing is made.
        orbit.install();
        QVERIFY(orbit.hasPendingPrepare());
        orbit.uninstall();
        // The scheduled work is cancelled along with the flag; if it stayed in the list, it would
        // make a window for a controller that is no longer installed.
        QVERIFY(!orbit.hasPendingPrepare() && h.clock.pending.isEmpty() && !orbit.panel());
    }

    void uninstallKeepsTheStreams()
    {
        Harness h;
        OrbitController orbit(h.env());
        orbit.show();
        QPointer<SurfacePanel> first = orbit.panel();
        orbit.uninstall();
        QVERIFY(!first && !orbit.panel() && !orbit.isOpen());
        // Uninstalling drops the window but not the subscriptions, so a ring shown again still
        // follows the page change made below.
        QVERIFY(orbit.isObserving());
        orbit.show();
        QVERIFY(orbit.panel());
        TileStore::shared().setCurrentPage(1);
        QTRY_COMPARE(orbit.model().page(), 1);
        QCOMPARE(orbit.model().slotList()[0]->name, QStringLiteral("p1"));
    }

    void wheelFlipsThePage()
    {
        Harness h;
        OrbitController orbit(h.env());
        orbit.show();
        // A delta of -120 is one wheel notch down, which leads to the next page.
        QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(orbit.panel()->view()->viewport(), &down);
        QTRY_COMPARE(orbit.model().page(), 1);
        // Another window's wheel is not the orbit's.
        QWidget other;
        QWheelEvent up(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        // Were this event taken for the orbit's, the notch up would return to page 0. Events are
        // processed before the check so that such a flip would have time to show.
        QApplication::sendEvent(&other, &up);
        QCoreApplication::processEvents();
        QCOMPARE(TileStore::shared().currentPage(), 1);
    }

    void bubbleFollowsTheTile()
    {
        Harness h;
        OrbitController orbit(h.env());
        orbit.show();
        orbit.slotHover(0, true);
        QVERIFY(orbit.bubble().isShown());
        const QRectF first = orbit.bubble().bodyFrame();
        // The bubble's width depends on the font in use, so the expected frame is worked out from
        // its actual size. Only the position is checked, to within one unit.
        const QRectF expected = nameBubbleFrame(440, QPointF(500, 400), 0, 9, first.size(), visibleFrame);
        QVERIFY(qAbs(first.x() - expected.x()) < 1 && qAbs(first.y() - expected.y()) < 1);
        QCOMPARE(orbit.bubble().model()->shortcut(), std::optional<QString>(QStringLiteral("Ctrl+Alt+") + "1"));
        // Straight onto the next tile, the old tile's leave arriving late.
        orbit.slotHover(2, true);
        // A leave clears the hover only if it names the tile that is hovered now. Without that
        // rule the late leave of tile 0 would take down the bubble of tile 2.
        orbit.slotHover(0, false);
        QCOMPARE(orbit.model().hovered(), std::optional<int>(2));
        QVERIFY(orbit.bubble().isShown());
        QCOMPARE(orbit.bubble().model()->text(), QStringLiteral("c"));
        // A tip cleared while a tile is hovered leaves the bubble.
        orbit.pointTip(std::nullopt);
        QVERIFY(orbit.bubble().isShown());
        orbit.slotHover(2, false);
        QVERIFY(!orbit.model().hovered() && !orbit.bubble().isShown());

        // A tooltip under its anchor; cleared with nothing hovered, it goes.
        orbit.pointTip(TileHoverState::Tip{QStringLiteral("Page 2"), QPointF(232, 460)});
        QVERIFY(orbit.bubble().isShown());
        const QRectF tip = orbit.bubble().bodyFrame();
        // The anchor is in the panel's coordinates, which grow downwards, and tipFrame() turns it
        // into a screen position using the panel's frame.
        QCOMPARE(tip, tipFrame(orbit.panel()->frame(), QPointF(232, 460), tip.size(), visibleFrame));
        orbit.pointTip(std::nullopt);
        QVERIFY(!orbit.bubble().isShown());
        // Hovering an empty position shows nothing.
        orbit.slotHover(1, true);
        QVERIFY(!orbit.bubble().isShown());
    }

    void shareShotOfAFolder()
    {
        Harness h;
        OrbitController orbit(h.env());
        orbit.show();
        // Sets a hover on the live ring so that the checks below can show that the picture leaves
        // it out.
        orbit.slotHover(0, true);
        FolderState::shared().open({0, 4, std::nullopt}, FolderHost::orbit);
        QTRY_VERIFY(orbit.model().folderName());
        const std::optional<ShareShot> shot = orbit.shareShot();
        QVERIFY(shot);
        // The picture is placed in the middle of the visible frame, at 488, 205.5, and not where
        // the pointer opened the ring.
        QCOMPARE(shot->frame, panelFrame(440, visibleFrame.center(), visibleFrame));
        QCOMPARE(shot->size, QSizeF(464, 464));
        QCOMPARE(shot->margin, 48.0);
        DeckScene scene(ViewContext{nullptr, FolderHost::orbit, true});
        // The view is made on request and handed over; adding it to the scene gives the scene its
        // ownership.
        auto* view = static_cast<OrbitView*>(shot->makeView());
        scene.addItem(view);
        QVERIFY(view->hub()->backChip());
        // The picture is at full opacity from the start, since a still image cannot wait for a
        // fade.
        QCOMPARE(view->contentOpacity(), 1.0);
        QVERIFY(!view->model()->hovered());
        QCOMPARE(view->model()->slotList(), orbit.model().slotList());
    }

    void withoutCompositor()
    {
        // Set before the controller and its panel are made.
        levels_->compositor = false;
        Harness h;
        OrbitController orbit(h.env());
        orbit.show();
        QVERIFY(!orbit.panel()->isTranslucent());
        QCOMPARE(orbit.view()->contentOpacity(), 1.0);  // no fade: a jump
        orbit.hide();
        // There is no fade to wait for, so hide() takes the window down directly and schedules
        // nothing.
        QVERIFY(!orbit.panel()->isVisible());
        QVERIFY(!orbit.hasPendingOrderOut());
    }

    void popOutOverAnotherStyle()
    {
        Harness h;
        OrbitController orbit(h.env());
        // Declared after the controller, so it is destroyed first and never holds a pointer to a
        // controller that is gone.
        StyleCoordinator coordinator;
        coordinator.register_(&orbit, DeckStyle::orbit);
        coordinator.popOut(DeckStyle::orbit);
        QVERIFY(orbit.isOpen());
        QCOMPARE(coordinator.active(), DeckStyle::grid);
        // A second pop-out of the same style closes it. The active style stays the grid while the
        // orbit is out, so popping out does not switch styles.
        coordinator.popOut(DeckStyle::orbit);
        QVERIFY(!orbit.isOpen());
    }
};

QTEST_MAIN(TestOrbit)
#include "tst_orbit.moc"

// The fan's window and behaviour with a scripted screen, pointer and clock: where the pile sits,
// the step for the room there is, opening on a dwell or a click, closing and reopening, Escape,
// a click outside, the pointer wandering off, placement and band changes, and the share picture.
#include "support/DeckFixtures.h"
#include "deck/FolderState.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeHotKeys.h"
#include "platform/fake/FakeOutsidePresses.h"
#include "platform/fake/FakeWindowLevels.h"
#include "styles/FanController.h"
#include "styles/FanViews.h"
#include "styles/ShareImage.h"
#include "deck/DeckScene.h"
#include "styles/SurfacePanel.h"
#include "styles/SurfaceServices.h"
#include "support/TestEnvironment.h"

#include <QTest>

// Lets the corner be a test data column and be read back with QFETCH.
Q_DECLARE_METATYPE(FanCorner)

class TestFanController : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // Both fakes are owned by the installed services; these pointers are borrowed so that tests
    // can press keys and send outside clicks.
    platform::FakeHotKeys* keys_ = nullptr;
    platform::FakeOutsidePresses* presses_ = nullptr;

    // The visible screen area in y-up coordinates; empty stands for having no screen.
    std::optional<QRectF> visible_;
    QPointF pointer_;
    // Scripted time in seconds for the pointer checks. It moves only when a test adds to it,
    // whereas dwelling and closing are awaited in real time.
    double now_ = 0;
    bool reduce_ = false;

    // Builds a controller whose surroundings are this object's fields. The callbacks read the
    // fields when called, so a test can move the pointer, advance the clock or take the screen
    // away after the fan exists.
    std::unique_ptr<FanController> make()
    {
        FanController::Environment env;
        env.visibleFrame = [this] { return visible_; };
        env.pointer = [this] { return pointer_; };
        env.now = [this] { return now_; };
        env.reduceMotion = [this] { return reduce_; };
        return std::make_unique<FanController>(env);
    }

    // A point on screen (y up) at a content point (y down) of the fan's window.
    QPointF onScreen(FanController& fan, const QPointF& content)
    {
        // In a y-up rectangle QRectF::bottom(), the larger y, is the upper edge on screen, so
        // content y is subtracted from it. For the resting frame (16, 16, 112, 112), content point
        // (0, 0) lands at (16, 128).
        const QRectF frame = fan.panel()->frame();
        return {frame.left() + content.x(), frame.bottom() - content.y()};
    }

    // Replaces the whole store with one page of count apps and makes it current. A live fan takes
    // up the change at once, which the reopening test relies on.
    void setPage(int count)
    {
        TileStore::shared().setPages({page(apps(count))});
        TileStore::shared().setCurrentPage(0);
    }

private slots:
    // Installs the fakes once, before any controller is made. The pointers to the key and press
    // fakes are taken before ownership moves to the services.
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        auto keys = std::make_unique<platform::FakeHotKeys>();
        keys_ = keys.get();
        platform::installService<platform::HotKeys>(std::move(keys));
        auto presses = std::make_unique<platform::FakeOutsidePresses>();
        presses_ = presses.get();
        platform::installService<platform::OutsidePresses>(std::move(presses));
        platform::installService<platform::WindowLevels>(std::make_unique<platform::FakeWindowLevels>());
    }

    // Runs before each test and brings the fields and the shared settings to a known start, since
    // both outlive a single test. The default fan is at the bottom left with two apps, no band,
    // and the pointer far from the pile.
    void init()
    {
        visible_ = QRectF(0, 0, 1440, 875);
        pointer_ = QPointF(700, 400);
        now_ = 0;
        reduce_ = false;
        FolderState::shared().close();
        DeckSettings::shared().setGridColumns(3);
        DeckSettings::shared().setGridRows(3);
        DeckSettings::shared().setFanCorner(FanCorner::bottomLeft);
        DeckSettings::shared().setShowBand(false);
        setPage(2);
    }

    // The resting window is 112 square and keeps 16 from the edges. On the far sides that gives
    // 1440 - 16 - 112 = 1312 and 875 - 16 - 112 = 747. With y up, the top corners are the ones
    // with the larger y.
    void frameFor_data()
    {
        QTest::addColumn<FanCorner>("corner");
        QTest::addColumn<QRectF>("frame");
        QTest::newRow("bottom left") << FanCorner::bottomLeft << QRectF(16, 16, 112, 112);
        QTest::newRow("bottom right") << FanCorner::bottomRight << QRectF(1312, 16, 112, 112);
        QTest::newRow("top left") << FanCorner::topLeft << QRectF(16, 747, 112, 112);
        QTest::newRow("top right") << FanCorner::topRight << QRectF(1312, 747, 112, 112);
    }
    void frameFor()
    {
        QFETCH(FanCorner, corner);
        QFETCH(QRectF, frame);
        QCOMPARE(FanController::frameFor(FanLayout::resting(), corner, QRectF(0, 0, 1440, 875)), frame);
    }

    // Opening resizes the window around the pile, so the pile would jump on screen if the layout
    // and frameFor disagreed in some corner. An open layout and the resting one are compared in
    // all corners.
    void pileStaysPut_data()
    {
        QTest::addColumn<FanCorner>("corner");
        for (FanCorner corner : FanCorners::allCases())
            QTest::newRow(qPrintable(FanCorners::rawValue(corner))) << corner;
    }
    void pileStaysPut()
    {
        // Whatever the layout, its pile lands on the same screen square.
        QFETCH(FanCorner, corner);
        const QRectF vf(0, 0, 1440, 875);
        // Text is measured as 7 per character instead of with real fonts, so the layout does not
        // depend on the fonts installed.
        const FanLayout open = FanLayout::open({PageEntry{{0, 0, std::nullopt}, "Mail", "1"}}, corner, 54, {80, 16},
                                               {66, 30}, "", [](const QString& t, FanMetrics::Font) { return 7.0 * t.size(); });
        auto pileOnScreen = [&](const FanLayout& layout) {
            const QRectF f = FanController::frameFor(layout, corner, vf);
            // The pile rectangle is y-down content, so its bottom is subtracted from the window's
            // upper edge to get its lower edge on screen. The size is fixed at 84 here, so the
            // comparison covers position alone.
            return QRectF(f.left() + layout.pile.left(), f.bottom() - layout.pile.bottom(), 84, 84);
        };
        QCOMPARE(pileOnScreen(open), pileOnScreen(FanLayout::resting()));
    }

    // The step is the room shared among the gaps, held between 50 and 54. At a height of 761,
    // eleven entries would allow 593 / 10 = 59.3 and get 54; twelve get 593 / 11, about 53.9;
    // thirteen would need 593 / 12, about 49.4, and get 50. With no entry or one there is no gap
    // to divide by, and the step is 54.
    void steps_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<double>("step");
        QTest::newRow("none") << 0 << 54.0;
        QTest::newRow("one") << 1 << 54.0;
        QTest::newRow("eleven") << 11 << 54.0;
        QTest::newRow("twelve") << 12 << 593.0 / 11;
        QTest::newRow("thirteen") << 13 << 50.0;
        QTest::newRow("forty") << 40 << 50.0;
    }
    void steps()
    {
        QFETCH(int, entries);
        QFETCH(double, step);
        QCOMPARE(FanController::stepFor(875 - 114, entries), step);
    }

    // A bending close takes longer with more items: 0.44 plus 0.018 for each one after the first,
    // so nine give 0.44 + 8 x 0.018 = 0.584. An empty fan waits as long as one item does. The fade
    // row takes 0.14 with the same nine.
    void closeDelays_data()
    {
        QTest::addColumn<bool>("bend");
        QTest::addColumn<int>("entries");
        QTest::addColumn<double>("delay");
        QTest::newRow("bend, none") << true << 0 << 0.44;
        QTest::newRow("bend, one") << true << 1 << 0.44;
        QTest::newRow("bend, nine") << true << 9 << 0.584;
        QTest::newRow("fade") << false << 9 << 0.14;
    }
    void closeDelays()
    {
        QFETCH(bool, bend);
        QFETCH(int, entries);
        QFETCH(double, delay);
        // Compared with a tolerance because the delay for nine is a sum of inexact decimals.
        QVERIFY(qAbs(FanController::closeDelay(bend ? FanModel::Motion::bend : FanModel::Motion::fade, entries) - delay) < 1e-9);
    }

    // openLayout may go below the step of 50 when the screen is short, but not below 24. At a
    // height of 600 a smaller step makes the fan fit; at 300 it stays at 24 and runs past the
    // room.
    void refitsOnShortScreens_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("fits");
        QTest::newRow("tall enough at 50") << 875.0 << true;
        QTest::newRow("refit") << 600.0 << true;
        QTest::newRow("too short even at 24") << 300.0 << false;
    }
    void refitsOnShortScreens()
    {
        QFETCH(double, height);
        QFETCH(bool, fits);
        visible_ = QRectF(0, 0, 1440, height);
        setPage(9);
        DeckSettings::shared().setGridRows(4);  // 12 slots
        // Twelve apps fill the 3 x 4 grid, which makes the fan as long as this grid allows.
        TileStore::shared().setPages({apps(12)});
        auto fan = make();
        fan->install();
        const FanLayout layout = fan->openLayout();
        const double available = height - 114;
        // Content y grows downward and the fan rises from the pile at the bottom, so the second
        // icon has the smaller top and the difference is positive.
        const double step = layout.icons[0].top() - layout.icons[1].top();
        // The pile's top equals the height the items take up above it, so comparing it with the
        // room tells whether the fan fits. Half a unit is allowed for rounding.
        QCOMPARE(layout.pile.top() <= available + 0.5, fits);
        if (height < 875)
            QVERIFY(step < 50);
        if (!fits)
            QCOMPARE(step, 24.0);
        // Without a screen the room is 686.
        visible_.reset();
        // The screen is looked up on each call, so the same fan now uses the fallback room. 686 is
        // 800 less the same 114.
        QVERIFY(fan->openLayout().pile.top() <= 686 + 0.5);
    }

    // show and hide are harmless without a window, both before install and after uninstall. The
    // phase must stay at rest, or the model would claim an open fan that has no panel.
    void nothingBeforeInstall()
    {
        auto fan = make();
        fan->show();
        QCOMPARE(fan->model().phase(), FanModel::Phase::resting);
        fan->hide();
        QVERIFY(!fan->panel());
        fan->install();
        fan->uninstall();
        fan->show();
        QCOMPARE(fan->model().phase(), FanModel::Phase::resting);
    }

    void installShowsThePile()
    {
        auto fan = make();
        fan->install();
        QVERIFY(fan->panel()->isVisible());
        QCOMPARE(fan->panel()->frame(), QRectF(16, 16, 112, 112));
        QCOMPARE(fan->panel()->level(), SurfacePanel::Level::floating);
        // The panel never takes the keyboard, which is why Escape reaches the fan through the hot
        // key service in the tests below.
        QVERIFY(!fan->panel()->canKey());
        QCOMPARE(fan->model().layout(), FanLayout::resting());
        QVERIFY(fan->model().topTile().has_value());
        // An installed fan at rest does not listen for Escape or outside clicks yet; arming comes
        // with opening.
        QVERIFY(!fan->isArmed());
    }

    // Leaving the pile must cancel the pending dwell, and staying must open the fan with the bend.
    void dwell()
    {
        auto fan = make();
        fan->install();
        fan->pileHover(true);
        QVERIFY(fan->dwellPending());
        fan->pileHover(false);
        QVERIFY(!fan->dwellPending());
        // Gives a dwell that was not really cancelled the time to fire, so the phase check below
        // means something.
        QTest::qWait(250);
        QCOMPARE(fan->model().phase(), FanModel::Phase::resting);
        fan->pileHover(true);
        // The dwell runs on a real timer, not on the scripted clock, so the test polls with a
        // generous limit.
        QTRY_COMPARE_WITH_TIMEOUT(fan->model().phase(), FanModel::Phase::open, 5000);
        QCOMPARE(fan->model().motion(), FanModel::Motion::bend);
        QVERIFY(fan->model().showItems());
        QVERIFY(fan->isArmed());
        QCOMPARE(fan->model().entries().size(), 2);
        // The window grew around the pile.
        const QRectF frame = fan->panel()->frame();
        const FanLayout& layout = fan->model().layout();
        // The pile's lower left corner stays 30 from both screen edges: 16 for the window's margin
        // and 14 for the pile's inset within it, as 112 = 14 + 84 + 14.
        QCOMPARE(QPointF(frame.left() + layout.pile.left(), frame.bottom() - layout.pile.bottom()), QPointF(30, 30));
    }

    // Closing with a click leaves the pointer on the pile, where hovering would open the fan again
    // at once. The controller therefore waits for a real exit before it accepts a new dwell.
    void clickOnThePileWhileOnIt()
    {
        auto fan = make();
        fan->install();
        fan->pileClick();
        QVERIFY(fan->isOpen());
        // Converted with the open window's frame; because the pile stays put on screen, the point
        // is still on it after the window shrinks.
        pointer_ = onScreen(*fan, fan->model().layout().pile.center());
        QVERIFY(fan->pointerOnPile());
        fan->pileClick();
        QCOMPARE(fan->model().phase(), FanModel::Phase::closing);
        QVERIFY(fan->waitsForPileExit());
        // Entering is ignored while the exit is still awaited, so no dwell starts.
        fan->pileHover(true);
        QVERIFY(!fan->dwellPending());
        QTRY_COMPARE_WITH_TIMEOUT(fan->model().phase(), FanModel::Phase::resting, 5000);
        QCOMPARE(fan->panel()->frame(), QRectF(16, 16, 112, 112));
        // A leave while the pointer is still on the pile is not one.
        fan->pileHover(false);
        QVERIFY(fan->waitsForPileExit());
        // Off and back on: opens after the dwell.
        pointer_ = QPointF(700, 400);
        // This leave counts, unlike the one before, because the pointer has moved off the pile by
        // now.
        fan->pileHover(false);
        fan->pileHover(true);
        QVERIFY(fan->dwellPending());
        QTRY_COMPARE_WITH_TIMEOUT(fan->model().phase(), FanModel::Phase::open, 5000);
    }

    // A close can be reversed until the window shrinks. Reopening then must reuse the layout,
    // frame and motion in use, since switching halfway would make the items jump.
    void reopenWhileClosingKeepsLayoutAndFrame()
    {
        auto fan = make();
        fan->install();
        fan->show();
        QCOMPARE(fan->model().motion(), FanModel::Motion::fade);
        const FanLayout layout = fan->model().layout();
        const QRectF frame = fan->panel()->frame();
        fan->close();
        // The window keeps its open size until the closing animation is over; the pending shrink
        // is what reopening has to cancel.
        QVERIFY(fan->shrinkPending());
        QVERIFY(!fan->isArmed());
        // New entries arrive while closing: taken, but the layout stays.
        setPage(5);
        QCOMPARE(fan->model().entries().size(), 5);
        QCOMPARE(fan->model().layout(), layout);
        fan->open(FanModel::Motion::bend);
        QVERIFY(fan->isOpen());
        QVERIFY(!fan->shrinkPending());
        QCOMPARE(fan->model().layout(), layout);
        // The bend asked for is ignored: the fan was opened with show, which fades, and keeps that
        // motion.
        QCOMPARE(fan->model().motion(), FanModel::Motion::fade);
        QCOMPARE(fan->panel()->frame(), frame);
    }

    // Opening from the pile must fade instead of bend when the environment asks for less motion.
    void reduceMotionFades()
    {
        reduce_ = true;
        auto fan = make();
        fan->install();
        fan->pileClick();
        QCOMPARE(fan->model().motion(), FanModel::Motion::fade);
    }

    // Escape undoes one level at a time: the first press returns from the folder to the page, and
    // the second closes the fan.
    void escapeClosesTheFolderFirst()
    {
        TileStore::shared().setPages({page({app("Mail"), folderOfApps("Work", {"Notes", "Terminal", "Files"})})});
        auto fan = make();
        fan->install();
        fan->pileClick();
        // The address is page 0, tile 1, which is the folder placed after Mail.
        FolderState::shared().open(TileAddress{0, 1, std::nullopt}, FolderHost::fan);
        QVERIFY(fan->model().folderOpen());
        // The entries are now the folder's three apps instead of the page's two tiles, and the
        // heading names the folder.
        QCOMPARE(fan->model().entries().size(), 3);
        QCOMPARE(fan->model().heading().title, QStringLiteral("Work"));
        QCOMPARE(fan->model().layout().header.height(), 22.0);
        QVERIFY(keys_->press(EscapeKey::keyCode, 0));
        // Polled, because the press need not close the folder before it returns.
        QTRY_VERIFY_WITH_TIMEOUT(!FolderState::shared().openAddress(), 5000);
        QVERIFY(fan->isOpen());
        QVERIFY(!fan->model().folderOpen());
        QCOMPARE(fan->model().entries().size(), 2);
        QVERIFY(keys_->press(EscapeKey::keyCode, 0));
        QTRY_COMPARE_WITH_TIMEOUT(fan->model().phase(), FanModel::Phase::closing, 5000);
        QVERIFY(!keys_->press(EscapeKey::keyCode, 0));  // the key is let go once the fan closed
    }

    // Closing the fan with its folder open must not leave the folder open in the shared state, or
    // the next opening would start inside it.
    void finishingACloseClosesItsFolder()
    {
        TileStore::shared().setPages({page({folderOfApps("Work", {"Notes"})})});
        auto fan = make();
        fan->install();
        fan->show();
        FolderState::shared().open(TileAddress{0, 0, std::nullopt}, FolderHost::fan);
        fan->close();
        QTRY_COMPARE_WITH_TIMEOUT(fan->model().phase(), FanModel::Phase::resting, 5000);
        QVERIFY(!FolderState::shared().openAddress());
    }

    void outsideClickCloses()
    {
        auto fan = make();
        fan->install();
        fan->pileClick();
        presses_->press(1);
        QCOMPARE(fan->model().phase(), FanModel::Phase::closing);
        // The watch on outside presses ends as closing starts, not when the fan is back at rest.
        QVERIFY(!presses_->watching);
    }

    // A fan opened by key may appear far from the pointer, so being away does not count until the
    // pointer has visited it. The first loop passes 1.25 seconds without closing it.
    void hotKeyFanWaitsForAVisit()
    {
        auto fan = make();
        fan->install();
        fan->show();
        for (int i = 0; i < 5; ++i) {
            now_ += 0.25;
            fan->checkPointer();
        }
        QVERIFY(fan->isOpen());
        // A visit: into the first item, then away.
        pointer_ = onScreen(*fan, fan->model().layout().icons[0].center());
        fan->checkPointer();
        pointer_ = QPointF(700, 600);
        now_ += 0.25;
        // The time away starts at this check, the first to see the pointer outside. The fan is
        // still open 0.3 seconds later and closes at 0.4.
        fan->checkPointer();
        now_ += 0.3;
        fan->checkPointer();
        QVERIFY(fan->isOpen());
        now_ += 0.1;
        fan->checkPointer();
        QCOMPARE(fan->model().phase(), FanModel::Phase::closing);
    }

    // Opening a folder shortens the fan, which can leave a resting pointer outside the window
    // through no move of its own. That must not close the fan.
    void folderOpenedFarOutStaysOpen()
    {
        // Eight apps and the folder fill the nine slots of the 3 x 3 grid, so the folder has index
        // 8.
        QList<Tile> tiles = apps(8);
        tiles.append(folderOfApps("Work", {"Notes"}));
        TileStore::shared().setPages({page(tiles)});
        auto fan = make();
        fan->install();
        fan->pileClick();
        // A click on the folder's pill, the last of nine, far up the fan.
        pointer_ = onScreen(*fan, fan->model().layout().pills[8].center());
        fan->checkPointer();
        FolderState::shared().open(TileAddress{0, 8, std::nullopt}, FolderHost::fan);
        QCOMPARE(fan->model().entries().size(), 1);
        // Confirms the setup: the window has shrunk from nine entries to one and the pointer is
        // now outside it.
        QVERIFY(!fan->panel()->frame().contains(pointer_));
        // One second passes with the pointer unmoved, well beyond the delay that closes an
        // abandoned fan.
        for (int i = 0; i < 4; ++i) {
            now_ += 0.25;
            fan->checkPointer();
        }
        QVERIFY(fan->isOpen());
        // Once the pointer moves, being away counts again.
        pointer_ += QPointF(0, 5);
        fan->checkPointer();
        now_ += 0.5;
        fan->checkPointer();
        QCOMPARE(fan->model().phase(), FanModel::Phase::closing);
    }

    // Without a compositor the window cannot be partly transparent, so it is cut to one opaque
    // shape. That shape has to cover whatever is drawn, both at the ends of the animation and on
    // the way. A count of -1 leaves the fan closed.
    void oneBackingWithoutACompositor_data()
    {
        QTest::addColumn<FanCorner>("corner");
        QTest::addColumn<int>("count");
        QTest::newRow("at rest") << FanCorner::bottomLeft << -1;
        QTest::newRow("empty page") << FanCorner::topRight << 0;
        QTest::newRow("one") << FanCorner::bottomRight << 1;
        QTest::newRow("nine, bottom left") << FanCorner::bottomLeft << 9;
        QTest::newRow("nine, top left") << FanCorner::topLeft << 9;
    }
    void oneBackingWithoutACompositor()
    {
        QFETCH(FanCorner, corner);
        QFETCH(int, count);
        DeckSettings::shared().setFanCorner(corner);
        // The count of -1 is raised to 0, as a page cannot hold a negative number of apps.
        setPage(std::max(count, 0));
        auto fan = make();
        fan->install();
        if (count >= 0)
            fan->pileClick();
        const FanLayout& layout = fan->model().layout();
        const QPainterPath shape = FanController::opaqueShape(layout);
        // One piece, inside the window, holding the pile, the heading and every icon and pill...
        QCOMPARE(shape.toFillPolygons().size(), 1);
        QVERIFY(QRectF(QPointF(), layout.size).contains(shape.boundingRect()));
        QVERIFY(shape.contains(layout.pile));
        if (count >= 0)
            QVERIFY(shape.contains(layout.header));
        for (qsizetype i = 0; i < layout.icons.size(); ++i) {
            QVERIFY(shape.contains(layout.icons[i].center()));
            QVERIFY(shape.contains(layout.pills[i].center()));
            // ...and the way each item folds along from the pile, so nothing is cut mid-bend.
            for (double t = 0; t <= 1; t += 0.1) {
                // Samples the straight line from the pile's centre to the icon's centre in tenths,
                // eleven points from 0 to about 1.
                const QPointF on = layout.pile.center() + t * (layout.icons[i].center() - layout.pile.center());
                QVERIFY2(shape.contains(on), qPrintable(QStringLiteral("item %1 at %2").arg(i).arg(t)));
            }
        }
    }

    // The panel must switch between translucent and masked while the fan is open, not just when it
    // is created.
    void followsTheCompositor()
    {
        // The cast relies on initTestCase having installed this fake as the service.
        auto* levels = static_cast<platform::FakeWindowLevels*>(&platform::service<platform::WindowLevels>());
        setPage(9);
        auto fan = make();
        fan->install();
        fan->pileClick();
        QVERIFY(fan->panel()->isTranslucent());
        // In Qt an empty mask means that the window is not clipped at all.
        QVERIFY(fan->panel()->mask().isEmpty());
        levels->setCompositor(false);
        QVERIFY(!fan->panel()->isTranslucent());
        const QRegion mask = fan->panel()->mask();
        // The farthest of the nine pills must be inside the mask while the window's empty corner
        // is left out, so the cut follows the open layout.
        QVERIFY(mask.contains(fan->model().layout().pills[8].center().toPoint()));
        QVERIFY(!mask.contains(QPoint(0, 0)));
        // The fake is shared with the other tests, so the compositor also has to be back on when
        // this one ends.
        levels->setCompositor(true);
        QVERIFY(fan->panel()->isTranslucent());
        QVERIFY(fan->panel()->mask().isEmpty());
    }

    // Moving an open fan to another corner skips the closing animation: the checks follow the
    // setter directly, without polling. Items, arming, layout and frame must all be back at rest,
    // in the new corner.
    void placementChangeSnapsShut()
    {
        auto fan = make();
        fan->install();
        fan->pileClick();
        DeckSettings::shared().setFanCorner(FanCorner::topRight);
        QCOMPARE(fan->model().phase(), FanModel::Phase::resting);
        QVERIFY(!fan->model().showItems());
        QVERIFY(!fan->isArmed());
        QCOMPARE(fan->model().layout(), FanLayout::resting());
        QCOMPARE(fan->model().corner(), FanCorner::topRight);
        QCOMPARE(fan->panel()->frame(), QRectF(1312, 747, 112, 112));
        QVERIFY(fan->view()->items().isEmpty());
    }

    void bandChangeRelaysOut()
    {
        DeckSettings::shared().setBandModules({BandModule::micMute, BandModule::darkMode});
        auto fan = make();
        fan->install();
        fan->pileClick();
        // The modules are set but the band is hidden by init, so it takes no width yet.
        QCOMPARE(fan->model().layout().band.width(), 0.0);
        DeckSettings::shared().setShowBand(true);
        // Turning the band on lays out the open fan again in place, with room for the two modules,
        // and does not close it.
        QCOMPARE(fan->model().layout().band.size(), QSizeF(66, 30));
        QVERIFY(fan->isOpen());
    }

    // The share picture shows the fan open even when it rests, so it has to be built from a
    // separate model and leave the real one alone.
    void shareShotAtRest()
    {
        auto fan = make();
        fan->install();
        const auto shot = fan->shareShot();
        QVERIFY(shot.has_value());
        // makeView hands over a new item, which the test owns and deletes.
        std::unique_ptr<QGraphicsItem> item(shot->makeView());
        auto* view = dynamic_cast<FanView*>(item.get());
        QVERIFY(view);
        QCOMPARE(view->model()->phase(), FanModel::Phase::open);
        QVERIFY(view->model()->showItems());
        QCOMPARE(view->model()->layout(), fan->openLayout());
        // The shot reaches past the window by the pile's shadows, and the frame with it.
        const FanLayout layout = fan->openLayout();
        const QRectF window = *fan->frame(layout);
        const QPointF shift = view->pos();
        QVERIFY(shift.x() > 0 || shift.y() > 0 || shot->size.height() > layout.size.height());
        // Uniting the window's rectangle with the shot's gives the shot's own rectangle only if
        // the window lies wholly inside it.
        QCOMPARE(QRectF(shift, layout.size) | QRectF(QPointF(), shot->size), QRectF(QPointF(), shot->size));
        // The view is moved right by shift.x to leave room for shadows, so the shot's frame has to
        // start that much further left for the fan to keep its place on screen.
        QCOMPARE(shot->frame.left(), window.left() - shift.x());
        // With y up, top plus height is the upper edge, which rises by the room added above the
        // view.
        QCOMPARE(shot->frame.top() + shot->frame.height(), window.top() + window.height() + shift.y());
        QCOMPARE(shot->margin, 48.0);
        QCOMPARE(fan->model().phase(), FanModel::Phase::resting);
        QCOMPARE(fan->model().layout(), FanLayout::resting());
        // With no screen there is no frame to place the picture at, so no shot is made.
        visible_.reset();
        QVERIFY(!fan->shareShot().has_value());
    }

    // Drawn as the share picture draws it, nothing is cut at the shot's edges: the pile's shadows
    // fade out inside them, in every corner.
    void shareShotKeepsShadows_data()
    {
        QTest::addColumn<FanCorner>("corner");
        QTest::newRow("bottom left") << FanCorner::bottomLeft;
        QTest::newRow("top right") << FanCorner::topRight;
    }
    void shareShotKeepsShadows()
    {
        QFETCH(FanCorner, corner);
        DeckSettings::shared().setFanCorner(corner);
        auto fan = make();
        fan->install();
        const auto shot = fan->shareShot();
        QVERIFY(shot.has_value());
        const std::unique_ptr<DeckScene> scene = ShareImage::buildScene(*shot);
        const QImage image = scene->renderImage(shot->size, 1, QRectF(QPointF(), shot->size));
        // Setting this variable keeps the pictures for inspection; its value is the start of the
        // file name, followed by the row's tag.
        if (qEnvironmentVariableIsSet("FAN_SHARE_SHOT"))
            image.save(qEnvironmentVariable("FAN_SHARE_SHOT") + QTest::currentDataTag() + ".png");
        DeckSettings::shared().setFanCorner(FanCorner::bottomLeft);
        // Gives the highest alpha along one row or one column of the image. Zero means that
        // nothing is drawn there, so a shadow cut off at the edge would show up as a higher value.
        auto edgeAlpha = [&](bool rows, int at) {
            int most = 0;
            for (int i = 0; i < (rows ? image.width() : image.height()); ++i)
                most = qMax(most, qAlpha(rows ? image.pixel(i, at) : image.pixel(at, i)));
            return most;
        };
        QCOMPARE(edgeAlpha(true, 0), 0);
        QCOMPARE(edgeAlpha(true, image.height() - 1), 0);
        QCOMPARE(edgeAlpha(false, 0), 0);
        QCOMPARE(edgeAlpha(false, image.width() - 1), 0);
        // And some of them lie outside the window.
        QGraphicsItem* root = nullptr;
        // Looks for the item without a parent, which is the fan's view; its position tells where
        // the window lies within the shot.
        for (QGraphicsItem* item : scene->items())
            if (!item->parentItem())
                root = item;
        QVERIFY(root);
        // toAlignedRect rounds outward, so pixels partly covered by the window count as inside and
        // cannot pass for shadow.
        const QRect window = QRectF(root->pos(), fan->openLayout().size).toAlignedRect();
        int outside = 0;
        // Clear edges alone would also pass if no shadow were drawn, so pixels with some alpha
        // outside the window are counted too.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                outside += !window.contains(x, y) && qAlpha(image.pixel(x, y)) > 0;
        QVERIFY(outside > 100);
    }
};

// Provides main with the application object; the moc output follows because the Q_OBJECT class is
// defined in this source file.
QTEST_MAIN(TestFanController)
#include "tst_fancontroller.moc"

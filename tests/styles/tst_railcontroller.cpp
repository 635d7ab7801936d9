// The rail controller with a stand-in pointer, screen and clock: install and refresh, auto-hide
// (the tuck 0.6 s after the pointer left, only once it had been inside; re-entry, menus and the
// reveal zone), folders closed by a tuck, the name bubble's rules and place, no screen, wheel
// flips, no Escape handler, and the share shot.
#include "support/DeckFixtures.h"
#include "deck/DeckScene.h"
#include "deck/FolderState.h"
#include "deck/FolderViews.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeLauncherBadges.h"
#include "platform/fake/FakeMotion.h"
#include "platform/fake/FakeSounds.h"
#include "platform/fake/FakeWindowLevels.h"
#include "styles/RailController.h"
#include "styles/RailView.h"
#include "styles/SurfaceServices.h"
#include "support/TestEnvironment.h"

#include <QGraphicsView>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>
#include <map>

// Lets a RailEdge travel through Qt's variants, which is how revealZone_data() hands its edge
// column to QFETCH.
Q_DECLARE_METATYPE(RailEdge)

namespace {
// Coordinates here run y-up: y = 0 is the bottom of the screen and y = 875 the top, as the
// positions in revealZone() show.
const QRectF screen(0, 0, 1440, 875);

// A clock that runs its work only when told to advance.
struct FakeClock {
    int now = 0;
    int next = 0;
    std::map<int, std::pair<int, std::function<void()>>> pending;  // handle → (due, work)
    void advance(int ms)
    {
        // Time jumps in one step before any work runs, so work that schedules more work counts
        // from the new time. If that new work has no delay, it still runs within this call.
        now += ms;
        for (bool ran = true; ran;) {
            ran = false;
            for (auto it = pending.begin(); it != pending.end(); ++it) {
                if (it->second.first <= now) {
                    // The work is moved out and its entry erased before the call, because the work
                    // may itself schedule or cancel and so change the map. For the same reason the
                    // scan starts over after each run instead of going on with the old iterator.
                    auto work = std::move(it->second.second);
                    pending.erase(it);
                    work();
                    ran = true;
                    break;
                }
            }
        }
    }
};

// Windows stand on whole pixels.
bool near(const QRectF& a, const QRectF& b)
{
    // Half a pixel covers rounding in either direction: a wanted y of 335.5 accepts a window at
    // 335 or at 336.
    return qAbs(a.x() - b.x()) <= 0.5 && qAbs(a.y() - b.y()) <= 0.5 && qAbs(a.width() - b.width()) <= 0.5
        && qAbs(a.height() - b.height()) <= 0.5;
}

// The world around one controller: pointer, visible frame and clock, which tests change directly.
// The functions made by environment() capture this object's address, so it has to outlive the
// controller that holds them.
struct Desk {
    QPointF pointer{700, 400};
    // An empty value stands for having no screen.
    std::optional<QRectF> visible = screen;
    FakeClock clock;
    int watchCalls = 0;
    bool watching = false;
    RailController::Environment environment()
    {
        RailController::Environment env;
        env.pointer = [this] { return pointer; };
        env.visibleFrame = [this] { return visible; };
        // Handles start at 1, because the counter is raised before use. Work is due at the current
        // fake time plus the delay: 600 asked for at time 300 falls due at 900.
        env.schedule = [this](int ms, std::function<void()> work) {
            const int handle = ++clock.next;
            clock.pending[handle] = {clock.now + ms, std::move(work)};
            return handle;
        };
        // Erasing a handle that has already run or been cancelled does nothing, so a late cancel
        // is harmless.
        env.cancel = [this](int handle) { clock.pending.erase(handle); };
        env.watchPointer = [this](bool on, std::function<void()>) {
            ++watchCalls;
            watching = on;
        };
        return env;
    }
};
}  // namespace

class TestRailController : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> env_;
    platform::FakeWindowLevels* levels_ = nullptr;
    // Declared before rail_, so that on destruction the controller goes first and its environment
    // is still there.
    std::unique_ptr<Desk> desk_;
    std::unique_ptr<RailController> rail_;

    static DeckSettings& settings() { return DeckSettings::shared(); }

    RailController& make()
    {
        // The controller is built but not installed, which leaves the test free to choose the
        // settings, page or edge that install() will start from.
        rail_ = std::make_unique<RailController>(desk_->environment());
        return *rail_;
    }
    // Installed with auto-hide on and the pointer away: tucked; then shown by the key.
    RailController& shownByKey()
    {
        // Auto-hide must be on before install() for the rail to start tucked. The show() that
        // follows reveals it while the pointer is still outside, so no tuck is due until the
        // pointer has entered.
        settings().setRailAutoHide(true);
        RailController& rail = make();
        rail.install();
        rail.show();
        return rail;
    }
    QPointF insideRail() const { return rail_->panelFrame().center(); }
    void movePointer(const QPointF& to)
    {
        // The position is stored first: pointerMoved() takes no argument, so the controller can
        // learn it just from the environment.
        desk_->pointer = to;
        rail_->pointerMoved();
    }

private slots:
    // Runs once, before any test. The services are installed here because every controller made
    // later uses them; of the fakes, just the window levels are kept at hand, since tests alter
    // them.
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        auto levels = std::make_unique<platform::FakeWindowLevels>();
        levels_ = levels.get();
        platform::installService<platform::WindowLevels>(std::move(levels));
        platform::installService<platform::Motion>(std::make_unique<platform::FakeMotion>(false));
        platform::installService<platform::Sounds>(std::make_unique<platform::FakeSounds>());
        platform::installService<platform::LauncherBadges>(std::make_unique<platform::FakeLauncherBadges>());
    }
    // Settings, folder state and tile store are shared objects that outlive a test, so each test
    // starts by putting them back to known values.
    void init()
    {
        levels_->compositor = true;
        desk_ = std::make_unique<Desk>();
        settings().setGridColumns(3);
        settings().setGridRows(3);
        settings().setRailEdge(RailEdge::left);
        settings().setRailAutoHide(false);
        settings().setShowBand(false);
        FolderState::shared().close();
        // Page 0 has a gap at index 1 and the folder F at index 3. The rail leaves the gap out, so
        // its entries are A, B and F: entry 1 is B although tile 1 is empty. Page 1 has one tile
        // and page 2 has none.
        TileStore::shared().setPages({page({app("A"), Tile(), app("B"), folderOfApps("F", {"x", "y"})}),
                                      page({app("C")}), page({})});
        TileStore::shared().setCurrentPage(0);
    }
    void cleanup()
    {
        // The controller goes before the shared folder is closed and before init() replaces the
        // desk, so it neither reacts to that change nor calls into a desk that is gone.
        rail_.reset();
        FolderState::shared().close();
    }

    void installLaysOutAndShows()
    {
        RailController& rail = make();
        QVERIFY(!rail.isOpen());
        rail.install();
        QVERIFY(rail.isOpen());
        QVERIFY(rail.panel()->isVisible());
        QVERIFY(!rail.panel()->canKey());
        QCOMPARE(rail.panel()->level(), SurfacePanel::Level::floating);
        // Four places on the page, one of them empty, give three entries.
        QCOMPARE(rail.model().entries().size(), 3);
        QCOMPARE(rail.model().pageCount(), 3);
        // Three rows: 46 + 150 + 8 = 204 long, centred on the left of the visible frame.
        const QRectF frame(0, (875 - 204) / 2.0, 84, 204);
        // The computed frame is exact, with y = (875 - 204) / 2 = 335.5, so it is compared as it
        // is. The real window below can only approximate it.
        QCOMPARE(rail.panelFrame(), frame);
        QTRY_VERIFY(near(rail.panel()->frame(), frame));
        QCOMPARE(rail.model().layout().tiles.size(), 3);
        QCOMPARE(rail.view()->cells().size(), 3);
        // With auto-hide off there is nothing to reveal or tuck, so the pointer isn't watched.
        QVERIFY(!desk_->watching);
        QVERIFY(EscapeKey::owners().isEmpty());  // the rail has no Escape handler
        rail.hide();  // without auto-hide it cannot be hidden
        QVERIFY(rail.isOpen());
        rail.uninstall();
        QVERIFY(!rail.panel());
        QVERIFY(!rail.isOpen());
    }

    void changesRefreshOnALaterTurn()
    {
        RailController& rail = make();
        rail.install();
        TileStore::shared().setCurrentPage(1);
        // Right after the change the model still holds the old page. The refresh is queued and
        // arrives once QTRY_COMPARE lets the event loop run, so code that needs the new state at
        // once has to call refresh() itself.
        QCOMPARE(rail.model().page(), 0);
        QTRY_COMPARE(rail.model().page(), 1);
        QCOMPARE(rail.model().entries().size(), 1);
        settings().setRailEdge(RailEdge::bottom);
        QTRY_COMPARE(rail.model().edge(), RailEdge::bottom);
        QCOMPARE(rail.panelFrame().height(), 84.0);
        // In y-up coordinates 0 is the bottom of the screen.
        QCOMPARE(rail.panelFrame().y(), 0.0);
    }

    // A rail shown by key while the pointer is elsewhere would vanish before it could be used if
    // any move outside tucked it. The pointer has to enter once, and leaving afterwards starts the
    // 600 ms.
    void revealedByKeyTucksOnlyAfterBeingEntered()
    {
        RailController& rail = shownByKey();
        QVERIFY(rail.isOpen());
        QVERIFY(desk_->watching);
        movePointer({700, 400});
        QVERIFY(!rail.hasPendingTuck());
        // Far more than the 600 ms delay, so a tuck wrongly scheduled by the move outside would
        // have run by now.
        desk_->clock.advance(2000);
        QVERIFY(rail.isOpen());
        movePointer(insideRail());
        movePointer({700, 400});
        QVERIFY(rail.hasPendingTuck());
        movePointer({710, 400});  // no second one while one is pending
        QCOMPARE(desk_->clock.pending.size(), size_t(1));
        // The pointer left at time 2000, so the tuck is due at 2600. This stops at 2599, and the
        // next step reaches it exactly.
        desk_->clock.advance(599);
        QVERIFY(rail.isOpen());
        desk_->clock.advance(1);
        QVERIFY(!rail.isOpen());
        QVERIFY(rail.model().tucked());
        // A tucked window can stay mapped, so clicks have to pass through it to whatever lies
        // beneath.
        QVERIFY(rail.panel()->isClickThrough());
    }

    void reentryCancelsTheTuck()
    {
        RailController& rail = shownByKey();
        movePointer(insideRail());
        movePointer({700, 400});
        // Halfway through the delay: the tuck due at 600 is cancelled at 300, and the later
        // advance to 1300 finds nothing to run.
        desk_->clock.advance(300);
        movePointer(insideRail());
        QVERIFY(!rail.hasPendingTuck());
        desk_->clock.advance(1000);
        QVERIFY(rail.isOpen());
    }

    void aMenuHoldsTheTuck()
    {
        RailController& rail = shownByKey();
        movePointer(insideRail());
        movePointer({700, 400});
        // A real menu of the application opens: the tuck that falls due does nothing.
        QMenu menu;
        menu.addAction(QStringLiteral("Edit Layout"));
        menu.popup(QPoint(300, 300));
        // The controller is told nothing here; it notices the application's popup by itself, and
        // the test waits until it has.
        QTRY_VERIFY(rail.menuOpen());
        desk_->clock.advance(600);
        QVERIFY(rail.isOpen());
        menu.hide();
        QTRY_VERIFY(!rail.menuOpen());
        // Closing the menu with the pointer outside starts a full new delay. The first tuck came
        // due at 600 and was dropped, so the new one is due at 1200, not at once.
        QVERIFY(rail.hasPendingTuck());
        desk_->clock.advance(599);
        QVERIFY(rail.isOpen());
        desk_->clock.advance(1);
        QVERIFY(!rail.isOpen());
    }

    // The counterpart of the test above: after the menu closes, a tuck is scheduled according to
    // where the pointer is, and here it is inside.
    void menuClosingWithThePointerInsideSchedulesNothing()
    {
        RailController& rail = shownByKey();
        movePointer(insideRail());
        rail.setMenuOpen(true);
        rail.setMenuOpen(false);
        QVERIFY(!rail.hasPendingTuck());
    }

    // Four rows for each edge. A depth of 3 still reveals and 4 does not, and the last row is near
    // enough to the edge but beyond the panel's length.
    void revealZone_data()
    {
        QTest::addColumn<RailEdge>("edge");
        QTest::addColumn<bool>("inside");  // pointer along the panel's extent, or beyond its end
        QTest::addColumn<double>("depth");
        QTest::addColumn<bool>("reveals");
        for (RailEdge edge : RailEdges::allCases()) {
            const QString name = RailEdges::rawValue(edge);
            QTest::addRow("%s at the edge", qPrintable(name)) << edge << true << 0.0 << true;
            QTest::addRow("%s 3 in", qPrintable(name)) << edge << true << 3.0 << true;
            QTest::addRow("%s 4 in", qPrintable(name)) << edge << true << 4.0 << false;
            QTest::addRow("%s past the end", qPrintable(name)) << edge << false << 1.0 << false;
        }
    }
    void revealZone()
    {
        QFETCH(RailEdge, edge);
        QFETCH(bool, inside);
        QFETCH(double, depth);
        QFETCH(bool, reveals);
        // Edge and auto-hide are set before install(), so the rail is laid out on that edge and
        // starts tucked without waiting for a refresh.
        settings().setRailEdge(edge);
        settings().setRailAutoHide(true);
        RailController& rail = make();
        rail.install();
        QVERIFY(rail.model().tucked());
        const QRectF f = rail.panelFrame();
        // For the left rail with y = 335.5 and height 204, 0.5 gives y = 437.5, its middle, and
        // -0.2 gives 294.7, about 41 short of its start.
        const double along = inside ? 0.5 : -0.2;  // a fraction of the way along the panel, or before it
        QPointF at;
        switch (edge) {
        case RailEdge::left: at = {depth, f.y() + along * f.height()}; break;
        // Depth is measured inwards from the screen's edge, so it is subtracted from 1440 on the
        // right and from 875 at the top, while left and bottom start at 0.
        case RailEdge::right: at = {1440 - depth, f.y() + along * f.height()}; break;
        case RailEdge::top: at = {f.x() + along * f.width(), 875 - depth}; break;
        case RailEdge::bottom: at = {f.x() + along * f.width(), depth}; break;
        }
        movePointer(at);
        QCOMPARE(!rail.model().tucked(), reveals);
        if (reveals) {
            // Revealed by the pointer: it tucks again once the pointer leaves.
            movePointer({700, 437});
            // Unlike after show(), the first move away is enough: a reveal by the pointer counts
            // as the pointer having been inside.
            QVERIFY(rail.hasPendingTuck());
        }
    }

    void autoHideOffRevealsAndStopsWatching()
    {
        settings().setRailAutoHide(true);
        RailController& rail = make();
        rail.install();
        QVERIFY(rail.model().tucked());
        QVERIFY(desk_->watching);
        settings().setRailAutoHide(false);
        // Polled, as a changed setting takes effect on a later turn of the event loop.
        QTRY_VERIFY(rail.isOpen());
        QVERIFY(!desk_->watching);
        // With auto-hide off, hide() is ignored, so a rail without a reveal zone can't get lost.
        rail.hide();
        QVERIFY(rail.isOpen());
        // Turned on again with the pointer away: it tucks at once.
        settings().setRailAutoHide(true);
        // No clock is advanced here, so this tuck doesn't go through the 600 ms delay.
        QTRY_VERIFY(!rail.isOpen());
    }

    // The open folder is shared state with a host. A tuck may close the folder the rail shows, but
    // not one that another host has open.
    void tuckClosesOnlyARailFolder_data()
    {
        QTest::addColumn<FolderHost>("host");
        QTest::addColumn<bool>("closes");
        QTest::newRow("rail") << FolderHost::rail << true;
        QTest::newRow("fan") << FolderHost::fan << false;
    }
    void tuckClosesOnlyARailFolder()
    {
        QFETCH(FolderHost, host);
        QFETCH(bool, closes);
        RailController& rail = shownByKey();
        // Page 0, tile 3 is the folder F set up in init(). This index counts places on the page,
        // gap included, not rail entries.
        FolderState::shared().open({0, 3, std::nullopt}, host);
        if (host == FolderHost::rail) {
            // An open rail folder replaces the page's entries with its own two, x and y, and a
            // back control takes the place of the page dots.
            QTRY_COMPARE(rail.model().folderName(), std::optional<QString>(QStringLiteral("F")));
            QCOMPARE(rail.model().entries().size(), 2);
            QVERIFY(qobject_cast<SurfaceFolderBack*>(rail.view()->dotsItem()));
        }
        rail.hide();
        QVERIFY(rail.model().tucked());
        QCOMPARE(!FolderState::shared().host().has_value(), closes);
    }

    void bubbleFollowsTheTileEntered()
    {
        RailController& rail = make();
        rail.install();
        rail.tileHover(0, true);
        QVERIFY(rail.bubble().isShown());
        QCOMPARE(rail.bubble().model()->text(), QStringLiteral("A"));
        QCOMPARE(rail.bubble().model()->shortcut(), rail.model().entries()[0].shortcut);
        rail.tileHover(1, true);
        // A leave clears the hover only if it names the tile that is hovered now. Tile 1 is
        // current, so this leave of tile 0 must not take B's bubble away.
        rail.tileHover(0, false);  // the old tile's leave arrives late
        QCOMPARE(rail.model().hovered(), std::optional<int>(1));
        QVERIFY(rail.bubble().isShown());
        QCOMPARE(rail.bubble().model()->text(), QStringLiteral("B"));
        // Placed 10 beside the strip, centred on the tile, in y-up coordinates.
        const QSizeF size = BubbleView::size(QStringLiteral("B"), rail.model().entries()[1].shortcut);
        // The expected place comes from the same geometry function, so this test checks that the
        // controller feeds it the right tile, strip and size. The x of 94 below is the one number
        // pinned independently.
        const QPointF origin = RailGeometry::bubbleOrigin(RailEdge::left, rail.model().layout().tiles[1],
                                                          rail.model().layout().strip, rail.panelFrame(), size, screen);
        QCOMPARE(origin.x(), 94.0);
        QTRY_VERIFY(near(rail.bubble().bodyFrame(), QRectF(origin, size)));
        rail.tileHover(1, false);
        QVERIFY(!rail.bubble().isShown());
        QCOMPARE(rail.model().hovered(), std::nullopt);
        // An index beyond the entries marks it hovered but shows nothing.
        rail.tileHover(7, true);
        // The index is stored without a check against the three entries, so code that reads an
        // entry for the hovered index has to test the range first.
        QCOMPARE(rail.model().hovered(), std::optional<int>(7));
        QVERIFY(!rail.bubble().isShown());
    }

    void emptyPageAndTips()
    {
        // Chosen before install(), so the first layout is already that of the empty page.
        TileStore::shared().setCurrentPage(2);
        RailController& rail = make();
        rail.install();
        QVERIFY(rail.model().entries().isEmpty());
        QVERIFY(rail.view()->emptySlot());
        // Goes through the view's own item, which also checks that its hover is connected to the
        // controller's bubble.
        rail.view()->emptySlot()->setHovering(true);
        QVERIFY(rail.bubble().isShown());
        QCOMPARE(rail.bubble().model()->text(), RailController::emptyText);
        rail.view()->emptySlot()->setHovering(false);
        QVERIFY(!rail.bubble().isShown());
        // A point tip of a control shows in the bubble; a cleared tip hides it.
        rail.model().hover()->schedule(QStringLiteral("Work"), QPointF(42, 19), true);
        // No waiting is needed: the scheduled tip reaches the bubble within the call.
        QVERIFY(rail.bubble().isShown());
        QCOMPARE(rail.bubble().model()->text(), QStringLiteral("Work"));
        rail.model().hover()->clear();
        QVERIFY(!rail.bubble().isShown());
    }

    // Both ways to a bubble, a control's tip and a tile's hover, are tried, as each has to respect
    // the tuck.
    void tuckedShowsNoBubble()
    {
        RailController& rail = shownByKey();
        rail.hide();
        rail.pointTip(TileHoverState::Tip{QStringLiteral("Work"), QPointF(42, 19)});
        rail.tileHover(0, true);
        QVERIFY(!rail.bubble().isShown());
    }

    void withoutAScreenEntriesUpdateAndTheFrameStays()
    {
        RailController& rail = make();
        rail.install();
        const QRectF frame = rail.panelFrame();
        const RailLayout layout = rail.model().layout();
        // From here the environment reports no screen, while the installed rail keeps the frame
        // and layout it had.
        desk_->visible.reset();
        TileStore::shared().setCurrentPage(1);
        // Called directly, so the results can be checked without waiting for the queued refresh.
        rail.refresh();
        QCOMPARE(rail.model().page(), 1);
        QCOMPARE(rail.model().entries().size(), 1);
        // Content follows the store, but geometry needs a visible frame. Keeping the old layout
        // and frame leaves the rail where it was.
        QCOMPARE(rail.model().layout(), layout);
        QCOMPARE(rail.panelFrame(), frame);
        rail.tileHover(0, true);
        // A bubble has to be placed within the visible frame and the shot needs one too, so
        // without a screen both are refused.
        QVERIFY(!rail.bubble().isShown());
        QVERIFY(!rail.shareShot());
    }

    void wheelFlipsOnlyWhileShown()
    {
        RailController& rail = make();
        rail.install();
        QWidget* viewport = rail.panel()->view()->viewport();
        // Sends one notch downwards, 120 units, straight to the viewport. sendEvent() delivers
        // before it returns, so the page can be compared right after.
        const auto turn = [&] {
            QWheelEvent wheel(QPointF(40, 40), QPointF(40, 40), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &wheel);
        };
        turn();
        QCOMPARE(TileStore::shared().currentPage(), 1);
        // Elsewhere: nothing.
        QWidget other;
        QWheelEvent wheel(QPointF(4, 4), QPointF(4, 4), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // A wheel event sent to an unrelated widget must not flip the page, which stays at 1.
        QCoreApplication::sendEvent(&other, &wheel);
        QCOMPARE(TileStore::shared().currentPage(), 1);
        settings().setRailAutoHide(true);
        QTRY_VERIFY(rail.model().tucked());
        // This is real time, which the fake clock doesn't drive. Without the wait, the turn below
        // might be ignored because of the pause after a flip and would say nothing about the tuck.
        QTest::qWait(400);  // past the flip's pause
        turn();
        QCOMPARE(TileStore::shared().currentPage(), 1);
    }

    void withoutACompositorATuckedRailIsUnmapped()
    {
        levels_->compositor = false;
        RailController& rail = shownByKey();
        QVERIFY(rail.panel()->isVisible());
        QVERIFY(!rail.panel()->isTranslucent());
        rail.hide();
        QVERIFY(!rail.panel()->isVisible());
        // The content has moved left by the rail's thickness of 84. Without translucency an empty
        // window would still be seen as a block, so the window is unmapped as well.
        QCOMPARE(rail.view()->content()->pos(), QPointF(-84, 0));
        // The reveal zone still works.
        movePointer({1, rail.panelFrame().center().y()});
        QVERIFY(rail.panel()->isVisible());
        // Checked at once, whereas the test with a compositor polls for the same position.
        QCOMPARE(rail.view()->content()->pos(), QPointF(0, 0));
    }

    void aTuckedRailFollowsTheCompositor()
    {
        levels_->compositor = true;
        RailController& rail = shownByKey();
        rail.hide();
        QVERIFY(rail.panel()->isVisible());  // slid out of sight, still mapped
        // setCompositor() reaches a panel that already exists. The plain field is written where no
        // panel has been made yet.
        levels_->setCompositor(false);
        QVERIFY(!rail.panel()->isVisible());  // no dark block left at the edge
        QVERIFY(!rail.panel()->mask().isEmpty());
        levels_->setCompositor(true);
        QVERIFY(rail.panel()->isVisible());
        QVERIFY(rail.panel()->mask().isEmpty());
        // The rail is mapped again but still tucked: a compositor coming back must not reveal it.
        QCOMPARE(rail.view()->content()->pos(), QPointF(-84, 0));
        // The reveal zone brings it back as ever.
        movePointer({1, rail.panelFrame().center().y()});
        QTRY_COMPARE(rail.view()->content()->pos(), QPointF(0, 0));
    }

    void shareShotIsUntuckedAndUnhovered()
    {
        RailController& rail = shownByKey();
        // Hovered and then tucked, so the rail carries both states that the shot has to leave out.
        rail.tileHover(0, true);
        rail.hide();
        const std::optional<ShareShot> shot = rail.shareShot();
        QVERIFY(shot);
        QCOMPARE(shot->size, rail.model().layout().size);
        QCOMPARE(shot->frame, rail.panelFrame());
        QCOMPARE(shot->margin, 48.0);
        // makeView() returns a bare pointer, and the caller takes ownership of the item.
        std::unique_ptr<QGraphicsItem> item(shot->makeView());
        // The cast isn't checked at run time; it relies on the rail's shot making a RailView.
        auto* view = static_cast<RailView*>(item.get());
        // The rail was tucked just before, so the view in the shot can't share its model: it has
        // one of its own with the same entries, shown at rest.
        QVERIFY(!view->model()->tucked());
        QCOMPARE(view->model()->hovered(), std::nullopt);
        QCOMPARE(view->model()->entries(), rail.model().entries());
        QCOMPARE(view->content()->pos(), QPointF(0, 0));
    }
};

// Supplies main() with the Qt application that windows, menus and events need. The moc include
// below is required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestRailController)
#include "tst_railcontroller.moc"

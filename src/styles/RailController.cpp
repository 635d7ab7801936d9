/*
 * Runs a strip panel at a screen edge: it builds the window and view, fills the model from the
 * current page or the open folder, tucks the strip away when the pointer leaves, and shows a name
 * bubble beside it. Store, settings and screen signals go through requestRefresh, which folds a
 * burst into one queued refresh; that computes the layout and stores the window's place in frame_,
 * which the pointer tests and the bubble then read. With auto-hide on, pointerMoved decides
 * between revealing, scheduling a tuck and cancelling one. The tucked flag lives in the model, and
 * the panel exists between install and uninstall, so panel_ being null means there is nothing to
 * act on.
 */
#include "styles/RailController.h"

#include "deck/DeckScene.h"
#include "deck/FolderState.h"
#include "deck/FolderViews.h"
#include "deck/Materials.h"
#include "deck/PageFlip.h"
#include "deck/ScreenSpace.h"
#include "model/BandModule.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/MemoryRelease.h"
#include "styles/RailView.h"
#include "styles/SurfaceServices.h"

#include <QCursor>
#include <QGuiApplication>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <memory>

// Gathers what the controller needs from the desktop as callables, so the constructor can be given
// others. The methods test a callable before using it, so an empty one switches off the behaviour
// that depends on it.
RailController::Environment RailController::defaultEnvironment()
{
    Environment env;
    env.pointer = &SurfaceScreens::pointer;
    env.visibleFrame = []() -> std::optional<QRectF> {
        const QScreen* screen = SurfaceScreens::surfaceScreen(DeckSettings::shared().railDisplay());
        if (!screen)
            return std::nullopt;
        // Frames are kept in ScreenSpace coordinates throughout; comparing with a window's own
        // geometry needs ScreenSpace::toQt, as eventFilter does.
        return ScreenSpace::fromQt(screen->availableGeometry());
    };
    const SurfaceTimers::Scheduler timers = SurfaceTimers::mainThread();
    env.schedule = timers.schedule;
    env.cancel = timers.cancel;
    // The pointer over other applications' windows is read with a short poll, only while
    // auto-hide watches it.
    auto poll = std::make_shared<QPointer<QTimer>>();
    // Keeps at most one poll timer: a call drops the previous one first, so turning the watch on
    // twice replaces it. The shared pointer makes copies of this function agree on the same timer.
    env.watchPointer = [poll](bool on, std::function<void()> moved) {
        // Deferred deletion, so a callback running from this timer's own timeout may switch the
        // watch off.
        if (*poll)
            (*poll)->deleteLater();
        *poll = nullptr;
        if (!on)
            return;
        auto* timer = new QTimer(qApp);
        // Starting from the present position means the first report needs a real move; a pointer
        // resting at the edge reveals nothing until it moves.
        auto last = std::make_shared<QPoint>(QCursor::pos());
        QObject::connect(timer, &QTimer::timeout, timer, [last, moved = std::move(moved)] {
            const QPoint now = QCursor::pos();
            if (now == *last)
                return;
            *last = now;
            moved();
        });
        timer->start(pointerPollMs);
        *poll = timer;
    };
    return env;
}

RailController& RailController::shared()
{
    // Not deleted here, so the destructor, which uses qApp, does not run for it during static
    // destruction.
    static RailController* controller = new RailController;
    return *controller;
}

RailController::RailController(Environment environment, QObject* parent)
    : QObject(parent)
    , env_(std::move(environment))
    , bubble_(SurfacePanel::Level::floating, SurfacePanel::Behaviour{true, true})
{
}

RailController::~RailController()
{
    uninstall();
}

// A tucked rail counts as closed even though its window may still be mapped under a compositor.
bool RailController::isOpen() const
{
    return panel_ && !model_.tucked();
}

// Does nothing while a panel exists. The order matters: the first refresh gives the view its
// layout, then the tucked flag is set and its animation finished, so the rail starts in its final
// state without a visible slide.
void RailController::install()
{
    if (panel_)
        return;
    QPointer<RailController> self(this);
    model_.onTileHover = [self](int index, bool inside) {
        if (self)
            self->tileHover(index, inside);
    };
    model_.onEmptyHover = [self](bool inside) {
        if (self)
            self->emptyHover(inside);
    };
    ViewContext context;
    context.tileHover = model_.hover();
    context.folderHost = FolderHost::rail;
    // Only a starting size; refresh() sets the real frame as soon as a visible area is known.
    panel_ = new SurfacePanel(QRect(0, 0, 84, 100), false, context);
    panel_->setObjectName(QStringLiteral("rail"));
    panel_->setLevel(SurfacePanel::Level::floating);
    panel_->setBehaviour({true, true});
    panel_->view()->setMinimumSize(1, 1);
    panel_->view()->setMouseTracking(true);
    view_ = new RailView(&model_);
    FolderHostEnvironment::set(static_cast<QGraphicsItem*>(view_), FolderHost::rail);
    panel_->scene()->addItem(view_);
    // The window manager may place a window as it maps it: ours goes where the layout says.
    connect(panel_, &SurfacePanel::shown, this, [this] {
        if (panel_ && !frame_.isEmpty())
            panel_->setFrame(frame_);
    });
    // A tucked rail is a window slid out of sight where a compositor blends it, and no window
    // without one.
    connect(panel_, &SurfacePanel::translucencyChanged, this, [this](bool translucent) {
        if (!panel_ || !model_.tucked())
            return;
        view_->finishAnimations();
        panel_->setVisible(translucent);
    });

    refresh();
    model_.setTucked(DeckSettings::shared().railAutoHide());
    view_->finishAnimations();
    // Under a compositor the tucked window stays mapped, so clicks have to pass through to
    // whatever lies beneath it.
    panel_->setClickThrough(model_.tucked());
    // Without a compositor a tucked rail's window would stay as a dark block at the edge.
    if (!model_.tucked() || panel_->isTranslucent())
        panel_->show();
    observe();
    // With auto-hide on this starts the pointer watch, and the rail, already tucked, stays as it
    // is. With it off nothing changes, since reveal() ignores a rail that is not tucked.
    updateAutoHide();
}

// Stops the timers, signals and event filter before deleting the panel, so none of them reaches a
// half-removed rail, then resets the state so install() can run again. It also copes with a rail
// that was not installed.
void RailController::uninstall()
{
    cancelTuck();
    stopWatchingPointer();
    for (const QMetaObject::Connection& c : connections_)
        disconnect(c);
    connections_.clear();
    if (filtering_) {
        qApp->removeEventFilter(this);
        filtering_ = false;
    }
    hideBubble();
    model_.hover()->clear();
    if (panel_) {
        panel_->hide();
        delete panel_;  // the view goes with its scene
    }
    panel_ = nullptr;
    view_ = nullptr;
    model_.setHovered(std::nullopt);
    model_.setTucked(false);
    menuOpen_ = false;
    // A refresh already posted to the event loop still arrives, and does nothing when it finds
    // this flag cleared.
    refreshQueued_ = false;
}

void RailController::show()
{
    reveal(true);
}

// Without auto-hide the rail stays where it is, and just the memory release happens.
void RailController::hide()
{
    if (DeckSettings::shared().railAutoHide())
        tuck();
    platform::releaseFreedMemorySoon();
}

// Can be called directly as well as through requestRefresh. Clearing the flag first turns a
// refresh still waiting in the queue into a no-op. Entries and page are updated even without a
// visible area; layout and frame are not.
void RailController::refresh()
{
    refreshQueued_ = false;
    const TileStore& store = TileStore::shared();
    const DeckSettings& settings = DeckSettings::shared();
    const int index = store.currentPage();
    const Pages& pages = store.pages();
    // An index outside the list yields an empty page: with 3 pages, index 3 fails the test and so
    // does -1.
    const Page page = index >= 0 && index < pages.size() ? pages[index] : Page();
    model_.setEdge(settings.railEdge());
    const int slotCount = settings.gridColumns() * settings.gridRows();

    // A folder open in the rail takes the place of the page's entries, while the page index and
    // count below still describe the page behind it.
    if (const auto folder = FolderState::shared().folder(FolderHost::rail)) {
        const QList<Tile> tiles = folder->tile.action ? folder->tile.action->tiles : QList<Tile>();
        model_.setEntries(PageEntry::entriesOfFolder(tiles, folder->address, slotCount));
        model_.setFolderName(FolderBarView::name(folder->tile));
    } else {
        model_.setEntries(PageEntry::entries(page, index, slotCount));
        model_.setFolderName(std::nullopt);
    }
    model_.setPage(index);
    model_.setPageCount(int(pages.size()));
    // Positions may now hold other tiles, so an old hovered index could name the wrong one.
    model_.setHovered(std::nullopt);

    // The first value is taken over all pages rather than the current one, so flipping pages does
    // not alter it. An open folder can exceed it: with 7 from the pages and 9 folder entries, rows
    // is 9.
    const int rows = std::max(PageEntry::fullest(pages, slotCount), int(model_.entries().size()));
    const QList<BandModule> modules =
        BandModules::compactShown(settings.bandModules(), 4, settings.showBand());
    int buttons = 0;
    for (BandModule module : modules)
        buttons += BandModules::isCompactButton(module) ? 1 : 0;
    const bool chip = modules.contains(BandModule::nextMeeting);

    const std::optional<QRectF> visible = env_.visibleFrame ? env_.visibleFrame() : std::nullopt;
    if (!visible)
        return;  // layout and frame stay as they were
    const RailGeometry::Computed computed =
        RailGeometry::layout(model_.edge(), *visible, model_.pageCount(), rows, buttons, chip);
    // The layout has the last word on the band, whatever the settings ask for.
    model_.setShowsBand(computed.showsBand);
    model_.setLayout(computed.layout);
    frame_ = RailGeometry::panelFrame(model_.edge(), *visible, computed.length);
    if (panel_) {
        // The frame goes first and the shape after it; applyShape() reads the strip from the
        // layout stored in the model just above.
        panel_->setFrame(frame_);
        applyShape();
        panel_->update();
    }
}

void RailController::applyShape()
{
    if (!panel_)
        return;
    panel_->setShape(Materials::continuousRoundedRect(model_.layout().strip, RailStrip::cornerRadius));
}

// The bubble goes at once, not with the queued refresh, because the tile it points at may be about
// to move or vanish.
void RailController::requestRefresh()
{
    hideBubble();
    if (refreshQueued_)
        return;
    // One refresh for a burst of changes (the store publishes several properties at once).
    refreshQueued_ = true;
    // The flag is tested again on arrival, since a direct refresh() or uninstall() may have
    // cleared it in the meantime.
    QMetaObject::invokeMethod(this, [this] {
        if (refreshQueued_)
            refresh();
    }, Qt::QueuedConnection);
}

// Called for the screens present at install and for those added later. The available area is
// watched too because it can change while the screen's own size stays the same.
void RailController::connectScreen(QScreen* screen)
{
    connections_.append(connect(screen, &QScreen::availableGeometryChanged, this, &RailController::requestRefresh));
    connections_.append(connect(screen, &QScreen::geometryChanged, this, &RailController::requestRefresh));
}

// Stores the connections in connections_ so that uninstall() can cut them; a new one made here has
// to be appended as well.
void RailController::observe()
{
    TileStore& store = TileStore::shared();
    DeckSettings& settings = DeckSettings::shared();
    const auto queued = Qt::QueuedConnection;
    connections_.append(connect(&store, &TileStore::pagesChanged, this, &RailController::requestRefresh));
    connections_.append(connect(&store, &TileStore::currentPageChanged, this, &RailController::requestRefresh));
    connections_.append(connect(&store, &TileStore::pageNamesChanged, this, &RailController::requestRefresh));
    connections_.append(connect(&FolderState::shared(), &FolderState::openChanged, this, &RailController::requestRefresh));
    connections_.append(connect(&settings, &DeckSettings::railEdgeChanged, this, &RailController::requestRefresh));
    connections_.append(connect(&settings, &DeckSettings::railDisplayChanged, this, &RailController::requestRefresh));
    connections_.append(connect(&settings, &DeckSettings::bandModulesChanged, this, &RailController::requestRefresh));
    connections_.append(connect(&settings, &DeckSettings::showBandChanged, this, &RailController::requestRefresh));
    // Queued so that a tuck or reveal runs after the code changing the setting has returned. The
    // refresh connections need no such care, as requestRefresh defers its own work.
    connections_.append(connect(&settings, &DeckSettings::railAutoHideChanged, this, &RailController::updateAutoHide, queued));
    connections_.append(connect(model_.hover(), &TileHoverState::tipChanged, this, [this] { pointTip(model_.hover()->tip()); }));
    connections_.append(connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        connectScreen(screen);
        requestRefresh();
    }));
    connections_.append(connect(qApp, &QGuiApplication::screenRemoved, this, &RailController::requestRefresh));
    connections_.append(connect(qApp, &QGuiApplication::primaryScreenChanged, this, &RailController::requestRefresh));
    for (QScreen* screen : QGuiApplication::screens())
        connectScreen(screen);
    // Menus of the application and wheel turns over the rail.
    qApp->installEventFilter(this);
    filtering_ = true;
}

// Installed on the application, so it sees events of unrelated objects too; the type switch keeps
// that cheap and the watched object is checked before acting.
bool RailController::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
        if (qobject_cast<QMenu*>(watched) && static_cast<QWidget*>(watched)->isWindow()) {
            // Every open menu of the application counts, the strip's own included.
            bool any = false;
            // Looks at the remaining menus instead of trusting this one event: when a submenu
            // hides while its parent is still visible, the result stays true.
            for (QWidget* w : QApplication::topLevelWidgets())
                any = any || (qobject_cast<QMenu*>(w) && w->isVisible());
            if (event->type() == QEvent::Show)
                any = true;
            setMenuOpen(any);
        }
        break;
    case QEvent::Move:
        // The window manager may place the window its own way as it maps it: ours goes back to
        // where the layout says.
        if (panel_ && watched == panel_.data() && !frame_.isEmpty()
            && panel_->geometry().topLeft() != ScreenSpace::toQt(frame_).topLeft()) {
            // Postponed until this Move has been dealt with. Once the window sits at the wanted
            // corner, the position test above ends the exchange.
            QMetaObject::invokeMethod(this, [this] {
                if (panel_)
                    panel_->setFrame(frame_);
            }, Qt::QueuedConnection);
        }
        break;
    case QEvent::Wheel:
        if (panel_ && watched == panel_->view()->viewport() && !model_.tucked())
            PageFlip::handle(*static_cast<QWheelEvent*>(event));
        break;
    default:
        break;
    }
    return false;  // passed on unchanged
}

void RailController::setMenuOpen(bool open)
{
    if (open == menuOpen_)
        return;
    menuOpen_ = open;
    // A tuck delay that ran out while the menu was open was dropped by tuckIfAway, so closing the
    // menu has to start a new one.
    if (!open && panel_ && !pointerInsidePanel())
        scheduleTuck();
}

void RailController::updateAutoHide()
{
    if (!panel_)
        return;
    if (DeckSettings::shared().railAutoHide()) {
        startWatchingPointer();
        // Switching auto-hide on tucks at once, without the usual delay, unless the pointer is
        // over the rail.
        if (!pointerInsidePanel())
            tuck();
    } else {
        stopWatchingPointer();
        reveal(false);
    }
}

void RailController::startWatchingPointer()
{
    if (watching_)
        return;
    // Set even when there is no watch callable, so start and stop stay paired.
    watching_ = true;
    if (env_.watchPointer) {
        QPointer<RailController> self(this);
        env_.watchPointer(true, [self] {
            if (self)
                self->pointerMoved();
        });
    }
}

void RailController::stopWatchingPointer()
{
    if (!watching_)
        return;
    watching_ = false;
    if (env_.watchPointer)
        env_.watchPointer(false, {});
}

// Tests the place the rail takes when shown, since tucking leaves frame_ unchanged. Without a
// pointer callable the answer is false.
bool RailController::pointerInsidePanel() const
{
    return env_.pointer && frame_.contains(env_.pointer());
}

void RailController::pointerMoved()
{
    if (!DeckSettings::shared().railAutoHide() || !panel_ || !env_.pointer)
        return;
    const std::optional<QRectF> visible = env_.visibleFrame ? env_.visibleFrame() : std::nullopt;
    if (!visible)
        return;
    const QPointF at = env_.pointer();
    // While tucked, just the reveal zone counts; the inside and outside tests below wait for the
    // next move after the reveal.
    if (model_.tucked()) {
        if (RailGeometry::revealZone(model_.edge(), *visible, frame_).contains(at))
            reveal(false);
        return;
    }
    if (frame_.contains(at)) {
        pointerHasBeenInside_ = true;
        cancelTuck();
    } else {
        scheduleTuck();
    }
}

void RailController::scheduleTuck()
{
    // A pending tuck is not restarted, so the delay runs from the first move outside: with moves
    // at 0, 100 and 200 ms it still ends tuckDelayMs after the first. A rail the pointer has not
    // visited since a reveal by key is not scheduled at all.
    if (!pointerHasBeenInside_ || tuckWork_ || !env_.schedule)
        return;
    QPointer<RailController> self(this);
    tuckWork_ = env_.schedule(tuckDelayMs, [self] {
        if (self)
            self->tuckIfAway();
    });
}

void RailController::cancelTuck()
{
    if (tuckWork_ && env_.cancel)
        env_.cancel(*tuckWork_);
    tuckWork_.reset();
}

void RailController::tuckIfAway()
{
    // The delay has fired, so its handle is spent; keeping it would make scheduleTuck refuse later
    // requests. The conditions are then checked afresh, as the setting, a menu or the pointer may
    // have changed during the delay.
    tuckWork_.reset();
    if (!panel_ || !DeckSettings::shared().railAutoHide() || model_.tucked() || menuOpen_)
        return;
    if (!pointerInsidePanel())
        tuck();
}

void RailController::tuck()
{
    if (!panel_ || model_.tucked())
        return;
    cancelTuck();
    // Closes the folder just when it is open in the rail; one open in another host is left alone.
    if (FolderState::shared().host() == FolderHost::rail)
        FolderState::shared().close();
    hideBubble();
    model_.setHovered(std::nullopt);
    model_.hover()->clear();
    panel_->setClickThrough(true);
    model_.setTucked(true);  // the view slides (or fades) it away
    if (!panel_->isTranslucent()) {
        // Nothing to slide over without a compositor: the window goes at once.
        view_->finishAnimations();
        panel_->hide();
    }
}

// The counterpart of tuck(), ignored unless the rail is tucked. byKey tells a reveal asked for
// through show() from one caused by the pointer or the setting.
void RailController::reveal(bool byKey)
{
    if (!panel_ || !model_.tucked())
        return;
    cancelTuck();
    // After a reveal by key the pointer is usually elsewhere, and its next move would otherwise
    // schedule a tuck. The rail therefore stays until the pointer has entered it once.
    pointerHasBeenInside_ = !byKey;
    panel_->setClickThrough(false);
    model_.setTucked(false);
    if (!panel_->isTranslucent())
        view_->finishAnimations();
    if (!panel_->isVisible())
        panel_->show();
}

// --- The bubble ------------------------------------------------------------------------------

void RailController::tileHover(int index, bool inside)
{
    if (!inside) {
        // A late leave of the tile the pointer came from keeps the new tile's bubble.
        if (model_.hovered() == index) {
            model_.setHovered(std::nullopt);
            hideBubble();
        }
        return;
    }
    model_.setHovered(index);
    const QList<PageEntry>& entries = model_.entries();
    const QList<QRectF>& tiles = model_.layout().tiles;
    // The index is checked against both lists because they can differ in length: a refresh without
    // a visible area replaces the entries and keeps the old tile rectangles.
    if (index >= 0 && index < entries.size() && index < tiles.size())
        showBubble(entries[index].name, entries[index].shortcut, tiles[index]);
}

void RailController::emptyHover(bool inside)
{
    // No position comes with the hover, so the bubble is anchored to the first tile place.
    if (inside && !model_.layout().tiles.isEmpty())
        showBubble(emptyText, std::nullopt, model_.layout().tiles.first());
    else
        hideBubble();
}

void RailController::pointTip(const std::optional<TileHoverState::Tip>& tip)
{
    if (tip && !model_.tucked()) {
        if (const auto* point = std::get_if<QPointF>(&tip->anchor)) {
            // A rectangle of no size lets a bare point serve as the anchor where tiles pass their
            // rectangle.
            showBubble(tip->text, std::nullopt, QRectF(*point, QSizeF()));
            return;
        }
    }
    // A tip that ends while a tile is hovered must not take away that tile's bubble.
    if (!model_.hovered())
        hideBubble();
}

void RailController::showBubble(const QString& text, const std::optional<QString>& shortcut, const QRectF& anchor)
{
    if (!panel_ || model_.tucked())
        return;
    const std::optional<QRectF> visible = env_.visibleFrame ? env_.visibleFrame() : std::nullopt;
    if (!visible)
        return;
    const RailEdge edge = model_.edge();
    const QRectF strip = model_.layout().strip;
    const QRectF frame = frame_;
    // The placement depends on the bubble's size, so it is passed as a function. It captures
    // locals by reference and must therefore be called before show() returns, not kept.
    bubble_.show(text, shortcut, [&](QSizeF size) {
        return RailGeometry::bubbleOrigin(edge, anchor, strip, frame, size, *visible);
    });
}

void RailController::hideBubble()
{
    bubble_.hide();
}

// --- The share picture -----------------------------------------------------------------------

std::optional<ShareShot> RailController::shareShot()
{
    // Brings the model up to date first; this works without a panel, so a picture can be made of a
    // rail that is not installed.
    refresh();
    const std::optional<QRectF> visible = env_.visibleFrame ? env_.visibleFrame() : std::nullopt;
    if (!visible)
        return std::nullopt;
    // A separate copy, so later changes to the live rail do not reach the shot.
    auto copy = std::make_shared<RailModel>();
    copy->copyShownState(model_);
    const QSizeF size = copy->layout().size;
    // The length runs along the edge: a vertical layout of 84 by 600 gives 600, and so does a
    // horizontal one of 600 by 84.
    const double length = RailEdges::isVertical(copy->edge()) ? size.height() : size.width();
    const QRectF frame = RailGeometry::panelFrame(copy->edge(), *visible, length);
    ShareShot shot;
    shot.makeView = [copy]() -> QGraphicsItem* {
        // Each view owns a model of its own, so it outlives the shot.
        auto* model = new RailModel;
        model->copyShownState(*copy);
        auto* view = new RailView(model);
        // Deleting the view now deletes its model too, so whoever takes the view has one object to
        // own.
        model->setParent(view);
        return view;
    };
    shot.size = size;
    // Position comes from the panel's frame, but size from the layout, so it matches shot.size
    // exactly.
    shot.frame = QRectF(frame.topLeft(), size);
    shot.screen = SurfaceScreens::surfaceScreen(DeckSettings::shared().railDisplay());
    shot.margin = 48;
    return shot;
}

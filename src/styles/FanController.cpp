/*
 * Runs a pile in a screen corner that opens into a fan of the current page's tiles, or of a
 * folder's, and closes again. The phase in model_ goes from resting to open to closing and back,
 * and most methods check it first. install() has to come before open(), which does nothing without
 * a panel. Each relayout follows one path: refresh() fills the model from the stores, a layout is
 * computed from it, and setFrame() fits the window to that layout. Timers and store signals drive
 * the rest: a dwell opens the fan, a poll notices the pointer leaving, and a delay shrinks the
 * window after closing.
 */
#include "styles/FanController.h"

#include "deck/DeckScene.h"
#include "deck/FolderState.h"
#include "deck/PageFlip.h"
#include "deck/ScreenSpace.h"
#include "deck/TileHoverState.h"
#include "model/BandModule.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/MemoryRelease.h"
#include "platform/Motion.h"
#include "styles/FanViews.h"
#include "styles/SurfacePanel.h"
#include "styles/SurfaceServices.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

FanController::Environment FanController::desktopEnvironment()
{
    Environment env;
    env.visibleFrame = []() -> std::optional<QRectF> {
        QScreen* screen = SurfaceScreens::surfaceScreen(DeckSettings::shared().fanDisplay());
        if (!screen)
            return std::nullopt;
        return ScreenSpace::fromQt(screen->availableGeometry());
    };
    // The pointer is converted as a rectangle of zero size, so its top and bottom coincide and the
    // y flip adds no height to the point.
    env.pointer = [] {
        const QPoint p = QCursor::pos();
        return ScreenSpace::fromQt(QRect(p.x(), p.y(), 0, 0)).topLeft();
    };
    // Seconds since the first call, from a monotonic clock. The zero point is arbitrary, so a
    // reading is useful only when subtracted from another.
    env.now = [] {
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        return double(clock.nsecsElapsed()) / 1e9;
    };
    env.reduceMotion = [] { return platform::reduceMotion(); };
    return env;
}

FanController& FanController::shared()
{
    // Allocated and not deleted, so the destructor and its uninstall() do not run during static
    // teardown at exit.
    static FanController* controller = new FanController;
    return *controller;
}

FanController::FanController(Environment environment, QObject* parent) : QObject(parent), env_(std::move(environment))
{
    dwell_.setSingleShot(true);
    dwell_.setInterval(int(std::lround(dwellSeconds * 1000)));
    connect(&dwell_, &QTimer::timeout, this, [this] { open(FanModel::Motion::bend); });
    // No interval is set here because close() works one out for each closing from the motion and
    // the number of entries.
    shrink_.setSingleShot(true);
    connect(&shrink_, &QTimer::timeout, this, &FanController::finishClosing);
    poll_.setInterval(int(std::lround(pollSeconds * 1000)));
    connect(&poll_, &QTimer::timeout, this, &FanController::checkPointer);
}

FanController::~FanController()
{
    uninstall();
}

bool FanController::isOpen() const
{
    return model_.phase() == FanModel::Phase::open;
}

// Seconds the window must keep its open size after close(), so that the leaving items are not cut
// off. The bend motion adds 0.018 for each entry after the first: 10 entries give 0.44 + 0.162 =
// 0.602 s, while a fade takes 0.14 s whatever the count. qMax keeps an empty fan at 0.44 s.
double FanController::closeDelay(FanModel::Motion motion, int entries)
{
    if (motion == FanModel::Motion::fade)
        return 0.14;
    return 0.12 + 0.32 + 0.018 * qMax(entries - 1, 0);
}

// Spacing between entries, held between 50 and 54. With 700 available, 11 entries give 532 / 10 =
// 53.2, while 12 give about 48.4 and are raised to 50. That raised step may not fit, which is why
// openLayout() measures the result and tightens it further.
double FanController::stepFor(double available, int entries)
{
    const double step = entries >= 2 ? (available - 168) / double(entries - 1) : available - 168;
    return std::clamp(step, 50.0, 54.0);
}

// Places the window so that the pile lands at the same inset from the corner whatever the layout's
// size; an opening fan therefore grows away from a pile that stays put. The layout is y-down and
// the screen y-up, so the window's upper edge is the pile's upper edge plus layout.pile.top(), and
// subtracting the height gives the lower edge that QRectF takes as its y.
QRectF FanController::frameFor(const FanLayout& layout, FanCorner corner, const QRectF& vf)
{
    const double side = FanLayout::pileSide;
    const double pileX = FanCorners::isLeft(corner) ? vf.left() + pileInset : vf.right() - pileInset - side;
    const double pileY = FanCorners::isBottom(corner) ? vf.top() + pileInset : vf.bottom() - pileInset - side;
    // QRectF's top is the y-up minimum here.
    return QRectF(pileX - layout.pile.left(), pileY + side + layout.pile.top() - layout.size.height(),
                  layout.size.width(), layout.size.height());
}

std::optional<QRectF> FanController::frame(const FanLayout& layout) const
{
    const std::optional<QRectF> visible = env_.visibleFrame ? env_.visibleFrame() : std::nullopt;
    if (!visible)
        return std::nullopt;
    return frameFor(layout, DeckSettings::shared().fanCorner(), *visible);
}

QPainterPath FanController::opaqueShape(const FanLayout& layout)
{
    // The hull of the hit regions with their corners rounded off: the regions reach past what
    // they hold, so the backing keeps a margin around the cards, pills and heading.
    constexpr double radius = 12;
    constexpr int arcSteps = 4;
    // A layout without regions falls back to the pile grown by 10 on each side, so the hull below
    // has points to work on.
    QList<QRectF> rects = layout.regions;
    if (rects.isEmpty())
        rects.append(layout.pile.adjusted(-10, -10, 10, 10));
    QList<QPointF> points;
    for (const QRectF& r : rects) {
        // The radius is limited to half of each side, so a region 16 wide gets 8 and its corner
        // centres meet instead of crossing.
        const double rad = std::min({radius, r.width() / 2, r.height() / 2});
        const QPointF centres[] = {{r.right() - rad, r.bottom() - rad}, {r.left() + rad, r.bottom() - rad},
                                   {r.left() + rad, r.top() + rad}, {r.right() - rad, r.top() + rad}};
        // Each corner adds five points over a quarter turn, 20 for each rectangle. The centres are
        // listed in the order the angle sweeps in y-down coordinates: right bottom, left bottom,
        // left top, right top.
        for (int corner = 0; corner < 4; ++corner) {
            for (int step = 0; step <= arcSteps; ++step) {
                const double angle = (corner + double(step) / arcSteps) * M_PI / 2;
                points.append(centres[corner] + rad * QPointF(std::cos(angle), std::sin(angle)));
            }
        }
    }
    // Monotone chain.
    std::sort(points.begin(), points.end(), [](const QPointF& a, const QPointF& b) {
        return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
    });
    auto cross = [](const QPointF& o, const QPointF& a, const QPointF& b) {
        return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
    };
    QList<QPointF> hull;
    // The first pass walks the sorted points forwards for one side of the hull, the second
    // backwards for the other. floor stops the second pass from removing points the first has
    // settled.
    for (int pass = 0; pass < 2; ++pass) {
        const qsizetype floor = hull.size();
        for (qsizetype i = 0; i < points.size(); ++i) {
            const QPointF& p = pass == 0 ? points[i] : points[points.size() - 1 - i];
            // Testing with <= 0 also drops duplicate points and points on a straight edge, which
            // overlapping or aligned regions produce.
            while (hull.size() >= floor + 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 0)
                hull.removeLast();
            hull.append(p);
        }
        // The last point of a pass is the first of the next, so it is removed here to keep it from
        // appearing twice.
        hull.removeLast();
    }
    QPainterPath shape;
    shape.addPolygon(QPolygonF(hull));
    shape.closeSubpath();
    return shape;
}

void FanController::setFrame(const FanLayout& layout)
{
    if (!panel_)
        return;
    // Without a compositor the window is cut to one clean backing, not a box per card and pill.
    panel_->setShape(opaqueShape(layout));
    // With no screen to place it on, the window keeps its previous position and size.
    if (const auto rect = frame(layout))
        panel_->setFrame(*rect);
    // The content moved under a pointer that did not.
    panel_->refreshPointer();
}

void FanController::install()
{
    if (panel_)
        return;
    // The model's callbacks hold a guarded pointer, so a call arriving after the controller is
    // gone does nothing.
    QPointer<FanController> self(this);
    model_.onPileHover = [self](bool hovering) {
        if (self)
            self->pileHover(hovering);
    };
    model_.onPileClick = [self] {
        if (self)
            self->pileClick();
    };
    ViewContext context;
    context.tileHover = model_.hover();
    context.folderHost = FolderHost::fan;
    panel_ = new SurfacePanel(QRect(0, 0, 112, 112), false, context);
    panel_->setLevel(SurfacePanel::Level::floating);
    panel_->setBehaviour({true, true});
    view_ = new FanView(&model_);
    panel_->scene()->addItem(view_);
    panel_->view()->viewport()->installEventFilter(this);
    // The contents must be in the model before the first layout and show, and the signals are
    // connected last, once there is a panel to update.
    refresh();
    model_.setLayout(FanLayout::resting());
    setFrame(model_.layout());
    panel_->show();
    panel_->raise();
    observe();
}

// Can be called at any phase, also when nothing is installed, and leaves the state install()
// expects. The timers, click watcher and subscriptions go first so that none of them acts on a
// panel being torn down.
void FanController::uninstall()
{
    dwell_.stop();
    shrink_.stop();
    disarm();
    for (const auto& connection : std::as_const(subscriptions_))
        disconnect(connection);
    subscriptions_.clear();
    if (panel_) {
        SurfacePanel* panel = panel_;
        panel->view()->viewport()->removeEventFilter(this);
        // The members are cleared before the panel is hidden and deleted, so code that runs during
        // either step finds no panel and returns early.
        panel_ = nullptr;
        view_ = nullptr;
        panel->hide();
        delete panel;
    }
    model_.setShowItems(false, false);
    model_.setPhase(FanModel::Phase::resting);
    model_.setLayout(FanLayout::resting());
    waitForPileExit_ = false;
}

void FanController::show()
{
    open(FanModel::Motion::fade);
}

void FanController::hide()
{
    close();
    platform::releaseFreedMemorySoon();
}

void FanController::pileClick()
{
    if (model_.phase() == FanModel::Phase::open) {
        close();
        return;
    }
    // A click is a clear request, so it overrides the wait for the pointer to leave that close()
    // may have set. During closing it brings the fan back.
    waitForPileExit_ = false;
    open(FanModel::Motion::bend);
}

void FanController::pileHover(bool hovering)
{
    // The window manager can send a leave right after an enter while the pointer stays put on
    // the pile; only a pointer that really left counts.
    if (!hovering && pointerOnPile())
        return;
    dwell_.stop();
    if (!hovering) {
        waitForPileExit_ = false;
        return;
    }
    // After a close under the pointer, hovering does not restart the dwell until the pointer has
    // left the pile; otherwise the fan would reopen by itself.
    if (model_.phase() == FanModel::Phase::open || waitForPileExit_)
        return;
    dwell_.start();
}

void FanController::open(FanModel::Motion motion)
{
    dwell_.stop();
    if (!panel_ || model_.phase() == FanModel::Phase::open)
        return;
    shrink_.stop();
    // Reopening during closing skips this block: the window still has its open size, so the items
    // can return with the same motion and layout. From rest, the window must be enlarged before
    // the items are shown.
    if (model_.phase() == FanModel::Phase::resting) {
        refresh();
        model_.setMotion(env_.reduceMotion && env_.reduceMotion() ? FanModel::Motion::fade : motion);
        model_.setLayout(openLayout());
        setFrame(model_.layout());
    }
    model_.setPhase(FanModel::Phase::open);
    model_.setShowItems(true);
    arm();
}

void FanController::close()
{
    dwell_.stop();
    if (model_.phase() != FanModel::Phase::open)
        return;
    // Disarmed before the phase changes, so Escape, outside clicks and the poll belong to an open
    // fan alone.
    disarm();
    model_.setPhase(FanModel::Phase::closing);
    if (pointerOnPile())
        waitForPileExit_ = true;
    model_.setShowItems(false);
    // The shrink is put off until the items have gone. open() stops this timer if the fan is
    // wanted again before then.
    shrink_.start(int(std::lround(closeDelay(model_.motion(), int(model_.entries().size())) * 1000)));
}

void FanController::finishClosing()
{
    shrink_.stop();
    if (model_.phase() != FanModel::Phase::closing)
        return;
    // The folder is closed while the phase is still closing, so a resulting openChanged refreshes
    // the entries but does not make contentsChanged() lay out an open fan.
    if (FolderState::shared().host() == FolderHost::fan)
        FolderState::shared().close();
    model_.setPhase(FanModel::Phase::resting);
    model_.setLayout(FanLayout::resting());
    setFrame(model_.layout());
}

FanLayout FanController::layoutFor(FanModel& model, double step, const QSizeF& header, const QSizeF& band) const
{
    const QString emptyText = model.folderOpen() ? FanEmptyPill::folderText : FanEmptyPill::pageText;
    return FanLayout::open(model.entries(), model.corner(), step, header, band, emptyText);
}

// Lays out the live model's contents for the open phase, so refresh() must have run first. The
// heading's width is its title, capped at 260, plus any detail and 32 more for an open folder.
// Without a screen, a fixed height stands in for the available one.
FanLayout FanController::openLayout()
{
    const std::optional<QRectF> visible = env_.visibleFrame ? env_.visibleFrame() : std::nullopt;
    const double available = visible ? visible->height() - 114 : noScreenAvailable;
    const DeckSettings& settings = DeckSettings::shared();
    const QSizeF band = FanMetrics::bandSize(BandModules::compactShown(settings.bandModules(), 6, settings.showBand()));

    const PageHeading& heading = model_.heading();
    double width = qMin(FanMetrics::ceilWidth({}, heading.title, FanMetrics::Font::title), 260.0);
    if (heading.detail)
        width += FanMetrics::ceilWidth({}, *heading.detail, FanMetrics::Font::count);
    if (model_.folderOpen())
        width += 32;
    const QSizeF header(width, model_.folderOpen() ? 22 : 16);

    const int n = int(model_.entries().size());
    double step = stepFor(available, n);
    FanLayout layout = layoutFor(model_, step, header, band);
    const bool bottom = FanCorners::isBottom(model_.corner());
    // Each round measures how far the fan reaches from the pile and spreads the excess over the
    // gaps. With 11 entries, 500 available and a reach of 600, a step of 50 drops by 100 / 10 to
    // 40. It ends when the fan fits, at a step of 24, or after three rounds, so a very long fan
    // can still overflow.
    for (int refit = 0; refit < 3; ++refit) {
        const double extent = bottom ? layout.pile.top() : layout.size.height() - layout.pile.bottom();
        const double overflow = extent - available;
        if (!(overflow > 0 && n > 1 && step > 24))
            break;
        step = qMax(step - overflow / double(n - 1), 24.0);
        layout = layoutFor(model_, step, header, band);
    }
    return layout;
}

// Copies the stores into the model without touching the layout or window; callers do that
// afterwards. A current page outside the list counts as an empty page.
void FanController::refresh()
{
    const TileStore& store = TileStore::shared();
    const DeckSettings& settings = DeckSettings::shared();
    const int page = store.currentPage();
    const Pages& pages = store.pages();
    const Page tiles = page >= 0 && page < pages.size() ? pages[page] : Page();
    model_.setCorner(settings.fanCorner());
    // The pile shows the page's first tile that has an action, also while a folder is open, since
    // this is set before the folder branch returns.
    std::optional<Tile> top;
    for (const Tile& tile : tiles) {
        if (tile.action) {
            top = tile;
            break;
        }
    }
    model_.setTopTile(top);
    const int slotCount = settings.gridColumns() * settings.gridRows();
    if (const auto folder = FolderState::shared().folder(FolderHost::fan)) {
        model_.setEntries(PageEntry::entriesOfFolder(folder->tile.action->tiles, folder->address, slotCount));
        const QString title = folder->tile.label.isEmpty() ? folder->tile.action->defaultLabel() : folder->tile.label;
        model_.setHeading(PageHeading{title, std::nullopt});
        model_.setFolderOpen(true);
        return;
    }
    model_.setFolderOpen(false);
    model_.setEntries(PageEntry::entries(tiles, page, slotCount));
    const PageNames& names = store.pageNames();
    // The list of names may be shorter than the list of pages; a page past its end has no name.
    const std::optional<QString> name = page >= 0 && page < names.size() ? names[page] : std::nullopt;
    model_.setHeading(PageHeading::make(name, page, int(pages.size())));
}

// Content signals relayout an open fan in place, while corner, display and screen changes send it
// back to rest, because its window has to move. Every connection is kept in subscriptions_ for
// uninstall() to undo.
void FanController::observe()
{
    TileStore& store = TileStore::shared();
    DeckSettings& settings = DeckSettings::shared();
    auto contents = [this] { contentsChanged(); };
    auto placement = [this] { placementChanged(); };
    subscriptions_ << connect(&store, &TileStore::pagesChanged, this, contents)
                   << connect(&store, &TileStore::currentPageChanged, this, contents)
                   << connect(&store, &TileStore::pageNamesChanged, this, contents)
                   << connect(&FolderState::shared(), &FolderState::openChanged, this, contents)
                   << connect(&settings, &DeckSettings::fanCornerChanged, this, placement)
                   << connect(&settings, &DeckSettings::fanDisplayChanged, this, placement)
                   << connect(&settings, &DeckSettings::bandModulesChanged, this, contents)
                   << connect(&settings, &DeckSettings::showBandChanged, this, contents);
    auto watchScreen = [this, placement](QScreen* screen) {
        subscriptions_ << connect(screen, &QScreen::geometryChanged, this, placement)
                       << connect(screen, &QScreen::availableGeometryChanged, this, placement);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    auto* app = qGuiApp;
    // watchScreen is captured by value because this handler runs long after observe() has
    // returned. Screens added later thus get the same watching as those present at the start.
    subscriptions_ << connect(app, &QGuiApplication::screenAdded, this, [placement, watchScreen](QScreen* screen) {
        watchScreen(screen);
        placement();
    }) << connect(app, &QGuiApplication::screenRemoved, this, placement)
                   << connect(app, &QGuiApplication::primaryScreenChanged, this, placement);
}

void FanController::contentsChanged()
{
    refresh();
    if (model_.phase() != FanModel::Phase::open || !panel_)
        return;
    model_.setLayout(openLayout());
    setFrame(model_.layout());
    // The new layout may have shrunk away from a still pointer, for example after a flip to a
    // shorter page. Remembering the spot lets checkPointer() hold off closing until the pointer
    // moves.
    relaidUnder_ = env_.pointer ? env_.pointer() : QPointF();
    outsideSince_.reset();
}

// Goes straight to rest with no closing phase, so the shrink timer is stopped too; the layout is
// then placed at the new corner or screen.
void FanController::placementChanged()
{
    dwell_.stop();
    shrink_.stop();
    disarm();
    model_.setShowItems(false, false);
    model_.setPhase(FanModel::Phase::resting);
    refresh();
    model_.setLayout(FanLayout::resting());
    setFrame(model_.layout());
}

void FanController::arm()
{
    QPointer<FanController> self(this);
    EscapeKey::arm(this, [self] {
        if (!self)
            return;
        // Escape steps back one level at a time: the first press closes an open folder and leaves
        // the fan, the next closes the fan.
        if (FolderState::shared().host() == FolderHost::fan && FolderState::shared().openAddress()) {
            FolderState::shared().close();
            return;
        }
        self->close();
    });
    if (panel_) {
        outsideClick_ = std::make_unique<OutsideClick>(panel_, [self] {
            if (self)
                self->close();
        });
        scrollWatched_ = true;
    }
    // Until the pointer has entered a region once, the poll does not close the fan. A fan opened
    // by show() with the pointer elsewhere therefore stays.
    pointerHasBeenInside_ = false;
    outsideSince_.reset();
    relaidUnder_.reset();
    poll_.start();
}

void FanController::disarm()
{
    EscapeKey::disarm(this);
    if (outsideClick_) {
        outsideClick_->stop();
        outsideClick_.reset();
    }
    scrollWatched_ = false;
    poll_.stop();
    model_.hover()->clear();
}

bool FanController::eventFilter(QObject* watched, QEvent* event)
{
    if (!panel_ || watched != panel_->view()->viewport())
        return QObject::eventFilter(watched, event);
    // The wheel turns pages only while the fan is open, and the event still goes on to the view
    // afterwards.
    if (event->type() == QEvent::Wheel && scrollWatched_ && model_.phase() == FanModel::Phase::open)
        PageFlip::handle(*static_cast<QWheelEvent*>(event));
    return QObject::eventFilter(watched, event);
}

namespace {
// Inside, with the far edges open, on y-up screen rectangles.
bool inside(const QPointF& p, const QRectF& r)
{
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}
}  // namespace

// Closes the fan once the pointer has been outside all regions for awaySeconds. Any poll that
// finds it inside starts the count afresh, so crossing a gap between regions briefly does no harm.
void FanController::checkPointer()
{
    if (model_.phase() != FanModel::Phase::open || !panel_)
        return;
    const QRectF frame = panel_->frame();
    const QPointF mouse = env_.pointer ? env_.pointer() : QPointF();
    for (const QRectF& r : model_.layout().regions) {
        // Content rectangles are y-down from the window's top-left corner.
        const QRectF onScreen(frame.left() + r.left(), frame.bottom() - r.bottom(), r.width(), r.height());
        if (inside(mouse, onScreen)) {
            pointerHasBeenInside_ = true;
            outsideSince_.reset();
            relaidUnder_.reset();
            return;
        }
    }
    if (!pointerHasBeenInside_)
        return;
    if (relaidUnder_) {
        if (mouse == *relaidUnder_)
            return;
        relaidUnder_.reset();
    }
    const double now = env_.now ? env_.now() : 0;
    // The first poll outside just notes the time, so closing takes at least one more poll.
    if (!outsideSince_) {
        outsideSince_ = now;
        return;
    }
    if (now - *outsideSince_ >= awaySeconds)
        close();
}

// Asks the real pointer position instead of relying on hover events, using the pile's place in the
// current layout.
bool FanController::pointerOnPile() const
{
    if (!panel_)
        return false;
    const QRectF frame = panel_->frame();
    const QRectF pile = model_.layout().pile;
    const QRectF onScreen(frame.left() + pile.left(), frame.bottom() - pile.bottom(), pile.width(), pile.height());
    return inside(env_.pointer ? env_.pointer() : QPointF(), onScreen);
}

// Describes the fan as it would look open, whatever its present phase, without opening the live
// one. It does refresh the live model, and gives nothing when there is no screen.
std::optional<ShareShot> FanController::shareShot()
{
    refresh();
    auto copy = std::make_shared<FanModel>();
    copy->setCorner(model_.corner());
    copy->setEntries(model_.entries());
    copy->setHeading(model_.heading());
    copy->setFolderOpen(model_.folderOpen());
    copy->setTopTile(model_.topTile());
    // The layout of the live model's contents, which the copy shares.
    copy->setLayout(openLayout());
    copy->setPhase(FanModel::Phase::open);
    copy->setShowItems(true, false);
    const auto rect = frame(copy->layout());
    if (!rect)
        return std::nullopt;
    // The shot takes in the shadows of the pile's cards, which reach past the window's edges.
    const QSizeF size = copy->layout().size;
    const QRectF pile = copy->layout().pile;
    const double reach = FanPileView::shadowReach;
    const QRectF drawn = QRectF(QPointF(), size) | QRectF(pile.topLeft(), QSizeF(FanPileView::side, FanPileView::side))
                                                       .adjusted(-reach, -reach, reach, reach);
    // Moves the view so that the drawn area starts at zero. If the shadows reach 10 past the left
    // edge, drawn.left() is -10 and the view shifts right by 10.
    const QPointF shift = -drawn.topLeft();
    ShareShot shot;
    shot.makeView = [copy, shift]() -> QGraphicsItem* {
        // Each view owns a model of its own, so it outlives the shot.
        auto* model = new FanModel;
        model->setCorner(copy->corner());
        model->setEntries(copy->entries());
        model->setHeading(copy->heading());
        model->setFolderOpen(copy->folderOpen());
        model->setTopTile(copy->topTile());
        model->setLayout(copy->layout());
        model->setPhase(FanModel::Phase::open);
        model->setShowItems(true, false);
        auto* view = new FanView(model);
        // The view becomes the model's parent, so deleting the view deletes the model with it.
        model->setParent(view);
        view->setPos(shift);
        return view;
    };
    shot.size = drawn.size();
    // The frame is y-up: what reaches below the window lowers its bottom.
    shot.frame = QRectF(rect->x() + drawn.left(), rect->y() - (drawn.bottom() - size.height()), drawn.width(),
                        drawn.height());
    shot.screen = SurfaceScreens::surfaceScreen(DeckSettings::shared().fanDisplay());
    shot.margin = 48;
    return shot;
}

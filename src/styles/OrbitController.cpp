/*
 * Opens a ring of tiles in its own window at a point on the screen, keeps it current while it
 * shows, and takes it away again. One model sits in the middle: refresh copies the store, the
 * settings and the folder state into it, and the window's frame is computed from its diameter, so
 * a refresh comes before the frame is set. Opening arms the Escape key, the outside click and the
 * wheel filter; hiding releases them and, where the window can fade, unmaps it afterwards. Window
 * and view are kept for the next opening until uninstall.
 */
#include "styles/OrbitController.h"

#include "deck/DeckScene.h"
#include "deck/FolderState.h"
#include "deck/FolderViews.h"
#include "deck/PageFlip.h"
#include "deck/ScreenSpace.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/DesktopPicture.h"
#include "platform/MemoryRelease.h"
#include "platform/Services.h"
#include "styles/OrbitGeometry.h"
#include "styles/OrbitView.h"
#include "styles/StyleCoordinator.h"
#include "styles/SurfaceServices.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

// The controller reaches the pointer, the screens, the timers and its owner through these
// functions, and it tests each for being empty before the call. `schedule` and `cancel` must
// belong to the same scheduler, since an id from one is handed to the other.
OrbitController::Environment OrbitController::defaultEnvironment()
{
    Environment env;
    env.pointer = &SurfaceScreens::pointer;
    env.screens = [] {
        QList<Screen> out;
        for (QScreen* screen : QGuiApplication::screens())
            out.append({ScreenSpace::fromQt(screen->geometry()),
                        ScreenSpace::fromQt(screen->availableGeometry()), screen});
        return out;
    };
    env.mainScreen = &SurfaceScreens::primaryIndex;
    const SurfaceTimers::Scheduler timers = SurfaceTimers::mainThread();
    env.schedule = timers.schedule;
    env.cancel = timers.cancel;
    env.closedItself = [](OrbitController* orbit) { StyleCoordinator::shared().surfaceClosed(orbit); };
    return env;
}

// Allocated once and not deleted, so its destructor does not run during exit, when objects it uses
// may already be gone.
OrbitController& OrbitController::shared()
{
    static OrbitController* controller = new OrbitController;
    return *controller;
}

OrbitController::OrbitController(Environment environment, QObject* parent)
    : QObject(parent)
    , env_(std::move(environment))
    , bubble_(SurfacePanel::Level::popUpMenu, SurfacePanel::Behaviour{true, true})
{
}

OrbitController::~OrbitController()
{
    uninstall();
    for (const QMetaObject::Connection& c : std::as_const(cancellables_))
        disconnect(c);
}

std::optional<OrbitController::Screen> OrbitController::screenAt(const QPointF& point) const
{
    return SurfaceScreens::screenUnder(point, env_.screens ? env_.screens() : QList<Screen>(),
                                       env_.mainScreen ? env_.mainScreen() : -1);
}

void OrbitController::show()
{
    if (env_.pointer)
        open(env_.pointer());
}

void OrbitController::open(const QPointF& at)
{
    if (isOpen_)
        return;
    // The timer of the last hide may still be running. Left alone, it would unmap the window that
    // is being shown here.
    if (fadeOut_ && env_.cancel)
        env_.cancel(*fadeOut_);
    fadeOut_.reset();
    const std::optional<Screen> screen = screenAt(at);
    if (!screen)
        return;
    visible_ = screen->visible;
    observe();
    refresh();
    SurfacePanel* panel = panel_ ? panel_.data() : makePanel();
    panel->setFrame(OrbitGeometry::panelFrame(model_.diameter(), at, visible_));
    applyShape();
    panel->setClickThrough(false);
    // Armed before the window is mapped: the key grab and the press watch each wait for the
    // window system, which is quick before the map and slow while it is mapping.
    isOpen_ = true;
    arm();
    if (!panel->isVisible())
        panel->show();
    panel->raise();
    model_.setShown(true);  // the view fades in from where it stands
    if (!panel->isTranslucent())
        view_->finishFade();
}

void OrbitController::hide()
{
    if (!isOpen_)
        return;
    // The flag falls first. A change of the folder state reaches deckChanged queued, when the ring
    // already counts as closed, so the fading ring does not switch back to the page's tiles. A
    // folder that is open in another host is left alone.
    isOpen_ = false;
    if (FolderState::shared().host() == FolderHost::orbit)
        FolderState::shared().close();
    disarm();
    model_.setHovered(std::nullopt);
    bubble_.hide();
    if (!panel_)
        return;
    // The window stays mapped while it fades, so clicks are let through to what lies beneath it.
    panel_->setClickThrough(true);
    model_.setShown(false);
    if (!panel_->isTranslucent()) {
        // Without a compositor there is nothing to fade: the window goes at once.
        view_->finishFade();
        orderOut();
        return;
    }
    QPointer<OrbitController> self(this);
    if (env_.schedule) {
        fadeOut_ = env_.schedule(orderOutMs, [self] {
            if (!self)
                return;
            self->fadeOut_.reset();
            self->orderOut();
        });
    }
}

void OrbitController::orderOut()
{
    if (panel_)
        panel_->hide();
    platform::releaseFreedMemorySoon();
}

// For closings that start here, such as Escape, a press outside or a change of the screens: the
// owner is told, whereas a plain hide reports nothing. If two such events follow each other, the
// second finds the ring closed and reports nothing.
void OrbitController::closeItself()
{
    if (!isOpen_)
        return;
    hide();
    if (env_.closedItself)
        env_.closedItself(this);
}

void OrbitController::install()
{
    // With a window already built or a timer already waiting there is nothing to schedule, so
    // repeated calls start only one timer.
    if (panel_ || prepare_ || !env_.schedule)
        return;
    QPointer<OrbitController> self(this);
    prepare_ = env_.schedule(prepareMs, [self] {
        if (!self)
            return;
        self->prepare_.reset();
        self->prepare();
    });
}

void OrbitController::prepare()
{
    if (panel_)
        return;
    // The scene and the native window are what the first open would otherwise wait for; the
    // window stays unmapped until then.
    refresh();
    makePanel();
    // Its size as on the main screen, so that what is drawn ahead is what the first open shows.
    const QList<Screen> screens = env_.screens ? env_.screens() : QList<Screen>();
    const int main = env_.mainScreen ? env_.mainScreen() : -1;
    if (main >= 0 && main < screens.size())
        panel_->setFrame(OrbitGeometry::panelFrame(model_.diameter(), screens[main].visible.center(), screens[main].visible));
    applyShape();
    // Asking for the id makes Qt create the native window without showing it.
    panel_->winId();
    OutsideClick::prepare();
    panel_->warmPointer();
    panel_->warmPaint();
}

void OrbitController::uninstall()
{
    // This comes first because it may start the fade timer that is cancelled next; once the window
    // is deleted, that timer has nothing left to unmap.
    hide();
    if (fadeOut_ && env_.cancel)
        env_.cancel(*fadeOut_);
    fadeOut_.reset();
    if (prepare_ && env_.cancel)
        env_.cancel(*prepare_);
    prepare_.reset();
    if (panel_) {
        panel_->hide();
        delete panel_;  // the view goes with its scene
    }
    panel_ = nullptr;
    view_ = nullptr;
}

SurfacePanel* OrbitController::makePanel()
{
    QPointer<OrbitController> self(this);
    model_.onSlotHover = [self](int index, bool inside) {
        if (self)
            self->slotHover(index, inside);
    };
    model_.onOffDisc = [self] {
        if (self)
            self->closeItself();
    };
    ViewContext context;
    // Tiles get the model's own hover state, the object whose tipChanged signal observe connects
    // to pointTip. That is how a tile's tip reaches the bubble.
    context.tileHover = model_.hover();
    context.folderHost = FolderHost::orbit;
    panel_ = new SurfacePanel(QRect(0, 0, 100, 100), false, context);
    panel_->setObjectName(QStringLiteral("orbit"));
    panel_->setLevel(SurfacePanel::Level::popUpMenu);
    panel_->setBehaviour({true, true});
    panel_->view()->setMinimumSize(1, 1);
    panel_->view()->setMouseTracking(true);
    view_ = new OrbitView(&model_);
    FolderHostEnvironment::set(static_cast<QGraphicsItem*>(view_), FolderHost::orbit);
    panel_->scene()->addItem(view_);
    return panel_;
}

void OrbitController::applyShape()
{
    if (!panel_)
        return;
    // Without a compositor the window is cut to the disc.
    QPainterPath disc;
    disc.addEllipse(OrbitGeometry::Metrics::of(model_.diameter()).discRect());
    panel_->setShape(disc);
}

void OrbitController::arm()
{
    armed_ = true;
    QPointer<OrbitController> self(this);
    EscapeKey::arm(this, [self] {
        if (!self)
            return;
        FolderState& folders = FolderState::shared();
        if (!folders.address(FolderHost::orbit))
            self->closeItself();
        else if (folders.host() == FolderHost::orbit)
            folders.close();  // the first Escape leaves the folder, the next closes the ring
    });
    if (panel_) {
        outsideClick_ = std::make_unique<OutsideClick>(panel_, [self] {
            if (self)
                self->closeItself();
        });
    }
    if (!scrollMonitor_) {
        // The filter sits on the application and so sees the events of all its windows;
        // eventFilter picks out the ring's.
        qApp->installEventFilter(this);
        scrollMonitor_ = true;
    }
}

void OrbitController::disarm()
{
    armed_ = false;
    EscapeKey::disarm(this);
    if (outsideClick_)
        outsideClick_->stop();
    outsideClick_.reset();
    if (scrollMonitor_) {
        qApp->removeEventFilter(this);
        scrollMonitor_ = false;
    }
    model_.hover()->clear();
}

bool OrbitController::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested first, as this runs for every event while the ring is open. Comparing
    // with the viewport keeps wheel turns over other windows from flipping pages here.
    if (event->type() == QEvent::Wheel && isOpen_ && panel_ && watched == panel_->view()->viewport())
        PageFlip::handle(*static_cast<QWheelEvent*>(event));
    return false;  // passed on unchanged
}

// Connects once, on the first open, and stays connected while the ring is closed; the handlers
// then return early. The queued ones run after the emitting call has finished, so refresh reads
// the store once the change is complete.
void OrbitController::observe()
{
    if (observing_)
        return;
    observing_ = true;
    TileStore& store = TileStore::shared();
    DeckSettings& settings = DeckSettings::shared();
    const auto queued = Qt::QueuedConnection;
    auto& c = cancellables_;
    c.append(connect(&store, &TileStore::pagesChanged, this, &OrbitController::deckChanged, queued));
    c.append(connect(&store, &TileStore::currentPageChanged, this, &OrbitController::deckChanged, queued));
    c.append(connect(&store, &TileStore::pageNamesChanged, this, &OrbitController::deckChanged, queued));
    c.append(connect(&FolderState::shared(), &FolderState::openChanged, this, &OrbitController::deckChanged, queued));
    c.append(connect(&settings, &DeckSettings::orbitSizeChanged, this, &OrbitController::sizeChanged, queued));
    c.append(connect(&settings, &DeckSettings::gridColumnsChanged, this, &OrbitController::sizeChanged, queued));
    c.append(connect(&settings, &DeckSettings::gridRowsChanged, this, &OrbitController::sizeChanged, queued));
    // A change of the screens or of the current desktop closes the ring.
    auto watchScreen = [this](QScreen* screen) {
        cancellables_.append(connect(screen, &QScreen::geometryChanged, this, &OrbitController::closeItself));
    };
    // A screen added later needs a geometry watch of its own, because the loop below covers only
    // those present now.
    c.append(connect(qApp, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* screen) {
        watchScreen(screen);
        closeItself();
    }));
    c.append(connect(qApp, &QGuiApplication::screenRemoved, this, &OrbitController::closeItself));
    c.append(connect(qApp, &QGuiApplication::primaryScreenChanged, this, &OrbitController::closeItself));
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    platform::DesktopPicture& desktop = platform::service<platform::DesktopPicture>();
    c.append(connect(&desktop, &platform::DesktopPicture::desktopSwitched, this, &OrbitController::closeItself));
    desktop.watchDesktopSwitches();
    // The tip is read when the queued call arrives, not when the signal was sent, so a tip
    // replaced in between is not shown.
    c.append(connect(model_.hover(), &TileHoverState::tipChanged, this, [this] { pointTip(model_.hover()->tip()); }, queued));
}

// After a change a slot may hold another tile or none, so the hover and its bubble are dropped
// before the model is refilled. A closed ring can skip this because open refreshes anyway.
void OrbitController::deckChanged()
{
    if (!isOpen_)
        return;
    model_.setHovered(std::nullopt);
    bubble_.hide();
    refresh();
}

void OrbitController::refresh()
{
    const TileStore& store = TileStore::shared();
    const DeckSettings& settings = DeckSettings::shared();
    const int p = store.currentPage();
    const Pages& pages = store.pages();
    const Page tiles = p >= 0 && p < pages.size() ? pages[p] : Page();
    model_.setDiameter(OrbitGeometry::diameter(settings.orbitSize()));
    // The ring has as many places as the grid has cells: 4 columns and 3 rows give 12, for a page
    // and for a folder alike.
    const int count = settings.gridColumns() * settings.gridRows();
    // A folder opened in the ring takes the places of the page's tiles. Without one the folder
    // name has to be cleared, or the name of the last folder would stay.
    if (const auto folder = FolderState::shared().folder(FolderHost::orbit)) {
        const QList<Tile> children = folder->tile.action ? folder->tile.action->tiles : QList<Tile>();
        model_.setSlots(OrbitModel::folderSlots(children, folder->address, count));
        model_.setFolderName(FolderBarView::name(folder->tile));
    } else {
        model_.setSlots(OrbitModel::pageSlots(tiles, p, count));
        model_.setFolderName(std::nullopt);
    }
    model_.setPage(p);
    model_.setPageCount(int(pages.size()));
    model_.setPageName(store.pageName(p));
}

// Remains true during the fade after hide, which is why callers test isOpen_ as well.
bool OrbitController::panelOnScreen() const
{
    return panel_ && panel_->isVisible();
}

void OrbitController::sizeChanged()
{
    if (!isOpen_ || !panelOnScreen())
        return;
    // Taken before the frame changes, so the ring is resized around the place where it stands. If
    // no screen is found under that centre, the former visible area stays in use.
    const QPointF centre = panel_->frame().center();
    model_.setHovered(std::nullopt);
    bubble_.hide();
    refresh();
    if (const std::optional<Screen> screen = screenAt(centre))
        visible_ = screen->visible;
    panel_->setFrame(OrbitGeometry::panelFrame(model_.diameter(), centre, visible_));
    applyShape();
    panel_->update();
}

// --- The bubble ------------------------------------------------------------------------------

void OrbitController::slotHover(int index, bool inside)
{
    if (!inside) {
        // A late leave of the tile the pointer came from keeps the new tile's bubble.
        if (model_.hovered() == index) {
            model_.setHovered(std::nullopt);
            bubble_.hide();
        }
        return;
    }
    model_.setHovered(index);
    const QList<OrbitSlot>& positions = model_.slotList();
    if (index >= 0 && index < positions.size() && positions[index])
        showNameBubble(*positions[index], index);
}

void OrbitController::showNameBubble(const PageEntry& entry, int slot)
{
    if (!isOpen_ || !panelOnScreen())
        return;
    const QPointF centre = panel_->frame().center();
    const double diameter = model_.diameter();
    const int n = int(model_.slotList().size());
    const QRectF visible = visible_;
    // The position depends on the bubble's size, so it is computed in a callback that receives the
    // size. The callback captures locals by reference and must not be kept beyond this call.
    bubble_.show(entry.name, entry.shortcut, [&](QSizeF size) {
        return OrbitGeometry::nameBubbleFrame(diameter, centre, slot, n, size, visible).topLeft();
    });
}

void OrbitController::pointTip(const std::optional<TileHoverState::Tip>& tip)
{
    if (tip && isOpen_ && panelOnScreen()) {
        if (const auto* point = std::get_if<QPointF>(&tip->anchor)) {
            const QRectF panel = panel_->frame();
            const QPointF anchor = *point;
            const QRectF visible = visible_;
            bubble_.show(tip->text, std::nullopt, [&](QSizeF size) {
                return OrbitGeometry::tipFrame(panel, anchor, size, visible).topLeft();
            });
            return;
        }
    }
    // Reached when there is no tip, when its anchor is not a point, or when the ring is closed.
    // Names and tips share one bubble, so it stays up while a slot is hovered.
    if (!model_.hovered())
        bubble_.hide();
}

// --- The share picture -----------------------------------------------------------------------

std::optional<ShareShot> OrbitController::shareShot()
{
    refresh();
    const std::optional<Screen> screen = screenAt(env_.pointer ? env_.pointer() : QPointF());
    if (!screen)
        return std::nullopt;
    // The copy holds the state of this moment, so a view made later shows the same ring even if
    // the live model has moved on.
    auto copy = std::make_shared<OrbitModel>();
    copy->copyShownState(model_);
    // Centred on the screen under the pointer, wherever the ring itself stands, and no open window
    // is needed.
    const QRectF frame = OrbitGeometry::panelFrame(copy->diameter(), screen->visible.center(), screen->visible);
    ShareShot shot;
    shot.makeView = [copy]() -> QGraphicsItem* {
        // Each view owns a model of its own, so it outlives the shot.
        auto* model = new OrbitModel;
        model->copyShownState(*copy);
        auto* view = new OrbitView(model);
        model->setParent(view);
        return view;
    };
    shot.size = frame.size();
    shot.frame = frame;
    shot.screen = screen->screen;
    shot.margin = 48;
    return shot;
}

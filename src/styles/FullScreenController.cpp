/*
 * Runs the full-screen deck: it puts a panel over the screen under the pointer, feeds its model
 * and turns keys into moves and activations. show() fills the model, builds or reuses the panel,
 * starts the backdrop blur on a worker and asks for the keyboard; hide() starts the fade, and
 * orderOut() takes the window away once it is done. The model is the shared state: refresh() and
 * folderChanged() copy the tile store, settings and folder state into it, and move(), escape() and
 * runSelection() work on what it holds. Timers, grabs and blurs can finish late, so their
 * callbacks check that the controller, the view or the job is still the one they were started for.
 */
#include "styles/FullScreenController.h"

#include "deck/DeckScene.h"
#include "deck/FolderState.h"
#include "deck/ScreenSpace.h"
#include "deck/TileActivation.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/DesktopPicture.h"
#include "platform/MemoryRelease.h"
#include "platform/ScreenGrab.h"
#include "platform/Services.h"
#include "platform/WindowLevels.h"
#include "styles/FullScreenViews.h"
#include "styles/SurfacePanel.h"
#include "styles/SurfaceServices.h"

#include <QApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

using FullScreenNav::Move;

// Binds the real pointer, screens, timers, grabs and activation. The class reaches these through
// the Environment and checks each one before calling it, so an Environment made elsewhere may
// leave some empty.
FullScreenController::Environment FullScreenController::defaultEnvironment()
{
    Environment env;
    env.pointer = &SurfaceScreens::pointer;
    // Each frame goes through ScreenSpace::fromQt, while the QScreen itself is kept for its pixel
    // ratio and for the grabs.
    env.screens = [] {
        QList<Screen> out;
        for (QScreen* screen : QGuiApplication::screens())
            out.append({ScreenSpace::fromQt(screen->geometry()), screen});
        return out;
    };
    env.mainScreen = &SurfaceScreens::primaryIndex;
    const SurfaceTimers::Scheduler timers = SurfaceTimers::mainThread();
    env.schedule = timers.schedule;
    env.cancel = timers.cancel;
    env.grab = [](const Screen& screen) { return platform::grabScreen(screen.screen); };
    env.prepareGrab = [](const Screen& screen) { platform::prepareScreenGrab(screen.screen); };
    env.releaseGrab = &platform::releaseScreenGrab;
    env.activate = [](const TileAddress& address) { TileActivation::activate(address, FolderHost::fullScreen); };
    return env;
}

// Decides whether a key steers the surface or is left to the widget that has the focus. Shift+Left
// is owned and Ctrl+Left is not; while an input method composes, none is, since Return and the
// arrows then belong to its candidates.
bool FullScreenController::ownsKey(int key, Qt::KeyboardModifiers modifiers, bool composing)
{
    // Shift and the keypad flag do not matter; the others are shortcuts of someone else.
    if (composing || (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

FullScreenController& FullScreenController::shared()
{
    // Allocated on first use and not deleted here, so the destructor does not run for it at exit;
    // giving back the panel and the grab early is the work of uninstall().
    static FullScreenController* controller = new FullScreenController;
    return *controller;
}

FullScreenController::FullScreenController(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment))
{
}

FullScreenController::~FullScreenController()
{
    // Comes first, while the members it uses are alive: it hides the panel, cancels the timers and
    // deletes the window.
    uninstall();
    for (const QMetaObject::Connection& c : std::as_const(cancellables_))
        disconnect(c);
}

std::optional<FullScreenController::Screen> FullScreenController::screenAt(const QPointF& point) const
{
    // Without the environment's functions the search gets an empty list and the index -1. Callers
    // must expect an empty result: show() then leaves everything as it was.
    return SurfaceScreens::screenUnder(point, env_.screens ? env_.screens() : QList<Screen>(),
                                       env_.mainScreen ? env_.mainScreen() : -1);
}

// --- Showing and hiding ----------------------------------------------------------------------

void FullScreenController::show()
{
    const QPointF at = env_.pointer ? env_.pointer() : QPointF();
    if (isOpen_)
        return;
    const std::optional<Screen> screen = screenAt(at);
    if (!screen)
        return;
    // A panel still fading out stays on screen and is shown again.
    if (fadeOut_ && env_.cancel)
        env_.cancel(*fadeOut_);
    fadeOut_.reset();
    // The deck is watched from the first show on. refresh() below reads its present state, so
    // changes made earlier need no replay.
    observe();
    model_.startOver();
    refresh();

    SurfacePanel* panel = panel_ ? panel_.data() : makePanel();
    // The backdrop is the screen as it is before the panel covers it; a panel still fading on
    // the same screen keeps the picture it has.
    const bool sameScreen = openScreen_ && openScreen_->frame == screen->frame;
    QFuture<FullScreenController::Backdrop> blurred;
    if (env_.grab && !(panel->isVisible() && sameScreen)) {
        // The blur (and its scaling to the screen) runs beside the rest of the work of showing,
        // on a worker.
        const qreal ratio = screen->screen ? screen->screen->devicePixelRatio() : 1.0;
        // The target is in device pixels: a frame of 1920×1080 at a ratio of 1.5 gives 2880×1620.
        const QSize pixels = (screen->frame.size() * ratio).toSize();
        // The capture calls env_.grab here, on the calling thread and before the panel is shown or
        // raised; the blur and the scaling are what runs on the worker. Taking the grab after
        // show() could put the panel into its own backdrop.
        blurred = QtConcurrent::run([grab = env_.grab(*screen), pixels] {
            Backdrop made;
            made.blurred = FullScreenVeil::blurredBackdrop(grab);
            made.scaled = FullScreenVeil::scaledUp(made.blurred, pixels);
            return made;
        });
    }
    // Set after sameScreen was worked out, which compares with the screen of the previous show.
    openScreen_ = screen;
    panel->setFrame(screen->frame);
    view_->setSize(screen->frame.size());
    panel->setClickThrough(false);
    platform::WindowLevels& levels = platform::service<platform::WindowLevels>();
    // winId() creates the native window if there is none yet, so the level can be set before the
    // window is first shown.
    levels.setFullScreen(quint64(panel->winId()));
    if (!panel->isVisible())
        panel->show();
    panel->raise();
    panel->activateWindow();

    if (blurred.isValid()) {
        if (panel->isTranslucent()) {
            // The window fades in from clear: it stays clear until the blur is in, without
            // holding up the main thread meanwhile.
            backdropPending_ = true;
            // Each blur gets a number. A newer show or orderOut() raises the counter, and a result
            // whose number no longer matches is dropped: if job 4 ends when the counter is at 5,
            // its picture is ignored.
            const int job = ++backdropJob_;
            auto* watcher = new QFutureWatcher<Backdrop>(this);
            connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, job] {
                // Comes before the check, so that the watcher of a dropped job is freed too.
                watcher->deleteLater();
                if (job != backdropJob_ || !view_)
                    return;
                backdropPending_ = false;
                Backdrop made = watcher->result();
                view_->setBlurredBackdrop(made.blurred, std::move(made.scaled));
                // The view's fade went on while the window was held at 0, so the window now takes
                // the opacity the fade has reached.
                if (panel_)
                    panel_->setWindowOpacity(view_->contentOpacity());
            });
            // The future is set after the connection, so a blur that is already finished is still
            // reported.
            watcher->setFuture(blurred);
        } else {
            // result() blocks until the worker is done. Without translucency the window cannot
            // wait unseen, so the wait happens here.
            Backdrop made = blurred.result();  // before the first frame is painted
            view_->setBlurredBackdrop(made.blurred, std::move(made.scaled));
        }
    }
    isOpen_ = true;
    composing_ = false;
    // A panel shown again during its fade may still have the focus, and then no focus change would
    // come to set this. Otherwise focusMoved() sets it when the keyboard arrives.
    keyed_ = QGuiApplication::focusWindow() && QGuiApplication::focusWindow() == panel->windowHandle();
    // Counted up on every show, so the model sees a new value each time, even if the rest of its
    // state is unchanged.
    model_.setFocusTick(model_.focusTick() + 1);
    model_.setShown(true);  // the view fades in by itself
    if (!panel->isTranslucent())
        view_->finishTransitions();
    arm();
    activatePanel(activateAttempts);
}

// Asks for the keyboard and plans the next try itself, until the panel has the focus, the surface
// closes or the tries run out. With attemptsLeft at 3 there are up to three requests,
// activateRetryMs apart.
void FullScreenController::activatePanel(int attemptsLeft)
{
    // The timer that led here has fired, so its token must not be kept for a later cancel.
    activateRetry_.reset();
    if (!isOpen_ || !panel_)
        return;
    QWindow* window = panel_->windowHandle();
    if (window && QGuiApplication::focusWindow() == window)
        return;
    // Asked as the user's own action, since a hot key or a menu brought it here; until the
    // window manager has taken the new window on (or while it has not given the keyboard yet)
    // the request is made again shortly.
    platform::WindowLevels& levels = platform::service<platform::WindowLevels>();
    const quint64 id = quint64(panel_->winId());
    if (levels.activate(id))
        levels.setFullScreen(id);
    if (attemptsLeft <= 1 || !env_.schedule)
        return;
    QPointer<FullScreenController> self(this);
    activateRetry_ = env_.schedule(activateRetryMs, [self, attemptsLeft] {
        if (self)
            self->activatePanel(attemptsLeft - 1);
    });
}

void FullScreenController::hide()
{
    if (!isOpen_)
        return;
    // Cleared before anything else, so that a hide() set off by the steps below, such as one from
    // a focus change, returns at once.
    isOpen_ = false;
    disarm();
    // The folder state is shared with other hosts; a folder open in one of those is left alone.
    if (FolderState::shared().host() == FolderHost::fullScreen)
        FolderState::shared().close();
    if (!panel_)
        return;
    // The window stays on screen while it fades, and clicks should already reach what lies under
    // it.
    panel_->setClickThrough(true);
    model_.setShown(false);
    if (!panel_->isTranslucent()) {
        // Without a compositor there is nothing to fade: the window goes at once.
        view_->finishTransitions();
        orderOut();
        return;
    }
    QPointer<FullScreenController> self(this);
    if (env_.schedule) {
        // The token is kept so that a show() during the fade can cancel the timer; otherwise it
        // would take away the panel that was just shown again.
        fadeOut_ = env_.schedule(orderOutMs, [self] {
            if (!self)
                return;
            self->fadeOut_.reset();
            self->orderOut();
        });
    }
}

void FullScreenController::orderOut()
{
    if (panel_)
        panel_->hide();
    ++backdropJob_;  // a blur still being made is not wanted any more
    backdropPending_ = false;
    // The backdrop is a screenful of pixels, grabbed afresh on every show.
    if (view_)
        view_->setBlurredBackdrop(QImage());
    platform::releaseFreedMemorySoon();
}

void FullScreenController::install()
{
    // Does nothing when a panel exists or a preparation is already planned. Without a scheduler
    // the panel is built by the first show() instead.
    if (panel_ || prepare_ || !env_.schedule)
        return;
    QPointer<FullScreenController> self(this);
    prepare_ = env_.schedule(prepareMs, [self] {
        if (!self)
            return;
        self->prepare_.reset();
        self->prepare();
    });
}

void FullScreenController::prepare()
{
    // A show() may have come before the timer and built the panel. Going on would replace panel_
    // and reset a model that is in use.
    if (panel_)
        return;
    // The cards and the native window are what the first show would otherwise wait for, laid
    // out for the main screen; the window stays unmapped until then.
    model_.startOver();
    refresh();
    makePanel();
    const QList<Screen> screens = env_.screens ? env_.screens() : QList<Screen>();
    const int main = env_.mainScreen ? env_.mainScreen() : -1;
    if (main >= 0 && main < screens.size()) {
        panel_->setFrame(screens[main].frame);
        view_->setSize(screens[main].frame.size());
        if (env_.prepareGrab)
            env_.prepareGrab(screens[main]);
    }
    // Asking for the id makes Qt create the native window without showing it.
    panel_->winId();
    panel_->warmPointer();
    panel_->warmPaint();
}

void FullScreenController::uninstall()
{
    // Runs while the panel still exists, since disarm() has to take the event filters off it. The
    // fade timer it may start is cancelled right below, as the panel is deleted at once.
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
    // A blur that ends after this finds no view and drops its result.
    view_ = nullptr;
    openScreen_.reset();
    if (env_.releaseGrab)
        env_.releaseGrab();
}

// Builds the panel, its view and the callbacks between them, and stores both. It overwrites panel_
// without deleting, so callers must first make sure there is none, as show() and prepare() do.
SurfacePanel* FullScreenController::makePanel()
{
    QPointer<FullScreenController> self(this);
    model_.onVeilClick = [self] {
        if (self)
            self->hide();
    };
    model_.onFolderClose = [] {
        if (FolderState::shared().host() == FolderHost::fullScreen)
            FolderState::shared().close();
    };
    ViewContext context;
    context.folderHost = FolderHost::fullScreen;
    // The rectangle is a placeholder; the callers set the frame of a real screen afterwards.
    panel_ = new SurfacePanel(QRect(0, 0, 100, 100), true, context);
    panel_->setObjectName(QStringLiteral("fullScreen"));
    panel_->setLevel(SurfacePanel::Level::popUpMenu);
    panel_->setBehaviour({true, true});
    panel_->view()->setMinimumSize(1, 1);
    panel_->view()->setMouseTracking(true);
    // Takes the same path as a click on the veil, so both close the surface in the same way.
    panel_->setOnBareScrollClick([self] {
        if (self && self->model_.onVeilClick)
            self->model_.onVeilClick();
    });
    view_ = new FullScreenView(&model_);
    if (panel_->isTranslucent()) {
        QPointer<SurfacePanel> panel(panel_);
        // While a blur is pending the window is held at 0 whatever the view's fade reports.
        // Without this the window would fade in before its backdrop is there.
        view_->setWindowFade([this, panel](double opacity) {
            if (panel)
                panel->setWindowOpacity(backdropPending_ ? 0.0 : opacity);
        });
    }
    FolderHostEnvironment::set(static_cast<QGraphicsItem*>(view_), FolderHost::fullScreen);
    panel_->scene()->addItem(view_);
    return panel_;
}

// --- The keyboard ----------------------------------------------------------------------------

void FullScreenController::arm()
{
    // Keys go to whichever widget has the focus, so the filter sits on both the panel's view and
    // the search field. show() and disarm() keep the pairs balanced: each opening connects the
    // focus watch once.
    armed_ = true;
    if (panel_) {
        panel_->view()->installEventFilter(this);
        view_->searchField()->installEventFilter(this);
    }
    resignObserver_ = connect(qApp, &QGuiApplication::focusWindowChanged, this, &FullScreenController::focusMoved);
}

void FullScreenController::disarm()
{
    armed_ = false;
    keyed_ = false;
    // A retry left over could fire after the next show(), when isOpen_ is true again, and run
    // beside that show's own tries.
    if (activateRetry_ && env_.cancel)
        env_.cancel(*activateRetry_);
    activateRetry_.reset();
    if (panel_) {
        panel_->view()->removeEventFilter(this);
        view_->searchField()->removeEventFilter(this);
    }
    disconnect(resignObserver_);
}

// Closes the surface when the keyboard goes elsewhere. `now` is null when no window of this
// application has the focus; that counts as a loss too, unless a popup is open.
void FullScreenController::focusMoved(QWindow* now)
{
    if (!isOpen_ || !panel_)
        return;
    if (now && now == panel_->windowHandle()) {
        keyed_ = true;
        return;
    }
    if (!keyed_)
        return;  // it never had the keyboard: nothing was lost
    // A tile's menu or an input method's window over the panel keeps it open.
    if (now && (now->type() == Qt::Popup || now->type() == Qt::ToolTip))
        return;
    // Catches an open popup widget even when the focus window reported is another one or null.
    if (QApplication::activePopupWidget())
        return;
    hide();
}

bool FullScreenController::eventFilter(QObject* watched, QEvent* event)
{
    // Watched, not consumed: returning false lets the event go on to the field. A preedit text
    // that is not empty means a composition is under way, which makes ownsKey() refuse all keys
    // until it ends.
    if (event->type() == QEvent::InputMethod) {
        composing_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
        return false;
    }
    // A key that handleKey() takes stops here, and any other goes on to the widget, so typing
    // still reaches the search field while the arrows move the selection.
    if (event->type() == QEvent::KeyPress && panel_
        && (watched == panel_->view() || (view_ && watched == view_->searchField())))
        return handleKey(static_cast<QKeyEvent*>(event));
    return QObject::eventFilter(watched, event);
}

bool FullScreenController::handleKey(QKeyEvent* event)
{
    if (!isOpen_ || !ownsKey(event->key(), event->modifiers(), composing_))
        return false;
    // These cases must match the list in ownsKey(): a key added in one place alone stays
    // unhandled.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        runSelection();
        break;
    case Qt::Key_Escape:
        escape();
        break;
    case Qt::Key_Left:
        move(Move::left);
        break;
    case Qt::Key_Right:
        move(Move::right);
        break;
    case Qt::Key_Up:
        move(Move::up);
        break;
    case Qt::Key_Down:
        move(Move::down);
        break;
    default:
        return false;
    }
    return true;
}

// Goes back one level per press: an open folder closes first, then a query is cleared together
// with the page selection, and with neither left the surface hides. With a folder open over a
// query, three presses are needed, unless closing the folder changes the query.
void FullScreenController::escape()
{
    if (!model_.openFolder()) {
        if (!model_.query().isEmpty()) {
            model_.setQuery(QString());
            model_.setSelectedPage(std::nullopt);
        } else {
            hide();
        }
        return;
    }
    if (FolderState::shared().host() == FolderHost::fullScreen)
        FolderState::shared().close();  // the model follows the folder state
}

namespace {

// One step in a flat list of `count` items in rows of `columns`. A selection outside the list
// (the list shrank since it was made) counts as none.
std::optional<int> listStep(std::optional<int> selection, int count, int columns, Move direction)
{
    if (count <= 0)
        return std::nullopt;
    // With no valid selection the first key lands on item 0, whatever its direction.
    if (!selection || *selection < 0 || *selection >= count)
        return 0;
    const int i = *selection;
    // At least one column, which keeps the divisions below from dividing by zero.
    const int c = std::max(columns, 1);
    switch (direction) {
    // Left and right follow the flat order across row ends and stop at the ends of the list: with
    // 4 columns, right from 3 gives 4, the start of the next row.
    case Move::left:
        return std::max(i - 1, 0);
    case Move::right:
        return std::min(i + 1, count - 1);
    case Move::up:
        return i - c >= 0 ? i - c : i;
    case Move::down:
        if (i + c < count)
            return i + c;
        // Nothing lies straight below. With 10 items in 4 columns, down from 7 goes to 9, the last
        // item, because row 1 is above the last row 2; from 9 it stays.
        return i / c < (count - 1) / c ? count - 1 : i;
    }
    return i;
}

// The children a folder shows: no more than the grid holds.
int shownChildren(const FullScreenModel& model, const TileAddress& folder)
{
    // Addresses the folder tile itself, without a child index.
    const Tile tile = model.tile(TileAddress{folder.page, folder.index, std::nullopt});
    const int children = tile.isFolder() ? int(tile.action->tiles.size()) : 0;
    // A 4×3 grid shows 12 children of a folder that has 15, so neither a move nor Return can reach
    // the three that are not shown.
    return std::max(0, std::min(model.columns() * model.rows(), children));
}

}  // namespace

void FullScreenController::move(Move direction)
{
    // An open folder comes before a search, and a search before the pages. runSelection() tests in
    // the same order, so Return runs the selection that the arrows move.
    if (const std::optional<TileAddress> folder = model_.openFolder()) {
        model_.setSelectedInFolder(listStep(model_.selectedInFolder(), shownChildren(model_, *folder), model_.columns(), direction));
        return;
    }
    if (model_.searching()) {
        const int m = int(model_.results().size());
        const double width = (panel_ ? panel_->width() : 0) - resultInset;
        model_.setSelectedResult(listStep(model_.selectedResult(), m, FullScreenLayout::resultColumns(m, width), direction));
        return;
    }
    const int c = model_.columns();
    const int r = model_.rows();
    const int pageCount = int(model_.pages().size());
    if (c <= 0 || r <= 0 || pageCount == 0)
        return;
    const std::optional<TileAddress>& selected = model_.selectedPage();
    // A slot on a page that is gone, or past a grid that shrank, counts as no selection.
    const bool fits = selected && selected->page >= 0 && selected->page < pageCount && selected->index >= 0
                      && selected->index < c * r;
    // The first key only places the selection, on slot 0 of the current page, and does not step
    // further. The clamp covers pages that went away: current page 5 with 3 pages left gives page
    // 2.
    if (!fits) {
        model_.setSelectedPage(TileAddress{std::clamp(model_.currentPage(), 0, pageCount - 1), 0, std::nullopt});
        return;
    }
    int page = selected->page;
    int slot = selected->index;
    // Slots count row by row: with 4 columns, slot 6 is column 2 of row 1.
    const int column = slot % c;
    const int row = slot / c;
    switch (direction) {
    // From the first column it goes to the last column of the same row on the previous page: with
    // 4 columns, slot 4 on page 1 leads to slot 7 on page 0. On the first page it stays.
    case Move::left:
        if (column > 0)
            --slot;
        else if (page > 0)
            --page, slot = row * c + c - 1;
        break;
    // The mirror of left: slot 7 on page 0 leads to slot 4 on page 1, and the last page does not
    // wrap round to the first.
    case Move::right:
        if (column < c - 1)
            ++slot;
        else if (page < pageCount - 1)
            ++page, slot = row * c;
        break;
    // Up and down stay on the page and stop at its first and last row.
    case Move::up:
        if (row > 0)
            slot -= c;
        break;
    case Move::down:
        if (row < r - 1)
            slot += c;
        break;
    }
    model_.setSelectedPage(TileAddress{page, slot, std::nullopt});
}

void FullScreenController::runSelection()
{
    std::optional<TileAddress> at;
    if (const std::optional<TileAddress> folder = model_.openFolder()) {
        // The selection may be older than the folder's present contents, so it is checked against
        // the children shown now before it becomes an address.
        const std::optional<int> j = model_.selectedInFolder();
        if (j && *j >= 0 && *j < shownChildren(model_, *folder))
            at = TileAddress{folder->page, folder->index, *j};
    } else if (model_.searching()) {
        const std::optional<int> i = model_.selectedResult();
        if (i && *i >= 0 && *i < model_.results().size())
            at = model_.results()[*i];
    } else if (const std::optional<TileAddress>& selected = model_.selectedPage()) {
        // Only a slot the cards show: one past a grid that shrank is not run unseen.
        if (selected->index >= 0 && selected->index < model_.columns() * model_.rows())
            at = selected;
    }
    if (!at || model_.tile(*at).isEmpty())
        return;  // an empty slot is not edited from the keyboard
    if (env_.activate)
        env_.activate(*at);
}

// --- The deck --------------------------------------------------------------------------------

void FullScreenController::observe()
{
    // The connections are made once and outlast hide() and uninstall(). That is why deckChanged()
    // and hide() check isOpen_ themselves.
    if (observing_)
        return;
    observing_ = true;
    TileStore& store = TileStore::shared();
    DeckSettings& settings = DeckSettings::shared();
    // Queued, so the handlers run from the event loop, after the code that made the change has
    // finished. The model therefore lags a little: after a folder is closed, model_.openFolder()
    // keeps its value until folderChanged() has run.
    const auto queued = Qt::QueuedConnection;
    auto& c = cancellables_;
    c.append(connect(&store, &TileStore::pagesChanged, this, &FullScreenController::deckChanged, queued));
    c.append(connect(&store, &TileStore::currentPageChanged, this, &FullScreenController::deckChanged, queued));
    c.append(connect(&store, &TileStore::pageNamesChanged, this, &FullScreenController::deckChanged, queued));
    c.append(connect(&settings, &DeckSettings::gridColumnsChanged, this, &FullScreenController::deckChanged, queued));
    c.append(connect(&settings, &DeckSettings::gridRowsChanged, this, &FullScreenController::deckChanged, queued));
    c.append(connect(&FolderState::shared(), &FolderState::openChanged, this, &FullScreenController::folderChanged, queued));
    model_.onSearchChange = [] {
        // Typing leaves the folder.
        FolderState& folders = FolderState::shared();
        if (folders.address(FolderHost::fullScreen) && folders.host() == FolderHost::fullScreen)
            folders.close();
    };
    // A change of the screens or of the current desktop closes the surface.
    auto watchScreen = [this](QScreen* screen) {
        cancellables_.append(connect(screen, &QScreen::geometryChanged, this, &FullScreenController::hide));
    };
    // A screen that comes later needs its own geometry watch; the loop below covers those present
    // now.
    c.append(connect(qApp, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* screen) {
        watchScreen(screen);
        hide();
    }));
    c.append(connect(qApp, &QGuiApplication::screenRemoved, this, &FullScreenController::hide));
    c.append(connect(qApp, &QGuiApplication::primaryScreenChanged, this, &FullScreenController::hide));
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    platform::DesktopPicture& desktop = platform::service<platform::DesktopPicture>();
    c.append(connect(&desktop, &platform::DesktopPicture::desktopSwitched, this, &FullScreenController::hide));
    desktop.watchDesktopSwitches();
}

void FullScreenController::deckChanged()
{
    // Changes while closed can be skipped, because show() and shareShot() refresh the model
    // themselves.
    if (isOpen_)
        refresh();
}

void FullScreenController::folderChanged()
{
    std::optional<TileAddress> open;
    if (const auto folder = FolderState::shared().folder(FolderHost::fullScreen))
        open = folder->address;
    // The selected number counts the children of one folder. Kept for another, child 3 would point
    // at a different tile. The comparison must come before setOpenFolder(), which overwrites the
    // old address.
    if (open != model_.openFolder())
        model_.setSelectedInFolder(std::nullopt);
    model_.setOpenFolder(open);
}

void FullScreenController::refresh()
{
    const TileStore& store = TileStore::shared();
    const DeckSettings& settings = DeckSettings::shared();
    const Pages& pages = store.pages();
    const PageNames& stored = store.pageNames();
    QStringList names;
    names.reserve(pages.size());
    for (int p = 0; p < pages.size(); ++p) {
        // The stored names may be fewer than the pages or have gaps; such a page is named by its
        // position, so index 2 becomes "Page 3".
        if (p < stored.size() && stored[p])
            names.append(*stored[p]);
        else
            names.append(QStringLiteral("Page ") + QString::number(p + 1));
    }
    model_.setPages(pages);
    model_.setNames(names);
    model_.setColumns(settings.gridColumns());
    model_.setRows(settings.gridRows());
    model_.setCurrentPage(store.currentPage());
    // Comes last, so that the results are worked out from the pages set above and not from
    // addresses of the old ones.
    model_.search();
}

// --- The share picture -----------------------------------------------------------------------

std::optional<ShareShot> FullScreenController::shareShot()
{
    // The model may be stale, since deck changes are ignored while the surface is closed.
    refresh();
    std::optional<Screen> screen;
    if (isOpen_ && panel_ && openScreen_)
        screen = openScreen_;
    else
        screen = screenAt(env_.pointer ? env_.pointer() : QPointF());
    if (!screen)
        return std::nullopt;
    // Values taken now, so that makeView can be called later without touching the controller or
    // its live model.
    struct Copy {
        Pages pages;
        QStringList names;
        int columns;
        int rows;
        int currentPage;
        std::optional<TileAddress> openFolder;
    };
    // The open folder belongs in the picture only while the surface is open.
    const Copy copy{model_.pages(),       model_.names(),       model_.columns(),
                    model_.rows(),        model_.currentPage(), isOpen_ ? model_.openFolder() : std::nullopt};
    const QSizeF size = screen->frame.size();
    ShareShot shot;
    shot.makeView = [copy, size]() -> QGraphicsItem* {
        // Each view owns a model of its own, so it outlives the shot; no query, no selection.
        auto* model = new FullScreenModel;
        model->setPages(copy.pages);
        model->setNames(copy.names);
        model->setColumns(copy.columns);
        model->setRows(copy.rows);
        model->setCurrentPage(copy.currentPage);
        model->setOpenFolder(copy.openFolder);
        model->setShown(true);
        auto* view = new FullScreenView(model);
        // The view needs the model in its constructor, so the model can be handed over to it only
        // now; it is then deleted together with the view.
        model->setParent(view);
        view->setSize(size);
        return view;
    };
    shot.size = size;
    shot.frame = screen->frame;
    shot.screen = screen->screen;
    shot.margin = 0;
    return shot;
}

/*
 * Keeps one frameless desktop window on screen, remembers its top-left corner, and switches it
 * between a full-size face and a small square chip. showPanel measures the deck, places a new
 * window and, on its first run, installs the app-wide filter and signal connections that drive it
 * later. Hover, two timers and the edit and summon states lead to expand or collapse; a third
 * timer delays the actual shrink. Later resizes go through setWindowFrame, which clamps a y-up
 * rectangle, converts it and saves it. The stored rectangle has the expanded size even while the
 * chip shows.
 */
#include "app/DesktopPanelController.h"

#include "deck/DealEngine.h"
#include "deck/DeckLayout.h"
#include "deck/DeckView.h"
#include "deck/EditModeState.h"
#include "deck/FolderState.h"
#include "deck/PageFlip.h"
#include "deck/PanelChromeState.h"
#include "deck/PanelRootView.h"
#include "deck/ScreenSpace.h"
#include "model/DeckSettings.h"
#include "model/StarterPage.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/UserDefaults.h"
#include "platform/WindowLevels.h"
#include "styles/StyleCoordinator.h"
#include "sync/DeckCommands.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>

// Adding content to the layout makes this window its parent, so deleting the window deletes the
// content too; content_ is only a way to reach it.
DesktopWindow::DesktopWindow(QWidget* content) : content_(content)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
                   | Qt::NoDropShadowWindowHint);
    // Together with the no-focus flag above, this lets orderFront show and raise the panel without
    // taking the keyboard from the window in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Pallavoro"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content_);
}

void DesktopWindow::setMovableByBackground(bool movable)
{
    movable_ = movable;
}

// Runs for user drags and for setGeometry calls that change the position; the controller answers
// the signal by storing the new corner.
void DesktopWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    emit moved();
}

void DesktopWindow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    emit hoverChanged(true);
}

void DesktopWindow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    emit hoverChanged(false);
}

void DesktopWindow::mousePressEvent(QMouseEvent* event)
{
    // Presses no tile or control took land here: the background moves the panel.
    if (event->button() == Qt::LeftButton && movable_ && windowHandle()) {
        // The window system runs the drag from here, so no mouse-move handling is needed; new
        // positions come back through moveEvent.
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// ---------------------------------------------------------------------------------------------

DesktopPanelController& DesktopPanelController::shared()
{
    // Built on first use and not deleted here. The stored callbacks call shared() again, so they
    // must not run until this initializer has returned.
    static DesktopPanelController* controller = [] {
        auto* made = new DesktopPanelController;
        DealEngine::shared().setSummonPanel([] { DesktopPanelController::shared().beginSummon(true); });
        DeckCommands::setPanelActions({[] { DesktopPanelController::rebuildPanel(); },
                                       [] { DesktopPanelController::shared().applyCompactChange(); }});
        return made;
    }();
    return *controller;
}

DesktopPanelController::DesktopPanelController(QObject* parent) : QObject(parent)
{
    // The first two timers fire once per start, while outsideCheckTimer_ keeps ticking until it is
    // stopped.
    collapseTimer_.setSingleShot(true);
    pendingShrink_.setSingleShot(true);
    setTiming(Timing{});
    connect(&collapseTimer_, &QTimer::timeout, this, &DesktopPanelController::collapse);
    connect(&outsideCheckTimer_, &QTimer::timeout, this, &DesktopPanelController::checkPointerOutside);
    // Second half of collapse: the window becomes a chip only after the chrome has had shrinkMs to
    // change. The state is checked again because the panel may have expanded or lost its window by
    // then.
    connect(&pendingShrink_, &QTimer::timeout, this, [this] {
        if (PanelChromeState::shared().isExpanded() || !window_)
            return;
        const double side = collapsedSide(DeckSettings::shared().tileSide());
        setWindowFrame(keepingTopLeft(windowFrame(), QSizeF(side, side)));
    });
}

// The application object may already be gone, hence the qApp test. The window is a top-level
// widget without a parent, so it has to be deleted here.
DesktopPanelController::~DesktopPanelController()
{
    if (monitorsInstalled_ && qApp)
        qApp->removeEventFilter(this);
    delete window_.data();
}

void DesktopPanelController::setTiming(const Timing& timing)
{
    collapseTimer_.setInterval(timing.collapseMs);
    pendingShrink_.setInterval(timing.shrinkMs);
    outsideCheckTimer_.setInterval(timing.outsideCheckMs);
}

// --- pure rules ------------------------------------------------------------------------------

bool DesktopPanelController::collapseAllowed(const CollapseInputs& in)
{
    // All five conditions must hold. An expanded compact panel collapses when idle, but one that
    // is being edited, dragged from or summoned stays open however long the pointer is away.
    return in.expanded && in.compact && !in.editing && !in.dragging && !in.summoned;
}

QRectF DesktopPanelController::clampedToScreen(const QRectF& frame, const QList<Screen>& screens,
                                               std::optional<int> windowScreen,
                                               std::optional<int> mainScreen)
{
    if (screens.isEmpty())
        return frame;
    // An index can be absent or out of range, for instance when the two lists differ in length;
    // both cases fall through to the next choice.
    auto valid = [&](std::optional<int> index) { return index && *index >= 0 && *index < screens.size(); };
    int chosen = -1;
    if (valid(windowScreen)) {
        chosen = *windowScreen;
    } else {
        const QPointF centre = frame.center();
        for (int i = 0; i < screens.size(); ++i) {
            const QRectF& f = screens[i].frame;
            // The platform's containment: the left and bottom edges belong to the frame.
            if (centre.x() >= f.left() && centre.x() < f.right() && centre.y() >= f.top()
                && centre.y() < f.bottom()) {
                chosen = i;
                break;
            }
        }
        if (chosen < 0)
            chosen = valid(mainScreen) ? *mainScreen : 0;
    }
    const QRectF v = screens[chosen].visible;
    // With a visible span of 0 to 1440 and a width of 360, x 1300 gives min(1080, 1300) = 1080,
    // and x -50 gives min(1080, 0) = 0. A width of 1600 makes the first term max(0, -160) = 0, so
    // the left edge wins.
    const double x = std::min(std::max(v.left(), v.right() - frame.width()), std::max(frame.x(), v.left()));
    // QRectF names its edges for y downwards, so in these coordinates top() is the lower edge and
    // bottom() the upper one. A frame that is too tall keeps its lower edge and sticks out above.
    const double y = std::min(std::max(v.top(), v.bottom() - frame.height()), std::max(frame.y(), v.top()));
    return QRectF(x, y, frame.width(), frame.height());
}

QString DesktopPanelController::rectText(const QRectF& r)
{
    // Fifteen significant digits keep fractional positions, and whole numbers stay short: a
    // default frame reads "{{1048, 32}, {360, 388}}".
    auto n = [](double value) { return QString::number(value, 'g', 15); };
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(n(r.x()), n(r.y()), n(r.width()), n(r.height()));
}

// Reads what rectText writes, tolerating extra spaces. Any malformed text gives no value rather
// than a partly filled rectangle.
std::optional<QRectF> DesktopPanelController::rectFromText(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*\{\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*,\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // The pattern only limits the characters, so text such as "1e" or "--5" matches and is
        // turned down here. Group 0 is the whole match, hence i + 1.
        values[i] = match.captured(i + 1).toDouble(&ok);
        if (!ok || !std::isfinite(values[i]))
            return std::nullopt;
    }
    return QRectF(values[0], values[1], values[2], values[3]);
}

std::optional<QRectF> DesktopPanelController::restoredExpandedFrame(const QVariant& stored,
                                                                    const QList<Screen>& screens)
{
    // Settings may hold nothing or another type under this key; only a real string is parsed.
    if (!stored.isValid() || stored.typeId() != QMetaType::QString)
        return std::nullopt;
    const std::optional<QRectF> frame = rectFromText(stored.toString());
    if (!frame || frame->width() <= 0 || frame->height() <= 0)
        return std::nullopt;
    for (const Screen& screen : screens) {
        // Any overlap is enough, since showPanel clamps the result afterwards. A frame on a
        // display that is no longer connected overlaps none, and the caller falls back to
        // defaultFrame.
        if (screen.visible.intersects(*frame))
            return frame;
    }
    return std::nullopt;
}

// Places the panel in the lower right corner, edgeInset away from both edges. For a visible area
// of 1440 by 900 and a size of 360 by 388, x is 1440 - 32 - 360 = 1048 and y is 32.
QRectF DesktopPanelController::defaultFrame(const QSizeF& size, const std::optional<QRectF>& mainVisible)
{
    const QRectF v = mainVisible.value_or(QRectF(0, 0, 1440, 900));
    return QRectF(v.right() - edgeInset - size.width(), v.top() + edgeInset, size.width(), size.height());
}

QRectF DesktopPanelController::keepingTopLeft(const QRectF& anchor, const QSizeF& size)
{
    // y grows upwards: the top edge is at y + height.
    return QRectF(anchor.x(), anchor.y() + anchor.height() - size.height(), size.width(), size.height());
}

double DesktopPanelController::collapsedSide(double tileSide)
{
    // The scaled part follows the tile and the 20 is a fixed addition: a tile side of 92 gives 76
    // + 20 = 96, a side of 46 gives 38 + 20 = 58.
    return tileSide / 92 * 76 + 20;
}

// --- screens ---------------------------------------------------------------------------------

QRect DesktopPanelController::toQt(const QRectF& frame)
{
    return ScreenSpace::toQt(frame);
}

QRectF DesktopPanelController::fromQt(const QRect& geometry)
{
    return ScreenSpace::fromQt(geometry);
}

// Keeps the order of QGuiApplication::screens(), because mainScreenIndex and windowScreenIndex
// return positions in that same list.
QList<DesktopPanelController::Screen> DesktopPanelController::currentScreens()
{
    QList<Screen> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append({fromQt(screen->geometry()), fromQt(screen->availableGeometry())});
    return screens;
}

namespace {

std::optional<int> mainScreenIndex()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int index = int(screens.indexOf(QGuiApplication::primaryScreen()));
    return index >= 0 ? std::optional<int>(index) : std::nullopt;
}

}  // namespace

std::optional<int> DesktopPanelController::windowScreenIndex() const
{
    // A window without a native handle has no screen yet; clampedToScreen then goes by the frame's
    // centre.
    if (!window_ || !window_->windowHandle() || !window_->windowHandle()->screen())
        return std::nullopt;
    const int index = int(QGuiApplication::screens().indexOf(window_->windowHandle()->screen()));
    return index >= 0 ? std::optional<int>(index) : std::nullopt;
}

QRectF DesktopPanelController::windowFrame() const
{
    return window_ ? fromQt(window_->geometry()) : QRectF();
}

// Takes a y-up frame, and its size must agree with the current face. Callers that change
// expandedSize_ do so first, because the save at the end combines the window's corner with that
// member.
void DesktopPanelController::setWindowFrame(const QRectF& frame)
{
    if (!window_)
        return;
    const QRectF clamped = clampedToScreen(frame, currentScreens(), windowScreenIndex(), mainScreenIndex());
    window_->setGeometry(toQt(clamped));
    saveExpandedFrame();
}

bool DesktopPanelController::pointerOverPanel() const
{
    if (!window_)
        return false;
    // Both the pointer and frameGeometry are in Qt's global coordinates, so no flip is needed.
    // Until a pending shrink has run, the still large window counts as the panel.
    const QPoint at = pointer_ ? pointer_() : QCursor::pos();
    return window_->frameGeometry().contains(at);
}

// Reads the live state at each call, so a timer that fires late decides by what holds then and not
// by what held when it was started.
DesktopPanelController::CollapseInputs DesktopPanelController::collapseInputs() const
{
    CollapseInputs in;
    in.expanded = PanelChromeState::shared().isExpanded();
    in.compact = DeckSettings::shared().isCompact();
    in.editing = EditModeState::shared().isEditing();
    in.dragging = EditModeState::shared().dragSourceIndex().has_value();
    in.summoned = isSummoned_;
    return in;
}

// --- building --------------------------------------------------------------------------------

void DesktopPanelController::closeWindow()
{
    if (!window_)
        return;
    DesktopWindow* old = window_;
    // Cleared before hiding, so that signals the old window still sends fail the window == window_
    // test in showPanel's handlers. deleteLater lets a handler of that window finish first.
    window_ = nullptr;
    old->hide();
    old->deleteLater();
    emit windowChanged();
}

void DesktopPanelController::showPanel()
{
    // Measured before anything else, since the default place, the starting size and every later
    // save depend on it.
    expandedSize_ = measure_ ? measure_() : DeckLayout::fittingSize(DeckView::currentMetrics());
    const bool summoned = isSummoned_;
    const DeckSettings& settings = DeckSettings::shared();
    // The same exceptions as in collapseAllowed. The chrome state is set before the content is
    // created, so the new view starts with the right face.
    const bool startCollapsed = settings.isCompact() && !EditModeState::shared().isEditing()
                                && !EditModeState::shared().dragSourceIndex() && !summoned;
    PanelChromeState::shared().setIsExpanded(!startCollapsed);

    const QList<Screen> screens = currentScreens();
    // Only the top-left corner of the stored frame matters below; its size gives way to the
    // freshly measured one or to the chip's.
    std::optional<QRectF> anchor = restoredExpandedFrame(platform::userDefaults().value(frameKey), screens);
    if (!anchor) {
        const std::optional<int> main = mainScreenIndex();
        anchor = defaultFrame(expandedSize_, main ? std::optional<QRectF>(screens[*main].visible) : std::nullopt);
    }
    const double side = collapsedSide(settings.tileSide());
    const QSizeF size = startCollapsed ? QSizeF(side, side) : expandedSize_;
    // The new window has no screen yet, so the frame's centre picks one.
    const QRectF frame = clampedToScreen(keepingTopLeft(*anchor, size), screens, std::nullopt, mainScreenIndex());

    QWidget* content = contentFactory_ ? contentFactory_() : new PanelRootView;
    auto* window = new DesktopWindow(content);
    window->setGeometry(toQt(frame));
    window->setMovableByBackground(!settings.isPinned());
    // Moves made while building, or by a window that is being replaced, must not overwrite the
    // stored place; only the current window counts.
    connect(window, &DesktopWindow::moved, this, [this, window] {
        if (window == window_)
            saveExpandedFrame();
    });
    connect(window, &DesktopWindow::hoverChanged, this, [this, window](bool inside) {
        if (window == window_)
            handleHoverChange(inside);
    });
    const auto level = summoned ? platform::WindowLevels::Level::floating : platform::WindowLevels::Level::desktop;
    // winId() creates the native window if needed, so the level is in place before orderFront
    // shows it. The summoned flag outlives closeWindow, which lets a rebuilt panel come back
    // floating.
    platform::service<platform::WindowLevels>().setDeskAccessory(quint64(window->winId()), level);

    isSummoned_ = summoned;
    window_ = window;
    if (!isHiddenForStyle_)
        orderFront();
    emit windowChanged();

    installMonitorsIfNeeded();
    // The pointer may be elsewhere when an expanded compact panel appears, and then no leave event
    // would start the collapse; the periodic check covers that.
    if (settings.isCompact() && PanelChromeState::shared().isExpanded())
        startOutsideCheck();
    else
        outsideCheckTimer_.stop();
}

// The hooks look up the window through shared() at each call, so they keep working after a rebuild
// has replaced it.
void DesktopPanelController::connectStyleCoordinator(StyleCoordinator& coordinator)
{
    DeckPanelHooks hooks;
    hooks.toggleSummon = [] { shared().toggleSummon(); };
    hooks.beginSummon = [](bool deal) { shared().beginSummon(deal); };
    hooks.endSummon = [] { shared().endSummon(); };
    hooks.setHiddenForStyle = [](bool hidden) { shared().setIsHiddenForStyle(hidden); };
    hooks.hasWindow = [] { return shared().window() != nullptr; };
    hooks.orderFront = [] { shared().orderFront(); };
    hooks.orderOut = [] { shared().orderOut(); };
    hooks.isWindowShowingTiles = [] {
        const DesktopWindow* window = shared().window();
        // Visible alone is not enough: isExposed() also asks whether the window system is
        // currently showing the window's surface.
        return window && window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
    };
    coordinator.setDeckPanelHooks(std::move(hooks));
}

void DesktopPanelController::rebuildPanel()
{
    // Closing comes first because showPanel simply overwrites window_. windowChanged is sent for
    // the drop and again for the new window.
    DesktopPanelController& controller = shared();
    controller.closeWindow();
    controller.showPanel();
}

void DesktopPanelController::orderFront()
{
    if (!window_)
        return;
    window_->show();
    window_->raise();
}

void DesktopPanelController::orderOut()
{
    if (window_)
        window_->hide();
}

void DesktopPanelController::applyMovable()
{
    if (window_)
        window_->setMovableByBackground(!DeckSettings::shared().isPinned());
}

void DesktopPanelController::installMonitorsIfNeeded()
{
    // The filter and connections belong to the controller, not to a window. Installing them again
    // on each rebuild would run the handlers several times.
    if (monitorsInstalled_)
        return;
    monitorsInstalled_ = true;
    qApp->installEventFilter(this);
    DeckSettings& settings = DeckSettings::shared();
    connect(&settings, &DeckSettings::isPinnedChanged, this, &DesktopPanelController::applyMovable);
    // Queued, so the deck is measured only after the other handlers of the same signal have run
    // and the state has settled.
    auto refresh = [this] { QMetaObject::invokeMethod(this, [this] { refreshExpandedSize(); }, Qt::QueuedConnection); };
    connect(&StyleCoordinator::shared(), &StyleCoordinator::activeChanged, this, refresh);
    connect(&EditModeState::shared(), &EditModeState::isEditingChanged, this, refresh);
    // Shared by the copies of the lambda and kept between calls. Only a changed number of pages
    // leads to a new measurement; edits within pages do not.
    auto pageCount = std::make_shared<qsizetype>(TileStore::shared().pages().size());
    connect(&TileStore::shared(), &TileStore::pagesChanged, this, [pageCount, refresh] {
        const qsizetype count = TileStore::shared().pages().size();
        if (count == *pageCount)
            return;
        *pageCount = count;
        refresh();
    });
    // This part runs at once, ahead of the queued refresh: entering edit mode first expands to the
    // old size, and the refresh then adjusts it to the new one.
    connect(&EditModeState::shared(), &EditModeState::isEditingChanged, this, [this] {
        if (!DeckSettings::shared().isCompact())
            return;
        if (EditModeState::shared().isEditing()) {
            collapseTimer_.stop();
            expand();
        } else if (!pointerOverPanel()) {
            scheduleCollapse();
        }
    });
}

bool DesktopPanelController::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees events for the whole application, so anything but wheel events to widgets
    // inside the panel's window passes by.
    if (event->type() == QEvent::Wheel && window_ && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == window_) {
        // An unaccepted wheel event travels up the parents; flip once per event.
        static const QEvent* lastEvent = nullptr;
        static quint64 lastStamp = 0;
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // An address may be reused by a later event, so the timestamp is compared as well.
        // lastEvent is only compared and not dereferenced, since that event may be gone.
        if (wheel != lastEvent || wheel->timestamp() != lastStamp) {
            lastEvent = wheel;
            lastStamp = wheel->timestamp();
            // The list's long page scrolls under the wheel instead.
            if (!PageFlip::overScrollingItem(static_cast<QWidget*>(watched), *wheel))
                PageFlip::handle(*wheel);
        }
    }
    return QObject::eventFilter(watched, event);
}

void DesktopPanelController::refreshExpandedSize()
{
    const QSizeF size = measure_ ? measure_() : DeckLayout::fittingSize(DeckView::currentMetrics());
    if (size == expandedSize_)
        return;
    expandedSize_ = size;
    // While collapsed, only the stored size changes, and the next expand uses it. While expanded,
    // the window is resized at once with its top-left corner kept.
    if (PanelChromeState::shared().isExpanded() && window_)
        setWindowFrame(keepingTopLeft(windowFrame(), expandedSize_));
}

// --- summon ----------------------------------------------------------------------------------

void DesktopPanelController::beginSummon(bool deal)
{
    if (isHiddenForStyle_)
        return;
    StarterHint::dismiss();
    if (!window_)
        return;
    // Set before expand, so that no timer can collapse the panel while it is summoned. Calling
    // again while summoned raises it and deals anew if asked.
    isSummoned_ = true;
    if (DeckSettings::shared().isCompact())
        expand();
    platform::service<platform::WindowLevels>().setLevel(quint64(window_->winId()),
                                                         platform::WindowLevels::Level::floating);
    orderFront();
    if (deal)
        DealEngine::shared().summoned();
}

void DesktopPanelController::endSummon()
{
    if (!isSummoned_ || !window_)
        return;
    // Cleared first, because collapseAllowed refuses a summoned panel. The level then drops back,
    // and a compact panel without the pointer over it starts its usual delay.
    isSummoned_ = false;
    if (FolderState::shared().host() == FolderHost::deck)
        FolderState::shared().close();
    DealEngine::shared().setLastSummon(QDateTime::currentDateTimeUtc());
    platform::service<platform::WindowLevels>().setLevel(quint64(window_->winId()),
                                                         platform::WindowLevels::Level::desktop);
    if (DeckSettings::shared().isCompact() && !pointerOverPanel())
        scheduleCollapse();
}

void DesktopPanelController::toggleSummon()
{
    if (isSummoned_)
        endSummon();
    else
        beginSummon(true);
}

// --- compact ---------------------------------------------------------------------------------

void DesktopPanelController::applyCompactChange()
{
    if (!DeckSettings::shared().isCompact()) {
        collapseTimer_.stop();
        expand();
        return;
    }
    // A panel in use stays open when compact mode is switched on; otherwise it collapses without
    // the hover delay.
    if (pointerOverPanel() || EditModeState::shared().isEditing()
        || EditModeState::shared().dragSourceIndex() || isSummoned_)
        return;
    collapse();
}

void DesktopPanelController::collapse()
{
    if (!collapseAllowed(collapseInputs()))
        return;
    // The chrome changes first and the window keeps its size until pendingShrink_ fires, so the
    // larger face is not cut off halfway.
    outsideCheckTimer_.stop();
    PanelChromeState::shared().setIsExpanded(false);
    pendingShrink_.start();
}

void DesktopPanelController::expand()
{
    // Stopped even when already expanded, so a shrink left over from a recent collapse cannot
    // follow. The window then grows before the chrome changes, the reverse of collapse, giving the
    // larger face its room.
    pendingShrink_.stop();
    if (PanelChromeState::shared().isExpanded())
        return;
    if (window_)
        setWindowFrame(keepingTopLeft(windowFrame(), expandedSize_));
    PanelChromeState::shared().setIsExpanded(true);
    if (DeckSettings::shared().isCompact())
        startOutsideCheck();
}

void DesktopPanelController::handleHoverChange(bool inside)
{
    if (!DeckSettings::shared().isCompact())
        return;
    if (inside) {
        collapseTimer_.stop();
        expand();
    } else {
        // Leaving only starts the delay. Coming back within it stops the timer, so brushing past
        // the edge does not make the panel flicker.
        scheduleCollapse();
    }
}

void DesktopPanelController::scheduleCollapse()
{
    collapseTimer_.start();
}

void DesktopPanelController::startOutsideCheck()
{
    if (!outsideCheckTimer_.isActive())
        outsideCheckTimer_.start();
}

// Catches what hover events miss, such as a drag or edit that ends with the pointer already
// outside. It ignores collapseTimer_, so a tick may collapse the panel before the hover delay is
// over.
void DesktopPanelController::checkPointerOutside()
{
    if (!collapseAllowed(collapseInputs()))
        return;
    if (window_ && pointerOverPanel())
        return;
    collapse();
}

void DesktopPanelController::saveExpandedFrame()
{
    const QRectF frame = windowFrame();
    const double x = window_ ? frame.x() : 0;
    const double top = window_ ? frame.y() + frame.height() : 0;
    // Rebuilds the full-size frame below the current top edge. A chip at y 324 with side 96 has
    // its top at 420, so a height of 388 is stored with y = 32, as if the panel were open.
    const QRectF expanded(x, top - expandedSize_.height(), expandedSize_.width(), expandedSize_.height());
    platform::userDefaults().setValue(frameKey, rectText(expanded));
}

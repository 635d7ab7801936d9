/*
 * Gives settings pages one place to reach the styles, the engines, the panel window and the
 * screens, and lets a caller replace each of these by setting a function in hooks(). Each wrapper
 * looks for its hook at the time of the call and otherwise goes to the real object, or does
 * nothing where there is none. On top of this, resetDeckPosition() takes the Panel functions,
 * works out a frame with resetPanelFrame(), moves the window and then has its place stored.
 */
#include "settings/SettingsHooks.h"

#include "deck/ChameleonEngine.h"
#include "deck/DealEngine.h"
#include "deck/PanelWindow.h"
#include "deck/ScreenSpace.h"
#include "styles/StyleCoordinator.h"
#include "styles/SurfaceServices.h"


#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace SettingsHooks {

// One instance, made at the first call and handed out by reference, so a hook that is set holds
// for later calls until it is changed.
Hooks& hooks()
{
    static Hooks instance;
    return instance;
}

QList<DeckStyle> availableStyles()
{
    if (hooks().availableStyles)
        return hooks().availableStyles();
    return StyleCoordinator::shared().availableStyles();
}

void applyStyle(DeckStyle style)
{
    if (hooks().applyStyle)
        hooks().applyStyle(style);
    else
        StyleCoordinator::shared().apply(style);
}

std::optional<QString> displayIdentity(const QScreen* screen)
{
    if (hooks().displayIdentity)
        return hooks().displayIdentity(screen);
    // The surfaces find their screen by this same text.
    return SurfaceScreens::identity(screen);
}

void previewDeal()
{
    if (hooks().previewDeal)
        hooks().previewDeal();
    else
        DealEngine::shared().preview();
}

void setChameleon(bool on)
{
    if (hooks().setChameleon) {
        hooks().setChameleon(on);
        return;
    }
    if (on)
        ChameleonEngine::shared().start();
    else
        ChameleonEngine::shared().stop();
}

// Without a hook this does nothing; there is no fallback here.
void customizeBand()
{
    if (hooks().customizeBand)
        hooks().customizeBand();
}

Panel panel()
{
    // hasWindow decides for the whole set. A replaced Panel is returned as it is and its gaps are
    // not filled with the real functions, so callers must test each function before using it.
    if (hooks().panel.hasWindow)
        return hooks().panel;
    Panel real;
    real.hasWindow = [] { return PanelWindow::window() != nullptr; };
    real.expandedSize = [] { return PanelWindow::expandedSize(); };
    // Each call looks the window up again, so a Panel that is kept does not hold a stale pointer;
    // with no window the frame is empty.
    real.frame = [] {
        QWidget* window = PanelWindow::window();
        return window ? ScreenSpace::fromQt(window->geometry()) : QRectF();
    };
    // Placed at once: the expanded frame is stored from where the window then stands.
    real.setFrame = [](const QRectF& frame) {
        if (QWidget* window = PanelWindow::window())
            window->setGeometry(ScreenSpace::toQt(frame));
    };
    real.saveExpandedFrame = [] { PanelWindow::saveExpandedFrame(); };
    return real;
}

QList<std::pair<QString, QString>> displays()
{
    if (hooks().displays)
        return hooks().displays();
    QList<QScreen*> screens;
    // The primary screen goes first, and the contains() test below keeps it from being listed
    // twice.
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screens.append(primary);
    for (QScreen* screen : QGuiApplication::screens()) {
        if (!screens.contains(screen))
            screens.append(screen);
    }
    QList<std::pair<QString, QString>> out;
    for (QScreen* screen : std::as_const(screens)) {
        // A screen without an identity cannot be stored, so it is left out.
        const std::optional<QString> id = displayIdentity(screen);
        if (!id)
            continue;
        // Trimming drops the joining space when a part is missing. If both are empty the result is
        // empty, and the screen's name is used.
        const QString product = (screen->manufacturer() + u' ' + screen->model()).trimmed();
        out.append({*id, product.isEmpty() ? screen->name() : product});
    }
    return out;
}

}  // namespace SettingsHooks

QRectF resetPanelFrame(const QSizeF& expanded, const QSizeF& current, const std::optional<QRectF>& mainVisible)
{
    constexpr double inset = 32;
    const QRectF screen = mainVisible.value_or(QRectF(0, 0, 1440, 900));
    // y-up: the place's origin is its bottom-left corner, its top edge is origin.y + height.
    const QRectF place(screen.right() - expanded.width() - inset, screen.top() + inset, expanded.width(),
                       expanded.height());
    // In y-up terms QRectF::top() is the lower edge, so adding the height gives the upper one.
    // With no visible frame, an expanded size of 600 by 200 and a current one of 100 by 50, the
    // place starts at x 808, y 32, and its upper edge is at 232. The result is x 808, y 182, 100
    // by 50: a smaller panel sits in the upper left corner of the expanded place.
    const double top = place.top() + place.height();
    return QRectF(place.left(), top - current.height(), current.width(), current.height());
}

void resetDeckPosition(const std::optional<QRectF>& mainVisible)
{
    const SettingsHooks::Panel panel = SettingsHooks::panel();
    if (!panel.hasWindow || !panel.hasWindow())
        return;
    const QSizeF expanded = panel.expandedSize ? panel.expandedSize() : QSizeF();
    // Without a frame function the panel is taken to have its expanded size.
    const QSizeF current = panel.frame ? panel.frame().size() : expanded;
    if (panel.setFrame)
        panel.setFrame(resetPanelFrame(expanded, current, mainVisible));
    // Must follow setFrame(), or the old place would be stored.
    if (panel.saveExpandedFrame)
        panel.saveExpandedFrame();
}

// The available geometry leaves out areas such as the taskbar. With no primary screen the result
// is empty, and resetPanelFrame() uses its 1440 by 900 default.
std::optional<QRectF> mainVisibleFrame()
{
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return std::nullopt;
    return ScreenSpace::fromQt(primary->availableGeometry());
}

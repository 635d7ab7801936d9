#pragma once
#include "model/Tile.h"
#include "styles/FullScreenModel.h"
#include "styles/ShareShot.h"
#include "styles/StyleSurface.h"

#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <optional>

class FullScreenView;
class QKeyEvent;
class QScreen;
class QWindow;
class SurfacePanel;

namespace FullScreenNav {
// One arrow-key step.
enum class Move { left, right, up, down };
}  // namespace FullScreenNav

// The full-screen style's surface: every page as a card over the blurred screen, with a search
// field. Unlike the other surfaces it takes the keyboard: arrows move a selection, Return runs
// it, Escape backs out, every other key types into the search. It closes on a click off the
// cards, when it loses the keyboard to another window, on a change of the screens and on a
// switch of desktop. Main thread.
class FullScreenController : public QObject, public StyleSurface {
    Q_OBJECT

public:
    static constexpr int orderOutMs = 120;
    // How long after becoming the active style the surface's window is made, unshown.
    static constexpr int prepareMs = 1000;
    // How long the window manager is given to take the window on before the keyboard is asked
    // for again, and how often.
    static constexpr int activateRetryMs = 40;
    static constexpr int activateAttempts = 25;
    // The search room's inset: the result grid's width is the panel's minus this.
    static constexpr double resultInset = 120;

    // A screen as the surface sees it, in y-up coordinates.
    struct Screen {
        QRectF frame;
        QScreen* screen = nullptr;
    };
    // A grab blurred, and scaled up to the screen's pixels, on a worker.
    struct Backdrop {
        QImage blurred;
        QImage scaled;
    };
    // What the controller asks of the desktop; tests put in their own.
    struct Environment {
        // The pointer in y-up screen coordinates.
        std::function<QPointF()> pointer;
        // The screens in the system's order, and which of them is the main one (none: -1).
        std::function<QList<Screen>()> screens;
        std::function<int()> mainScreen;
        // Runs `work` once after `ms`; the handle cancels it.
        std::function<int(int ms, std::function<void()> work)> schedule;
        std::function<void(int handle)> cancel;
        // The screen as it looks now, before the surface shows (null: none).
        std::function<QImage(const Screen&)> grab;
        // Sets up what `grab` needs for a screen, when the window is made ahead of the first
        // show, and lets it go when the style is no longer the active one.
        std::function<void(const Screen&)> prepareGrab;
        std::function<void()> releaseGrab;
        // Runs a tile as a click on it in this surface would.
        std::function<void(const TileAddress&)> activate;
    };
    static Environment defaultEnvironment();

    // Whether a key press is the surface's own (Return, keypad Enter, Escape, the arrows without
    // Control, Alt or Super, and no input method composing); the others reach the search field.
    static bool ownsKey(int key, Qt::KeyboardModifiers modifiers, bool composing);

    static FullScreenController& shared();
    explicit FullScreenController(Environment environment = defaultEnvironment(), QObject* parent = nullptr);
    ~FullScreenController() override;

    // StyleSurface
    bool isOpen() const override { return isOpen_; }
    // Makes the surface's window a moment later, so that a show only grabs and shows it.
    void install() override;
    void uninstall() override;
    void show() override;
    void hide() override;

    std::optional<ShareShot> shareShot();

    FullScreenModel& model() { return model_; }
    SurfacePanel* panel() const { return panel_; }
    FullScreenView* view() const { return view_; }
    bool isArmed() const { return armed_; }
    bool hasPendingOrderOut() const { return fadeOut_.has_value(); }
    bool hasPendingPrepare() const { return prepare_.has_value(); }
    bool isObserving() const { return observing_; }

    // Copies the deck into the model and searches again.
    void refresh();
    // Escape: out of the folder, else the query, else the surface.
    void escape();
    void move(FullScreenNav::Move direction);
    // Return: runs the selection of the current mode when it holds a tile.
    void runSelection();

private:
    SurfacePanel* makePanel();
    void prepare();
    void arm();
    void disarm();
    void observe();
    void deckChanged();
    void folderChanged();
    void orderOut();
    void activatePanel(int attemptsLeft);
    void focusMoved(QWindow* now);
    bool handleKey(QKeyEvent* event);
    std::optional<Screen> screenAt(const QPointF& point) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    Environment env_;
    FullScreenModel model_;
    QPointer<SurfacePanel> panel_;
    FullScreenView* view_ = nullptr;
    QList<QMetaObject::Connection> cancellables_;
    QMetaObject::Connection resignObserver_;
    bool observing_ = false;
    std::optional<int> fadeOut_;
    std::optional<int> prepare_;
    std::optional<int> activateRetry_;
    bool isOpen_ = false;
    // A blur being made for the window that fades in; it stays clear until the blur is in.
    bool backdropPending_ = false;
    int backdropJob_ = 0;
    bool armed_ = false;
    // The panel held the keyboard since it was shown: losing it now closes the surface.
    bool keyed_ = false;
    // An input method is composing in the search field.
    bool composing_ = false;
    std::optional<Screen> openScreen_;
};

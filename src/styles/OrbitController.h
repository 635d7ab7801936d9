#pragma once
#include "deck/TileHoverState.h"
#include "styles/HoverBubble.h"
#include "styles/OrbitModel.h"
#include "styles/ShareShot.h"
#include "styles/StyleSurface.h"
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class OrbitView;
class OutsideClick;
class QScreen;

// The orbit style's surface: a ring of the current page's tiles (or the open folder's) around
// the pointer, at the pop-up level above normal and full-screen windows, taking no focus. It
// closes on Escape (a folder open in it first), a click outside it or off its disc, a change
// of the screens and a switch of desktop; a wheel turn over it flips the page. Main thread.
class OrbitController : public QObject, public StyleSurface {
    Q_OBJECT

public:
    static constexpr int orderOutMs = 120;
    // How long after becoming the active style the ring's window is made, unshown.
    static constexpr int prepareMs = 1000;

    // A screen as the orbit sees it, in y-up coordinates.
    struct Screen {
        QRectF frame;
        QRectF visible;
        QScreen* screen = nullptr;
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
        // The orbit closed itself (Escape, a click outside or off the disc, a screen or
        // desktop change).
        std::function<void(OrbitController*)> closedItself;
    };
    static Environment defaultEnvironment();

    static OrbitController& shared();
    explicit OrbitController(Environment environment = defaultEnvironment(), QObject* parent = nullptr);
    ~OrbitController() override;

    // StyleSurface
    bool isOpen() const override { return isOpen_; }
    // Makes the ring's window a moment later, so that an open only shows it.
    void install() override;
    void uninstall() override;
    void show() override;
    void hide() override;

    void open(const QPointF& at);
    std::optional<ShareShot> shareShot();

    OrbitModel& model() { return model_; }
    HoverBubble& bubble() { return bubble_; }
    SurfacePanel* panel() const { return panel_; }
    OrbitView* view() const { return view_; }
    bool isArmed() const { return armed_; }
    bool hasPendingOrderOut() const { return fadeOut_.has_value(); }
    bool hasPendingPrepare() const { return prepare_.has_value(); }
    bool isObserving() const { return observing_; }

    // What the cells and the tooltip state report (also driven by tests).
    void slotHover(int index, bool inside);
    void showNameBubble(const PageEntry& entry, int slot);
    void pointTip(const std::optional<TileHoverState::Tip>& tip);
    // Fills the model from the deck, the open folder and the settings.
    void refresh();
    // The ring's size or position count changed: re-centred on the old centre.
    void sizeChanged();

private:
    SurfacePanel* makePanel();
    void prepare();
    void arm();
    void disarm();
    void observe();
    void deckChanged();
    void closeItself();
    void orderOut();
    void applyShape();
    bool panelOnScreen() const;
    std::optional<Screen> screenAt(const QPointF& point) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    Environment env_;
    OrbitModel model_;
    HoverBubble bubble_;
    QPointer<SurfacePanel> panel_;
    OrbitView* view_ = nullptr;
    std::unique_ptr<OutsideClick> outsideClick_;
    bool scrollMonitor_ = false;
    QList<QMetaObject::Connection> cancellables_;
    bool observing_ = false;
    std::optional<int> fadeOut_;
    std::optional<int> prepare_;
    bool isOpen_ = false;
    bool armed_ = false;
    // The screen the ring opened on: its visible frame bounds the panel and the bubble.
    QRectF visible_;
};

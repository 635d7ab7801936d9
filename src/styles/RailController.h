#pragma once
#include "deck/TileHoverState.h"
#include "styles/HoverBubble.h"
#include "styles/RailModel.h"
#include "styles/ShareShot.h"
#include "styles/StyleSurface.h"
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class RailView;
class QTimer;

// The rail style's surface: its panel along a screen edge, the model and layout it keeps
// current from the deck, the settings and the screens, auto-hide (tucking 0.6 s after the
// pointer left, revealing when it touches the edge along the rail), page flips on scroll and
// the name bubble. It has no Escape handler and no outside-click watch: it stays until the
// style changes or it tucks. Main thread.
class RailController : public QObject, public StyleSurface {
    Q_OBJECT

public:
    static constexpr int tuckDelayMs = 600;
    static constexpr int pointerPollMs = 50;
    static inline const QString emptyText = QStringLiteral("No tiles on this page");

    // What the controller asks of the desktop; tests put in their own pointer, screen and clock.
    struct Environment {
        // The pointer in y-up screen coordinates.
        std::function<QPointF()> pointer;
        // The visible frame (y-up) of the rail's screen; none without a screen.
        std::function<std::optional<QRectF>()> visibleFrame;
        // Runs `work` once after `ms`; the handle cancels it.
        std::function<int(int ms, std::function<void()> work)> schedule;
        std::function<void(int handle)> cancel;
        // Starts (or stops) calling `moved` whenever the pointer may have moved anywhere.
        std::function<void(bool on, std::function<void()> moved)> watchPointer;
    };
    static Environment defaultEnvironment();

    static RailController& shared();
    explicit RailController(Environment environment = defaultEnvironment(), QObject* parent = nullptr);
    ~RailController() override;

    // StyleSurface
    bool isOpen() const override;
    void install() override;
    void uninstall() override;
    void show() override;
    void hide() override;

    std::optional<ShareShot> shareShot();

    RailModel& model() { return model_; }
    HoverBubble& bubble() { return bubble_; }
    SurfacePanel* panel() const { return panel_; }
    RailView* view() const { return view_; }
    QRectF panelFrame() const { return frame_; }
    bool isWatchingPointer() const { return watching_; }
    bool hasPendingTuck() const { return tuckWork_.has_value(); }
    bool menuOpen() const { return menuOpen_; }

    // What the views, the pointer watch and the menus report (also driven by tests).
    void tileHover(int index, bool inside);
    void emptyHover(bool inside);
    void pointTip(const std::optional<TileHoverState::Tip>& tip);
    void pointerMoved();
    void setMenuOpen(bool open);
    // Recomputes the model and the layout now (changes otherwise arrive on a later turn).
    void refresh();

private:
    void observe();
    void requestRefresh();
    void updateAutoHide();
    void startWatchingPointer();
    void stopWatchingPointer();
    void reveal(bool byKey);
    void tuck();
    void scheduleTuck();
    void cancelTuck();
    void tuckIfAway();
    void showBubble(const QString& text, const std::optional<QString>& shortcut, const QRectF& anchor);
    void hideBubble();
    bool pointerInsidePanel() const;
    void applyShape();
    void connectScreen(QScreen* screen);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Environment env_;
    RailModel model_;
    HoverBubble bubble_;
    QPointer<SurfacePanel> panel_;
    RailView* view_ = nullptr;
    QRectF frame_;
    QList<QMetaObject::Connection> connections_;
    bool filtering_ = false;
    bool watching_ = false;
    std::optional<int> tuckWork_;
    bool pointerHasBeenInside_ = false;
    bool menuOpen_ = false;
    bool refreshQueued_ = false;
};

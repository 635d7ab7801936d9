#pragma once
#include "styles/ShareShot.h"

#include "styles/FanGeometry.h"
#include "styles/FanModel.h"
#include "styles/StyleSurface.h"

#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class FanView;
class OutsideClick;
class SurfacePanel;

// The fan surface: a pile window in a corner of the chosen screen that fans the current page
// (or the folder open in it) out on a hover or click, and folds back when the pointer has been
// away a while, on a click elsewhere, Escape, a click on the pile or a tile that ran. Frames are
// in the bottom-left, y-up screen coordinates of the surfaces. Main thread.
class FanController : public QObject, public StyleSurface {
    Q_OBJECT

public:
    static constexpr double dwellSeconds = 0.12;
    static constexpr double pollSeconds = 0.25;
    static constexpr double awaySeconds = 0.4;
    static constexpr double pileInset = 30;
    static constexpr double noScreenAvailable = 686;

    // What the controller asks of the desktop; tests give their own.
    struct Environment {
        // The visible frame (y up) of the screen the fan's setting names; none without screens.
        std::function<std::optional<QRectF>()> visibleFrame;
        // The pointer, y up.
        std::function<QPointF()> pointer;
        // Seconds on a steady clock.
        std::function<double()> now;
        std::function<bool()> reduceMotion;
    };
    static Environment desktopEnvironment();

    static FanController& shared();
    explicit FanController(Environment environment = desktopEnvironment(), QObject* parent = nullptr);
    ~FanController() override;

    // StyleSurface
    bool isOpen() const override;
    void install() override;
    void uninstall() override;
    void show() override;
    void hide() override;

    // The open fan for a share picture, drawn from a model of its own; the live fan is not
    // changed.
    std::optional<ShareShot> shareShot();

    FanModel& model() { return model_; }
    SurfacePanel* panel() const { return panel_; }
    FanView* view() const { return view_; }

    // The close delay: a fade, or the last item's fold back.
    static double closeDelay(FanModel::Motion motion, int entries);
    // The step between items for the room above (or below) the pile.
    static double stepFor(double available, int entries);
    // The panel's screen frame (y up) that puts the layout's pile 30 in from the corner of `visible`.
    static QRectF frameFor(const FanLayout& layout, FanCorner corner, const QRectF& visible);
    // What the window keeps without a compositor: one rounded, convex backing around the pile,
    // the heading and every item, so items folding in and out of the pile stay on it.
    static QPainterPath opaqueShape(const FanLayout& layout);

    // The steps of the fan, reachable for tests.
    void pileHover(bool hovering);
    void pileClick();
    void open(FanModel::Motion motion);
    void close();
    void finishClosing();
    FanLayout openLayout();
    std::optional<QRectF> frame(const FanLayout& layout) const;
    void refresh();
    void checkPointer();
    bool pointerOnPile() const;
    void contentsChanged();
    void placementChanged();
    bool waitsForPileExit() const { return waitForPileExit_; }
    bool isArmed() const { return poll_.isActive(); }
    bool dwellPending() const { return dwell_.isActive(); }
    bool shrinkPending() const { return shrink_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void observe();
    void arm();
    void disarm();
    void setFrame(const FanLayout& layout);
    FanLayout layoutFor(FanModel& model, double step, const QSizeF& header, const QSizeF& band) const;

    Environment env_;
    FanModel model_;
    SurfacePanel* panel_ = nullptr;
    FanView* view_ = nullptr;
    QList<QMetaObject::Connection> subscriptions_;
    QTimer dwell_;
    QTimer shrink_;
    QTimer poll_;
    std::unique_ptr<OutsideClick> outsideClick_;
    bool scrollWatched_ = false;
    bool pointerHasBeenInside_ = false;
    std::optional<double> outsideSince_;
    // Where the pointer stood when the open fan was laid out anew under it (a folder opened by a
    // click far out): until it moves from there, being outside does not count.
    std::optional<QPointF> relaidUnder_;
    bool waitForPileExit_ = false;
};

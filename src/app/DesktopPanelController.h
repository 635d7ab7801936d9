#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class StyleCoordinator;

// The frameless window of the desktop deck: never takes the focus, shows on every desktop and
// off the taskbar. Its frame is a fixed top-left corner that every size change keeps.
class DesktopWindow : public QWidget {
    Q_OBJECT

public:
    explicit DesktopWindow(QWidget* content);
    QWidget* content() const { return content_; }
    // Whether a press on the background moves the window (off while pinned).
    void setMovableByBackground(bool movable);
    bool isMovableByBackground() const { return movable_; }

signals:
    void moved();
    void hoverChanged(bool inside);

protected:
    void moveEvent(QMoveEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* content_;
    bool movable_ = true;
};

// Creates and owns the desktop panel: its place, its level among the windows (at rest below
// normal windows, above them while summoned), and the compact collapse to the chip. Main thread.
//
// Frames handed to the pure functions below use a bottom-left origin with y upwards, measured
// from the bottom of the first screen; they are turned into Qt's coordinates only where the
// window is placed.
class DesktopPanelController : public QObject {
    Q_OBJECT

public:
    static inline const QString frameKey = QStringLiteral("Pallavoro.panelFrame");
    static constexpr double edgeInset = 32;

    struct Screen {
        QRectF frame;
        QRectF visible;  // without panels and docks
    };

    // How long the compact face changes take; tests shorten them.
    struct Timing {
        int shrinkMs = 360;
        int collapseMs = 500;
        int outsideCheckMs = 400;
    };

    struct CollapseInputs {
        bool expanded = true;
        bool compact = false;
        bool editing = false;
        bool dragging = false;
        bool summoned = false;
    };

    static DesktopPanelController& shared();
    explicit DesktopPanelController(QObject* parent = nullptr);
    ~DesktopPanelController() override;

    // The pure rules.
    static bool collapseAllowed(const CollapseInputs& inputs);
    // Moves a frame inside the visible part of its screen (the window's screen, else the one
    // holding the frame's centre, else the main one); one larger than it keeps its left or
    // bottom edge on it. Unchanged without screens.
    static QRectF clampedToScreen(const QRectF& frame, const QList<Screen>& screens,
                                  std::optional<int> windowScreen, std::optional<int> mainScreen);
    // The stored frame when it lies at least partly on a connected screen.
    static std::optional<QRectF> restoredExpandedFrame(const QVariant& stored, const QList<Screen>& screens);
    static QRectF defaultFrame(const QSizeF& size, const std::optional<QRectF>& mainVisible);
    static QRectF keepingTopLeft(const QRectF& anchor, const QSizeF& size);
    // "{{x, y}, {w, h}}".
    static QString rectText(const QRectF& rect);
    static std::optional<QRectF> rectFromText(const QString& text);
    // The chip window's side for a tile side.
    static double collapsedSide(double tileSide);

    // The connected screens now, in y-up coordinates, and the conversion of frames.
    static QList<Screen> currentScreens();
    static QRect toQt(const QRectF& frame);
    static QRectF fromQt(const QRect& geometry);

    // Other subsystems drive the panel through these.
    DesktopWindow* window() const { return window_; }
    void closeWindow();
    bool isSummoned() const { return isSummoned_; }
    void setIsSummoned(bool summoned) { isSummoned_ = summoned; }
    bool isHiddenForStyle() const { return isHiddenForStyle_; }
    void setIsHiddenForStyle(bool hidden) { isHiddenForStyle_ = hidden; }
    QSizeF expandedSize() const { return expandedSize_; }

    void showPanel();
    // Closes the panel window and builds it again: after a grid, tile-size or band change and
    // after an imported or synced deck. Once per command, so the deck is measured and padded
    // to the final grid only.
    static void rebuildPanel();
    // The style coordinator's panel hooks reach the shared panel from then on.
    static void connectStyleCoordinator(StyleCoordinator& coordinator);
    void beginSummon(bool deal);
    void endSummon();
    void toggleSummon();
    void applyCompactChange();
    void expand();
    void collapse();
    void handleHoverChange(bool inside);
    void saveExpandedFrame();
    void orderFront();
    void orderOut();

    // Tests: the pointer (Qt's global coordinates), the timings, what the window shows and
    // how large the deck is.
    void setPointer(std::function<QPoint()> pointer) { pointer_ = std::move(pointer); }
    void setTiming(const Timing& timing);
    void setContentFactory(std::function<QWidget*()> factory) { contentFactory_ = std::move(factory); }
    void setMeasure(std::function<QSizeF()> measure) { measure_ = std::move(measure); }
    bool collapsePending() const { return collapseTimer_.isActive(); }
    bool shrinkPending() const { return pendingShrink_.isActive(); }
    bool outsideCheckRunning() const { return outsideCheckTimer_.isActive(); }
    bool pointerOverPanel() const;

signals:
    // After the window was built or dropped.
    void windowChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CollapseInputs collapseInputs() const;
    void installMonitorsIfNeeded();
    void refreshExpandedSize();
    void scheduleCollapse();
    void startOutsideCheck();
    void checkPointerOutside();
    void setWindowFrame(const QRectF& frame);
    QRectF windowFrame() const;
    std::optional<int> windowScreenIndex() const;
    void applyMovable();

    QPointer<DesktopWindow> window_;
    bool monitorsInstalled_ = false;
    bool isSummoned_ = false;
    bool isHiddenForStyle_ = false;
    QSizeF expandedSize_{360, 388};
    QTimer collapseTimer_;
    QTimer pendingShrink_;
    QTimer outsideCheckTimer_;
    std::function<QPoint()> pointer_;
    std::function<QWidget*()> contentFactory_;
    std::function<QSizeF()> measure_;
};

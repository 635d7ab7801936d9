#pragma once

#include "deck/ViewContext.h"

#include <QPainterPath>
#include <QRectF>
#include <QWidget>
#include <functional>

class DeckScene;
class DeckSceneView;
class QGraphicsItem;

// The window of a pop-up surface or hover bubble: frameless, a tool window off the taskbar,
// hosting one deck scene. It takes no focus unless made with `canKey`, does not activate the
// application when shown or clicked (the first click acts at once), and closing only hides it.
// Translucent where a compositor blends it; without one it paints an opaque dark fallback
// inside the surface's shape. Follows the compositor as it starts and stops. Main thread.
class SurfacePanel : public QWidget {
    Q_OBJECT

public:
    enum class Level {
        normal,
        floating,   // above normal windows
        popUpMenu,  // above them too, raised last whenever it is shown
    };
    // What the desktop's window list does with the window.
    struct Behaviour {
        bool allSpaces = false;     // on every desktop
        bool ignoresCycle = false;  // off the taskbar, the pager and window cycling
    };

    static inline const QColor fallbackColor = QColor(24, 24, 28);

    // A press at `pos` of the view is a click on the bare background of a scroll area when the
    // topmost item there is marked as one.
    static void markScrollBackground(QGraphicsItem* item);
    static bool isScrollBackground(const QGraphicsItem* item);

    SurfacePanel(const QRect& contentRect, bool canKey, const ViewContext& context = {});
    ~SurfacePanel() override;

    bool canKey() const { return canKey_; }
    DeckScene* scene() const { return scene_; }
    DeckSceneView* view() const { return view_; }

    void setLevel(Level level);
    Level level() const { return level_; }
    void setBehaviour(Behaviour behaviour);
    // A press on the bare background of a scroll area runs this and reaches no item.
    void setOnBareScrollClick(std::function<void()> onClick) { onBareScrollClick_ = std::move(onClick); }
    // Has the pointer's look loaded for the native window (the toolkit reads it from the
    // cursor theme on a window's first show), ahead of that show.
    void warmPointer();
    // Draws the scene once out of sight, so that the pictures it keeps (faces, labels, glass)
    // are made before the first frame on screen needs them.
    void warmPaint();
    // Lets every press through to what lies below (the hover bubble). The native window stays.
    void setClickThrough(bool through);
    bool isClickThrough() const;
    // The outline of what the surface draws; without a compositor the window is cut to it.
    void setShape(const QPainterPath& shape);
    bool isTranslucent() const { return translucent_; }
    // Switches between the translucent form and the cut, opaque one.
    void setTranslucent(bool translucent);

    // Frames in the bottom-left, y-up screen coordinates of the surfaces' geometry.
    void setFrame(const QRectF& frame);
    QRectF frame() const;

    // Lets the scene find what is under the pointer now, or that it has left: for content that
    // moved under a pointer that did not. Runs by itself whenever the pointer enters.
    void refreshPointer();

signals:
    void shown();
    void hidden();
    // After the window switched its form; owners re-place what depends on it.
    void translucencyChanged(bool translucent);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyWindowStates();
    void updateMask();

    bool canKey_;
    bool translucent_ = false;
    Level level_ = Level::normal;
    Behaviour behaviour_;
    QPainterPath shape_;
    std::function<void()> onBareScrollClick_;
    DeckScene* scene_ = nullptr;
    DeckSceneView* view_ = nullptr;
};

#pragma once

#include "deck/ShortcutDropCue.h"
#include "model/Tile.h"

#include <QGraphicsObject>
#include <QPainterPath>
#include <functional>

class QVariantAnimation;
class SpringAnimator;
class TileIconView;
class TileMouseLayer;
class UnreadBadgeView;

// The tile cell of the pop-up surfaces (rail, fan, orbit, full screen): the face at a side of
// the surface's choosing with its state light and unread badge, the grid's press layer and
// click, the context menu, file drops (on the current page only) and the shortcut drop cue. No
// label: each surface names tiles where it wants. The host of a click and the hover state of the
// cue come from the scene's context. The origin is the cell's top-left corner.
class StyleTileView : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr double pressedScale = 0.93;
    static constexpr double reducedPressedOpacity = 0.8;
    static constexpr double emptyOpacity = 0.35;
    static constexpr int reducedPressMs = 120;

    static double cornerRadius(double side) { return side * 18.0 / 92.0; }
    // The press feedback: a shrink, or a dim under Reduce Motion.
    struct PressLook {
        double scale = 1;
        double opacity = 1;
        friend bool operator==(const PressLook&, const PressLook&) = default;
    };
    static PressLook pressLook(bool pressed, bool reduceMotion);

    StyleTileView(const TileAddress& address, double side, QGraphicsItem* parent = nullptr);
    ~StyleTileView() override;

    const TileAddress& address() const { return address_; }
    void setAddress(const TileAddress& address);
    double side() const { return side_; }
    void setSide(double side);
    double hoverBoost() const { return hoverBoost_; }
    void setHoverBoost(double boost);
    void setOnHover(std::function<void(bool)> onHover) { onHover_ = std::move(onHover); }

    Tile tile() const;
    bool pressed() const { return pressed_; }
    bool dropTargeted() const { return dropTargeted_; }
    TileMouseLayer* mouseLayer() const { return mouse_; }
    TileIconView* face() const { return face_; }
    UnreadBadgeView* badge() const { return badge_; }
    // The press feedback as it stands now (mid-animation included).
    PressLook currentPressLook() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The hover and drop handlers, as the pointer runs them (also for tests).
    void setHovering(bool hovering);
    void setDropTargeted(bool targeted);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    class Overlay;

    void refresh();
    void layout();
    void setPressed(bool pressed);
    void updateCue();
    void applyPress();

    TileAddress address_;
    double side_ = 0;
    double hoverBoost_ = 0;
    std::function<void(bool)> onHover_;
    bool hovering_ = false;
    bool pressed_ = false;
    bool dropTargeted_ = false;

    TileIconView* face_ = nullptr;
    UnreadBadgeView* badge_ = nullptr;
    Overlay* overlay_ = nullptr;
    TileMouseLayer* mouse_ = nullptr;
    SpringAnimator* pressSpring_ = nullptr;   // the scale
    QVariantAnimation* pressFade_ = nullptr;  // the opacity under Reduce Motion
    ShortcutDropCue cue_;
};

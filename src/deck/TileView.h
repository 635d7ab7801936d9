#pragma once

#include "deck/ShortcutDropCue.h"
#include "model/DeckOptions.h"
#include "model/Tile.h"

#include <QGraphicsObject>
#include <QPainterPath>
#include <memory>

class QVariantAnimation;
class SpringAnimator;
class TileIconView;
class TileMouseLayer;
class UnreadBadgeView;

// One slot of the desktop deck's grid (a page slot, or a slot of the open folder's grid): the
// tile's face with its unread badge, hover growth and tooltip, the press shrink and click,
// edit-mode drags and their highlights, file drops, the context menu and the ripple of a page
// change. The item's origin is the slot's top-left corner; it is one tile side square.
class TileView : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr double hoverBoostPoints = 8;
    static constexpr double pressedScale = 0.93;
    static constexpr double rippleStep = 0.035;   // seconds per column
    static constexpr int rippleDurationMs = 180;
    static constexpr double hiddenRippleScale = 0.92;

    // The cell's corner radius for a tile side.
    static double cornerRadius(double tileSide) { return tileSide / 92.0 * 18.0; }
    static double hoverBoost(bool hovering, bool editing) { return hovering && !editing ? hoverBoostPoints : 0; }
    // The empty slot's chrome: full strength while hovered or editing, else scaled by the
    // background opacity setting.
    static double emptyChromeOpacity(double x, bool hovering, bool editing, double backgroundOpacity);
    // Seconds this cell waits in a ripple page change: column by column from the left when
    // paging back, from the right when paging forward; none under Reduce Motion.
    static double rippleDelay(int slot, int gridColumns, int pageDirection, bool reduceMotion);
    // The tile's label, else its action's description; "Empty tile" for an empty slot.
    static QString tooltipText(const Tile& tile);
    // White fill of the cell's background: 0.15 under a drop, 0.06 while editing, else none.
    static double backgroundAlpha(bool dropHighlighted, bool editing);
    // Whether this cell is the drag's source.
    static bool isDragSource(const std::optional<TileAddress>& dragSource, const TileAddress& address);
    // Whether the pointer of a drag is over this cell.
    static bool isDropTarget(const std::optional<TileAddress>& dragSource, std::optional<int> dropTargetIndex,
                             int currentPage, const TileAddress& address, int slot);

    TileView(const TileAddress& address, int slot, QGraphicsItem* parent = nullptr);
    ~TileView() override;

    const TileAddress& address() const { return address_; }
    int slot() const { return slot_; }
    Tile tile() const;

    bool hovering() const { return hovering_; }
    bool pressed() const { return pressed_; }
    bool dropTargeted() const { return dropTargeted_; }
    TileMouseLayer* mouseLayer() const { return mouse_; }
    UnreadBadgeView* badge() const { return badge_; }
    TileIconView* face() const { return face_; }
    // The current scale from the press spring (1 at rest).
    double pressScale() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The hover handler, as the pointer's enter and leave run it.
    void setHovering(bool hovering);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    class Overlay;
    class Content;

    double side() const;
    void refresh();
    void layout();
    void setPressed(bool pressed);
    void setDropTargeted(bool targeted);
    void updateCue();
    void updateFace(const Tile& tile);
    void updateTransform();
    void updatePageVisibility(bool animate);

    TileAddress address_;
    int slot_ = 0;
    bool hovering_ = false;
    bool dropTargeted_ = false;
    bool pressed_ = false;
    bool pageVisible_ = true;

    Content* content_ = nullptr;
    TileIconView* face_ = nullptr;
    Overlay* overlay_ = nullptr;
    TileMouseLayer* mouse_ = nullptr;
    UnreadBadgeView* badge_ = nullptr;
    SpringAnimator* pressSpring_ = nullptr;
    SpringAnimator* hoverSpring_ = nullptr;
    QVariantAnimation* ripple_ = nullptr;
    double rippleProgress_ = 1;  // 1 shown, 0 hidden
    ShortcutDropCue cue_;
};

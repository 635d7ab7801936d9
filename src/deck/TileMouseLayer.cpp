/*
 * Tells clicks from drags on one tile slot and answers accessibility queries about it. A press
 * arms a click; in edit mode, moving far enough disarms it and starts a drag in the shared
 * EditModeState, which release() then ends. The tile is looked up in the store by address whenever
 * it is needed, so no copy can go stale.
 */
#include "deck/TileMouseLayer.h"

#include "deck/EditModeState.h"
#include "deck/TileView.h"
#include "model/TileStore.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QLineF>

TileMouseLayer::TileMouseLayer(QGraphicsItem* parent) : QGraphicsObject(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setFlag(ItemHasNoContents);
}

void TileMouseLayer::setSlot(int page, int index, std::optional<int> child)
{
    page_ = page;
    index_ = index;
    child_ = child;
}

Tile TileMouseLayer::tile() const
{
    return TileStore::shared().tile(TileAddress{page_, index_, child_});
}

QString TileMouseLayer::accessibleLabelOf(const Tile& tile)
{
    if (!tile.action)
        return QStringLiteral("Empty slot");
    return tile.label.isEmpty() ? tile.action->defaultLabel() : tile.label;
}

QString TileMouseLayer::accessibleDescriptionOf(const Tile& tile)
{
    if (tile.isFolder())
        return QStringLiteral("Opens the folder");
    const QString tip = TileView::tooltipText(tile);
    // Empty when it would only repeat the label, so that a screen reader does not say the same
    // thing twice.
    return tip == accessibleLabelOf(tile) ? QString() : tip;
}

QString TileMouseLayer::accessibleLabel() const
{
    return accessibleLabelOf(tile());
}

QString TileMouseLayer::accessibleDescription() const
{
    return tile().action ? accessibleDescriptionOf(tile()) : QString();
}

QAccessible::State TileMouseLayer::accessibleState() const
{
    // One flag drives both values, so the selected tile is also reported as the focused one.
    QAccessible::State state;
    state.selected = accessibleSelected_;
    state.focused = accessibleSelected_;
    return state;
}

bool TileMouseLayer::accessibleHidden() const
{
    // Empty slots are exposed only in edit mode.
    return !tile().action && !EditModeState::shared().isEditing();
}

void TileMouseLayer::accessiblePress()
{
    // The same path as a click on release: the click may rebuild the cell and delete this.
    if (const auto click = onClick_)
        click();
}

void TileMouseLayer::setTooltip(const QString& tooltip)
{
    if (tooltip != toolTip())
        setToolTip(tooltip);
}

void TileMouseLayer::setShape(const QPainterPath& shape)
{
    prepareGeometryChange();
    shape_ = shape;
}

QRectF TileMouseLayer::boundingRect() const
{
    return shape_.boundingRect();
}

bool TileMouseLayer::exceedsThreshold(const QPointF& down, const QPointF& now)
{
    // The comparison is strict: a movement of exactly the threshold is still a click.
    return QLineF(down, now).length() > dragThreshold;
}

void TileMouseLayer::pressChanged(bool pressed)
{
    if (onPressChange_)
        onPressChange_(pressed);
}

QSizeF TileMouseLayer::deckSize() const
{
    return scene() ? scene()->sceneRect().size() : QSizeF();
}

void TileMouseLayer::press(const QPointF& scenePos)
{
    pendingClick_ = true;
    downLocation_ = scenePos;
    pressChanged(true);
}

void TileMouseLayer::move(const QPointF& scenePos)
{
    EditModeState& edit = EditModeState::shared();
    // Outside edit mode the movement is never looked at: the press stays a click.
    if (!edit.isEditing())
        return;
    // The threshold applies only until a drag exists; later moves go straight to updateDrag().
    if (!edit.dragSourceIndex()) {
        if (!pendingClick_ || !exceedsThreshold(downLocation_, scenePos))
            return;
        // Disarmed for good: moving back to the starting point does not turn the drag into a click
        // again.
        pendingClick_ = false;
        pressChanged(false);
        edit.beginDrag(page_, index_, child_);
    }
    // Also reached by the move that began the drag, so the drag has a position from the start.
    edit.updateDrag(scenePos, deckSize());
}

void TileMouseLayer::release()
{
    // Comes first because the press look must be undone while this layer still exists.
    pressChanged(false);
    EditModeState& edit = EditModeState::shared();
    // Both the drop and the click may rebuild the grid and delete this layer: nothing of it is
    // touched after them.
    if (edit.dragSourceIndex()) {
        pendingClick_ = false;
        edit.endDrag();
        return;
    }
    if (pendingClick_) {
        pendingClick_ = false;
        // The callback is copied so that it outlives the layer if the call deletes it.
        if (const auto click = onClick_)
            click();
    }
}

void TileMouseLayer::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // Lets the scene offer the press to items underneath.
        event->ignore();
        return;
    }
    press(event->scenePos());
    // Accepting makes this item the mouse grabber, which brings it the moves and the release that
    // follow.
    event->accept();
}

void TileMouseLayer::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    move(event->scenePos());
}

void TileMouseLayer::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    release();
}

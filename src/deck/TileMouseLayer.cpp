#include "deck/TileMouseLayer.h"

#include "deck/EditModeState.h"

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
    if (!edit.dragSourceIndex()) {
        if (!pendingClick_ || !exceedsThreshold(downLocation_, scenePos))
            return;
        pendingClick_ = false;
        pressChanged(false);
        edit.beginDrag(page_, index_, child_);
    }
    edit.updateDrag(scenePos, deckSize());
}

void TileMouseLayer::release()
{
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
        if (const auto click = onClick_)
            click();
    }
}

void TileMouseLayer::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    press(event->scenePos());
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

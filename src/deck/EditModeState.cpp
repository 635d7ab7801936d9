#include "deck/EditModeState.h"

#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/Sounds.h"

#include <QTimer>
#include <cmath>

EditModeState& EditModeState::shared()
{
    static EditModeState state;
    return state;
}

void EditModeState::setIsEditing(bool editing)
{
    isEditing_ = editing;
    emit isEditingChanged();
    if (!editing)
        cancelDrag();
}

void EditModeState::setDragSourcePage(std::optional<int> value)
{
    dragSourcePage_ = value;
    emit dragSourcePageChanged();
}

void EditModeState::setDragSourceIndex(std::optional<int> value)
{
    dragSourceIndex_ = value;
    emit dragSourceIndexChanged();
}

void EditModeState::setDragSourceChild(std::optional<int> value)
{
    dragSourceChild_ = value;
    emit dragSourceChildChanged();
}

void EditModeState::setDragLocation(const QPointF& value)
{
    dragLocation_ = value;
    emit dragLocationChanged();
}

void EditModeState::setDropTargetIndex(std::optional<int> value)
{
    dropTargetIndex_ = value;
    emit dropTargetIndexChanged();
}

std::optional<TileAddress> EditModeState::dragSource() const
{
    if (!dragSourcePage_ || !dragSourceIndex_)
        return std::nullopt;
    return TileAddress{*dragSourcePage_, *dragSourceIndex_, dragSourceChild_};
}

void EditModeState::beginDrag(int page, int index, std::optional<int> child)
{
    setDragSourcePage(page);
    setDragSourceIndex(index);
    setDragSourceChild(child);
}

void EditModeState::updateDrag(const QPointF& location, const QSizeF& deckSize)
{
    if (!dragSourceIndex_)
        return;
    setDragLocation(location);
    setDropTargetIndex(slotIndex(location));
    // Inside an open folder the pages stay put.
    if (!dragSourceChild_)
        updateEdgeFlip(location.x(), deckSize.width());
}

bool EditModeState::dragCanEnter(const TileAddress& folder) const
{
    const auto source = dragSource();
    if (!source || source->child)
        return false;
    if (folder.page == source->page && folder.index == source->index && !folder.child)
        return false;
    const TileStore& store = TileStore::shared();
    const Tile dragged = store.tile(*source);
    if (!dragged.action || dragged.isFolder())
        return false;
    const Tile target = store.tile(folder);
    if (!target.isFolder())
        return false;
    const DeckSettings& settings = DeckSettings::shared();
    return target.action->tiles.size() < qsizetype(settings.gridColumns()) * settings.gridRows();
}

void EditModeState::endDrag()
{
    performDrop();
    cancelDrag();
}

void EditModeState::performDrop()
{
    const auto source = dragSource();
    if (!source || !dropTargetIndex_)
        return;
    TileStore& store = TileStore::shared();
    const int target = *dropTargetIndex_;

    if (!source->child) {
        // The page shown now, which edge flips may have changed since the drag began.
        const int page = store.currentPage();
        const bool ownSlot = page == source->page && target == source->index;
        const Tile dragged = store.tile(*source);
        const bool intoFolder = !ownSlot && store.tile(page, target).isFolder() && dragged.action
                                && !dragged.isFolder();
        if (intoFolder) {
            if (!store.moveIntoFolder(TileAddress{source->page, source->index, std::nullopt},
                                      TileAddress{page, target, std::nullopt}))
                platform::service<platform::Sounds>().beep();
            return;
        }
        store.swapTiles(source->page, source->index, page, target);
        return;
    }

    const Tile folder = store.tile(source->page, source->index);
    if (!folder.isFolder())
        return;
    const int count = int(folder.action->tiles.size());
    if (count <= 0)
        return;
    // A drop past the last child puts the tile last.
    store.moveInFolder(TileAddress{source->page, source->index, std::nullopt}, *source->child,
                       std::min(target, count - 1));
}

void EditModeState::cancelDrag()
{
    stopEdgeTimer();
    setDragSourcePage(std::nullopt);
    setDragSourceIndex(std::nullopt);
    setDragSourceChild(std::nullopt);
    setDropTargetIndex(std::nullopt);
}

EditModeState::SlotGeometry EditModeState::currentGeometry()
{
    const DeckSettings& settings = DeckSettings::shared();
    return {settings.tilePadding(), settings.tileSide(), settings.tileGap(), settings.gridColumns(),
            settings.gridRows()};
}

std::optional<int> EditModeState::slotIndex(const QPointF& point)
{
    return slotIndex(point, currentGeometry());
}

std::optional<int> EditModeState::slotIndex(const QPointF& point, const SlotGeometry& geometry)
{
    const double x = point.x() - geometry.tilePadding;
    const double y = point.y() - geometry.tilePadding;
    if (x < 0 || y < 0)
        return std::nullopt;
    const double pitch = geometry.tileSide + geometry.tileGap;
    if (!(pitch > 0))
        return std::nullopt;
    const double column = std::trunc(x / pitch);
    const double row = std::trunc(y / pitch);
    // Compared as doubles first: a point far outside must not overflow the conversion.
    if (column >= geometry.gridColumns || row >= geometry.gridRows)
        return std::nullopt;
    return int(row) * geometry.gridColumns + int(column);
}

int EditModeState::edgeDirection(double x, double width)
{
    if (x < edgeZone)
        return -1;
    if (x > width - edgeZone)
        return 1;
    return 0;
}

void EditModeState::updateEdgeFlip(double x, double width)
{
    if (!(width > 0))
        return;
    const int direction = edgeDirection(x, width);
    if (direction == edgeDirection_)
        return;
    edgeDirection_ = direction;
    if (edgeFlipTimer_) {
        edgeFlipTimer_->stop();
        edgeFlipTimer_->deleteLater();
        edgeFlipTimer_ = nullptr;
    }
    if (direction == 0)
        return;
    // A fresh timer per zone entry: the first turn comes one interval after entering it, and
    // each timer knows only its own direction.
    edgeFlipTimer_ = new QTimer(this);
    edgeFlipTimer_->setInterval(edgeFlipIntervalMs);
    connect(edgeFlipTimer_, &QTimer::timeout, this, [direction] {
        TileStore& store = TileStore::shared();
        store.goToPage(store.currentPage() + direction);
    });
    edgeFlipTimer_->start();
}

void EditModeState::stopEdgeTimer()
{
    if (edgeFlipTimer_) {
        edgeFlipTimer_->stop();
        edgeFlipTimer_->deleteLater();
        edgeFlipTimer_ = nullptr;
    }
    edgeDirection_ = 0;
}

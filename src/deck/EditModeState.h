#pragma once

#include "model/Tile.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <optional>

class QTimer;

// Whether the layout is being edited, and the tile drag of the desktop grid that may be under
// way. Ending a drag turns it into one operation on the tile store. Main thread only.
class EditModeState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEditing READ isEditing WRITE setIsEditing NOTIFY isEditingChanged)
    Q_PROPERTY(std::optional<int> dragSourcePage READ dragSourcePage NOTIFY dragSourcePageChanged)
    Q_PROPERTY(std::optional<int> dragSourceIndex READ dragSourceIndex NOTIFY dragSourceIndexChanged)
    Q_PROPERTY(std::optional<int> dragSourceChild READ dragSourceChild NOTIFY dragSourceChildChanged)
    Q_PROPERTY(QPointF dragLocation READ dragLocation NOTIFY dragLocationChanged)
    Q_PROPERTY(std::optional<int> dropTargetIndex READ dropTargetIndex NOTIFY dropTargetIndexChanged)

public:
    // Pointer within this many points of a side edge turns the page during a top-level drag.
    static constexpr double edgeZone = 16.0;
    static constexpr int edgeFlipIntervalMs = 350;

    // The grid measures that decide which slot lies under a point.
    struct SlotGeometry {
        double tilePadding = 0;
        double tileSide = 0;
        double tileGap = 0;
        int gridColumns = 0;
        int gridRows = 0;
    };

    static EditModeState& shared();

    bool isEditing() const { return isEditing_; }
    // Leaving edit mode (false, also when already false) cancels any drag without a drop.
    void setIsEditing(bool editing);

    std::optional<int> dragSourcePage() const { return dragSourcePage_; }
    // Present exactly while a drag is under way.
    std::optional<int> dragSourceIndex() const { return dragSourceIndex_; }
    // The dragged tile's position inside the open folder; absent for a top-level tile.
    std::optional<int> dragSourceChild() const { return dragSourceChild_; }
    // Last pointer location of the drag, top-left origin in the deck window's content.
    QPointF dragLocation() const { return dragLocation_; }
    std::optional<int> dropTargetIndex() const { return dropTargetIndex_; }
    // The dragged tile's address; absent unless page and index are both present.
    std::optional<TileAddress> dragSource() const;

    void beginDrag(int page, int index, std::optional<int> child);
    // Every mouse-dragged event: pointer in content coordinates and the content's size.
    void updateDrag(const QPointF& location, const QSizeF& deckSize);
    // Whether the dragged tile may go into the folder tile at `folder`.
    bool dragCanEnter(const TileAddress& folder) const;
    // Performs the drop, then cancels the drag.
    void endDrag();
    void cancelDrag();

    // The slot under a point of the grid: the gap right of and below a tile belongs to it.
    static std::optional<int> slotIndex(const QPointF& point, const SlotGeometry& geometry);
    // With the measures of the current settings.
    static std::optional<int> slotIndex(const QPointF& point);
    static SlotGeometry currentGeometry();
    // -1 near the left edge, +1 near the right edge, 0 elsewhere.
    static int edgeDirection(double x, double width);

signals:
    void isEditingChanged();
    void dragSourcePageChanged();
    void dragSourceIndexChanged();
    void dragSourceChildChanged();
    void dragLocationChanged();
    void dropTargetIndexChanged();

private:
    EditModeState() = default;

    void setDragSourcePage(std::optional<int> value);
    void setDragSourceIndex(std::optional<int> value);
    void setDragSourceChild(std::optional<int> value);
    void setDragLocation(const QPointF& value);
    void setDropTargetIndex(std::optional<int> value);

    void performDrop();
    void updateEdgeFlip(double x, double width);
    void stopEdgeTimer();

    bool isEditing_ = false;
    std::optional<int> dragSourcePage_;
    std::optional<int> dragSourceIndex_;
    std::optional<int> dragSourceChild_;
    QPointF dragLocation_;
    std::optional<int> dropTargetIndex_;

    QTimer* edgeFlipTimer_ = nullptr;
    int edgeDirection_ = 0;
};

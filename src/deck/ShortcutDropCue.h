#pragma once

#include "deck/FolderState.h"
#include "model/Tile.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;
class TileHoverState;

// While files are dragged over a shortcut tile outside edit mode: an accent outline on the
// tile and, at once, the tooltip "Run with file" over its centre. One per tile view.
class ShortcutDropCue {
public:
    static inline const QString tooltipText = QStringLiteral("Run with file");
    static constexpr double lineWidth = 2.0;

    static bool isActive(bool targeted, const Tile& tile, bool editing);
    // The outline, inside `rect`'s edge with corner radius `corner`.
    static void paint(QPainter* painter, const QRectF& rect, double corner, const QColor& accent);
    // The tooltip state a cue reports to: the surface's own; without one the desktop deck's,
    // but only for a tile shown in the deck; otherwise none.
    static TileHoverState* hoverStateFor(TileHoverState* surfaceState, FolderHost host);

    bool active() const { return active_; }
    // Called whenever what the cue depends on changes; acts only on a change of the active
    // flag (not on the first showing). `centre` is the tile's centre in the tooltip space.
    void update(bool targeted, const Tile& tile, bool editing, const QPointF& centre, TileHoverState* surfaceState,
                FolderHost host);

private:
    bool active_ = false;
};

/*
 * Decides when a tile shows its drop cue, draws the outline and drives the tooltip. A view hands
 * its current inputs to update(), which compares the outcome with the stored flag and, only when
 * it flips, schedules or clears the text in the hover state that hoverStateFor() picks. paint() is
 * static and does not look at the flag, so its caller decides when to draw.
 */
#include "deck/ShortcutDropCue.h"

#include "deck/TileHoverState.h"

#include <QPainter>
#include <QPainterPath>

bool ShortcutDropCue::isActive(bool targeted, const Tile& tile, bool editing)
{
    return targeted && tile.action && tile.action->kind == TileAction::Kind::runShortcut && !editing;
}

void ShortcutDropCue::paint(QPainter* painter, const QRectF& rect, double corner, const QColor& accent)
{
    // Inside the edge: the stroke's centre line runs half a line width in.
    const double inset = lineWidth / 2;
    const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
    // Reducing the radius by the same inset keeps the outline concentric with the tile's corner:
    // 12 becomes 11 with the line width of 2. The clamp keeps a square corner at 0.
    const double radius = std::max(0.0, corner - inset);
    QPen pen(accent, lineWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(inner, radius, radius);
    painter->restore();
}

TileHoverState* ShortcutDropCue::hoverStateFor(TileHoverState* surfaceState, FolderHost host)
{
    if (surfaceState)
        return surfaceState;
    return host == FolderHost::deck ? &TileHoverState::shared() : nullptr;
}

void ShortcutDropCue::update(bool targeted, const Tile& tile, bool editing, const QPointF& centre,
                             TileHoverState* surfaceState, FolderHost host)
{
    const bool now = isActive(targeted, tile, editing);
    if (now == active_)
        return;
    // Stored before the hover state is looked up, so active() is right even for a tile that has no
    // tooltip state.
    active_ = now;
    TileHoverState* hover = hoverStateFor(surfaceState, host);
    if (!hover)
        return;
    if (now)
        hover->schedule(tooltipText, centre, true);
    else
        hover->clear();
}

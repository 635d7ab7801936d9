/*
 * Works out sizes and frames for the cards, their cells, the page strip and the result grid from
 * column and row counts, a room and a scale. Card measures build on the natural height and the
 * clamped scale, and the strip adds the page count to choose between cards side by side and a
 * padded scroll. No state is kept, so callers must pass the same columns, rows and scale for the
 * frames to fit together.
 */
#include "styles/FullScreenGeometry.h"

#include "styles/FullScreenModel.h"

#include <algorithm>
#include <cmath>

namespace FullScreenGeometry {

// Three rows give 96 × 3 + 20 × 2 + 30 + 2 × 24 = 406 points.
double naturalCardHeight(int rows)
{
    rows = std::max(rows, 1);
    return cellHeight * rows + rowGap * (rows - 1) + titleHeight + 2 * cardPadding;
}

// For three rows a room of 300 gives about 0.74. A room of 200 would give 0.49 and is held at 0.6,
// which leaves the card taller than the room.
double cardScale(int rows, double roomHeight)
{
    return std::clamp(roomHeight / naturalCardHeight(rows), minScale, maxScale);
}

Card card(int columns, int rows, double scale)
{
    columns = std::max(columns, 1);
    Card c;
    c.scale = scale;
    c.width = (cellWidth * columns + columnGap * (columns - 1) + 2 * cardPadding) * scale;
    c.height = naturalCardHeight(rows) * scale;
    c.gap = cardGap * scale;
    c.innerWidth = c.width - 2 * cardPadding * scale;
    return c;
}

// Position 5 in 4 columns at scale 1 is row 1, column 1, with its corner at (128, 116).
QRectF cellFrame(int position, int columns, double scale)
{
    columns = std::max(columns, 1);
    const int r = position / columns;
    const int c = position % columns;
    return {c * (cellWidth + columnGap) * scale, r * (cellHeight + rowGap) * scale, cellWidth * scale, cellHeight * scale};
}

QSizeF gridSize(int columns, int rows, double scale)
{
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    return {(cellWidth * columns + columnGap * (columns - 1)) * scale, (cellHeight * rows + rowGap * (rows - 1)) * scale};
}

QRectF titleFrame(const Card& card)
{
    const double p = cardPadding * card.scale;
    return {p, p, card.innerWidth, titleHeight * card.scale};
}

QPointF gridOrigin(const Card& card)
{
    const double p = cardPadding * card.scale;
    return {p, p + titleHeight * card.scale};
}

QRectF tileFrame(double scale)
{
    return {(cellWidth - tileSide) / 2 * scale, 0, tileSide * scale, tileSide * scale};
}

QRectF labelFrame(double scale)
{
    return {0, (tileSide + cellSpacing) * scale, cellWidth * scale, labelHeight * scale};
}

double hoverBoost(double scale)
{
    return std::round(hoverFraction * tileSide * scale);
}

double Strip::cardX(int page) const
{
    const double start = fits ? 0 : lead;
    return start + page * (card.width + card.gap);
}

// On a panel 1920 wide with a room of 1800, three cards of 536 need 1672 and fit. Four need 2240,
// so each end gets a lead of (1920 - 536) / 2 = 692, which lets the first and last card reach the
// middle.
Strip strip(int count, int columns, int rows, double roomWidth, double roomHeight, double fullWidth)
{
    Strip s;
    s.card = card(columns, rows, cardScale(rows, roomHeight));
    s.count = std::max(count, 0);
    const double cards = s.count * s.card.width + std::max(s.count - 1, 0) * s.card.gap;
    s.fits = roomWidth >= cards;
    s.lead = s.fits ? 0 : std::max((fullWidth - s.card.width) / 2, stripMinLead);
    s.contentWidth = cards + 2 * s.lead;
    return s;
}

double CardSnap::centredOffset(int k, double containerWidth) const
{
    const double base = card / 2 + lead - containerWidth / 2;
    return base + k * (card + gap);
}

int CardSnap::restingCard(double proposed, double containerWidth) const
{
    if (count <= 0)
        return 0;
    const double step = card + gap;
    if (step <= 0)
        return 0;
    const double k = std::round((proposed - centredOffset(0, containerWidth)) / step);  // halves away from zero
    // Clamped while still a double, so a far-off offset cannot overflow the conversion to int.
    return int(std::clamp(k, 0.0, double(count - 1)));
}

double CardSnap::updateTarget(double proposed, double containerWidth) const
{
    return centredOffset(restingCard(proposed, containerWidth), containerWidth);
}

QSizeF ResultGrid::contentSize() const
{
    const double w = columns * cellWidth + std::max(columns - 1, 0) * columnGap;
    const double h = rows * cellHeight + std::max(rows - 1, 0) * rowGap;
    return {w, h + 2 * resultPadding};
}

QRectF ResultGrid::cellFrame(int position) const
{
    const double left = (width - contentSize().width()) / 2;
    return FullScreenGeometry::cellFrame(position, columns, 1).translated(left, resultPadding);
}

// Ten results in a width of 1800 take 8 columns and, rounded up, 2 rows. The divisor is at least 1
// because resultColumns returns no less.
ResultGrid resultGrid(int count, double width)
{
    ResultGrid g;
    g.count = std::max(count, 0);
    g.columns = FullScreenLayout::resultColumns(g.count, width);
    g.rows = (g.count + g.columns - 1) / g.columns;
    g.width = width;
    return g;
}

}  // namespace FullScreenGeometry

#pragma once

#include <QRectF>
#include <QSizeF>

// The full-screen browser's sizes and frames, in points, as pure functions of the grid, the
// room and a scale `s` (cards shrink with the room; the result grid is always at 1).
namespace FullScreenGeometry {

inline constexpr double cellWidth = 104;
inline constexpr double cellHeight = 96;
inline constexpr double tileSide = 76;
inline constexpr double cellSpacing = 6;        // between the tile and its label
inline constexpr double labelHeight = 14;
inline constexpr double labelFontSize = 11;
inline constexpr double highlightRadius = 14;
inline constexpr double highlightOutset = 6;    // beyond the cell frame on every side
inline constexpr double hoverFraction = 0.12;   // of the tile side
inline constexpr double columnGap = 24;
inline constexpr double rowGap = 20;
inline constexpr double cardPadding = 24;
inline constexpr double titleHeight = 30;
inline constexpr double titleFontSize = 13;
inline constexpr double cardRadius = 22;
inline constexpr double cardGap = 32;
inline constexpr double minScale = 0.6;
inline constexpr double maxScale = 1;

// The search field and what sits around it.
inline constexpr double fieldTop = 64;
inline constexpr double fieldWidth = 320;
inline constexpr double fieldHeight = 36;
inline constexpr double fieldRadius = 10;
inline constexpr double fieldPadding = 12;
inline constexpr double fieldSpacing = 8;
inline constexpr double contentTop = fieldTop + fieldHeight;
inline constexpr double roomInset = 120;         // the room's width is the panel's minus this
inline constexpr double roomHeightInset = 180;   // and its height minus this
inline constexpr double stripMinLead = 60;
inline constexpr double resultPadding = 40;       // above and below the result grid
inline constexpr double noMatchTop = 60;
inline constexpr double folderTop = 120;          // the folder panel is centred in the screen
inline constexpr double folderBottom = 60;        // minus these

// Natural card height at scale 1 for `rows` rows.
double naturalCardHeight(int rows);
// The cards' scale for a room `roomHeight` high: natural size at most, 60 % at least.
double cardScale(int rows, double roomHeight);

struct Card {
    double scale = 1;
    double width = 0;
    double height = 0;
    double gap = 0;        // between cards
    double innerWidth = 0;
    QSizeF size() const { return {width, height}; }
};
Card card(int columns, int rows, double scale);

// A cell's frame (104 × 96 scaled) in a grid of `columns` with the cards' gaps, from the grid's
// top-left corner; row-major positions.
QRectF cellFrame(int position, int columns, double scale);
QSizeF gridSize(int columns, int rows, double scale);
// In a card: the title's frame and the grid's top-left corner.
QRectF titleFrame(const Card& card);
QPointF gridOrigin(const Card& card);
// In a cell (origin at the cell frame's top-left): the tile square and the label's frame.
QRectF tileFrame(double scale);
QRectF labelFrame(double scale);
// The hover enlargement of a cell's tile, rounded to the point.
double hoverBoost(double scale);

// The page strip for `count` pages in a room of roomWidth × roomHeight on a panel `fullWidth`
// wide: side by side when they fit, else a scroll padded by `lead` at both ends.
struct Strip {
    Card card;
    int count = 0;
    bool fits = true;
    double lead = 0;          // padding before the first card (scrolling form)
    double contentWidth = 0;  // the cards with their gaps (and the leads when scrolling)
    // Left edge of card `page` in the strip's content.
    double cardX(int page) const;
};
Strip strip(int count, int columns, int rows, double roomWidth, double roomHeight, double fullWidth);

// Where a scroll of the strip comes to rest: the offset that centres the card nearest to the
// proposed offset (halves away from zero), first or last past the ends, 0 without cards.
struct CardSnap {
    double card = 0;
    double gap = 0;
    double lead = 0;
    int count = 0;
    // The offset at which card `k` sits centred in a container `containerWidth` wide.
    double centredOffset(int k, double containerWidth) const;
    // The card a proposed offset comes to rest on.
    int restingCard(double proposed, double containerWidth) const;
    double updateTarget(double proposed, double containerWidth) const;
};

// The result grid: its columns for `count` results in a width, the content size (paddings
// included) and cell frames centred in `width`.
struct ResultGrid {
    int count = 0;
    int columns = 1;
    int rows = 0;
    double width = 0;  // of the area the grid is centred in
    QSizeF contentSize() const;
    QRectF cellFrame(int position) const;
};
ResultGrid resultGrid(int count, double width);

}  // namespace FullScreenGeometry

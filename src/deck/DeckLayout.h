#pragma once

#include "model/DeckOptions.h"
#include "model/Tile.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

// The desktop deck's geometry and page-change rules as pure functions of the tile metrics.
namespace DeckLayout {

constexpr double stripHeight = 24;
constexpr double stackSpacing = 10;
constexpr double cornerRadius = 24;

struct Metrics {
    double tilePadding = 0;
    double tileSide = 0;
    double tileGap = 0;
    int columns = 0;
    int rows = 0;
    // The band under the strip; 0 without one.
    double bandHeight = 0;
    // The list style's height in place of the page and its strip; 0 for the grid.
    double listHeight = 0;

    static Metrics current();
    double pageWidth() const { return columns * tileSide + (columns - 1) * tileGap; }
    double pageHeight() const { return rows * tileSide + (rows - 1) * tileGap; }
};

// The natural size of the whole deck: padding, page and strip (or the list), and band.
QSizeF fittingSize(const Metrics& metrics);
// Top of the band in the deck: under the strip, or under the list.
double bandTop(const Metrics& metrics);
// Centre of a slot in the padded content ("deckTooltip" space).
QPointF slotCentre(int row, int column, const Metrics& metrics);

// How one page of the page area is drawn during a page change; d = page - current page.
struct PageLook {
    double opacity = 1;
    double scale = 1;
    double offsetX = 0;
    bool hitTesting = true;
    bool operator==(const PageLook&) const = default;
};
PageLook pageLook(int d, PageTransitionOption transition, bool reduceMotion, bool folderOpen,
                  const Metrics& metrics);

// Top-left of a tooltip bubble w x h centred on `anchor`, kept 4 points inside the deck's width.
QPointF tooltipOrigin(const QPointF& anchor, double w, double h, const Metrics& metrics);

// Top-level slots of a page that hold an action; a folder counts once.
int configuredCount(const Page& page);
QString deleteInformativeText(int count);

// The folder child a cell of the open folder's grid addresses: slots at or past the child count
// all address the first free position.
int folderChild(int slot, int childCount);

}  // namespace DeckLayout

#pragma once
#include "model/DeckOptions.h"
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Every rectangle the rail draws, in its panel's content coordinates (top-left origin, y down).
struct RailLayout {
    QSizeF size;
    QRectF strip;
    QRectF dots;  // the page dots, or the open folder's back control
    QList<QRectF> tiles;
    QRectF rule;  // zero without a band
    QRectF band;  // zero without a band

    static RailLayout empty() { return {}; }
    friend bool operator==(const RailLayout&, const RailLayout&) = default;
};

// The rail's geometry as pure functions. Screen rectangles are bottom-left, y-up.
namespace RailGeometry {
inline constexpr double thickness = 84;  // the panel across the edge
inline constexpr double stripThickness = 76;
inline constexpr double endInset = 8;    // kept from both ends of the visible frame
inline constexpr double revealDepth = 3;

// Length along the rail of the compact band with `buttons` button cells and the meeting chip.
double bandLength(int buttons, bool chip, bool vertical);
// The panel frame against `edge` of the visible frame, centred along it, 8 points from the ends.
QRectF panelFrame(RailEdge edge, const QRectF& visible, double length);

struct Computed {
    RailLayout layout;
    bool showsBand = false;
    double length = 0;
    friend bool operator==(const Computed&, const Computed&) = default;
};
// The whole layout for the rail's screen. `rows` is the longest page's tile count (at least one
// slot is laid out); the band is dropped when it would not fit.
Computed layout(RailEdge edge, const QRectF& visible, int pageCount, int rows, int buttons, bool chip);

// The 3-point band on the screen edge along the panel that reveals a tucked rail (y-up).
QRectF revealZone(RailEdge edge, const QRectF& visible, const QRectF& panelFrame);
// How far a tucked rail's content moves: all the way out of the panel, towards the edge.
QPointF tuckOffset(RailEdge edge);
// The grow of the hovered tile: 12 % of its side, to the nearest whole point.
double hoverBoost(double side);

// A rectangle of the panel's content turned into y-up screen coordinates.
QRectF toScreen(const QRectF& content, const QRectF& panelFrame);
// Where the hover bubble of `size` goes for `anchor` (content coordinates): 10 points beside the
// strip away from the edge, centred on the anchor, then kept 4 points inside the visible frame.
QPointF bubbleOrigin(RailEdge edge, const QRectF& anchor, const QRectF& strip, const QRectF& panelFrame,
                     const QSizeF& size, const QRectF& visible);
}  // namespace RailGeometry

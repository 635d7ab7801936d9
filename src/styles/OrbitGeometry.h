#pragma once
#include "model/DeckOptions.h"
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The orbit's arithmetic, pure: the ring's lengths for a diameter, the slot positions, the
// panel frame centred on the pointer, what a point inside the panel hits, and where the name
// bubble and the tooltips go. View lengths have their origin at the panel's top-left corner,
// y down; screen frames are y up.
namespace OrbitGeometry {

inline constexpr double margin = 12;        // around the disc inside the panel
inline constexpr double screenInset = 8;    // the panel from the visible frame's edges
inline constexpr double bubbleInset = 4;    // the bubble from the visible frame's edges
inline constexpr double bubbleGap = 10;     // between the hovered tile and its bubble
inline constexpr double tipDrop = 22;       // a tooltip's top edge below its anchor

double diameter(OrbitSize size);
// Rounded to the nearest whole point, halves away from zero.
double rounded(double value);

// The three lengths every position is placed by.
struct Ring {
    double radius = 0;
    double tileSide = 0;
    double hubDiameter = 0;
};

struct Metrics {
    double diameter = 0;
    double side = 0;    // the panel's, S
    double centre = 0;  // c, on both axes
    double scale = 0;
    Ring ring;

    static Metrics of(double diameter);
    QPointF centrePoint() const { return {centre, centre}; }
    QRectF discRect() const { return {margin, margin, diameter, diameter}; }
    QRectF hubRect() const;
};

// Slot i of n, in degrees: slot 0 straight up, then clockwise on the screen.
double angleDegrees(int i, int n);
QPointF slotCentre(const Metrics& metrics, int i, int n);
QRectF slotRect(const Metrics& metrics, int i, int n);

// The hub's and the cells' sizes derived from the ring.
struct Sizes {
    double hoverBoost = 0;
    double bandButton = 0;
    double pillWidth = 0;
    double clockFont = 0;
    double timeDateSpacing = 0;
    double aboveClock = 0;
    double aboveBand = 0;
    double aboveDots = 0;
    double titleWidth = 0;
    double emptyCorner = 0;
    double plusSize = 0;
};
Sizes sizes(const Metrics& metrics);

// The orbit window for a ring centred on `pointer`, kept `screenInset` inside `visible`
// (lower bound first, so a screen too small keeps the panel's right and top edges inside).
QRectF panelFrame(double diameter, const QPointF& pointer, const QRectF& visible);

// What a point in the panel lands on, topmost first: a tile square, the hub, the disc, else
// the click catcher (a click there closes the orbit).
enum class HitKind { catcher, disc, hub, tile };
struct Hit {
    HitKind kind = HitKind::catcher;
    int slot = -1;
    friend bool operator==(const Hit&, const Hit&) = default;
};
Hit hitTest(const QPointF& point, const Metrics& metrics, int slotCount);

// `origin` moved into `bounds` for a box of `size`: lower bound first, upper bound last.
QPointF clamped(const QPointF& origin, const QSizeF& size, const QRectF& bounds);

// The name bubble of slot i of n beside the tile on its ray, outside the ring when it fits in
// `visible` inset by `bubbleInset`, else inside the ring and clamped. `centre` is the panel's
// centre on the screen.
QRectF nameBubbleFrame(double diameter, const QPointF& centre, int i, int n, const QSizeF& bubble,
                       const QRectF& visible);

// A tooltip's size for a text `textWidth` wide in the bubble's name font.
QSizeF tipSize(double textWidth);
// A tooltip under its anchor (view coordinates of the panel at `panel`), clamped.
QRectF tipFrame(const QRectF& panel, const QPointF& anchor, const QSizeF& size, const QRectF& visible);

}  // namespace OrbitGeometry

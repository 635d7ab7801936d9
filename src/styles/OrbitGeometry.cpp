/*
 * Computes where the parts of the ring go from one diameter. Metrics::of sets the lengths that the
 * slot, hub and hit functions read, and sizes derives the smaller ones from them. Panel, bubble
 * and tooltip frames are in screen coordinates with y up, so top() of a QRectF is there the lower
 * edge, while positions inside the panel run y down. The functions keep no state.
 */
#include "styles/OrbitGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace OrbitGeometry {

double diameter(OrbitSize size)
{
    switch (size) {
    case OrbitSize::small: return 360;
    case OrbitSize::medium: return 440;
    case OrbitSize::large: return 520;
    }
    return 440;
}

double rounded(double value)
{
    return std::round(value);  // halves away from zero
}

// At 520 the factors give a radius of 196 and a tile side of 78. The hub fills what the tiles
// leave, less a gap of 12 that doesn't scale: 2 * (196 - 39 - 12) = 290.
Metrics Metrics::of(double d)
{
    Metrics m;
    m.diameter = d;
    m.side = d + 2 * margin;
    m.centre = m.side / 2;
    m.scale = d / 520;
    m.ring.radius = d * 196 / 520;
    m.ring.tileSide = d * 78 / 520;
    m.ring.hubDiameter = 2 * (m.ring.radius - m.ring.tileSide / 2 - 12);
    return m;
}

QRectF Metrics::hubRect() const
{
    const double h = ring.hubDiameter;
    return {centre - h / 2, centre - h / 2, h, h};
}

// With n = 8, slot 0 is at -90 (up), slot 2 at 0 (right) and slot 4 at 90 (down). The max keeps an
// empty ring from dividing by zero.
double angleDegrees(int i, int n)
{
    return i * 360.0 / std::max(n, 1) - 90;
}

QPointF slotCentre(const Metrics& metrics, int i, int n)
{
    const double theta = angleDegrees(i, n) * std::numbers::pi / 180;
    return {metrics.centre + metrics.ring.radius * std::cos(theta), metrics.centre + metrics.ring.radius * std::sin(theta)};
}

QRectF slotRect(const Metrics& metrics, int i, int n)
{
    const double t = metrics.ring.tileSide;
    const QPointF c = slotCentre(metrics, i, n);
    return {c.x() - t / 2, c.y() - t / 2, t, t};
}

Sizes sizes(const Metrics& m)
{
    Sizes s;
    const double t = m.ring.tileSide;
    s.hoverBoost = rounded(t * 0.12);
    // The floors hold on small rings: at 360, 26 scales to 18 and 170 to 118, so 22 and 144 are
    // used.
    s.bandButton = std::max(rounded(26 * m.scale), 22.0);
    s.pillWidth = std::max(rounded(170 * m.scale), 144.0);
    s.clockFont = rounded(52 * m.scale);
    s.timeDateSpacing = rounded(4 * m.scale);
    s.aboveClock = rounded(2 * m.scale);
    s.aboveBand = rounded(12 * m.scale);
    s.aboveDots = rounded(6 * m.scale);
    s.titleWidth = 0.6 * m.ring.hubDiameter;
    s.emptyCorner = t * 18 / 92;
    s.plusSize = t * 0.3;
    return s;
}

QPointF clamped(const QPointF& origin, const QSizeF& size, const QRectF& bounds)
{
    const double x = std::min(bounds.right() - size.width(), std::max(origin.x(), bounds.left()));
    const double y = std::min(bounds.bottom() - size.height(), std::max(origin.y(), bounds.top()));
    return {x, y};
}

QRectF panelFrame(double diameter, const QPointF& pointer, const QRectF& visible)
{
    const double s = diameter + 2 * margin;
    const QSizeF size(s, s);
    const QRectF b = visible.adjusted(screenInset, screenInset, -screenInset, -screenInset);
    return {clamped(pointer - QPointF(s / 2, s / 2), size, b), size};
}

Hit hitTest(const QPointF& point, const Metrics& metrics, int slotCount)
{
    // Later slots are drawn over earlier ones.
    for (int i = slotCount - 1; i >= 0; --i) {
        if (slotRect(metrics, i, slotCount).contains(point))
            return {HitKind::tile, i};
    }
    const QPointF d = point - metrics.centrePoint();
    const double distance = std::hypot(d.x(), d.y());
    if (distance <= metrics.ring.hubDiameter / 2)
        return {HitKind::hub, -1};
    if (distance <= metrics.diameter / 2)
        return {HitKind::disc, -1};
    return {};
}

QRectF nameBubbleFrame(double diameter, const QPointF& centre, int i, int n, const QSizeF& bubble,
                       const QRectF& visible)
{
    const Metrics m = Metrics::of(diameter);
    const double theta = angleDegrees(i, n) * std::numbers::pi / 180;
    const double cosT = std::cos(theta), sinT = std::sin(theta);
    const double w = bubble.width(), h = bubble.height();
    const double tileHalf = m.ring.tileSide * 1.12 * 0.5;
    // A box centred on the ray reaches |cos| * half its width + |sin| * half its height along it.
    // `reach` is that for the tile at its hover size, `extent` for the bubble, so the two stay
    // bubbleGap apart. Straight up at 520, `reach` is 43.68.
    const double reach = (std::abs(cosT) + std::abs(sinT)) * tileHalf;
    const double extent = std::abs(cosT) * w / 2 + std::abs(sinT) * h / 2;
    // The view measures angles with y down; on the y-up screen the ray's sine flips.
    const auto along = [&](double dist) {
        return QRectF(centre.x() + dist * cosT - w / 2, centre.y() - dist * sinT - h / 2, w, h);
    };
    const QRectF inset = visible.adjusted(bubbleInset, bubbleInset, -bubbleInset, -bubbleInset);
    const QRectF outward = along(m.ring.radius + reach + bubbleGap + extent);
    if (inset.contains(outward))
        return outward;
    const QRectF inward = along(m.ring.radius - reach - bubbleGap - extent);
    return {clamped(inward.topLeft(), bubble, inset), bubble};
}

QSizeF tipSize(double textWidth)
{
    const double m = std::ceil(textWidth);
    if (m > 240)
        return {260, 46};
    return {m + 20, 28};
}

QRectF tipFrame(const QRectF& panel, const QPointF& anchor, const QSizeF& size, const QRectF& visible)
{
    // With y up, bottom() is the panel's upper edge, so the anchor's distance down is subtracted.
    // An anchor 50 below an upper edge at 644 is at 594, and a tip 28 high starts at 594 - 22 - 28
    // = 544.
    const QPointF onScreen(panel.left() + anchor.x(), panel.bottom() - anchor.y());
    const QPointF origin(onScreen.x() - size.width() / 2, onScreen.y() - tipDrop - size.height());
    const QRectF inset = visible.adjusted(bubbleInset, bubbleInset, -bubbleInset, -bubbleInset);
    return {clamped(origin, size, inset), size};
}

}  // namespace OrbitGeometry

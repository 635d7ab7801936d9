/*
 * Works out where the rail and its parts go, keeping no state between calls. layout() picks the
 * tile size, decides whether the band fits and yields a length; that length sets the panel frame,
 * and the frame in turn sets the reveal zone and the bubble's place. Content rectangles run y down
 * from the panel's top left and screen rectangles y up, with toScreen() as the bridge.
 */
#include "styles/RailGeometry.h"

#include <algorithm>
#include <cmath>

namespace RailGeometry {

namespace {
constexpr double button = 26;
constexpr double gap = 4;
constexpr double chipLength = 130;

// Cells fill two lanes, so an odd one still takes a whole row: 5 cells make 3 rows, 26 * 3 + 4 * 2
// = 86. Zero returns early because the formula would give -4.
double lanesLength(int cells)
{
    if (cells <= 0)
        return 0;
    const int rows = (cells + 1) / 2;
    return button * rows + gap * (rows - 1);
}
}  // namespace

double bandLength(int buttons, bool chip, bool vertical)
{
    if (vertical)
        return lanesLength(buttons + (chip ? 1 : 0));  // the chip takes one button cell
    const double part = lanesLength(buttons);
    if (!chip)
        return part;
    // The 6 separates buttons from chip and falls away without buttons: 4 buttons and a chip give
    // 56 + 6 + 130 = 192.
    return part + (part > 0 ? 6 : 0) + chipLength;
}

QRectF panelFrame(RailEdge edge, const QRectF& visible, double length)
{
    // QRectF's top() is the smaller y, which here is the bottom of the y-up visible frame.
    const double minX = visible.left(), maxX = visible.left() + visible.width();
    const double minY = visible.top(), maxY = visible.top() + visible.height();
    if (RailEdges::isVertical(edge)) {
        const double low = minY + endInset, high = maxY - endInset - length;
        // When the rail is longer than the room between the insets, low exceeds high. A vertical
        // rail then keeps its top inset and runs over at the bottom; a horizontal one keeps its
        // left inset.
        const double y = low > high ? high : std::min(std::max(low, visible.center().y() - length / 2), high);
        const double x = edge == RailEdge::left ? minX : maxX - thickness;
        return {x, y, thickness, length};
    }
    const double low = minX + endInset, high = maxX - endInset - length;
    const double x = low > high ? low : std::min(std::max(low, visible.center().x() - length / 2), high);
    const double y = edge == RailEdge::bottom ? minY : maxY - thickness;
    return {x, y, length, thickness};
}

Computed layout(RailEdge edge, const QRectF& visible, int pageCount, int rows, int buttons, bool chip)
{
    const bool vertical = RailEdges::isVertical(edge);
    const double usable = (vertical ? visible.height() : visible.width()) - 16;
    const int n = std::max(rows, 1);
    const double dotsLength = (vertical || pageCount < 7) ? 18 : 34;
    const double bandLen = bandLength(buttons, chip, vertical);

    // Picks the tile side, within 40 to 50, and returns the total length. For a vertical rail with
    // 600 points of height, 10 tiles and no band, fixed is 46, the side 49.8 and the length 580.
    // The lower limit of 40 can push the length past usable.
    const auto fit = [&](double fixed, double* side) {
        *side = std::min(std::max((usable - fixed) / n - gap, 40.0), 50.0);
        return fixed + n * *side + gap * (n - 1);
    };
    double side = 0;
    // 28 is 10 before the dots, 6 after them and 12 past the last tile; 23 is 11 from rule to band
    // and 12 past the band. The offsets used further down must add up to the same sums.
    double length = fit(dotsLength + 28 + (bandLen > 0 ? bandLen + 23 : 0), &side);
    bool showsBand = bandLen > 0;
    if (showsBand && length > usable) {
        // Fitted again so the tiles win back the band's room. In the example above, a band of 86
        // forces side 40 and length 591, over the usable 584, so the side returns to 49.8.
        length = fit(dotsLength + 28, &side);
        showsBand = false;
    }

    RailLayout out;
    // The 8 points of panel thickness the strip leaves free lie on the screen-edge side.
    switch (edge) {
    case RailEdge::left: out.strip = {8, 0, stripThickness, length}; break;
    case RailEdge::right: out.strip = {0, 0, stripThickness, length}; break;
    case RailEdge::top: out.strip = {0, 8, length, stripThickness}; break;
    case RailEdge::bottom: out.strip = {0, 0, length, stripThickness}; break;
    }
    const QRectF& s = out.strip;
    out.dots = vertical ? QRectF(s.left(), s.top() + 10, stripThickness, 18)
                        : QRectF(s.left() + 10, s.top(), dotsLength, stripThickness);
    double offset = 10 + dotsLength + 6;
    const double cross = (stripThickness - side) / 2;
    for (int i = 0; i < n; ++i) {
        out.tiles.append(vertical ? QRectF(s.left() + cross, s.top() + offset, side, side)
                                  : QRectF(s.left() + offset, s.top() + cross, side, side));
        offset += side + gap;
    }
    if (showsBand) {
        const double pos = offset - gap + 12;  // 12 after the end of the last tile
        if (vertical) {
            out.rule = {s.left() + 18, s.top() + pos, 40, 1};
            out.band = {s.left() + 10, s.top() + pos + 11, 56, bandLen};
        } else {
            out.rule = {s.left() + pos, s.top() + 18, 1, 40};
            out.band = {s.left() + pos + 11, s.top() + 10, bandLen, 56};
        }
    }
    out.size = vertical ? QSizeF(thickness, length) : QSizeF(length, thickness);
    return {out, showsBand, length};
}

QRectF revealZone(RailEdge edge, const QRectF& visible, const QRectF& frame)
{
    const double maxX = visible.left() + visible.width(), maxY = visible.top() + visible.height();
    switch (edge) {
    case RailEdge::left: return {visible.left(), frame.top(), revealDepth, frame.height()};
    case RailEdge::right: return {maxX - revealDepth, frame.top(), revealDepth, frame.height()};
    case RailEdge::top: return {frame.left(), maxY - revealDepth, frame.width(), revealDepth};
    case RailEdge::bottom: return {frame.left(), visible.top(), frame.width(), revealDepth};
    }
    return {};
}

// In content coordinates, where y grows downwards, so a top rail leaves with a negative y.
QPointF tuckOffset(RailEdge edge)
{
    switch (edge) {
    case RailEdge::left: return {-thickness, 0};
    case RailEdge::right: return {thickness, 0};
    case RailEdge::top: return {0, -thickness};
    case RailEdge::bottom: return {0, thickness};
    }
    return {};
}

double hoverBoost(double side)
{
    return std::round(0.12 * side);  // halves away from zero
}

QRectF toScreen(const QRectF& content, const QRectF& frame)
{
    // The flip measures from the frame's upper end: content at y 10, 50 high, in a frame from 100
    // to 500 lands at 440.
    const double frameMaxY = frame.top() + frame.height();
    return {frame.left() + content.left(), frameMaxY - (content.top() + content.height()), content.width(),
            content.height()};
}

QPointF bubbleOrigin(RailEdge edge, const QRectF& anchor, const QRectF& strip, const QRectF& frame,
                     const QSizeF& size, const QRectF& visible)
{
    const QRectF a = toScreen(anchor, frame);
    const QRectF s = toScreen(strip, frame);
    const double w = size.width(), h = size.height();
    const double mid = RailEdges::isVertical(edge) ? a.center().y() : a.center().x();
    double x = 0, y = 0;
    switch (edge) {
    case RailEdge::left: x = s.left() + s.width() + 10; y = mid - h / 2; break;
    case RailEdge::right: x = s.left() - 10 - w; y = mid - h / 2; break;
    case RailEdge::top: x = mid - w / 2; y = s.top() - 10 - h; break;
    case RailEdge::bottom: x = mid - w / 2; y = s.top() + s.height() + 10; break;
    }
    const QRectF bounds = visible.adjusted(4, 4, -4, -4);
    // The second limit wins when the bubble is larger than the bounds.
    x = std::min(std::max(x, bounds.left()), bounds.left() + bounds.width() - w);
    y = std::min(std::max(y, bounds.top()), bounds.top() + bounds.height() - h);
    return {x, y};
}

}  // namespace RailGeometry

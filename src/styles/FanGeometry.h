#pragma once

#include "model/BandModule.h"
#include "model/DeckOptions.h"
#include "model/PageEntry.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>

namespace FanCorners {
// The pile sits at the screen's left edge.
bool isLeft(FanCorner corner);
}  // namespace FanCorners

// Where one fanned item stands relative to the pile, before the corner is applied.
struct FanItem {
    double dx = 0;    // sideways from the pile's near edge (left edges for left corners)
    double rise = 0;  // how far the icon's far edge lies beyond the pile, the way the fan grows
    double tilt = 0;  // degrees, before the corner's sign

    friend bool operator==(const FanItem&, const FanItem&) = default;
};

namespace FanMetrics {

enum class Font { name, key, title, count };

// Pixel-sized system fonts, made once: names 13 medium, keys 11.5, heading title 12 semibold,
// heading detail 12. The views draw with the same fonts, so measured widths match the drawing.
const QFont& font(Font which);

// A text's width in one of the fonts (not rounded). Tests inject their own.
using Measure = std::function<double(const QString& text, Font font)>;
double measure(const QString& text, Font font);
// Rounded up to the next whole point.
double ceilWidth(const Measure& measure, const QString& text, Font font);

// The compact band beside the pile: 30 per button, 150 for the meeting pill, 6 between; 30 high.
QSizeF bandSize(const QList<BandModule>& modules);

}  // namespace FanMetrics

// The picture of the fan in its window's content coordinates (y down): the pile, one icon and
// name pill per entry along an arc, the heading at the arc's far end, the band beside the pile,
// and the hit regions.
struct FanLayout {
    static constexpr double pileSide = 84;
    static constexpr double iconSide = 48;
    static constexpr double pillHeight = 26;
    static constexpr double pillGap = 57;
    static constexpr double nameCap = 200;

    QSizeF size;
    QRectF pile;
    QList<QRectF> icons;
    QList<QRectF> pills;
    QList<double> tilts;
    bool pillOnRight = true;
    QRectF header;
    QRectF band;
    QList<QRectF> regions;

    friend bool operator==(const FanLayout&, const FanLayout&) = default;

    // The closed fan: the pile with 14 around it.
    static FanLayout resting();
    static FanLayout open(const QList<PageEntry>& entries, FanCorner corner, double step, const QSizeF& header,
                          const QSizeF& band, const QString& emptyText, const FanMetrics::Measure& measure = {});
};

namespace FanGeometry {
std::vector<FanItem> items(int count, double step);
}  // namespace FanGeometry

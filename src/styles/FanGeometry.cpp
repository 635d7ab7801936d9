/*
 * Computes where everything in the fan stands, as plain numbers, with no state beyond the fonts.
 * FanGeometry::items() gives an arc that knows nothing of corners; FanLayout::open() mirrors it
 * for the corner, measures the pills and adds the heading and the band, all around a pile at the
 * origin. At the end it takes the bounding box, rounds it outward to whole points and shifts
 * everything so that the box starts at (0, 0). The band's size is an input, which bandSize() works
 * out from the modules.
 */
#include "styles/FanGeometry.h"
#include "styles/SurfaceChrome.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTransform>
#include <cmath>

bool FanCorners::isLeft(FanCorner corner)
{
    return corner == FanCorner::bottomLeft || corner == FanCorner::topLeft;
}

namespace FanMetrics {

namespace {
QFont makeFont(double pixels, QFont::Weight weight)
{
    return SurfaceFonts::system(pixels, weight);
}
}  // namespace

const QFont& font(Font which)
{
    // All four are made at the first call, whichever is asked for, and the returned references
    // stay valid until the program ends.
    static const QFont name = makeFont(13, QFont::Medium);
    static const QFont key = makeFont(11.5, QFont::Normal);
    static const QFont title = makeFont(12, QFont::DemiBold);
    static const QFont count = makeFont(12, QFont::Normal);
    switch (which) {
    case Font::name: return name;
    case Font::key: return key;
    case Font::title: return title;
    case Font::count: return count;
    }
    return name;
}

double measure(const QString& text, Font which)
{
    return QFontMetricsF(font(which)).horizontalAdvance(text);
}

// An empty measurer, the default in FanLayout::open(), falls back to the real fonts. A width of
// 71.2 becomes 72.
double ceilWidth(const Measure& measurer, const QString& text, Font which)
{
    return std::ceil(measurer ? measurer(text, which) : measure(text, which));
}

QSizeF bandSize(const QList<BandModule>& modules)
{
    if (modules.isEmpty())
        return {0, 0};
    // n modules have n - 1 gaps: two buttons and the meeting pill give 12 + 60 + 150 = 222.
    double width = 6.0 * double(modules.size() - 1);
    for (BandModule module : modules)
        width += module == BandModule::nextMeeting ? 150 : 30;
    return {width, 30};
}

}  // namespace FanMetrics

std::vector<FanItem> FanGeometry::items(int count, double step)
{
    std::vector<FanItem> result;
    if (count <= 0)
        return result;
    result.reserve(size_t(count));
    for (int j = 0; j < count; ++j) {
        // t runs from 0 to 1; a lone item gets 0 instead of 0 / 0. The sideways offset grows with
        // t squared, so the column starts steep and bends outward. For 5 items and step 60, item 2
        // has t = 0.5: dx 48, rise 182, tilt 3.5.
        const double t = count == 1 ? 0.0 : double(j) / double(count - 1);
        result.push_back({18 + 120 * t * t, 62 + j * step, 7 * t});
    }
    return result;
}

FanLayout FanLayout::resting()
{
    FanLayout layout;
    layout.size = {112, 112};
    layout.pile = {14, 14, pileSide, pileSide};
    return layout;
}

namespace {
QRectF grown(const QRectF& rect, double by)
{
    return rect.adjusted(-by, -by, by, by);
}
}  // namespace

FanLayout FanLayout::open(const QList<PageEntry>& entries, FanCorner corner, double step, const QSizeF& header,
                          const QSizeF& band, const QString& emptyText, const FanMetrics::Measure& measure)
{
    using FanMetrics::Font;
    const bool left = FanCorners::isLeft(corner);
    const bool bottom = FanCorners::isBottom(corner);
    const bool flipTilt = corner == FanCorner::bottomRight || corner == FanCorner::topLeft;
    const int n = int(entries.size());

    FanLayout layout;
    QRectF pile(0, 0, pileSide, pileSide);
    // An empty page still gets one slot, which carries the pill with emptyText.
    const auto items = FanGeometry::items(qMax(n, 1), step);
    QList<QRectF> itemRegions;
    for (size_t i = 0; i < items.size(); ++i) {
        const FanItem& item = items[i];
        const double x = left ? item.dx : pileSide - item.dx - iconSide;
        // A rectangle is placed by its top edge, so the two directions differ by the icon's
        // height. The first rise of 62 gives y -62 to -14 above the pile, or 98 to 146 below it:
        // 14 clear of the pile both ways.
        const double y = bottom ? -item.rise : item.rise + (pileSide - iconSide);
        const QRectF icon(x, y, iconSide, iconSide);

        double width = 0;
        double gap = 0;
        if (n > 0) {
            const PageEntry& entry = entries[qsizetype(i)];
            width = qMin(FanMetrics::ceilWidth(measure, entry.name, Font::name), nameCap);
            if (entry.shortcut)
                width += FanMetrics::ceilWidth(measure, *entry.shortcut, Font::key) + 8;
            // 9 of padding at each end, as FanPill draws it. A name 90 wide with a shortcut 20
            // wide makes 90 + 28 + 18 = 136.
            width += 18;
            gap = pillGap;
        } else {
            width = FanMetrics::ceilWidth(measure, emptyText, Font::name) + 18;
        }
        const double pillX = left ? icon.left() + gap : icon.right() - gap - width;
        const QRectF pill(pillX, icon.center().y() - pillHeight / 2, width, pillHeight);
        const double tilt = flipTilt ? -item.tilt : item.tilt;

        layout.icons.append(icon);
        layout.pills.append(pill);
        layout.tilts.append(tilt);

        QRectF region = n > 0 ? icon.united(pill) : pill;
        if (item.tilt != 0) {
            // The turn is about the icon's centre, as in FanTransitioning::applyLook(); mapRect()
            // gives the upright box around the turned shape.
            const QPointF c = icon.center();
            QTransform turn;
            turn.translate(c.x(), c.y());
            turn.rotateRadians(tilt * M_PI / 180.0);
            turn.translate(-c.x(), -c.y());
            region = turn.mapRect(region);
        }
        itemRegions.append(region);
    }

    const FanItem& last = items.back();
    const QPointF anchor(last.dx + 4, last.rise + 34);
    QRectF head(left ? anchor.x() : pileSide - anchor.x() - header.width(),
                bottom ? -anchor.y() : anchor.y() + pileSide - header.height(), header.width(), header.height());

    const bool hasBand = band.width() > 0;
    QRectF bandRect;
    if (hasBand)
        bandRect = QRectF(left ? pileSide + 18 : -18 - band.width(), pileSide / 2 - band.height() / 2, band.width(),
                          band.height());

    // These margins exceed those of the hit regions below (14 to 10, 12 to 10, 8 to 6, 12 to 8),
    // so no region reaches past the window.
    QRectF box = grown(pile, 14);
    for (const QRectF& region : itemRegions)
        box = box.united(grown(region, 12));
    box = box.united(grown(head, 8));
    if (hasBand)
        box = box.united(grown(bandRect, 12));
    // Edges are sums of floating-point offsets: one that is a whole number may come out a hair
    // beside it, and must not be rounded out to the next point.
    constexpr double slack = 1e-6;
    const double minX = std::floor(box.left() + slack);
    const double minY = std::floor(box.top() + slack);
    box = QRectF(QPointF(minX, minY), QPointF(std::ceil(box.right() - slack), std::ceil(box.bottom() - slack)));

    QList<QRectF> regions;
    regions.append(grown(pile, 10));
    regions.append(grown(head, 6));
    for (const QRectF& region : itemRegions)
        regions.append(grown(region, 10));
    if (hasBand)
        regions.append(grown(bandRect, 8));

    const QPointF shift(-minX, -minY);
    layout.pile = pile.translated(shift);
    for (QRectF& r : layout.icons)
        r.translate(shift);
    for (QRectF& r : layout.pills)
        r.translate(shift);
    layout.header = head.translated(shift);
    for (QRectF& r : regions)
        r.translate(shift);
    layout.regions = regions;
    layout.band = hasBand ? bandRect.translated(shift) : QRectF();
    layout.size = box.size();
    layout.pillOnRight = left;
    return layout;
}

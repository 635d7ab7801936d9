/*
 * Works out where the parts of the deck sit and how pages look during a change, from numbers
 * alone. The metrics are read from the settings first and then handed to the geometry functions,
 * which keep no state. A list height above 0 stands in for page and strip, and the band adds its
 * spacing only when it has a height.
 */
#include "deck/DeckLayout.h"

#include "model/DeckSettings.h"

#include <algorithm>

namespace DeckLayout {

Metrics Metrics::current()
{
    const DeckSettings& settings = DeckSettings::shared();
    Metrics m;
    m.tilePadding = settings.tilePadding();
    m.tileSide = settings.tileSide();
    m.tileGap = settings.tileGap();
    m.columns = settings.gridColumns();
    m.rows = settings.gridRows();
    return m;
}

QSizeF fittingSize(const Metrics& m)
{
    double height = m.listHeight > 0 ? m.listHeight : m.pageHeight() + stackSpacing + stripHeight;
    if (m.bandHeight > 0)
        height += stackSpacing + m.bandHeight;
    return {m.pageWidth() + 2 * m.tilePadding, height + 2 * m.tilePadding};
}

double bandTop(const Metrics& m)
{
    const double above = m.listHeight > 0 ? m.listHeight : m.pageHeight() + stackSpacing + stripHeight;
    return m.tilePadding + above + stackSpacing;
}

QPointF slotCentre(int row, int column, const Metrics& m)
{
    const double pitch = m.tileSide + m.tileGap;
    // With a side of 92, a gap of 10 and padding of 14, column 1 has its centre at 102 + 14 + 46 =
    // 162.
    return {column * pitch + m.tilePadding + m.tileSide / 2, row * pitch + m.tilePadding + m.tileSide / 2};
}

PageLook pageLook(int d, PageTransitionOption transition, bool reduceMotion, bool folderOpen,
                  const Metrics& m)
{
    PageLook look;
    const bool fades = transition == PageTransitionOption::depth || transition == PageTransitionOption::crossfade;
    look.opacity = folderOpen || (fades && d != 0) ? 0 : 1;
    if (transition == PageTransitionOption::depth && !reduceMotion) {
        // Half of the growth falls on each side, so a later page stops 2 points short of using up
        // the padding: with padding 14 and a 400-point page, 1 + 24 / 400 = 1.06.
        if (d < 0)
            look.scale = 0.94;
        else if (d > 0)
            look.scale = std::min(1.06, 1 + 2 * (m.tilePadding - 2) / std::max(m.pageWidth(), m.pageHeight()));
    }
    if (transition == PageTransitionOption::crossfade && !reduceMotion && d != 0)
        look.offsetX = (d > 0 ? 1 : -1) * std::min(m.tilePadding - 2, 12.0);
    look.hitTesting = d == 0 && !folderOpen;
    return look;
}

QPointF tooltipOrigin(const QPointF& anchor, double w, double h, const Metrics& m)
{
    const double W = m.pageWidth() + 2 * m.tilePadding;
    // The left limit is applied last, so a bubble too wide for the deck starts at 4 and overruns
    // on the right.
    const double left = std::max(4.0, std::min(anchor.x() - w / 2, W - w - 4));
    return {left, anchor.y() - h / 2};
}

int configuredCount(const Page& page)
{
    return int(std::count_if(page.begin(), page.end(), [](const Tile& tile) { return tile.action.has_value(); }));
}

QString deleteInformativeText(int count)
{
    return QStringLiteral("It has ") + QString::number(count) + QStringLiteral(" configured tile")
           + (count == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(". This can't be undone.");
}

int folderChild(int slot, int childCount)
{
    return std::min(childCount, slot);
}

}  // namespace DeckLayout

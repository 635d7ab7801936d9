/*
 * Turns a strip's width into whole band units and shares them among modules. unitCount gives the
 * capacity, visibleModules picks what fits into it, layout widens growable modules into the units
 * left over, and cellWidth turns units back into points. No state is kept between calls.
 */
#include "band/BandLayout.h"

#include "model/DeckSettings.h"

#include <cmath>

namespace BandLayout {

bool isGrowable(BandModule module)
{
    switch (module) {
    case BandModule::nextMeeting:
    case BandModule::wifi:
    case BandModule::dayProgress:
    case BandModule::worldClock:
    case BandModule::weather:
        return true;
    default:
        return false;
    }
}

int unitCount(double width, double tilePadding)
{
    // With a padding of 10, a width of 334 gives 360 / 60 = 6 units and 333 still gives 5.
    const double raw = (width + 2 * tilePadding + 6) / 60;
    // Truncation toward zero; a nonsense width reads as the smallest strip.
    const int n = std::isfinite(raw) && raw < 1e6 ? int(std::trunc(raw)) : 0;
    return n >= 5 ? n : 4;
}

int unitCount(double width)
{
    return unitCount(width, DeckSettings::shared().tilePadding());
}

QList<BandModule> visibleModules(const QList<BandModule>& modules, int capacity)
{
    QList<BandModule> taken;
    int used = 0;
    for (BandModule module : modules) {
        const int units = BandModules::units(module);
        if (used + units <= capacity) {
            taken.append(module);
            used += units;
        }
    }
    return taken;
}

QList<int> layout(const QList<BandModule>& modules, int capacity)
{
    QList<int> widths;
    widths.reserve(modules.size());
    int sum = 0;
    QList<qsizetype> growable;
    for (qsizetype i = 0; i < modules.size(); ++i) {
        widths.append(BandModules::units(modules[i]));
        sum += widths.last();
        if (isGrowable(modules[i]))
            growable.append(i);
    }
    // Negative when the modules were not cut to the capacity first; their own widths are then
    // returned.
    int spare = capacity - sum;
    if (spare <= 0 || growable.isEmpty())
        return widths;
    bool grew = true;
    // Spare 3 and two growable modules of 2 units, at most 4 each: 3 and 3, then 4 and 3. A pass
    // that widens nothing ends the loop.
    while (grew && spare > 0) {
        grew = false;
        for (qsizetype i : growable) {
            if (spare > 0 && widths[i] < BandModules::maxUnits(modules[i])) {
                ++widths[i];
                --spare;
                grew = true;
            }
        }
    }
    return widths;
}

double unitWidth(double deckWidth, int unitCount)
{
    // 258 points in 4 units: (258 − 18) / 4 = 60.
    return (deckWidth - (unitCount - 1) * gap) / unitCount;
}

double cellWidth(double deckWidth, int unitCount, int units)
{
    return units * unitWidth(deckWidth, unitCount) + (units - 1) * gap;
}

int usedUnits(const QList<BandModule>& modules)
{
    int used = 0;
    for (BandModule module : modules)
        used += BandModules::units(module);
    return used;
}

}  // namespace BandLayout

#pragma once

#include "model/BandModule.h"

#include <QList>

// The arithmetic of the band strip: how many band units a width offers, which modules fit and
// how the spare units are shared out. Pure functions; the strip, its cells and the Customize
// Band window all count in these units.
namespace BandLayout {

// Gap between cells, in points.
inline constexpr double gap = 6;
// Height of the strip and of its cells.
inline constexpr double stripHeight = 44;

// Whether the module may take spare units (up to twice its width).
bool isGrowable(BandModule module);

// (width + 2 × tile padding + 6) / 60, truncated, never below 4.
int unitCount(double width, double tilePadding);
// The same with the padding of the current settings.
int unitCount(double width);

// The modules of `modules` that fit into `capacity` units, in order: each takes its width when
// it still fits; one that would overflow is skipped and the walk goes on.
QList<BandModule> visibleModules(const QList<BandModule>& modules, int capacity);

// One width in units per module: its own width, then spare units handed out one per pass to
// each growable module below twice its width, earlier modules first.
QList<int> layout(const QList<BandModule>& modules, int capacity);

// Width of one unit in a strip `deckWidth` wide of `unitCount` units.
double unitWidth(double deckWidth, int unitCount);
// Width of a cell of `units` units: units × unit + (units − 1) gaps.
double cellWidth(double deckWidth, int unitCount, int units);

// The sum of the modules' own widths, fitting or not.
int usedUnits(const QList<BandModule>& modules);

}  // namespace BandLayout

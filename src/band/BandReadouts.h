#pragma once

#include "model/BandModule.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <optional>

class BandCellContent;
class QGraphicsItem;

// The band's number texts. Pure.
namespace BandFormat {

// Bytes per second: "999", "1K", "1000K", "1.0M", "12.3M"; negative counts as 0.
QString rate(double bytesPerSecond);
// Seconds since boot: "59m", "1h 0m", "1d 1h"; negative counts as 0.
QString uptime(double seconds);
// A fraction as a whole percentage, halves away from zero: 0.125 → "13%".
QString percent(double fraction);
// A byte count in decimal units, megabytes to terabytes, three figures: "812 MB", "45.3 GB",
// "1.21 TB".
QString bytes(qint64 bytes);

}  // namespace BandFormat

// What the time cells compute from the clock and the settings. Pure.
namespace BandTime {

// How far through its day `now` is, 0…1, by the day's real length (23 or 25 hours on a change
// of daylight saving time).
double dayFraction(const QDateTime& now);
// The world clock's caption: the label as typed, else the zone's last piece with "_" as space,
// else "Clock".
QString worldClockLabel(const QString& zone, const QString& label);
// `now` in the zone's short time form (hours and minutes, never seconds); the local zone for an
// unknown identifier.
QString worldClockTime(const QDateTime& now, const QString& zone, const QLocale& locale);
// Whole days from today to the target's day; none while no date is set (0 or less).
std::optional<int> daysLeft(const QDateTime& now, double countdownDate);
// "3d", "Today", "2d ago".
QString daysText(int days);

}  // namespace BandTime

// The trash confirmation's informative text for a count and whether every place was counted;
// none when there is nothing to ask (everything counted, nothing there).
namespace BandTrash {
std::optional<QString> confirmation(int count, bool complete);
// Removes everything inside `folder`, hidden entries too; a symbolic link goes itself, never
// what it points to. False when anything stayed. Blocking.
bool clearFolder(const QString& folder);
}

// The content of a readout, time or trash cell; null for a module it does not draw.
BandCellContent* makeReadoutContent(BandModule module, QGraphicsItem* parent);

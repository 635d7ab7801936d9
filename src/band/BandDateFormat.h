#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Dates and times written the way a locale writes a given set of fields ("EEEMMMd": weekday,
// month and day; "jmm": hour and minute in the locale's own hour cycle, with its AM/PM marker
// only where it uses one). The pattern is made from the locale's own date and time formats,
// so that no second set of locale data is loaded for the band's clock.
namespace BandDateFormat {

QString format(const QDateTime& when, const QString& skeleton, const QLocale& locale = QLocale());
// The QLocale format chosen for `skeleton` in `locale` (tests).
QString pattern(const QString& skeleton, const QLocale& locale);

}  // namespace BandDateFormat

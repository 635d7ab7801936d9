#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Dates and times written the way a locale writes a given set of fields ("EEEMMMd": weekday,
// month and day; "jmm": hour and minute in the locale's own hour cycle, with its AM/PM marker
// only where it uses one). The locale's best pattern for the fields is looked up once per
// locale and skeleton.
namespace BandDateFormat {

QString format(const QDateTime& when, const QString& skeleton, const QLocale& locale = QLocale());
// The pattern chosen for `skeleton` in `locale` (tests).
QString pattern(const QString& skeleton, const QLocale& locale);

}  // namespace BandDateFormat

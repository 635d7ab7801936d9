#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Dates as the deck's alerts and status lines show them, in the user's locale. Qt has short and
// long forms only; the medium date is the long one without the weekday and with the short
// month name, the medium time the long one without the zone.
namespace DateText {

QString mediumDate(const QDateTime& when, const QLocale& locale = QLocale());
QString mediumTime(const QDateTime& when, const QLocale& locale = QLocale());
QString shortTime(const QDateTime& when, const QLocale& locale = QLocale());
// "<medium date>, <short time>" and "<medium date>, <medium time>" in the locale's order.
QString mediumDateShortTime(const QDateTime& when, const QLocale& locale = QLocale());
QString mediumDateMediumTime(const QDateTime& when, const QLocale& locale = QLocale());

}  // namespace DateText

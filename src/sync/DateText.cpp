/*
 * Formats dates and times in local time for a given locale, deriving the medium styles, which
 * QLocale does not offer, by trimming its long patterns.
 */
#include "sync/DateText.h"

#include <QRegularExpression>

namespace DateText {
namespace {

QString mediumDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    // The weekday and the separators that tie it to the rest.
    static const QRegularExpression weekday(QStringLiteral("\\s*d{4}[,.]?\\s*"));
    // For example, "dddd, MMMM d, yyyy" loses "dddd, " and then has its month shortened, which
    // gives "MMM d, yyyy". The order of the parts stays the locale's own.
    format.replace(weekday, QString());
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

QString mediumTimeFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*\\(?t+\\)?"));
    // Drops the time zone with any brackets around it: "h:mm:ss AP t" becomes "h:mm:ss AP".
    format.replace(zone, QString());
    return format.trimmed();
}

}  // namespace

QString mediumDate(const QDateTime& when, const QLocale& locale)
{
    return locale.toString(when.toLocalTime().date(), mediumDateFormat(locale));
}

QString mediumTime(const QDateTime& when, const QLocale& locale)
{
    return locale.toString(when.toLocalTime().time(), mediumTimeFormat(locale));
}

QString shortTime(const QDateTime& when, const QLocale& locale)
{
    // QLocale has a short style of its own, so no pattern is edited here.
    return locale.toString(when.toLocalTime().time(), QLocale::ShortFormat);
}

QString mediumDateShortTime(const QDateTime& when, const QLocale& locale)
{
    return mediumDate(when, locale) + QStringLiteral(", ") + shortTime(when, locale);
}

QString mediumDateMediumTime(const QDateTime& when, const QLocale& locale)
{
    return mediumDate(when, locale) + QStringLiteral(", ") + mediumTime(when, locale);
}

}  // namespace DateText

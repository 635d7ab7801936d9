#include "band/BandDateFormat.h"

#include <QHash>
#include <QTimeZone>
#include <memory>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace BandDateFormat {
namespace {

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString localeName(const QLocale& locale)
{
    // ICU reads "de_DE", "en_US"; the C locale is its root.
    return locale.language() == QLocale::C ? QStringLiteral("en_US_POSIX") : locale.name();
}

QString bestPattern(const QString& skeleton, const QLocale& locale)
{
    static QHash<QString, QString> cache;
    const QString key = localeName(locale) + QLatin1Char('|') + skeleton;
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(localeName(locale).toLatin1().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    QString result = skeleton;
    if (U_SUCCESS(status) && generator) {
        const icu::UnicodeString best = generator->getBestPattern(toIcu(skeleton), status);
        if (U_SUCCESS(status))
            result = fromIcu(best);
    }
    cache.insert(key, result);
    return result;
}

}  // namespace

QString pattern(const QString& skeleton, const QLocale& locale)
{
    return bestPattern(skeleton, locale);
}

QString format(const QDateTime& when, const QString& skeleton, const QLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(localeName(locale).toLatin1().constData());
    icu::SimpleDateFormat formatter(toIcu(bestPattern(skeleton, locale)), icuLocale, status);
    if (U_FAILURE(status))
        return locale.toString(when, QLocale::ShortFormat);
    // The wall clock of `when` as it is (its own zone), not ICU's idea of the local zone.
    const QByteArray zone = when.timeZone().id();
    std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(zone.isEmpty() ? "UTC" : zone.constData()))));
    const qint64 offsetMs = zone.isEmpty() ? qint64(when.offsetFromUtc()) * 1000 : 0;
    formatter.adoptTimeZone(tz.release());
    icu::UnicodeString out;
    formatter.format(UDate(when.toMSecsSinceEpoch() + offsetMs), out);
    return fromIcu(out);
}

}  // namespace BandDateFormat

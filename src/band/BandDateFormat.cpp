#include "band/BandDateFormat.h"

#include <QHash>
#include <QList>
#include <algorithm>

namespace BandDateFormat {
namespace {

struct Piece {
    QChar field;      // the pattern letter, or null for literal text
    qsizetype count;  // letters in a row, for a field
    QString text;     // the piece as written in the format, quotes kept
};

bool isFieldLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// A QLocale format as fields and the literal text between them; quoted text stays literal.
QList<Piece> pieces(const QString& format)
{
    QList<Piece> out;
    const auto literal = [&out](const QString& text) {
        if (!out.isEmpty() && out.last().field.isNull())
            out.last().text += text;
        else
            out.append(Piece{QChar(), 0, text});
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            qsizetype end = format.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0)
                end = format.size() - 1;
            literal(format.mid(i, end - i + 1));
            i = end + 1;
        } else if (isFieldLetter(c)) {
            qsizetype end = i;
            while (end < format.size() && format.at(end) == c)
                ++end;
            out.append(Piece{c, end - i, format.mid(i, end - i)});
            i = end;
        } else {
            literal(QString(c));
            ++i;
        }
    }
    return out;
}

// Drops the fields `drop` names with the literal that ties each to its neighbours: a unit
// written after it ("yyyy年", "yyyy 'г'."), else the separator before it (":ss", ", yyyy"), else
// the one after it when it leads ("yyyy. MMMM").
QList<Piece> without(QList<Piece> parts, const QString& drop)
{
    const auto isLiteral = [&parts](qsizetype i) { return i >= 0 && i < parts.size() && parts.at(i).field.isNull(); };
    for (qsizetype i = 0; i < parts.size();) {
        // A letter QLocale does not know (a day period, an era) would be written as it stands.
        const bool unknown = !parts.at(i).field.isNull() && !QStringLiteral("dMyhHmszaApPt").contains(parts.at(i).field);
        if (parts.at(i).field.isNull() || (!drop.contains(parts.at(i).field) && !unknown)) {
            ++i;
            continue;
        }
        // A literal that opens with a comma is the separator before the next field, even with
        // words in it ("yyyy, 'de' dddd").
        const auto opensWithComma = [](const QString& text) {
            const QString bare = QString(text).remove(QLatin1Char('\'')).trimmed();
            return bare.startsWith(QLatin1Char(',')) || bare.startsWith(QChar(0x060C));
        };
        const bool unitAfter = isLiteral(i + 1) && !opensWithComma(parts.at(i + 1).text) &&
                               std::any_of(parts.at(i + 1).text.begin(), parts.at(i + 1).text.end(),
                                           [](QChar c) { return c.isLetter(); });
        if (unitAfter) {
            parts.remove(i, 2);
        } else if (isLiteral(i - 1)) {
            parts.remove(i - 1, 2);
            --i;
        } else if (isLiteral(i + 1)) {
            parts.remove(i, 2);
        } else {
            parts.remove(i);
        }
    }
    return parts;
}

QString joined(const QList<Piece>& parts)
{
    QString out;
    for (const Piece& p : parts)
        out += p.text;
    // Literal text left at either end (a separator of a dropped field) is not the locale's.
    qsizetype from = 0;
    qsizetype to = out.size();
    while (from < to && (out.at(from).isSpace() || out.at(from) == QLatin1Char(',')))
        ++from;
    while (to > from && (out.at(to - 1).isSpace() || out.at(to - 1) == QLatin1Char(',')))
        --to;
    return out.mid(from, to - from);
}

// The C locale writes 24-hour times with seconds and numeric dates; like the system's own
// formatting, it reads as US English.
QLocale formatLocale(const QLocale& locale)
{
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}

QString weekdayMonthDay(const QLocale& locale)
{
    QList<Piece> parts = without(pieces(locale.dateFormat(QLocale::LongFormat)), QStringLiteral("yGu"));
    for (Piece& p : parts) {
        if (p.field == QLatin1Char('d') && p.count >= 3)
            p.text = QStringLiteral("ddd");  // the abbreviated weekday
        else if (p.field == QLatin1Char('d'))
            p.text = QStringLiteral("d");  // the day in its default digits
        else if (p.field == QLatin1Char('M') && p.count >= 3)
            p.text = QStringLiteral("MMM");
    }
    return joined(parts);
}

QString hourMinute(const QLocale& locale)
{
    QList<Piece> parts = pieces(locale.timeFormat(QLocale::ShortFormat));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        Piece& p = parts[i];
        const bool marker = p.field == QLatin1Char('a') || p.field == QLatin1Char('A');
        // A day period ("下午") is the marker QLocale can write in its place: dropped, it would
        // leave a 12-hour "h" reading as 0 to 23.
        if (marker || p.field == QLatin1Char('B') || p.field == QLatin1Char('b')) {
            p.field = QLatin1Char('a');
            p.text = QStringLiteral("aP");  // the marker in the locale's own case
            if (marker && i + 1 < parts.size() &&
                (parts.at(i + 1).field == QLatin1Char('p') || parts.at(i + 1).field == QLatin1Char('P'))) {
                parts.remove(i + 1);
            }
        }
    }
    parts = without(parts, QStringLiteral("szt"));
    for (Piece& p : parts) {
        if ((p.field == QLatin1Char('h') || p.field == QLatin1Char('H')) && p.count > 1)
            p.text = QString(p.field) + p.field;
        else if (p.field == QLatin1Char('m'))
            p.text = QStringLiteral("mm");
    }
    return joined(parts);
}

QString bestPattern(const QString& skeleton, const QLocale& locale)
{
    static QHash<QString, QString> cache;
    const QString key = locale.bcp47Name() + QLatin1Char('|') + QString::number(int(locale.language())) +
                        QLatin1Char('|') + skeleton;
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    const QLocale from = formatLocale(locale);
    QString result;
    if (skeleton == QLatin1String("EEEMMMd"))
        result = weekdayMonthDay(from);
    else if (skeleton == QLatin1String("jmm"))
        result = hourMinute(from);
    if (result.isEmpty())
        result = skeleton == QLatin1String("jmm") ? from.timeFormat(QLocale::ShortFormat)
                                                  : from.dateFormat(QLocale::ShortFormat);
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
    // The wall clock of `when` as it is, in its own zone.
    return formatLocale(locale).toString(when, bestPattern(skeleton, locale));
}

}  // namespace BandDateFormat

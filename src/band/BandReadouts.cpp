/*
 * Builds and paints the band cells that show a reading, from system load to weather, and the trash
 * cell. makeReadoutContent picks the class for a module. Most cells derive from TextContent: they
 * follow signals of a shared engine or the settings, rebuild a short list of texts on each signal
 * and repaint when it differs from the last one. Painting reads the sources anew, so state and
 * paint have to cover the same values. Uptime and the trash also use the thread pool and come back
 * to the main thread through queued calls.
 */
#include "band/BandReadouts.h"

#include "band/BandCells.h"
#include "band/BandClock.h"
#include "band/BandDateFormat.h"
#include "band/BandCustomizeWindow.h"
#include "band/PomodoroEngine.h"
#include "band/PublicIPEngine.h"
#include "band/VitalsFastEngine.h"
#include "band/VitalsSlowEngine.h"
#include "band/WeatherEngine.h"
#include "deck/Materials.h"
#include "deck/FacePainters.h"
#include "model/DeckSettings.h"
#include "platform/HostStats.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/Workspace.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QTimeZone>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace BandFormat {

namespace {

// The exact binary value rounded half to even, as C formats it (2500 B/s reads "2K"; Qt's
// rounding reads "3K"), but always with a point: C's follows the user's locale.
QString fixed(double value, int precision, const char* unit)
{
    // Ample for what rate passes in: its largest figure, 1e15 / 1e6 with one decimal, takes 12
    // characters. A value that did not fit would make to_chars report an error and the text come
    // back empty.
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
    if (error != std::errc())
        return QString();
    return QString::fromLatin1(text, end - text) + QLatin1String(unit);
}

}  // namespace

// 999 reads "999", 1500 reads "2K" and 1500000 reads "1.5M". The unit is chosen before rounding,
// so 999600 reads "1000K". Negative values and NaN fail the first comparison and read "0".
QString rate(double bytesPerSecond)
{
    // Past a billion megabytes a second the figure is no reading, and would not fit the cell.
    const double v = bytesPerSecond > 0 ? std::min(bytesPerSecond, 1e15) : 0;
    if (v >= 1000000)
        return fixed(v / 1000000, 1, "M");
    if (v >= 1000)
        return fixed(v / 1000, 0, "K");
    return fixed(v, 0, "");
}

// Shows the two largest units and drops the rest without rounding: 90061 seconds read "1d 1h",
// 3725 read "1h 2m" and 59 read "0m". Negative values and NaN count as zero.
QString uptime(double seconds)
{
    // Capped well inside a whole number of seconds (some 3 million years).
    const qint64 s = seconds > 0 ? qint64(std::min(seconds, 1e14)) : 0;
    if (s >= 86400)
        return QStringLiteral("%1d %2h").arg(s / 86400).arg((s % 86400) / 3600);
    if (s >= 3600)
        return QStringLiteral("%1h %2m").arg(s / 3600).arg((s % 3600) / 60);
    return QStringLiteral("%1m").arg(s / 60);
}

QString percent(double fraction)
{
    // Rounded to the nearest whole number, so 0.426 reads "43%". The fraction is not limited here;
    // one above 1 reads above 100%.
    return QStringLiteral("%1%").arg(qint64(std::round(fraction * 100)));
}

QString bytes(qint64 count)
{
    const double b = double(qMax<qint64>(0, count));
    const char* units[] = {"MB", "GB", "TB"};
    double value = b / 1e6;
    int unit = 0;
    // Compares the value as rounded to two decimals, so 999.996 MB moves on to "1.00 GB" and does
    // not show as a thousand MB. TB is the last unit, so larger counts stay in it.
    while (unit < 2 && std::round(value * 100) / 100 >= 1000) {
        value /= 1000;
        ++unit;
    }
    // The limits lie where rounding would add a digit, which keeps the figure to three digits
    // below 1000: 9.996 reads "10.0" and 99.96 reads "100". Zero loses its decimals and reads "0
    // MB".
    const int decimals = value >= 99.95 ? 0 : value >= 9.995 ? 1 : value > 0 ? 2 : 0;
    return QStringLiteral("%1 %2").arg(QString::number(value, 'f', decimals), QLatin1String(units[unit]));
}

}  // namespace BandFormat

namespace BandTime {

double dayFraction(const QDateTime& now)
{
    // Both ends are the first moment of a day in the zone of `now`, so a day with a clock change
    // has its true length: on a day of 23 hours the fraction is 0.5 after 11.5 hours.
    const QDateTime start = now.date().startOfDay(now.timeZone());
    QDateTime end = now.date().addDays(1).startOfDay(now.timeZone());
    if (!end.isValid())
        end = start.addSecs(86400);
    const double length = double(start.msecsTo(end)) / 1000;
    // An invalid `now` gives invalid ends, and msecsTo between those is 0, so this also keeps the
    // division below from dividing by zero.
    if (length <= 0)
        return 0;
    return qBound(0.0, double(start.msecsTo(now)) / 1000 / length, 1.0);
}

QString worldClockLabel(const QString& zone, const QString& label)
{
    if (!label.isEmpty())
        return label;
    // Takes the last part of the zone's name: "America/New_York" becomes "New York". An empty zone
    // leaves no pieces and reads "Clock".
    const QStringList pieces = zone.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return QStringLiteral("Clock");
    return QString(pieces.last()).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString worldClockTime(const QDateTime& now, const QString& zone, const QLocale& locale)
{
    // An empty or unknown zone makes an invalid QTimeZone; the cell then shows local time.
    const QTimeZone tz(zone.toUtf8());
    const QDateTime there = tz.isValid() ? now.toTimeZone(tz) : now.toLocalTime();
    // Hours and minutes in the locale's own hour cycle, as the date-and-time cell writes them;
    // Qt's short form carries seconds in some locales (C among them).
    return BandDateFormat::format(there, QStringLiteral("jmm"), locale);
}

// A date of zero or less counts as not set and gives nothing, which callers must keep apart from
// 0, a date that is today. Past dates give negative numbers.
std::optional<int> daysLeft(const QDateTime& now, double countdownDate)
{
    // Also no date past the last one a calendar can show (nor infinity, nor NaN).
    if (!(countdownDate > 0 && countdownDate < 253402300800.0))
        return std::nullopt;
    // The setting holds seconds since the epoch. Both dates are taken in the zone of `now`, so the
    // result counts midnights, not spans of 24 hours: at 23:30 a target at 00:30 the next day is 1
    // day away.
    const QDateTime target = QDateTime::fromMSecsSinceEpoch(qint64(countdownDate * 1000), QTimeZone::utc())
                                 .toTimeZone(now.timeZone());
    return int(now.date().daysTo(target.date()));
}

QString daysText(int days)
{
    if (days >= 1)
        return QStringLiteral("%1d").arg(days);
    if (days == 0)
        return QStringLiteral("Today");
    // The sign is turned round for the text: −2 reads "2d ago".
    return QStringLiteral("%1d ago").arg(-days);
}

}  // namespace BandTime

namespace BandTrash {

// Gives the question to ask before emptying, or nothing when there is nothing to ask about. That
// needs a complete count: a zero from folders that could not all be read does not prove the trash
// empty, so it still leads to a question, without a number.
std::optional<QString> confirmation(int count, bool complete)
{
    if (complete && count == 0)
        return std::nullopt;
    const QString items = count == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(count);
    if (complete)
        return items + QStringLiteral(" will be permanently deleted. You can't undo this.");
    if (count == 0)
        return QStringLiteral("Everything in the Trash will be permanently deleted. You can't undo this.");
    return items + QStringLiteral(", and anything in the Trash on your other drives, will be permanently deleted. You can't undo this.");
}

// Removes everything inside `folder`; a symbolic link goes itself, its target stays.
bool clearFolder(const QString& folder)
{
    bool ok = true;
    // System brings in sockets, pipes and links whose target is gone, which the listing would
    // otherwise leave out. An entry left behind would make the rmdir of its folder fail.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // isDir follows links, so without the link test a link to a folder would be walked into
        // and the folder it points to emptied.
        if (!entry.isSymLink() && entry.isDir()) {
            // The call stands before `&& ok`, so an earlier failure is remembered but does not
            // keep the remaining entries from being deleted. The other way round, the first
            // failure would end the work.
            ok = clearFolder(entry.filePath()) && ok;
            // rmdir takes an empty folder only, hence after the recursive call. The folder passed
            // in by the outermost caller is kept.
            ok = QDir().rmdir(entry.filePath()) && ok;
        } else {
            ok = QFile::remove(entry.filePath()) && ok;
        }
    }
    return ok;
}

}  // namespace BandTrash

namespace {

QColor white(double opacity)
{
    QColor c(Qt::white);
    c.setAlphaF(float(opacity));
    return c;
}

QFont font(double pixelSize, QFont::Weight weight)
{
    QFont f;
    // QFont refuses a pixel size of zero or less, so very small sizes end at 1.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(weight);
    return f;
}

// `text` in `base`, shrunk step by step down to `minimum` of its size to fit `room`, then cut.
QFont fitted(QFont base, const QString& text, double room, double minimum, QString* shown)
{
    // The base font needs a size in pixels, as font() sets it; a font sized in points reports −1
    // here.
    const int full = base.pixelSize();
    // The small tolerance takes up the error of repeated subtraction, so that the step at
    // `minimum` itself is still tried. From 1.0 down to 0.7 that makes seven tries.
    for (double scale = 1.0; scale >= minimum - 1e-9; scale -= 0.05) {
        // Sizes are whole pixels, so neighbouring steps can be equal: for a 9 pixel font, 0.95
        // still gives 9 and 0.65 gives 6.
        base.setPixelSize(qMax(1, qRound(full * scale)));
        if (QFontMetricsF(base).horizontalAdvance(text) <= room) {
            *shown = text;
            return base;
        }
    }
    *shown = QFontMetricsF(base).elidedText(text, Qt::ElideRight, room);
    // The font still has the last size tried, the one the cut text was measured with.
    return base;
}

// Repaints only when what it shows changed; each reading is a few texts.
class TextContent : public BandCellContent {
public:
    using BandCellContent::BandCellContent;

protected:
    // Has to list what paint depends on, in the form it is shown. A value that is painted but
    // missing here would stay stale on screen, because refresh compares nothing else.
    virtual QStringList state() const = 0;
    void refresh()
    {
        QStringList now = state();
        if (now != shown_) {
            shown_ = std::move(now);
            update();
        }
    }
    template <class Source>
    void follow(const Source* source, void (Source::*signal)())
    {
        // With `this` as the context the connection ends with the cell, so a shared engine that
        // lives longer does not call into a deleted one.
        connect(source, signal, this, [this] { refresh(); });
    }
    // Records the starting texts without a repaint. It is called once the object's own data is
    // ready and not from this class's constructor, where the virtual state() would not yet reach
    // the subclass. Without it the first signal would repaint even if nothing had changed.
    void begin() { shown_ = state(); }

private:
    QStringList shown_;
};

// What a two-line cell shows at one moment. With an empty symbol none is drawn and no room is kept
// for it.
struct Readout {
    QString caption;
    QString value;
    QString symbol;
};

void paintReadout(QPainter* p, const QSizeF& size, const Readout& r)
{
    p->setRenderHint(QPainter::Antialiasing);
    const double room = qMax(0.0, size.width() - 8);
    QString caption, value;
    const QFont captionFont = fitted(font(9, QFont::DemiBold), r.caption, room, 0.65, &caption);
    // 11 for the symbol and 3 for the gap come off the room before the value is fitted, so that
    // symbol and value fit side by side.
    const double symbolWidth = r.symbol.isEmpty() ? 0 : 11 + 3;
    const QFont valueFont = fitted(font(13, QFont::DemiBold), r.value, room - symbolWidth, 0.65, &value);
    const double h1 = QFontMetricsF(captionFont).height();
    const double h2 = QFontMetricsF(valueFont).height();
    // Centres both lines with the 1 point between them: heights of 11 and 16 in a cell of 44 start
    // at (44 − 28) / 2 = 8.
    const double y = (size.height() - h1 - 1 - h2) / 2;
    p->setFont(captionFont);
    p->setPen(white(0.5));
    p->drawText(QRectF(4, y, room, h1), Qt::AlignCenter, caption);
    const double valueWidth = QFontMetricsF(valueFont).horizontalAdvance(value);
    // Symbol and value are centred as one group, so the value moves right when a symbol appears.
    double x = (size.width() - valueWidth - symbolWidth) / 2;
    const double mid = y + h1 + 1 + h2 / 2;
    if (!r.symbol.isEmpty()) {
        FacePainters::drawSymbol(p, QPointF(x + 5.5, mid), r.symbol, 11 * 1.15, white(0.92));
        x += symbolWidth;
    }
    p->setFont(valueFont);
    p->setPen(white(0.92));
    // The extra point keeps a rounded measure from clipping the last character.
    p->drawText(QRectF(x, y + h1 + 1, valueWidth + 1, h2), Qt::AlignLeft | Qt::AlignVCenter, value);
}

// Shows what `read_` returns. The function is run again for each comparison, paint and readout(),
// so it should be quick and free of side effects. follow and begin are made public because
// makeReadoutContent wires plain readouts from outside.
class ReadoutContent : public TextContent {
public:
    ReadoutContent(std::function<Readout()> read, QGraphicsItem* parent) : TextContent(parent), read_(std::move(read))
    {
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override { paintReadout(p, size(), read_()); }
    QString readout() const override
    {
        const Readout r = read_();
        // Joins both lines into one text such as "CPU 43%"; without a caption there is no leading
        // space.
        return r.caption.isEmpty() ? r.value : r.caption + u' ' + r.value;
    }
    using TextContent::begin;
    using TextContent::follow;

protected:
    QStringList state() const override
    {
        const Readout r = read_();
        return {r.caption, r.value, r.symbol};
    }
    std::function<Readout()> read_;
};

// An address that a tap copies.
class AddressContent final : public ReadoutContent {
public:
    // The address has a function of its own because the value shown may be a placeholder such as
    // "—", which must not reach the clipboard.
    AddressContent(std::function<Readout()> read, std::function<std::optional<QString>()> address, QGraphicsItem* parent)
        : ReadoutContent(std::move(read), parent), address_(std::move(address))
    {
    }
    void activate() override
    {
        // Without an address the tap leaves the clipboard as it was.
        if (const auto text = address_())
            QGuiApplication::clipboard()->setText(*text);
    }

private:
    std::function<std::optional<QString>()> address_;
};

// Two rows of equal weight, received above sent, where other readouts have a caption and a value.
// The compared state holds the formatted rates, so a move from 2510 to 2600 bytes a second, "3K"
// both times, causes no repaint.
class NetworkContent final : public TextContent {
public:
    explicit NetworkContent(QGraphicsItem* parent) : TextContent(parent)
    {
        follow(&VitalsFastEngine::shared(), &VitalsFastEngine::valuesChanged);
        begin();
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        p->setRenderHint(QPainter::Antialiasing);
        const VitalsFastEngine& v = VitalsFastEngine::shared();
        const QFont text = font(11, QFont::DemiBold);
        const double h = QFontMetricsF(text).height();
        // Centres two text rows with 2 points between them; the loop steps by the same h + 2.
        const double top = (size().height() - 2 * h - 2) / 2;
        const std::pair<QString, QString> rows[] = {{QStringLiteral("arrow.down"), BandFormat::rate(v.netDown())},
                                                    {QStringLiteral("arrow.up"), BandFormat::rate(v.netUp())}};
        for (int i = 0; i < 2; ++i) {
            const double y = top + i * (h + 2);
            FacePainters::drawSymbol(p, QPointF(4 + 5, y + h / 2), rows[i].first, 9 * 1.15, white(0.85), true);
            QString shown;
            // 8 points of margin and 13 for the arrow's column come off the width. Each row is
            // fitted alone, so a long rate can be smaller than the one beside it.
            const QFont f = fitted(text, rows[i].second, qMax(0.0, size().width() - 8 - 13), 0.7, &shown);
            p->setFont(f);
            p->setPen(white(0.85));
            p->drawText(QRectF(4 + 13, y, size().width() - 8 - 13, h), Qt::AlignLeft | Qt::AlignVCenter, shown);
        }
    }

protected:
    QStringList state() const override
    {
        const VitalsFastEngine& v = VitalsFastEngine::shared();
        return {BandFormat::rate(v.netDown()), BandFormat::rate(v.netUp())};
    }
};

class WifiContent final : public TextContent {
public:
    explicit WifiContent(QGraphicsItem* parent) : TextContent(parent)
    {
        follow(&VitalsSlowEngine::shared(), &VitalsSlowEngine::valuesChanged);
        begin();
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        p->setRenderHint(QPainter::Antialiasing);
        // state() gives two entries, "on" or "off" and then the name; paint relies on that order.
        const QStringList s = state();
        const bool on = s[0] == QLatin1String("on");
        QString shown;
        // 10 points of margin, 15 for the symbol and 5 for the gap; the 20 added to x below is
        // that symbol and gap.
        const double room = qMax(0.0, size().width() - 10 - 15 - 5);
        const QFont f = fitted(font(11, QFont::DemiBold), s[1], room, 0.7, &shown);
        const double width = 15 + 5 + QFontMetricsF(f).horizontalAdvance(shown);
        const double x = (size().width() - width) / 2;
        FacePainters::drawSymbol(p, QPointF(x + 7.5, size().height() / 2), on ? QStringLiteral("wifi") : QStringLiteral("wifi.slash"),
                                 13 * 1.15, white(on ? 0.9 : 0.5));
        p->setFont(f);
        p->setPen(white(0.85));
        p->drawText(QRectF(x + 20, 0, width - 20 + 1, size().height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

protected:
    QStringList state() const override
    {
        const VitalsSlowEngine& v = VitalsSlowEngine::shared();
        // A known network name wins. Without one, a connection reads "Wi-Fi" and no connection
        // reads "Off". The separate on/off entry decides the symbol, so a network that is itself
        // named "Off" still gets the connected one.
        const QString name = v.wifiSSID().value_or(v.wifiConnected() ? QStringLiteral("Wi-Fi") : QStringLiteral("Off"));
        return {v.wifiConnected() ? QStringLiteral("on") : QStringLiteral("off"), name};
    }
};

class DayProgressContent final : public TextContent {
public:
    explicit DayProgressContent(QGraphicsItem* parent) : TextContent(parent)
    {
        follow(&BandClock::shared(), &BandClock::nowChanged);
        begin();
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        p->setRenderHint(QPainter::Antialiasing);
        const double fraction = BandTime::dayFraction(now());
        const QFont f = font(9, QFont::DemiBold);
        const double h = QFontMetricsF(f).height();
        // Text line, a gap of 3 and a bar of 5 points are centred together.
        const double y = (size().height() - h - 3 - 5) / 2;
        p->setFont(f);
        p->setPen(white(0.5));
        p->drawText(QRectF(6, y, size().width() - 12, h), Qt::AlignCenter,
                    QStringLiteral("DAY ") + BandFormat::percent(fraction));
        const QRectF bar(6, y + h + 3, qMax(0.0, size().width() - 12), 5);
        p->setPen(Qt::NoPen);
        p->setBrush(white(0.15));
        p->drawRoundedRect(bar, 2.5, 2.5);
        // At midnight the fraction is 0 and only the pale track is drawn. At 0.5 a track of 112
        // points gets a fill of 56.
        if (fraction > 0) {
            p->setBrush(white(0.75));
            p->drawRoundedRect(QRectF(bar.topLeft(), QSizeF(bar.width() * fraction, 5)), 2.5, 2.5);
        }
    }
    // The band clock's time, or the system's as long as the clock has no valid one. The world
    // clock and countdown cells use it too, so the three work from the same source.
    static QDateTime now()
    {
        const QDateTime n = BandClock::shared().now();
        return n.isValid() ? n : QDateTime::currentDateTime();
    }

protected:
    // The bar moves by a pixel well under once a minute; the text once in 14 minutes.
    QStringList state() const override
    {
        // Thousandths of the day: 0.4264 gives "426". One step lasts 86.4 seconds, and clock
        // signals that fall within a step cause no repaint.
        return {QString::number(qRound(BandTime::dayFraction(now()) * 1000))};
    }
};

class WorldClockContent final : public TextContent {
public:
    explicit WorldClockContent(QGraphicsItem* parent) : TextContent(parent)
    {
        follow(&BandClock::shared(), &BandClock::nowChanged);
        // The settings are followed besides the clock so that a new zone or label shows at once
        // and not at the clock's next signal.
        follow(&DeckSettings::shared(), &DeckSettings::worldClockTimeZoneChanged);
        follow(&DeckSettings::shared(), &DeckSettings::worldClockLabelChanged);
        begin();
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QStringList s = state();
        const double room = qMax(0.0, size().width() - 8);
        QString label, time;
        // The label may shrink to 60 % and the time to 70 % before they are cut; each is fitted by
        // itself.
        const QFont top = fitted(font(9, QFont::DemiBold), s[0], room, 0.6, &label);
        const QFont bottom = fitted(font(14, QFont::DemiBold), s[1], room, 0.7, &time);
        const double h1 = QFontMetricsF(top).height();
        const double h2 = QFontMetricsF(bottom).height();
        const double y = (size().height() - h1 - 1 - h2) / 2;
        p->setFont(top);
        p->setPen(white(0.5));
        p->drawText(QRectF(4, y, room, h1), Qt::AlignCenter, label);
        p->setFont(bottom);
        p->setPen(white(0.92));
        p->drawText(QRectF(4, y + h1 + 1, room, h2), Qt::AlignCenter, time);
    }

protected:
    QStringList state() const override
    {
        const DeckSettings& s = DeckSettings::shared();
        // Label first, then time: paint takes them by position.
        return {BandTime::worldClockLabel(s.worldClockTimeZone(), s.worldClockLabel()).toUpper(),
                BandTime::worldClockTime(DayProgressContent::now(), s.worldClockTimeZone(), QLocale())};
    }
};

class CountdownContent final : public ReadoutContent {
public:
    explicit CountdownContent(QGraphicsItem* parent) : ReadoutContent(&CountdownContent::current, parent)
    {
        follow(&BandClock::shared(), &BandClock::nowChanged);
        follow(&DeckSettings::shared(), &DeckSettings::countdownDateChanged);
        follow(&DeckSettings::shared(), &DeckSettings::countdownLabelChanged);
        begin();
    }
    void activate() override
    {
        // A tap opens the window where a date can be set while there is none. Once a valid date is
        // stored, it does nothing.
        if (!BandTime::daysLeft(DayProgressContent::now(), DeckSettings::shared().countdownDate()))
            BandCustomizeWindowController::show();
    }
    // Static, because it is handed to the base constructor before this object exists; it reads the
    // settings and the clock and no member. A date already past stays on show, as "2d ago" for
    // instance.
    static Readout current()
    {
        const DeckSettings& s = DeckSettings::shared();
        const auto days = BandTime::daysLeft(DayProgressContent::now(), s.countdownDate());
        if (!days)
            return {QStringLiteral("COUNTDOWN"), QStringLiteral("Set…"), {}};
        const QString caption = s.countdownLabel().isEmpty() ? QStringLiteral("COUNTDOWN") : s.countdownLabel().toUpper();
        return {caption, BandTime::daysText(*days), {}};
    }
};


// A symbol and a text side by side, centred, shrinking the text to 70 % before cutting.
void paintSymbolRow(QPainter* p, const QSizeF& size, const QString& symbolName, double symbolPoints, bool boldSymbol,
                    const QString& text, const QFont& base, double padding, const QColor& color)
{
    p->setRenderHint(QPainter::Antialiasing);
    // The symbol is drawn at 1.15 times its nominal size, so its column is 2 points wider: 11
    // points become 12.65 in a column of 13.
    const double symbolWidth = symbolPoints + 2;
    QString shown;
    const QFont f = fitted(base, text, qMax(0.0, size.width() - 2 * padding - symbolWidth - 5), 0.7, &shown);
    const double width = symbolWidth + 5 + QFontMetricsF(f).horizontalAdvance(shown);
    const double x = (size.width() - width) / 2;
    FacePainters::drawSymbol(p, QPointF(x + symbolWidth / 2, size.height() / 2), symbolName, symbolPoints * 1.15, color,
                             boldSymbol);
    p->setFont(f);
    p->setPen(color);
    p->drawText(QRectF(x + symbolWidth + 5, 0, width - symbolWidth - 5 + 1, size.height()), Qt::AlignLeft | Qt::AlignVCenter,
                shown);
}

class PomodoroContent final : public TextContent {
public:
    PomodoroContent(QColor accent, QGraphicsItem* parent) : TextContent(parent), accent_(std::move(accent))
    {
        // Both signals are needed: the phase changes symbol and background, the remaining time
        // changes the text.
        follow(&PomodoroEngine::shared(), &PomodoroEngine::phaseChanged);
        follow(&PomodoroEngine::shared(), &PomodoroEngine::remainingChanged);
        begin();
    }
    void activate() override { PomodoroEngine::shared().tap(); }
    void fillMenu(QMenu& menu) override
    {
        menu.addAction(QStringLiteral("Reset"), [] { PomodoroEngine::shared().reset(); });
        QMenu* length = menu.addMenu(QStringLiteral("Length"));
        // The minutes are captured by value, since the actions run after this loop has ended.
        for (int minutes : {5, 15, 25, 50})
            length->addAction(QStringLiteral("%1 min").arg(minutes),
                              [minutes] { PomodoroEngine::shared().setDuration(minutes); });
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const PomodoroEngine& e = PomodoroEngine::shared();
        const bool running = e.phase() == PomodoroEngine::Phase::running;
        if (running) {
            p->setRenderHint(QPainter::Antialiasing);
            // Works on a copy, so that accent_ keeps its own opacity for the next paint.
            QColor fill = accent_;
            fill.setAlphaF(0.75f);
            p->setPen(Qt::NoPen);
            p->setBrush(fill);
            p->drawPath(Materials::continuousRoundedRect(boundingRect(), 10));
        }
        // The pause symbol stands for the running phase and the play symbol for every other one.
        paintSymbolRow(p, size(), running ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), 11, true,
                       PomodoroEngine::format(e.remaining()), font(14, QFont::DemiBold), 0, white(0.92));
    }

protected:
    QStringList state() const override
    {
        const PomodoroEngine& e = PomodoroEngine::shared();
        // Compares the time as formatted, so a change that does not alter its text causes no
        // repaint.
        return {QString::number(int(e.phase())), PomodoroEngine::format(e.remaining())};
    }

private:
    QColor accent_;
};

class WeatherContent final : public TextContent {
public:
    explicit WeatherContent(QGraphicsItem* parent) : TextContent(parent)
    {
        WeatherEngine* e = &WeatherEngine::shared();
        follow(e, &WeatherEngine::temperatureChanged);
        follow(e, &WeatherEngine::symbolNameChanged);
        follow(e, &WeatherEngine::needsLocationChanged);
        begin();
    }
    void fillMenu(QMenu& menu) override
    {
        // The entry is offered when the engine lacks a location and this system has settings that
        // can be opened for it; otherwise the cell adds nothing to the menu.
        if (WeatherEngine::shared().needsLocation() && WeatherEngine::canOpenLocationSettings())
            menu.addAction(QStringLiteral("Open Location Settings…"), [] { WeatherEngine::openLocationSettings(); });
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QStringList s = state();
        paintSymbolRow(p, size(), s[0], 14, false, s[1], font(14, QFont::DemiBold), 5, white(0.9));
    }

protected:
    QStringList state() const override
    {
        const WeatherEngine& e = WeatherEngine::shared();
        // A known temperature is shown even if a location is needed. Without one, "—" says that a
        // location is needed and "…" covers any other wait.
        const QString text = e.temperature().value_or(e.needsLocation() ? QStringLiteral("—") : QStringLiteral("…"));
        return {e.symbolName(), text};
    }
};

// Seconds since boot: read once off the main thread, then counted on from there.
class UptimeContent final : public ReadoutContent {
public:
    // The lambda uses members that are not yet initialised at this point. That holds because the
    // base constructor stores it without running it; the first run is in begin(), at the end of
    // this constructor.
    explicit UptimeContent(QGraphicsItem* parent) : ReadoutContent([this] { return current(); }, parent)
    {
        follow(&BandClock::shared(), &BandClock::nowChanged);
        // The cell may be deleted while the reading is under way; the QPointer then turns null and
        // the result is dropped.
        QPointer<BandCellContent> self(this);
        platform::HostStats& stats = platform::service<platform::HostStats>();
        QThreadPool::globalInstance()->start([self, &stats] {
            const std::optional<double> seconds = stats.uptimeSeconds();
            // Queued to the application object so that testing `self` and using it happen together
            // on the main thread. Doing this on the pool thread would let the cell be deleted
            // between the two.
            QMetaObject::invokeMethod(qApp, [self, seconds] {
                if (auto* me = static_cast<UptimeContent*>(self.data()); me && seconds) {
                    me->base_ = *seconds;
                    me->since_.start();
                    me->refresh();
                }
            }, Qt::QueuedConnection);
        });
        begin();
    }

private:
    Readout current() const
    {
        // The timer is invalid until the reading has arrived, so the cell shows "…"; if the
        // reading fails it stays so.
        if (!since_.isValid())
            return {QStringLiteral("UPTIME"), QStringLiteral("…"), {}};
        // A base of 3500 seconds and 160 seconds on the timer make 3660, which reads "1h 1m".
        return {QStringLiteral("UPTIME"), BandFormat::uptime(base_ + double(since_.elapsed()) / 1000), {}};
    }
    double base_ = 0;
    QElapsedTimer since_;
};

// Counts the top entries of each folder, so a deleted folder is one item whatever it holds. A
// folder that is missing or cannot be read clears `complete` and the count goes on. The flag is
// not set to true here, so the caller has to give it a starting value.
int countAll(const QStringList& folders, bool* complete)
{
    int count = 0;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        if (!dir.exists() || !dir.isReadable()) {
            *complete = false;
            continue;
        }
        count += int(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size());
    }
    return count;
}

// Shows full or empty and no number, so it compares one flag instead of texts and repaints when
// the first item arrives or the last one goes.
class TrashContent final : public BandCellContent {
public:
    explicit TrashContent(QGraphicsItem* parent) : BandCellContent(parent)
    {
        full_ = VitalsSlowEngine::shared().trashCount() >= 1;
        connect(&VitalsSlowEngine::shared(), &VitalsSlowEngine::valuesChanged, this, [this] {
            const bool full = VitalsSlowEngine::shared().trashCount() >= 1;
            if (full != full_) {
                full_ = full;
                update();
            }
        });
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        p->setRenderHint(QPainter::Antialiasing);
        FacePainters::drawSymbol(p, boundingRect().center(), full_ ? QStringLiteral("trash.fill") : QStringLiteral("trash"),
                                 15 * 1.15, white(0.92));
    }
    void activate() override
    {
        platform::Workspace& workspace = platform::service<platform::Workspace>();
        // Tries the desktop's own trash view first. If that cannot be opened, the first trash
        // folder is opened as an ordinary folder; with no folder known the tap does nothing.
        if (workspace.open(QUrl(QStringLiteral("trash:///"))))
            return;
        const QStringList folders = VitalsSlowEngine::trashLocations().folders;
        if (!folders.isEmpty())
            workspace.open(QUrl::fromLocalFile(folders.first()));
    }
    void fillMenu(QMenu& menu) override
    {
        menu.addAction(QStringLiteral("Empty Trash…"), [] { emptyTrash(); });
    }

    // Counts on the pool, asks on the main thread, empties on the pool.
    static void emptyTrash()
    {
        QThreadPool::globalInstance()->start([] {
            const VitalsSlowEngine::TrashLocations where = VitalsSlowEngine::trashLocations();
            // Locations already skipped make the count incomplete from the start, even if every
            // listed folder can be read.
            bool complete = !where.skipped;
            // Hidden entries count: emptying removes them too.
            const int count = countAll(where.folders, &complete);
            // A message box belongs on the main thread. The folders are captured by value because
            // the pool task ends without waiting for the answer.
            QMetaObject::invokeMethod(qApp, [where, count, complete] {
                const std::optional<QString> text = BandTrash::confirmation(count, complete);
                // Nothing to delete: no question is asked.
                if (!text)
                    return;
                QMessageBox box(QMessageBox::Warning, QStringLiteral("Empty the Trash?"), QStringLiteral("Empty the Trash?"));
                box.setInformativeText(*text);
                QPushButton* empty = box.addButton(QStringLiteral("Empty Trash"), QMessageBox::AcceptRole);
                box.addButton(QMessageBox::Cancel);
                box.setDefaultButton(empty);
                box.activateWindow();
                box.exec();
                // Cancel, Escape and closing the box do not report `empty` as the clicked button,
                // so nothing is deleted.
                if (box.clickedButton() != static_cast<QAbstractButton*>(empty))
                    return;
                // Uses the folder list from the count, so the deletion keeps to the places the
                // question was about. Items that arrived in them while the box was open go too.
                // The cell is not told from here; its symbol changes when the slow engine next
                // reports its values.
                QThreadPool::globalInstance()->start([where] {
                    // The listed folders are the files/ folders themselves, and the parent is
                    // worked out from the path: "/mnt/a/trash/files" gives "/mnt/a/trash". A
                    // closing slash would break this.
                    for (const QString& files : where.folders) {
                        // files/ and its info/ beside it; the size cache is stale after.
                        const QString trash = QFileInfo(files).absolutePath();
                        bool ok = BandTrash::clearFolder(files);
                        ok = BandTrash::clearFolder(trash + QStringLiteral("/info")) && ok;
                        // The result is not checked, as the file need not exist.
                        QFile::remove(trash + QStringLiteral("/directorysizes"));
                        if (!ok)
                            logLine(QStringLiteral("could not empty all of the trash in %1").arg(trash));
                    }
                });
            }, Qt::QueuedConnection);
        });
    }

private:
    bool full_ = false;
};

}  // namespace

// Makes the content for modules that show a reading and returns null for the rest, such as
// micMute, so the caller has to check. The readers capture plain pointers to the shared engines,
// which must therefore outlive the cells.
BandCellContent* makeReadoutContent(BandModule module, QGraphicsItem* parent)
{
    // For cells without a class of their own. begin comes after construction, when the reader is
    // in place, and stores the texts that later signals are compared with.
    const auto readout = [parent](std::function<Readout()> read, auto* engine, auto signal) {
        auto* content = new ReadoutContent(std::move(read), parent);
        content->follow(engine, signal);
        content->begin();
        return content;
    };
    VitalsFastEngine* fast = &VitalsFastEngine::shared();
    VitalsSlowEngine* slow = &VitalsSlowEngine::shared();
    switch (module) {
    case BandModule::cpuLoad:
        return readout([fast] { return Readout{"CPU", BandFormat::percent(fast->cpu()), {}}; }, fast,
                       &VitalsFastEngine::valuesChanged);
    case BandModule::memory:
        return readout([fast] { return Readout{"RAM", BandFormat::percent(fast->memory()), {}}; }, fast,
                       &VitalsFastEngine::valuesChanged);
    case BandModule::network:
        return new NetworkContent(parent);
    case BandModule::battery:
        return readout(
            [slow] {
                // No percentage is taken as no battery, and the cell then shows mains power. The
                // bolt appears only while charging; otherwise the symbol is empty and the value is
                // centred alone.
                if (const auto percent = slow->batteryPercent())
                    return Readout{"BATT", QStringLiteral("%1%").arg(*percent),
                                   slow->batteryCharging() ? QStringLiteral("bolt.fill") : QString()};
                return Readout{"POWER", "AC", "powerplug.fill"};
            },
            slow, &VitalsSlowEngine::valuesChanged);
    case BandModule::driveSpace:
        return readout([slow] { return Readout{"FREE", BandFormat::bytes(slow->driveFree()), {}}; }, slow,
                       &VitalsSlowEngine::valuesChanged);
    case BandModule::trash:
        return new TrashContent(parent);
    case BandModule::wifi:
        return new WifiContent(parent);
    case BandModule::localIP: {
        // The reader puts "—" in place of a missing address, while the second function passes the
        // optional on unchanged for the clipboard.
        auto* content = new AddressContent([slow] { return Readout{"LAN IP", slow->localIP().value_or("—"), {}}; },
                                           [slow] { return slow->localIP(); }, parent);
        content->follow(slow, &VitalsSlowEngine::valuesChanged);
        content->begin();
        return content;
    }
    case BandModule::publicIP: {
        PublicIPEngine* ip = &PublicIPEngine::shared();
        // Without an address, "—" says that the lookup failed and "…" that no result has come yet.
        auto* content = new AddressContent(
            [ip] { return Readout{"PUBLIC IP", ip->ip().value_or(ip->failed() ? "—" : "…"), {}}; },
            [ip] { return ip->ip(); }, parent);
        content->follow(ip, &PublicIPEngine::valuesChanged);
        content->begin();
        return content;
    }
    case BandModule::uptime:
        return new UptimeContent(parent);
    case BandModule::dayProgress:
        return new DayProgressContent(parent);
    case BandModule::worldClock:
        return new WorldClockContent(parent);
    case BandModule::countdown:
        return new CountdownContent(parent);
    case BandModule::pomodoro:
        // The accent is taken once, here; the cell follows no signal for it, so a new accent needs
        // a new cell.
        return new PomodoroContent(bandAccent(), parent);
    case BandModule::weather:
        return new WeatherContent(parent);
    default:
        return nullptr;
    }
}

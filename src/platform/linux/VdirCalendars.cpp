#include "platform/linux/VdirCalendars.h"

#include "platform/FileAccess.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>

#include <libical/ical.h>

namespace platform {
namespace {

constexpr int changeCoalesceMs = 250;

QDateTime toDateTime(icaltimetype t)
{
    if (icaltime_is_null_time(t))
        return {};
    if (icaltime_is_date(t))
        return QDate(t.year, t.month, t.day).startOfDay();
    if (icaltime_is_utc(t))
        return QDateTime::fromSecsSinceEpoch(icaltime_as_timet(t), Qt::UTC);
    if (t.zone)
        return QDateTime::fromSecsSinceEpoch(
            icaltime_as_timet_with_zone(t, const_cast<icaltimezone*>(t.zone)), Qt::UTC);
    // Floating time: the same wall-clock time wherever the user is.
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

// `at` written in the zone (or as the floating or date value) of `like`.
icaltimetype toIcalLike(const QDateTime& at, icaltimetype like)
{
    if (!icaltime_is_date(like) && (icaltime_is_utc(like) || like.zone)) {
        icaltimezone* zone = icaltime_is_utc(like) ? icaltimezone_get_utc_timezone()
                                                   : const_cast<icaltimezone*>(like.zone);
        return icaltime_from_timet_with_zone(at.toSecsSinceEpoch(), 0, zone);
    }
    const QDateTime local = at.toLocalTime();
    icaltimetype t = like;
    t.year = local.date().year();
    t.month = local.date().month();
    t.day = local.date().day();
    if (!icaltime_is_date(like)) {
        t.hour = local.time().hour();
        t.minute = local.time().minute();
        t.second = local.time().second();
    }
    return t;
}

// The moment a rule's UNTIL lets it run to: a date covers its whole day.
QDateTime untilEnd(icaltimetype until)
{
    if (icaltime_is_date(until))
        return QDate(until.year, until.month, until.day).addDays(1).startOfDay();
    return toDateTime(until);
}

bool isSubDaily(icalrecurrencetype_frequency freq)
{
    return freq == ICAL_SECONDLY_RECURRENCE || freq == ICAL_MINUTELY_RECURRENCE || freq == ICAL_HOURLY_RECURRENCE;
}

// The seconds from one period of a rule to the next; 0 for no known frequency.
qint64 periodSeconds(const icalrecurrencetype& rule)
{
    qint64 unit = 0;
    switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE: unit = 1; break;
    case ICAL_MINUTELY_RECURRENCE: unit = 60; break;
    case ICAL_HOURLY_RECURRENCE: unit = 3600; break;
    case ICAL_DAILY_RECURRENCE: unit = 86400; break;
    case ICAL_WEEKLY_RECURRENCE: unit = 7 * 86400; break;
    case ICAL_MONTHLY_RECURRENCE: unit = 28 * 86400; break;
    case ICAL_YEARLY_RECURRENCE: unit = 365 * 86400; break;
    default: return 0;
    }
    return unit * std::max<qint64>(rule.interval, 1);
}

// libical drops each property it cannot read by searching its item's list from the start, so
// many unreadable lines in one item cost their number squared. A file is read only when its
// dates to exclude or add are well formed; its cost is the sum of the squares of its items'
// other lines (attendees aside, whose values are always read), at most that of one item of
// 1,000 lines. Returns the cost, or -1.
qint64 parseCost(const QByteArray& data)
{
    static const QRegularExpression exdate(QStringLiteral("^\\d{8}(T\\d{6}Z?)?(,\\d{8}(T\\d{6}Z?)?)*$"));
    static const QRegularExpression rdate(QStringLiteral(
        "^\\d{8}(T\\d{6}Z?)?(/(\\d{8}T\\d{6}Z?|P[0-9WDTHMS]+))?(,\\d{8}(T\\d{6}Z?)?(/(\\d{8}T\\d{6}Z?|P[0-9WDTHMS]+))?)*$"));
    // The other lines of each item open here, outermost first; an item's lines go on after the
    // items inside it end.
    QList<qint64> open{0};
    qint64 closed = 0;
    qsizetype at = 0;
    while (at < data.size()) {
        qsizetype end = data.indexOf('\n', at);
        if (end < 0)
            end = data.size();
        // A folded line goes on after a line break with a space or a tab.
        while (end + 1 < data.size() && (data[end + 1] == ' ' || data[end + 1] == '\t')) {
            const qsizetype next = data.indexOf('\n', end + 1);
            end = next < 0 ? data.size() : next;
        }
        QByteArray line = data.mid(at, end - at);
        at = end + 1;
        if (line.contains('\n'))
            line.replace("\r\n ", "").replace("\r\n\t", "").replace("\n ", "").replace("\n\t", "");
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        const qsizetype semicolon = line.indexOf(';');
        const qsizetype nameEnd = semicolon >= 0 && (colon < 0 || semicolon < colon) ? semicolon : colon;
        const QByteArray key = line.left(nameEnd < 0 ? line.size() : nameEnd).toUpper();
        if (key == "BEGIN") {
            open.append(0);
            continue;
        }
        if (key == "END") {
            if (open.size() > 1) {
                const qint64 lines = open.takeLast();
                closed += lines * lines;
            }
            continue;
        }
        if (key == "EXDATE" || key == "RDATE") {
            const QString value = QString::fromLatin1(line.mid(line.lastIndexOf(':') + 1));
            if (colon < 0 || !(key == "EXDATE" ? exdate : rdate).match(value).hasMatch())
                return -1;
            continue;
        }
        if (key == "ATTENDEE" && colon >= 0)
            continue;
        const qint64 lines = ++open.last();
        if (closed + lines * lines > vdir::maxParseCostPerFile)
            return -1;
    }
    for (const qint64 lines : open)
        closed += lines * lines;
    return closed <= vdir::maxParseCostPerFile ? closed : -1;
}

std::optional<QString> text(const char* value)
{
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(value);
}

struct Item {
    icalcomponent* component;  // a VEVENT
    QDateTime recurrenceId;    // set on a moved or changed instance of a series
};

// What is left of one read's allowance.
struct Budget {
    qint64 bytes = vdir::maxReadBytes;
    qint64 parse = vdir::maxParseCostPerRead;
    qint64 steps = vdir::maxRecurrenceSteps;
    int occurrences = vdir::maxOccurrences;
    // A rule of the file being read was cut short.
    bool ruleCut = false;
};

// One series' occurrences inside a window.
struct Window {
    QDateTime from;
    QDateTime to;
    qint64 length = 0;  // of each occurrence, in seconds
    bool overlaps(const QDateTime& at) const
    {
        return at < to && (at.addSecs(length) > from || (length == 0 && at >= from));
    }
};

class VdirCalendars final : public Calendars {
public:
    explicit VdirCalendars(QString root) : root_(std::move(root)) {}
    ~VdirCalendars() override = default;

    Access authorization() override
    {
        const QFileInfo info(root_);
        if (!info.exists())
            return Access::granted;
        return info.isDir() && info.isReadable() && info.isExecutable() ? Access::granted : Access::denied;
    }

    void requestAccess(std::function<void(bool)> done) override
    {
        const bool granted = authorization() == Access::granted;
        QMetaObject::invokeMethod(this, [done, granted] { done(granted); }, Qt::QueuedConnection);
    }

    QList<CalendarInfo> calendars() override
    {
        QList<CalendarInfo> result;
        const QDir dir(root_);
        for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            QString title = name;
            const QString path = dir.filePath(name) + QStringLiteral("/displayname");
            // Only a plain file: a pipe would wait for a writer.
            const FileRead stored = readRegularFile(path, 4096);
            if (stored.ok() && !QString::fromUtf8(stored.bytes).trimmed().isEmpty())
                title = QString::fromUtf8(stored.bytes).trimmed();
            result.append({name, title});
        }
        return result;
    }

    QList<CalendarEvent> events(const QDateTime& from, const QDateTime& to, const QStringList& calendarIds,
                                int perSeries) override
    {
        QList<CalendarEvent> result;
        Budget budget;
        const QDir dir(root_);
        for (const QString& calendar : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (!calendarIds.isEmpty() && !calendarIds.contains(calendar))
                continue;
            const QDir folder(dir.filePath(calendar));
            for (const QString& file : folder.entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name)) {
                if (budget.bytes <= 0 || budget.occurrences <= 0 || budget.parse < 0) {
                    logStoppedEarly();
                    return result;
                }
                readFile(folder.filePath(file), calendar, Window{from, to, 0}, std::max(perSeries, 0), budget,
                         result);
            }
        }
        return result;
    }

    void setWatching(bool on) override
    {
        if (!on) {
            watcher_.reset();
            coalesce_.reset();
            return;
        }
        if (watcher_)
            return;
        QDir().mkpath(root_);
        watcher_ = std::make_unique<QFileSystemWatcher>();
        coalesce_ = std::make_unique<QTimer>();
        coalesce_->setSingleShot(true);
        coalesce_->setInterval(changeCoalesceMs);
        QObject::connect(coalesce_.get(), &QTimer::timeout, this, [this] {
            watchFolders();
            emit changed();
        });
        QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, coalesce_.get(),
                         qOverload<>(&QTimer::start));
        QObject::connect(watcher_.get(), &QFileSystemWatcher::fileChanged, coalesce_.get(),
                         qOverload<>(&QTimer::start));
        watchFolders();
    }

    bool openApplication() override
    {
        QDir().mkpath(root_);
        return service<Workspace>().open(QUrl::fromLocalFile(root_));
    }

    // Access is the calendars folder's own permissions: the folder that holds it is where the
    // user can see and change them.
    bool openAccessSettings() override
    {
        return service<Workspace>().open(QUrl::fromLocalFile(QFileInfo(root_).absolutePath()));
    }

private:
    // The folders tell of items added, removed or renamed; an item rewritten in place (the same
    // file) only tells its own watch.
    void watchFolders()
    {
        if (!watcher_)
            return;
        QStringList folders{root_};
        QStringList files;
        const QDir dir(root_);
        for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QDir folder(dir.filePath(name));
            folders.append(folder.path());
            for (const QString& file : folder.entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name))
                files.append(folder.filePath(file));
        }
        const QStringList watchedFolders = watcher_->directories();
        QStringList added;
        for (const QString& path : folders)
            if (!watchedFolders.contains(path))
                added.append(path);
        // Every watch is one of the user's limited inotify watches.
        const QStringList watchedFiles = watcher_->files();
        const QSet<QString> known(watchedFiles.begin(), watchedFiles.end());
        qsizetype room = vdir::maxWatchedFiles - watchedFiles.size();
        for (const QString& path : files) {
            if (known.contains(path))
                continue;
            if (room-- <= 0) {
                logOnce(QStringLiteral("watch"),
                        QStringLiteral("too many calendar items to watch each; edits in place are read every "
                                       "5 minutes: ")
                            + root_);
                break;
            }
            added.append(path);
        }
        if (!added.isEmpty())
            watcher_->addPaths(added);
    }

    void readFile(const QString& path, const QString& calendarId, const Window& window, int perSeries,
                  Budget& budget, QList<CalendarEvent>& out)
    {
        const QFileInfo info(path);
        if (info.size() > vdir::maxFileBytes) {
            logOnce(path, QStringLiteral("skipped calendar item larger than 4 MiB: ") + path);
            return;
        }
        // Only a plain file, checked once open: a pipe put in its place would wait for a writer.
        const FileRead read = readRegularFile(path, vdir::maxFileBytes);
        if (!read.ok()) {
            if (read.status == FileRead::Status::unreadable)
                logOnce(path,
                        QStringLiteral("skipped calendar item that cannot be read (%1): ").arg(read.reason) + path);
            return;
        }
        const QByteArray& data = read.bytes;
        budget.bytes -= std::max<qint64>(data.size(), 1024);
        const qint64 cost = parseCost(data);
        if (cost > budget.parse) {
            budget.parse = -1;
            logStoppedEarly();
            return;
        }
        if (cost >= 0)
            budget.parse -= cost;
        icalcomponent* root = cost >= 0 ? icalparser_parse_string(data.constData()) : nullptr;
        if (!root) {
            logOnce(path, QStringLiteral("skipped calendar item that cannot be read: ") + path);
            return;
        }
        // A file holds one item: the event, or a series and its changed instances.
        QList<Item> items;
        if (icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT) {
            items.append(Item{root, {}});
        } else {
            for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); c;
                 c = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT))
                items.append(Item{c, {}});
        }
        if (items.isEmpty() && icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT)
            logOnce(path, QStringLiteral("skipped calendar item that cannot be read: ") + path);
        QSet<qint64> moved;
        for (Item& item : items) {
            if (icalcomponent_get_first_property(item.component, ICAL_RECURRENCEID_PROPERTY)) {
                item.recurrenceId = toDateTime(icalcomponent_get_recurrenceid(item.component));
                if (item.recurrenceId.isValid())
                    moved.insert(item.recurrenceId.toMSecsSinceEpoch());
            }
        }
        budget.ruleCut = false;
        for (const Item& item : items) {
            if (!expand(item, calendarId, window, moved, perSeries, budget, out)) {
                logStoppedEarly();
                break;
            }
        }
        if (budget.ruleCut) {
            logOnce(path + QStringLiteral("#rules"),
                    QStringLiteral("calendar item repeats too often to be read in full: ") + path);
        }
        icalcomponent_free(root);
    }

    // False once the read may hand back no more occurrences.
    bool expand(const Item& item, const QString& calendarId, Window window, const QSet<qint64>& moved,
                int perSeries, Budget& budget, QList<CalendarEvent>& out)
    {
        icalcomponent* c = item.component;
        const icaltimetype dtstart = icalcomponent_get_dtstart(c);
        const QDateTime start = toDateTime(dtstart);
        if (!start.isValid())
            return true;

        CalendarEvent base;
        base.calendarId = calendarId;
        base.title = text(icalcomponent_get_summary(c));
        if (base.title && base.title->trimmed().isEmpty())
            base.title.reset();
        base.allDay = icaltime_is_date(dtstart);
        base.cancelled = icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED;
        base.hasAttendees = icalcomponent_get_first_property(c, ICAL_ATTENDEE_PROPERTY) != nullptr;
        if (icalproperty* url = icalcomponent_get_first_property(c, ICAL_URL_PROPERTY))
            base.url = text(icalproperty_get_url(url));
        base.location = text(icalcomponent_get_location(c));
        base.notes = text(icalcomponent_get_description(c));

        qint64 length = 0;
        if (icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)) {
            const QDateTime end = toDateTime(icalcomponent_get_dtend(c));
            if (end.isValid())
                length = start.secsTo(end);
        } else if (icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY)) {
            length = icaldurationtype_as_int(icalcomponent_get_duration(c));
        } else if (base.allDay) {
            length = 86400;
        }
        window.length = std::max<qint64>(length, 0);

        auto emitAt = [&](const QDateTime& at) {
            if (budget.occurrences <= 0)
                return false;
            --budget.occurrences;
            CalendarEvent event = base;
            event.start = at;
            event.end = at.addSecs(window.length);
            out.append(event);
            return true;
        };

        // A changed instance stands alone; the series skips the instance it replaces.
        const bool repeats = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY)
                             || icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY);
        if (item.recurrenceId.isValid() || !repeats)
            return !window.overlaps(start) || emitAt(start);

        if (budget.occurrences <= 0)
            return false;
        // One past what the read may still hand back, so that a series cut short is told of.
        const int wanted = perSeries > 0 ? std::min(perSeries, budget.occurrences + 1) : budget.occurrences + 1;

        QSet<qint64> excluded = moved;
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
            const QDateTime at = toDateTime(icalproperty_get_exdate(p));
            if (at.isValid())
                excluded.insert(at.toMSecsSinceEpoch());
        }

        // Each source gives its first wanted occurrences in the window; the series is the
        // earliest of them all.
        QList<QDateTime> instances;
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY))
            walkRule(icalproperty_get_rrule(p), dtstart, start, window, excluded, wanted, budget, instances);
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
            const QDateTime at = toDateTime(icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time);
            if (at.isValid() && window.overlaps(at) && !excluded.contains(at.toMSecsSinceEpoch()))
                instances.append(at);
        }
        std::sort(instances.begin(), instances.end());
        instances.erase(std::unique(instances.begin(), instances.end()), instances.end());
        if (instances.size() > wanted)
            instances.resize(wanted);
        for (const QDateTime& at : instances)
            if (!emitAt(at))
                return false;
        return true;
    }

    // Walks one rule lazily: from just before the window (or from its first instance, when it
    // is counted) to the first instance past it, never further than the read's allowance in
    // periods nor in instances, and adds the instances in the window that are not excluded, at
    // most `wanted`.
    void walkRule(icalrecurrencetype rule, icaltimetype dtstart, const QDateTime& start, const Window& window,
                  const QSet<qint64>& excluded, int wanted, Budget& budget, QList<QDateTime>& found)
    {
        const qint64 period = periodSeconds(rule);
        if (period <= 0)
            return;
        // The series' own count is kept here, so that the rule can carry the end of the walk.
        const int count = rule.count;
        rule.count = 0;
        if (isSubDaily(rule.freq) && icaltime_is_date(dtstart))
            return;  // an all-day item that repeats within a day has no instances to show

        icaltimetype first = dtstart;
        QDateTime walkFrom = start;
        bool moveStart = false;
        const QDateTime lookback = window.from.addSecs(-window.length);
        if (count == 0 && lookback.isValid() && lookback > start) {
            if (isSubDaily(rule.freq)) {
                // Moved on by whole periods, so that the instances stay those of the series.
                walkFrom = start.addSecs(start.secsTo(lookback) / period * period);
                first = toIcalLike(walkFrom, dtstart);
            } else if (lookback.addSecs(-86400) > start) {
                walkFrom = lookback.addSecs(-86400);
                moveStart = true;
            }
        }

        // The walk ends at the window's end, the rule's own end or where the allowance runs out,
        // whichever comes first; libical then stops searching there too.
        const qint64 allowed = std::min(budget.steps, vdir::maxStepsPerRule);
        QDateTime stop = window.to;
        bool cutByBudget = false;
        if (double(allowed) * double(period) < double(walkFrom.secsTo(window.to))) {
            stop = walkFrom.addSecs(allowed * period);
            cutByBudget = true;
        }
        const QDateTime ownEnd = icaltime_is_null_time(rule.until) ? QDateTime() : untilEnd(rule.until);
        if (ownEnd.isValid() && ownEnd <= stop) {
            stop = ownEnd;
            cutByBudget = false;
        } else {
            rule.until = icaltime_is_date(dtstart) || (!icaltime_is_utc(dtstart) && !dtstart.zone)
                             ? toIcalLike(stop, dtstart)
                             : icaltime_from_timet_with_zone(stop.toSecsSinceEpoch(), 0,
                                                             icaltimezone_get_utc_timezone());
        }
        if (allowed <= 0 || stop <= walkFrom) {
            budget.ruleCut = budget.ruleCut || cutByBudget;
            return;
        }

        icalrecur_iterator* it = icalrecur_iterator_new(rule, first);
        if (!it)
            return;
        if (moveStart)
            icalrecur_iterator_set_start(it, toIcalLike(walkFrom, dtstart));
        QDateTime reached = stop;
        int returned = 0;
        int added = 0;
        // Each instance costs a step too: a counted rule walks from its first one, and its
        // BYHOUR, BYMINUTE and BYSECOND give many instances per period.
        qint64 calls = 0;
        QDateTime last = walkFrom;
        // Compared as numbers: comparing against the window's local times converts them anew
        // each time, which costs more than libical's own step.
        const qint64 fromMs = window.from.toMSecsSinceEpoch();
        const qint64 toMs = window.to.toMSecsSinceEpoch();
        const qint64 lengthMs = window.length * 1000;
        for (;;) {
            if (calls >= allowed) {
                reached = last;
                cutByBudget = true;
                break;
            }
            ++calls;
            const icaltimetype next = icalrecur_iterator_next(it);
            if (icaltime_is_null_time(next))
                break;
            const QDateTime at = toDateTime(next);
            if (!at.isValid())
                break;
            last = at;
            const qint64 atMs = at.toMSecsSinceEpoch();
            if (atMs >= toMs) {
                reached = at;
                cutByBudget = false;
                break;
            }
            const bool inWindow = atMs + lengthMs > fromMs || (lengthMs == 0 && atMs >= fromMs);
            if (inWindow && !excluded.contains(atMs)) {
                found.append(at);
                if (++added >= wanted) {
                    reached = at;
                    cutByBudget = false;
                    break;
                }
            }
            if (count > 0 && ++returned >= count) {
                reached = at;
                cutByBudget = false;
                break;
            }
        }
        icalrecur_iterator_free(it);
        budget.steps -= std::max({qint64(1), calls, walkFrom.secsTo(reached) / period});
        budget.ruleCut = budget.ruleCut || cutByBudget;
    }

    void logStoppedEarly()
    {
        logOnce(QStringLiteral("read"),
                QStringLiteral("calendar read stopped early, the calendars are too large: ") + root_);
    }

    void logOnce(const QString& key, const QString& line)
    {
        QMutexLocker lock(&logMutex_);
        if (logged_.contains(key))
            return;
        logged_.insert(key);
        logLine(line);
    }

    QString root_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
    std::unique_ptr<QTimer> coalesce_;
    QMutex logMutex_;
    QSet<QString> logged_;
};

}  // namespace

std::unique_ptr<Calendars> createVdirCalendars(const QString& root)
{
    return std::make_unique<VdirCalendars>(root);
}

std::unique_ptr<Calendars> Calendars::createDefault()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return createVdirCalendars(data + QStringLiteral("/Pallavoro/Calendars"));
}

}  // namespace platform

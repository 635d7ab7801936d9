#include "platform/linux/VdirCalendars.h"

#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>

#include <libical/ical.h>

namespace platform {
namespace {

// A repeating event is walked from its first instance; this bounds a rule without an end.
constexpr int maxInstancesPerRule = 50000;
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
            QFile file(dir.filePath(name) + QStringLiteral("/displayname"));
            if (file.open(QIODevice::ReadOnly)) {
                const QString stored = QString::fromUtf8(file.read(4096)).trimmed();
                if (!stored.isEmpty())
                    title = stored;
            }
            result.append({name, title});
        }
        return result;
    }

    QList<CalendarEvent> events(const QDateTime& from, const QDateTime& to, const QStringList& calendarIds) override
    {
        QList<CalendarEvent> result;
        const QDir dir(root_);
        for (const QString& calendar : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (!calendarIds.isEmpty() && !calendarIds.contains(calendar))
                continue;
            const QDir folder(dir.filePath(calendar));
            for (const QString& file : folder.entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name))
                readFile(folder.filePath(file), calendar, from, to, result);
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

private:
    void watchFolders()
    {
        if (!watcher_)
            return;
        QStringList paths{root_};
        const QDir dir(root_);
        for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            paths.append(dir.filePath(name));
        const QStringList watched = watcher_->directories();
        QStringList added;
        for (const QString& path : paths)
            if (!watched.contains(path))
                added.append(path);
        if (!added.isEmpty())
            watcher_->addPaths(added);
    }

    void readFile(const QString& path, const QString& calendarId, const QDateTime& from, const QDateTime& to,
                  QList<CalendarEvent>& out)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray data = file.readAll();
        icalcomponent* root = icalparser_parse_string(data.constData());
        if (!root) {
            logOnce(path);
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
            logOnce(path);
        QList<QDateTime> moved;
        for (Item& item : items) {
            if (icalcomponent_get_first_property(item.component, ICAL_RECURRENCEID_PROPERTY)) {
                item.recurrenceId = toDateTime(icalcomponent_get_recurrenceid(item.component));
                moved.append(item.recurrenceId);
            }
        }
        for (const Item& item : items)
            expand(item, calendarId, from, to, moved, out);
        icalcomponent_free(root);
    }

    static void expand(const Item& item, const QString& calendarId, const QDateTime& from, const QDateTime& to,
                       const QList<QDateTime>& moved, QList<CalendarEvent>& out)
    {
        icalcomponent* c = item.component;
        const icaltimetype dtstart = icalcomponent_get_dtstart(c);
        const QDateTime start = toDateTime(dtstart);
        if (!start.isValid())
            return;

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
        length = std::max<qint64>(length, 0);

        auto emitAt = [&](const QDateTime& at) {
            const QDateTime end = at.addSecs(length);
            if (at < to && (end > from || (length == 0 && at >= from))) {
                CalendarEvent event = base;
                event.start = at;
                event.end = end;
                out.append(event);
            }
        };

        // A changed instance stands alone; the series skips the instance it replaces.
        const bool repeats = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY)
                             || icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY);
        if (item.recurrenceId.isValid() || !repeats) {
            emitAt(start);
            return;
        }

        QList<QDateTime> excluded = moved;
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY))
            excluded.append(toDateTime(icalproperty_get_exdate(p)));

        QList<QDateTime> instances;
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(p);
            icalrecur_iterator* it = icalrecur_iterator_new(rule, dtstart);
            if (!it)
                continue;
            // A long-running series need not be walked from its first instance: jump to just
            // before the window (not possible for a counted rule, which is walked whole).
            const QDateTime jump = from.addSecs(-length - 86400);
            if (rule.count == 0 && jump > start)
                icalrecur_iterator_set_start(it, toIcalLike(jump, dtstart));
            for (int n = 0; n < maxInstancesPerRule; ++n) {
                const icaltimetype next = icalrecur_iterator_next(it);
                if (icaltime_is_null_time(next))
                    break;
                const QDateTime at = toDateTime(next);
                if (!at.isValid() || at >= to)
                    break;
                instances.append(at);
            }
            icalrecur_iterator_free(it);
        }
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
            const QDateTime at = toDateTime(icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time);
            if (at.isValid())
                instances.append(at);
        }
        std::sort(instances.begin(), instances.end());
        instances.erase(std::unique(instances.begin(), instances.end()), instances.end());
        for (const QDateTime& at : instances)
            if (!excluded.contains(at))
                emitAt(at);
    }

    void logOnce(const QString& path)
    {
        QMutexLocker lock(&logMutex_);
        if (logged_.contains(path))
            return;
        logged_.insert(path);
        logLine(QStringLiteral("skipped calendar item that cannot be read: ") + path);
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

/*
 * Finds the current or next meeting of the day and publishes its title, join link and countdown.
 * Once access is granted, a timer, a change in the store or the end of the shown meeting leads to
 * a read on the thread pool, whose result passes through readFinished() and apply() on the main
 * thread. One read runs at a time; requests made meanwhile collapse into a single repeat after a
 * pause. A second timer recomputes the countdown from the event already held.
 */
#include "band/MeetingEngine.h"

#include "model/DeckSettings.h"
#include "platform/Services.h"
#include "platform/Workspace.h"

#include <QCollator>
#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTimeZone>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

platform::Calendars& store()
{
    return platform::service<platform::Calendars>();
}

// The services whose links join a video meeting: Zoom, Google Meet, Microsoft Teams (business
// and personal), Webex and FaceTime.
const QStringList& meetingDomains()
{
    static const QStringList domains{
        QStringLiteral("zoom.us"),          QStringLiteral("meet.google.com"), QStringLiteral("teams.microsoft.com"),
        QStringLiteral("teams.live.com"),   QStringLiteral("webex.com"),       QStringLiteral("facetime.apple.com"),
    };
    return domains;
}

const QRegularExpression& meetingPattern()
{
    static const QRegularExpression pattern = [] {
        QStringList escaped;
        // Escaping keeps the dots literal; otherwise "zoom.us" would also match "zoomxus".
        for (const QString& domain : meetingDomains())
            escaped.append(QRegularExpression::escape(domain));
        // The path ends at any white space of Unicode's (\\s alone knows only ASCII's), so a
        // no-break space before "(passcode" ends it too.
        return QRegularExpression(QStringLiteral("https://(?:[\\w-]+\\.)*(?:") + escaped.join(QLatin1Char('|'))
                                  + QStringLiteral(")(?:/[^\\s\\p{Z}\\x{85}<>\"]*)?"));
    }();
    return pattern;
}

bool isMeeting(const platform::CalendarEvent& event)
{
    // An entry without attendees still counts when it carries a join link.
    return event.hasAttendees || MeetingEngine::meetingLink(event).has_value();
}

}  // namespace

MeetingEngine::MeetingEngine() = default;

MeetingEngine& MeetingEngine::shared()
{
    static MeetingEngine engine;
    return engine;
}

void MeetingEngine::start()
{
    // tick_ doubles as the running flag: stop() sets it back to null.
    if (tick_)
        return;
    requestIfNeeded();

    tick_ = new QTimer(this);
    tick_->setInterval(tickIntervalMs);
    connect(tick_, &QTimer::timeout, this, &MeetingEngine::updateCountdown);
    tick_->start();

    refresh_ = new QTimer(this);
    refresh_->setInterval(refreshIntervalMs);
    connect(refresh_, &QTimer::timeout, this, &MeetingEngine::fetch);
    refresh_->start();

    // Queued, so the fetch runs in a later turn of the event loop and not inside the store's own
    // signal.
    storeObserver_ = connect(&store(), &platform::Calendars::changed, this, &MeetingEngine::fetch,
                             Qt::QueuedConnection);
    store().setWatching(true);
}

void MeetingEngine::stop()
{
    delete tick_;
    tick_ = nullptr;
    delete refresh_;
    refresh_ = nullptr;
    // Only stopped, not deleted: fetchAfterRest() makes this timer once and uses it again.
    if (rest_)
        rest_->stop();
    if (storeObserver_) {
        disconnect(storeObserver_);
        storeObserver_ = {};
        store().setWatching(false);
    }
}

void MeetingEngine::requestIfNeeded()
{
    QPointer<MeetingEngine> self(this);
    platform::Calendars* calendars = &store();
    QThreadPool::globalInstance()->start([self, calendars] {
        const platform::Calendars::Access status = calendars->authorization();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, calendars, status] {
                if (!self)
                    return;
                switch (status) {
                case platform::Calendars::Access::notDetermined:
                    // Only an undecided access asks for permission. The answer may come after the
                    // engine is gone, so the pointer is tested again in the callback.
                    calendars->requestAccess([self](bool granted) {
                        if (!self)
                            return;
                        self->setAccess(granted ? Access::granted : Access::denied);
                        if (granted)
                            self->fetch();
                    });
                    break;
                case platform::Calendars::Access::granted:
                    self->setAccess(Access::granted);
                    self->fetch();
                    break;
                case platform::Calendars::Access::denied:
                    self->setAccess(Access::denied);
                    break;
                }
            },
            Qt::QueuedConnection);
    });
}

void MeetingEngine::setAccess(Access access)
{
    access_ = access;
    emit accessChanged();
}

void MeetingEngine::fetch()
{
    if (access_ != Access::granted)
        return;
    if (reading_) {
        // However many requests come during a read, they leave one mark. Dropping them would lose
        // a change made after the running read had passed it.
        readAgain_ = true;
        return;
    }
    startRead();
}

void MeetingEngine::fetchAfterRest()
{
    if (access_ != Access::granted)
        return;
    if (reading_) {
        readAgain_ = true;
        return;
    }
    // What is left of the pause set in readFinished(): with an 800 ms pause, a call 300 ms into it
    // waits another 500.
    const qint64 wait = restUntil_.remainingTime();
    if (wait == 0) {
        startRead();
        return;
    }
    if (!rest_) {
        rest_ = new QTimer(this);
        rest_->setSingleShot(true);
        // Never early: the pause is what keeps the reads apart.
        rest_->setTimerType(Qt::PreciseTimer);
        connect(rest_, &QTimer::timeout, this, &MeetingEngine::fetch);
    }
    // A timer already running ends at the same deadline, so it is left alone. The cap keeps the
    // pause after a very slow read within one refresh interval.
    if (!rest_->isActive())
        rest_->start(int(std::clamp<qint64>(wait, 0, refreshIntervalMs)));
}

void MeetingEngine::startRead()
{
    // This read also serves a repeat that was waiting.
    if (rest_)
        rest_->stop();
    reading_ = true;
    readClock_.start();
    const QDateTime from = now();
    // The window ends where the next day starts in the same time zone: at 22:00 it usually covers
    // two hours. If that moment cannot be worked out, 24 hours are used.
    QDateTime to = from.date().addDays(1).startOfDay(from.timeZone());
    if (!to.isValid() || to <= from)
        to = from.addSecs(86400);
    // Settings are read here on the calling thread, and the worker gets its own copy.
    const QStringList chosen = DeckSettings::shared().meetingCalendars();
    // Numbers this read, so that apply() can drop a result that is not from the newest one.
    const quint64 generation = ++started_;

    QPointer<MeetingEngine> self(this);
    platform::Calendars* calendars = &store();
    QThreadPool::globalInstance()->start([self, calendars, from, to, chosen, generation] {
        Result result;
        const QList<platform::CalendarInfo> all = calendars->calendars();
        for (const platform::CalendarInfo& info : all)
            result.calendars.append({info.id, info.title});

        QStringList ids;
        for (const platform::CalendarInfo& info : all)
            if (chosen.contains(info.id))
                ids.append(info.id);
        // Only deleted calendars chosen: every calendar, as with none chosen.

        // Every instance of a series is alike but for its time: its first one in the window
        // is the only one that can be next.
        QList<platform::CalendarEvent> kept;
        // The test is on the end, not the start, so a running meeting stays: at 10:15 one from
        // 10:00 to 10:30 is kept and shows "Now".
        for (const platform::CalendarEvent& event : calendars->events(from, to, ids, 1))
            if (!event.allDay && event.end > from && !event.cancelled && isMeeting(event))
                kept.append(event);
        // Stable, so meetings with the same start keep the store's order and the choice between
        // them does not depend on the sort.
        std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
        if (!kept.isEmpty())
            result.next = kept.first();

        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, result] {
                if (self)
                    self->readFinished(generation, result);
            },
            Qt::QueuedConnection);
    });
}

void MeetingEngine::readFinished(quint64 generation, const Result& result)
{
    // Cleared before the repeat below, which would otherwise only set its mark again.
    reading_ = false;
    // The pause is as long as the read itself took, so back-to-back repeats spend about half the
    // time reading at most, however slow the store is.
    restUntil_ = QDeadlineTimer(readClock_.elapsed(), Qt::PreciseTimer);
    apply(generation, result);
    if (readAgain_) {
        readAgain_ = false;
        fetchAfterRest();
    }
}

void MeetingEngine::apply(quint64 generation, const Result& result)
{
    if (generation != started_)
        return;
    // Lets updateCountdown() ask again when the meeting found now ends in its turn.
    endedFetchPending_ = false;
    const bool had = next_.has_value();
    next_ = result.next;
    calendars_ = result.calendars;
    emit availableCalendarsChanged();
    // Sent when a meeting appears or disappears, not when one takes the place of another.
    if (had != next_.has_value())
        emit hasMeetingChanged();
    title_ = next_ ? next_->title : std::nullopt;
    emit titleChanged();
    joinURL_ = next_ ? meetingLink(*next_) : std::nullopt;
    emit joinURLChanged();
    updateCountdown();
    emit fetched();
}

void MeetingEngine::setCountdown(const std::optional<QString>& text)
{
    countdown_ = text;
    emit countdownChanged();
}

QString MeetingEngine::countdownText(double seconds)
{
    if (seconds <= 0)
        return QStringLiteral("Now");
    // Fractions are dropped: 754.9 s gives "12:34" and 7500 s gives "2h 05m". Half a second gives
    // "0:00", as "Now" starts at zero.
    const qint64 whole = qint64(std::floor(seconds));
    if (seconds < 3600)
        return QString::asprintf("%d:%02d", int(whole / 60), int(whole % 60));
    return QString::asprintf("%dh %02dm", int(whole / 3600), int((whole % 3600) / 60));
}

void MeetingEngine::updateCountdown()
{
    if (!next_) {
        if (access_ == Access::granted)
            setCountdown(std::nullopt);
        return;
    }
    const QDateTime current = now();
    if (next_->end <= current) {
        // The ended meeting stays published until a new result replaces it. The flag lets the
        // first tick after the end ask for a read and keeps the following ticks from asking again.
        if (!endedFetchPending_) {
            endedFetchPending_ = true;
            fetchAfterRest();
        }
        return;
    }
    setCountdown(countdownText(current.msecsTo(next_->start) / 1000.0));
}

QList<MeetingEngine::CalendarChoice> MeetingEngine::availableCalendars() const
{
    if (access_ != Access::granted)
        return {};
    // Sorts a copy by the locale's rules without regard to case; the stored list keeps the store's
    // order.
    QList<CalendarChoice> sorted = calendars_;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a.title, b.title) < 0; });
    return sorted;
}

std::optional<QUrl> MeetingEngine::meetingLink(const platform::CalendarEvent& event)
{
    QStringList texts;
    // The first match in the joined text wins, so a link in the URL field comes before one in the
    // location or the notes. The joining space ends a link, which keeps it from running into the
    // next part.
    for (const std::optional<QString>& part : {event.url, event.location, event.notes})
        if (part)
            texts.append(*part);
    const QString joined = texts.join(QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QRegularExpressionMatch match = meetingPattern().match(joined);
    if (!match.hasMatch())
        return std::nullopt;
    // Strict parsing turns down a malformed match instead of repairing it, and the event then has
    // no link.
    const QUrl url(match.captured(0), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

void MeetingEngine::activate()
{
    if (joinURL_) {
        platform::service<platform::Workspace>().open(*joinURL_);
        return;
    }
    // Without a link, an undecided access is treated like a granted one; only a denied one leads
    // to the access settings.
    if (access_ != Access::denied) {
        store().openApplication();
        return;
    }
    store().openAccessSettings();
}

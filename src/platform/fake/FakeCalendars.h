/*
 * Stands in for the calendar service with data a test scripts, and counts what is asked of it.
 * install() registers one instance as the Calendars service and hands the test a plain pointer for
 * scripting it. A read copies the events under the mutex, may wait with the mutex released, logs
 * its times and returns the copy filtered. An access request stays pending until answer() runs its
 * callback.
 */
#pragma once

#include "platform/Calendars.h"
#include "platform/Services.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QMutex>
#include <QThread>

namespace platform {

// Scripted calendars and events; `events` filters by calendar and window like a store.
// Thread-safe.
class FakeCalendars final : public Calendars {
public:
    static FakeCalendars* install()
    {
        // The plain pointer is taken before the move, because the unique_ptr is empty afterwards;
        // the caller does not own the object.
        auto calendars = std::make_unique<FakeCalendars>();
        auto* raw = calendars.get();
        installService<Calendars>(std::move(calendars));
        return raw;
    }

    Access authorization() override
    {
        QMutexLocker lock(&mutex_);
        return access_;
    }
    void requestAccess(std::function<void(bool)> done) override
    {
        QMutexLocker lock(&mutex_);
        ++requests_;
        // Only one request is kept: a second one before answer() replaces the first callback,
        // which then never runs.
        pending_ = std::move(done);
    }
    QList<CalendarInfo> calendars() override
    {
        QMutexLocker lock(&mutex_);
        return calendars_;
    }
    QList<CalendarEvent> events(const QDateTime& from, const QDateTime& to, const QStringList& ids,
                               int /*perSeries: every event here stands alone*/ = 0) override
    {
        QMutexLocker lock(&mutex_);
        ++fetches_;
        const qint64 began = clock_.elapsed();
        // The one-off delay wins over the standing one and is used up here: after setReadsSlow(10)
        // and setNextReadSlow(50), one read takes 50 ms and the following ones 10.
        const int ms = slowNext_ > 0 ? slowNext_ : slowEach_;
        slowNext_ = 0;
        const QList<CalendarEvent> snapshot = events_;
        if (ms > 0) {
            // With the mutex free during the wait, other threads can change events_ or start a
            // read of their own; the snapshot keeps this answer as it was.
            lock.unlock();
            QThread::msleep(ms);
            lock.relock();
        }
        // Added when a read ends, so overlapping reads are listed in order of finishing, whereas
        // fetches_ counts them as they start.
        reads_.append({began, clock_.elapsed()});
        return filtered(snapshot, from, to, ids);
    }
    // The next read takes `ms` and answers with the events as they were when it began.
    void setNextReadSlow(int ms)
    {
        QMutexLocker lock(&mutex_);
        slowNext_ = ms;
    }
    // Every read from now on takes `ms`.
    void setReadsSlow(int ms)
    {
        QMutexLocker lock(&mutex_);
        slowEach_ = ms;
    }
    // When each finished read began and ended, in ms on one monotonic clock.
    QList<std::pair<qint64, qint64>> readTimes() const
    {
        QMutexLocker lock(&mutex_);
        return reads_;
    }

private:
    static QList<CalendarEvent> filtered(const QList<CalendarEvent>& events, const QDateTime& from,
                                         const QDateTime& to, const QStringList& ids)
    {
        QList<CalendarEvent> result;
        // Keeps events that overlap the window, with both ends exclusive: for 10:00 to 12:00, an
        // event from 9:00 to 10:00 is left out and one from 9:00 to 10:01 is kept. An empty id
        // list means every calendar.
        for (const CalendarEvent& e : events)
            if ((ids.isEmpty() || ids.contains(e.calendarId)) && e.start < to && e.end > from)
                result.append(e);
        return result;
    }

public:
    void setWatching(bool on) override
    {
        QMutexLocker lock(&mutex_);
        watching_ = on;
    }
    bool openApplication() override
    {
        QMutexLocker lock(&mutex_);
        ++opened_;
        return true;
    }
    bool openAccessSettings() override
    {
        QMutexLocker lock(&mutex_);
        ++accessSettingsOpened_;
        return true;
    }

    void setAccess(Access access)
    {
        QMutexLocker lock(&mutex_);
        access_ = access;
    }
    // Answers the pending access request (main thread).
    void answer(bool granted)
    {
        // The callback runs after the lock is released, since QMutex is not recursive and a
        // callback calling into this object would deadlock. The answer does not touch access_;
        // only setAccess() does.
        std::function<void(bool)> done;
        {
            QMutexLocker lock(&mutex_);
            done = std::move(pending_);
            pending_ = nullptr;
        }
        if (done)
            done(granted);
    }
    void setCalendars(const QList<CalendarInfo>& calendars)
    {
        QMutexLocker lock(&mutex_);
        calendars_ = calendars;
    }
    void setEvents(const QList<CalendarEvent>& events)
    {
        QMutexLocker lock(&mutex_);
        events_ = events;
    }
    int fetches() const
    {
        QMutexLocker lock(&mutex_);
        return fetches_;
    }
    int requests() const
    {
        QMutexLocker lock(&mutex_);
        return requests_;
    }
    int accessSettingsOpenedCount() const
    {
        QMutexLocker lock(&mutex_);
        return accessSettingsOpened_;
    }
    int openedCount() const
    {
        QMutexLocker lock(&mutex_);
        return opened_;
    }
    bool watching() const
    {
        QMutexLocker lock(&mutex_);
        return watching_;
    }

private:
    mutable QMutex mutex_;
    Access access_ = Access::granted;
    std::function<void(bool)> pending_;
    QList<CalendarInfo> calendars_;
    QList<CalendarEvent> events_;
    int fetches_ = 0;
    int requests_ = 0;
    int opened_ = 0;
    int accessSettingsOpened_ = 0;
    int slowNext_ = 0;
    int slowEach_ = 0;
    QElapsedTimer clock_ = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    QList<std::pair<qint64, qint64>> reads_;
    bool watching_ = false;
};

}  // namespace platform

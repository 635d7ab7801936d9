#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

struct CalendarInfo {
    QString id;
    QString title;
    bool operator==(const CalendarInfo&) const = default;
};

// One occurrence of an event (a repeating event gives one per instance).
struct CalendarEvent {
    QString calendarId;
    std::optional<QString> title;  // absent when the event has none
    QDateTime start;
    QDateTime end;
    bool allDay = false;
    bool cancelled = false;
    bool hasAttendees = false;
    std::optional<QString> url;
    std::optional<QString> location;
    std::optional<QString> notes;
};

// The user's calendars of events. The blocking calls may run on any thread; watching and
// opening belong to the main thread.
class Calendars : public QObject {
    Q_OBJECT

public:
    enum class Access { notDetermined, granted, denied };

    ~Calendars() override = default;

    // Blocking.
    virtual Access authorization() = 0;
    // Asks the user where the system does so; `done` runs on the main thread with the answer.
    virtual void requestAccess(std::function<void(bool granted)> done) = 0;
    // Every calendar, in the store's order. Blocking.
    virtual QList<CalendarInfo> calendars() = 0;
    // The occurrences that overlap [from, to) in the calendars named (empty: all), in the
    // store's order; of a repeating event only its first `perSeries` there (0: as many as the
    // store's own bounds allow). Blocking.
    virtual QList<CalendarEvent> events(const QDateTime& from, const QDateTime& to,
                                        const QStringList& calendarIds, int perSeries = 0) = 0;
    // While on, `changed` is emitted (a burst once) when the store changes.
    virtual void setWatching(bool on) = 0;
    // Brings up the user's calendar; false when nothing could.
    virtual bool openApplication() = 0;
    // Brings up where the user gives the application back its access to the calendars; false
    // when nothing could.
    virtual bool openAccessSettings() = 0;

    static std::unique_ptr<Calendars> createDefault();

signals:
    void changed();
};

}  // namespace platform

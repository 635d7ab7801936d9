#pragma once

#include "platform/Calendars.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QTimer;

// The user's next meeting of the day: its title, a live countdown and its join link.
class MeetingEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(Access access READ access NOTIFY accessChanged)
    Q_PROPERTY(bool hasMeeting READ hasMeeting NOTIFY hasMeetingChanged)

public:
    enum class Access { unknown, granted, denied };
    Q_ENUM(Access)

    static constexpr int tickIntervalMs = 1000;
    static constexpr int refreshIntervalMs = 300000;

    struct CalendarChoice {
        QString id;
        QString title;
        bool operator==(const CalendarChoice&) const = default;
    };

    MeetingEngine();
    static MeetingEngine& shared();

    // Main thread. Settles the access, then ticks every second and re-reads every 300 s and on
    // every change of the calendars; does nothing while running.
    void start();
    // Main thread; always safe. The published values stay.
    void stop();
    bool isRunning() const { return tick_ != nullptr; }

    // Re-reads the next meeting now (also after the chosen calendars change); while a read runs,
    // one more follows it.
    void fetch();
    // The click on the meeting cell, pill or chip.
    void activate();

    Access access() const { return access_; }
    // Whether a next meeting exists (it may have no title).
    bool hasMeeting() const { return next_.has_value(); }
    std::optional<QString> title() const { return title_; }
    std::optional<QString> countdown() const { return countdown_; }
    std::optional<QUrl> joinURL() const { return joinURL_; }
    // Every calendar of the last read, by title; empty without access.
    QList<CalendarChoice> availableCalendars() const;

    // The first video-meeting link in the event's URL, location and notes, or none.
    static std::optional<QUrl> meetingLink(const platform::CalendarEvent& event);
    // The countdown text for `seconds` until the start.
    static QString countdownText(double seconds);

    // The clock the engine reads (tests).
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }
    // Runs one second's tick now (tests drive the countdown with it).
    void tickNow() { updateCountdown(); }

signals:
    void accessChanged();
    void hasMeetingChanged();
    void titleChanged();
    void countdownChanged();
    void joinURLChanged();
    void availableCalendarsChanged();
    // After each applied read.
    void fetched();

private:
    struct Result {
        std::optional<platform::CalendarEvent> next;
        QList<CalendarChoice> calendars;
    };

    void requestIfNeeded();
    void startRead();
    void readFinished(quint64 generation, const Result& result);
    void fetchAfterRest();
    void setAccess(Access access);
    void updateCountdown();
    void apply(quint64 generation, const Result& result);
    void setCountdown(const std::optional<QString>& text);
    QDateTime now() const { return now_ ? now_() : QDateTime::currentDateTime(); }

    Access access_ = Access::unknown;
    std::optional<platform::CalendarEvent> next_;
    std::optional<QString> title_;
    std::optional<QString> countdown_;
    std::optional<QUrl> joinURL_;
    QList<CalendarChoice> calendars_;
    QTimer* tick_ = nullptr;
    QTimer* refresh_ = nullptr;
    QMetaObject::Connection storeObserver_;
    std::function<QDateTime()> now_;
    // Only the newest read started is applied.
    quint64 started_ = 0;
    // One read at a time, so that slow ones cannot hold every thread of the pool; a request
    // meanwhile is served by one more read after it.
    bool reading_ = false;
    bool readAgain_ = false;
    QElapsedTimer readClock_;
    // After a read that took T, the reads that follow on their own (the next one asked for
    // meanwhile, the one after a meeting ends) wait T, so that meetings ending every second
    // cannot keep a slow read running without a pause.
    QDeadlineTimer restUntil_;
    QTimer* rest_ = nullptr;
    // An ended meeting asks for one fetch, not one per tick.
    bool endedFetchPending_ = false;
};

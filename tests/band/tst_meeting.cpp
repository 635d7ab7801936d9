// The next-meeting engine over calendar folders the test writes, with a fixed clock.
#include "band/MeetingEngine.h"
#include "model/DeckSettings.h"
#include "platform/Services.h"
#include "platform/fake/FakeCalendars.h"
#include "platform/fake/FakeWorkspace.h"
#include "platform/linux/VdirCalendars.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>
#include <sys/stat.h>

using platform::CalendarEvent;
using Access = MeetingEngine::Access;

namespace {

// The test day, in the zone the test runs in (Europe/Berlin, set below).
QDateTime at(int h, int m, int s = 0, int ms = 0)
{
    // On this day Berlin is one hour ahead of UTC, summer time starting later in March, so 09:00Z
    // in the calendar data is at(10, 0).
    return QDateTime(QDate(2026, 3, 10), QTime(h, m, s, ms));
}

// Wraps the property lines in a calendar with a single event. They are joined with the CRLF that
// iCalendar asks for, so a line must not bring its own line break.
QString ics(const QString& uid, const QStringList& lines)
{
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//tests//EN\r\nBEGIN:VEVENT\r\nUID:") + uid
           + QStringLiteral("\r\nDTSTAMP:20260101T000000Z\r\n") + lines.join(QStringLiteral("\r\n"))
           + QStringLiteral("\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
}

// An attendee is enough to make an event count as a meeting, even when it has no link;
// picksTheNextMeeting() has a row that lacks both.
const QString attendee = QStringLiteral("ATTENDEE:mailto:someone@example.org");

// One file holding `events` VEVENTs, each given as its lines.
QString calendarOf(const QList<QStringList>& events)
{
    QString text = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//tests//EN\r\n");
    // Each event gets its own UID, e0, e1 and so on, so that equal property lines still form
    // separate series. arg() applies to the literal alone, so a percent sign in the event lines
    // would be left as it is.
    for (qsizetype n = 0; n < events.size(); ++n)
        text += QStringLiteral("BEGIN:VEVENT\r\nUID:e%1\r\nDTSTAMP:20260101T000000Z\r\n").arg(n)
                + events[n].join(QStringLiteral("\r\n")) + QStringLiteral("\r\nEND:VEVENT\r\n");
    return text + QStringLiteral("END:VCALENDAR\r\n");
}

bool write(const QString& path, const QString& text)
{
    // Missing parent folders are created first. An existing file is truncated and not replaced,
    // which the edited-in-place row of laterFileReachesTheEngine() depends on.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

// An argument of {} leaves that property absent, which is not the same as setting it to an empty
// string.
CalendarEvent linked(const std::optional<QString>& url, const std::optional<QString>& location,
                     const std::optional<QString>& notes)
{
    CalendarEvent e;
    e.url = url;
    e.location = location;
    e.notes = notes;
    return e;
}

// Owns a temporary folder that is deleted with it. Each subfolder of root() is one calendar;
// root() itself does not exist until add() or a test creates something in it.
struct Fixture {
    QTemporaryDir dir;
    QString root() const { return dir.filePath("Calendars"); }
    bool add(const QString& calendar, const QString& file, const QString& text)
    {
        return write(root() + "/" + calendar + "/" + file, text);
    }
    // Replaces the calendar service that an engine will use, so call it before the engine starts.
    void install() { platform::installService<platform::Calendars>(platform::createVdirCalendars(root())); }
};

}  // namespace

class MeetingTest : public QObject {
    Q_OBJECT

private slots:
    // Has to come before the first local time is worked out: at() and the toLocalTime() calls
    // depend on this zone, and the expected clock times would otherwise vary with the machine.
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }
    void cleanup()
    {
        // Reads still running on the pool use the source being replaced.
        QThreadPool::globalInstance()->waitForDone();
        platform::resetService<platform::Calendars>();
        platform::resetService<platform::Workspace>();
    }

    void countdownText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("started") << -5.0 << "Now";
        QTest::newRow("at start") << 0.0 << "Now";
        // A part of a second still counts as before the start: 0.4 is cut to 0 and shown as 0:00,
        // while "Now" begins at exactly 0.
        QTest::newRow("0.4 s") << 0.4 << "0:00";
        // The fraction is cut, not rounded: 307.9 becomes 307, which is 5 times 60 plus 7.
        QTest::newRow("5 min 7 s") << 307.9 << "5:07";
        QTest::newRow("3599 s") << 3599.0 << "59:59";
        // From a full hour on, the text changes to hours and two-digit minutes and drops the
        // seconds. 7500 in the next row is 2 times 3600 plus 300, hence 05 minutes.
        QTest::newRow("3600 s") << 3600.0 << "1h 00m";
        QTest::newRow("2 h 5 min") << 7500.0 << "2h 05m";
    }
    void countdownText()
    {
        QFETCH(double, seconds);
        QTEST(MeetingEngine::countdownText(seconds), "text");
    }

    void meetingLink_data()
    {
        QTest::addColumn<CalendarEvent>("event");
        QTest::addColumn<QString>("link");
        // Stands for no link; the test turns an empty result into the same null string before
        // comparing.
        const QString none;
        QTest::newRow("zoom in url") << linked("https://zoom.us/j/123?pwd=x", {}, {}) << "https://zoom.us/j/123?pwd=x";
        QTest::newRow("sub-domain") << linked({}, "https://acme-corp.zoom.us/j/9", {}) << "https://acme-corp.zoom.us/j/9";
        QTest::newRow("meet") << linked({}, {}, "join: https://meet.google.com/abc-defg-hij") << "https://meet.google.com/abc-defg-hij";
        // The link ends before the closing angle bracket, as it does before the closing quote in
        // the webex row, so text wrapped around an address does not get into it.
        QTest::newRow("teams business") << linked({}, {}, "<https://teams.microsoft.com/l/meetup-join/1>") << "https://teams.microsoft.com/l/meetup-join/1";
        QTest::newRow("teams personal") << linked({}, {}, "https://teams.live.com/meet/93") << "https://teams.live.com/meet/93";
        QTest::newRow("webex") << linked({}, {}, "\"https://acme.webex.com/meet/pat\"") << "https://acme.webex.com/meet/pat";
        QTest::newRow("facetime") << linked({}, {}, "https://facetime.apple.com/join#v=1") << "https://facetime.apple.com/join#v=1";
        QTest::newRow("domain alone") << linked({}, {}, "https://zoom.us") << "https://zoom.us";
        QTest::newRow("cut at line break") << linked({}, {}, "https://zoom.us/j/55\nDial-in: 123") << "https://zoom.us/j/55";
        // Cutting at the ASCII space alone would not do: this row and the next two use U+00A0,
        // U+3000 and U+0085 as separators.
        QTest::newRow("cut at no-break space")
            << linked({}, {}, QString::fromUtf8("https://zoom.us/j/1\u00A0(passcode 4)")) << "https://zoom.us/j/1";
        QTest::newRow("cut at ideographic space")
            << linked({}, {}, QString::fromUtf8("https://zoom.us/j/1\u3000x")) << "https://zoom.us/j/1";
        QTest::newRow("cut at next line") << linked({}, {}, QString::fromUtf8("https://zoom.us/j/1\u0085x"))
                                          << "https://zoom.us/j/1";
        // When both fields hold a link, the event's own URL field is preferred to the free text.
        QTest::newRow("url before notes") << linked("https://zoom.us/j/1", {}, "https://zoom.us/j/2") << "https://zoom.us/j/1";
        // Matching is case-sensitive for the scheme and, in the next row, for the domain, although
        // such addresses would work in a browser.
        QTest::newRow("uppercase scheme") << linked({}, {}, "HTTPS://zoom.us/j/1") << none;
        QTest::newRow("uppercase domain") << linked({}, {}, "https://Zoom.us/j/1") << none;
        QTest::newRow("plain http") << linked({}, {}, "http://zoom.us/j/1") << none;
        // The known domain must be the host; finding it in the path of another site is not enough.
        QTest::newRow("other host") << linked("https://example.org/zoom.us", {}, {}) << none;
        QTest::newRow("nothing") << linked({}, {}, {}) << none;
    }
    void meetingLink()
    {
        QFETCH(CalendarEvent, event);
        QFETCH(QString, link);
        const std::optional<QUrl> found = MeetingEngine::meetingLink(event);
        QCOMPARE(found ? found->toString() : QString(), link);
    }

    // What the folder store gives for one day: series expanded, exceptions applied, zones read.
    void folderStoreExpandsTheDay()
    {
        Fixture f;
        // Without the exception this daily series would show up at 09:15 on the test day. Its
        // absence there, and its return a day later, prove that EXDATE removes one occurrence and
        // not the series.
        QVERIFY(f.add("work", "daily.ics",
                      ics("daily", {"SUMMARY:Stand-up", "DTSTART;TZID=Europe/Berlin:20260301T091500",
                                      "DTEND;TZID=Europe/Berlin:20260301T093000", "RRULE:FREQ=DAILY",
                                      "EXDATE;TZID=Europe/Berlin:20260310T091500", attendee})));
        // The second event shares the UID and names the 13:00Z occurrence as the one it replaces.
        // The result must hold the moved one, 15:00Z or 16:00 in Berlin, and nothing at the old
        // time of 14:00.
        QVERIFY(f.add("work", "weekly.ics",
                      QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//tests//EN\r\n"
                                     "BEGIN:VEVENT\r\nUID:weekly\r\nSUMMARY:Review\r\n"
                                     "DTSTART:20260303T130000Z\r\nDTEND:20260303T140000Z\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n"
                                     "BEGIN:VEVENT\r\nUID:weekly\r\nSUMMARY:Review (moved)\r\n"
                                     "RECURRENCE-ID:20260310T130000Z\r\n"
                                     "DTSTART:20260310T150000Z\r\nDTEND:20260310T160000Z\r\nEND:VEVENT\r\n"
                                     "END:VCALENDAR\r\n")));
        // New York is already on summer time that day, four hours behind UTC, so 05:00 there is
        // 09:00Z and 10:00 in Berlin. The end comes from DURATION: 45 minutes later, 10:45.
        QVERIFY(f.add("work", "zoned.ics",
                      ics("zoned", {"SUMMARY:New York", "DTSTART;TZID=America/New_York:20260310T050000",
                                      "DURATION:PT45M"})));
        // COUNT includes the first occurrence: 24 February, 3 March and 10 March make three, so
        // the test day has the last one.
        QVERIFY(f.add("work", "counted.ics",
                      ics("counted", {"SUMMARY:Counted", "DTSTART:20260224T080000Z", "DTEND:20260224T083000Z",
                                      "RRULE:FREQ=WEEKLY;COUNT=3"})));
        // From 7 January 2019 to the test day are 2619 days, which is 873 times 3, so an
        // occurrence falls on it. The time has no zone and is taken as local.
        QVERIFY(f.add("work", "old.ics",
                      ics("old", {"SUMMARY:Old", "DTSTART:20190107T070000", "DTEND:20190107T071000",
                                  "RRULE:FREQ=DAILY;INTERVAL=3"})));
        // The end date of an all-day event is exclusive, so the event ends at midnight on the 11th
        // and does not appear in the next day's read.
        QVERIFY(f.add("work", "allday.ics",
                      ics("allday", {"SUMMARY:Holiday", "DTSTART;VALUE=DATE:20260310", "DTEND;VALUE=DATE:20260311"})));
        // A file that cannot be parsed must not keep the others in its folder from being read.
        QVERIFY(f.add("work", "broken.ics", "this is not a calendar"));
        QVERIFY(f.add("home", "displayname", "  Home Life \n"));
        // A pipe where the title should be would hold the read until someone writes to it.
        QVERIFY(QDir().mkpath(f.root() + "/pipe"));
        QCOMPARE(mkfifo(QFile::encodeName(f.root() + "/pipe/displayname").constData(), 0600), 0);
        // The store hands out cancelled events with a flag and does not drop them; skipping them
        // is the engine's job.
        QVERIFY(f.add("home", "cancelled.ics",
                      ics("c", {"SUMMARY:Gone", "STATUS:CANCELLED", "DTSTART:20260310T110000Z",
                                  "DTEND:20260310T113000Z"})));
        QVERIFY(f.add("home", "yesterday.ics",
                      ics("y", {"SUMMARY:Old", "DTSTART:20260309T110000Z", "DTEND:20260309T113000Z"})));

        auto store = platform::createVdirCalendars(f.root());
        QCOMPARE(store->authorization(), platform::Calendars::Access::granted);
        // The folder name is the id, and also the title unless a displayname file gives one, which
        // is trimmed. The calendar holding the pipe falls back to its folder name.
        QCOMPARE(store->calendars(),
                 (QList<platform::CalendarInfo>{{"home", "Home Life"}, {"pipe", "pipe"}, {"work", "work"}}));

        QStringList seen;
        // The empty list at the end of the call asks for every calendar.
        for (const CalendarEvent& e : store->events(at(0, 0), at(0, 0).addDays(1), {}))
            seen.append(QStringLiteral("%1 %2 %3-%4%5%6").arg(e.calendarId, e.title.value_or("-"),
                                                         e.start.toLocalTime().toString("HH:mm"),
                                                         e.end.toLocalTime().toString("HH:mm"),
                                                         e.allDay ? " all-day" : "", e.cancelled ? " cancelled" : ""));
        // The order is by calendar folder and then by file name, not by start: Holiday, Counted,
        // Old, Review and New York follow allday, counted, old, weekly and zoned.
        QCOMPARE(seen, (QStringList{"home Gone 12:00-12:30 cancelled", "work Holiday 00:00-00:00 all-day",
                                    "work Counted 09:00-09:30", "work Old 07:00-07:10",
                                    "work Review (moved) 16:00-17:00", "work New York 10:00-10:45"}));

        // The series comes back the day after its exception; one calendar alone.
        seen.clear();
        for (const CalendarEvent& e : store->events(at(0, 0).addDays(1), at(0, 0).addDays(2), {"work"}))
            seen.append(e.title.value_or("-") + " " + e.start.toLocalTime().toString("HH:mm"));
        QCOMPARE(seen, (QStringList{"Stand-up 09:15"}));  // the counted series has ended, "Old" rests
    }

    // Items that would have a read build millions of occurrences, search for ever or hold
    // whole files: the read keeps to its bounds, gets what lies inside them right, and tells
    // of what it left out once.
    void hostileItemsAreBounded_data()
    {
        QTest::addColumn<QStringList>("files");
        // The limit on occurrences taken from one series; the row that passes 0 gets as many as
        // the store's overall cap allows.
        QTest::addColumn<int>("perSeries");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");  // local start of the first occurrence
        QTest::addColumn<QString>("log");    // what is logged once, over two reads

        // Starts a year before the window, so more than 31 million occurrences lie ahead of 10:00
        // on the test day. Walking through them one by one would hold up the read.
        const QStringList everySecond{"SUMMARY:Tick", "DTSTART:20250310T000000Z", "DTEND:20250310T000001Z",
                                      "RRULE:FREQ=SECONDLY", attendee};
        // A healthy event at 13:00 local time. In the rows that add it, it shows that giving up on
        // one item does not end the whole read.
        const QString real = ics("real", {"SUMMARY:Real", "DTSTART:20260310T120000Z", "DTEND:20260310T123000Z",
                                          attendee});
        QTest::newRow("2000 series every second")
            << QStringList{calendarOf(QList<QStringList>(2000, everySecond))} << 1 << 2000 << "10:00:00" << "";
        // The window from 10:00 to midnight has 50,400 seconds, each with an occurrence, so the
        // overall cap is what ends this read, and the cut is logged.
        QTest::newRow("every second, all of them")
            << QStringList{calendarOf({everySecond})} << 0 << platform::vdir::maxOccurrences << "10:00:00"
            << "stopped early";
        // February has no 30th, so a search for the next match would not end by itself. The second
        // rule has a COUNT that is never reached, so it needs the same bound.
        QTest::newRow("rules that never match")
            << QStringList{calendarOf({{"SUMMARY:Never", "DTSTART:20250310T000000Z", "DTEND:20250310T000100Z",
                                        "RRULE:FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30", attendee},
                                       {"SUMMARY:Never counted", "DTSTART:20160310T000000Z",
                                        "RRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30;COUNT=3", attendee}}),
                           real}
            << 1 << 1 << "13:00:00" << "repeats too often";
        // Entries 1 and 2 are the start and end lines of the copied list, so this depends on the
        // order in everySecond. The series now begins exactly at the window's start, 10:00 local
        // time.
        QStringList excluded = everySecond;
        excluded[1] = "DTSTART:20260310T090000Z";
        excluded[2] = "DTEND:20260310T090001Z";
        const QDateTime nine(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc());
        // One exclusion for each second from 09:00:00Z removes the first 50,000 occurrences. That
        // is 13 h 53 min 20 s, so the first one left starts at 22:53:20Z, 23:53:20 local time.
        for (int n = 0; n < 50000; ++n)
            excluded.append("EXDATE:" + nine.addSecs(n).toString("yyyyMMdd'T'HHmmss'Z'"));
        QTest::newRow("50,000 exclusions") << QStringList{calendarOf({excluded})} << 1 << 1 << "23:53:20" << "";
        QTest::newRow("every 13 minutes for a year")
            << QStringList{ics("m", {"SUMMARY:Poll", "DTSTART:20250310T000000Z", "DTEND:20250310T000500Z",
                                     "RRULE:FREQ=MINUTELY;INTERVAL=13", attendee})}
            << 1 << 1 << "09:56:00" << "";  // 08:56 UTC, 13 minutes before 09:09, runs into the window
        // This event would start at 12:00 local time. The expected 13:00:00 and the count of 1
        // show that it is left out as a whole and only the healthy one remains.
        QStringList unreadable{"SUMMARY:Garbled", "DTSTART:20260310T110000Z", "DTEND:20260310T113000Z", attendee};
        for (int n = 0; n < 20000; ++n)
            unreadable.append("EXDATE:garbage");
        QTest::newRow("many unreadable lines")
            << QStringList{calendarOf({unreadable}), real} << 1 << 1 << "13:00:00" << "cannot be read";
        QStringList hours, minutes;
        // Builds the lists 0 to 23 and 0 to 59, which let the rule below match every minute of a
        // day, 1440 times.
        for (int n = 0; n < 60; ++n) {
            if (n < 24)
                hours.append(QString::number(n));
            minutes.append(QString::number(n));
        }
        // By the test day the first rule has some 66 million occurrences to count, so it is given
        // up. The other two must still be counted right: the daily one is at number 4019 of 5000
        // and the weekly one at 4 of 10, which gives two events, the earlier at 13:00.
        QTest::newRow("counted rule from 1900, every minute")
            << QStringList{ics("c", {"SUMMARY:Counted", "DTSTART:19000101T000000Z", "DTEND:19000101T000001Z",
                                     "RRULE:FREQ=DAILY;BYHOUR=" + hours.join(',') + ";BYMINUTE=" + minutes.join(',')
                                         + ";COUNT=1000000000",
                                     attendee}),
                           ics("d", {"SUMMARY:Daily", "DTSTART:20150310T120000Z", "DTEND:20150310T123000Z",
                                     "RRULE:FREQ=DAILY;COUNT=5000", attendee}),
                           ics("w", {"SUMMARY:Weekly", "DTSTART:20260217T140000Z", "DTEND:20260217T143000Z",
                                     "RRULE:FREQ=WEEKLY;COUNT=10", attendee})}
            << 1 << 2 << "13:00:00" << "repeats too often";
        // Each item stays under what one item may hold; together they cost far more.
        QStringList garbled{"SUMMARY:Garbled", "DTSTART:20260310T110000Z", attendee};
        for (int n = 0; n < 990; ++n)
            garbled.append("DTEND:x");
        // Eight such items share one file and go over what a file may cost, so the file yields
        // nothing. The healthy event is in a second file and is still found.
        QTest::newRow("many items of many unreadable lines")
            << QStringList{calendarOf(QList<QStringList>(8, garbled)), real} << 1 << 1 << "13:00:00"
            << "cannot be read";
        // Alone in its file the garbled item is still delivered, as 12:00:00 is its own start. But
        // each file also draws on the budget of the whole read, so the events stop once that is
        // spent: their number is the read's budget divided by the file's.
        QStringList manyFiles(70, calendarOf({garbled}));
        manyFiles.append(real);
        QTest::newRow("many files of many unreadable lines")
            << manyFiles << 1 << int(platform::vdir::maxParseCostPerRead / platform::vdir::maxParseCostPerFile)
            << "12:00:00" << "stopped early";
        // The description alone has as many bytes as a file may have, so the lines around it push
        // the file over the limit.
        QTest::newRow("item too large")
            << QStringList{ics("big", {"SUMMARY:Big", "DTSTART:20260310T110000Z", "DTEND:20260310T113000Z",
                                       "DESCRIPTION:" + QString(platform::vdir::maxFileBytes, 'x'), attendee}),
                           real}
            << 1 << 1 << "13:00:00" << "larger than";
    }
    void hostileItemsAreBounded()
    {
        QFETCH(QStringList, files);
        QFETCH(int, perSeries);
        QFETCH(QString, log);
        Fixture f;
        // The files are named by their position in the list: 0.ics, 1.ics and so on.
        for (qsizetype n = 0; n < files.size(); ++n)
            QVERIFY(f.add("cal", QStringLiteral("%1.ics").arg(n), files[n]));
        auto store = platform::createVdirCalendars(f.root());
        installLogCapture();
        QList<CalendarEvent> events;
        // Both reads go through the same store, since it has to remember what it has already
        // reported; the second read must not log it again.
        for (int read = 0; read < 2; ++read)
            events = store->events(at(10, 0), at(0, 0).addDays(1), {}, perSeries);
        const QStringList logged = takeLog();
        // Capture ends before the checks, because a failing check returns from the test at once.
        removeLogCapture();

        QTEST(int(events.size()), "count");
        // value(0) gives a default event when the list is empty, so a read without results fails
        // the comparison and does not crash.
        QTEST(events.value(0).start.toLocalTime().toString("HH:mm:ss"), "first");
        // Rows without an expected text allow no log line at all. The others want exactly one line
        // containing it and do not look at further lines.
        if (log.isEmpty())
            QCOMPARE(logged, QStringList());
        else
            QCOMPARE(logged.filter(log).size(), 1);
    }

    void picksTheNextMeeting_data()
    {
        QTest::addColumn<QStringList>("files");  // "name|ics lines separated by ;"
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("countdown");

        const QString meeting10 = "a|SUMMARY:Planning;DTSTART:20260310T090000Z;DTEND:20260310T093000Z;" + attendee;
        // The meeting starts at 10:00 local time, 67 seconds after 9:58:53, hence 1:07.
        QTest::newRow("countdown 1:07") << QStringList{meeting10} << at(9, 58, 53) << "Planning" << "1:07";
        QTest::newRow("running") << QStringList{meeting10} << at(10, 10) << "Planning" << "Now";
        // The end is exclusive: at exactly 10:30 the meeting no longer counts.
        QTest::newRow("ended") << QStringList{meeting10} << at(10, 30) << "" << "";
        // "Off" is cancelled, and "Solo" has neither attendee nor link, only a room. "Later" has
        // no attendee either but qualifies through the link in its description; it starts at 16:00
        // local time, eight hours after the clock.
        QTest::newRow("all-day, cancelled, no link skipped")
            << QStringList{"a|SUMMARY:Day;DTSTART;VALUE=DATE:20260310;" + attendee,
                           "b|SUMMARY:Off;STATUS:CANCELLED;DTSTART:20260310T090000Z;DTEND:20260310T100000Z;" + attendee,
                           "c|SUMMARY:Solo;DTSTART:20260310T090000Z;DTEND:20260310T100000Z;LOCATION:Room 4",
                           "d|SUMMARY:Later;DTSTART:20260310T150000Z;DTEND:20260310T160000Z;"
                           "DESCRIPTION:https://zoom.us/j/1"}
            << at(8, 0) << "Later" << "8h 00m";
        // Both start at 12:00 local time, so the tie falls to the store's order, which follows the
        // file names; the different ends play no part.
        QTest::newRow("equal starts keep store order")
            << QStringList{"a|SUMMARY:First;DTSTART:20260310T110000Z;DTEND:20260310T113000Z;" + attendee,
                           "b|SUMMARY:Second;DTSTART:20260310T110000Z;DTEND:20260310T120000Z;" + attendee}
            << at(11, 0) << "First" << "1h 00m";
        // The later meeting is in the first file, so the running one must win by its earlier start
        // and not by store order.
        QTest::newRow("running ahead of later")
            << QStringList{"a|SUMMARY:Later;DTSTART:20260310T120000Z;DTEND:20260310T123000Z;" + attendee,
                           "b|SUMMARY:Long;DTSTART:20260310T080000Z;DTEND:20260310T150000Z;" + attendee}
            << at(11, 0) << "Long" << "Now";
        // The meeting is just ten hours away, but the search ends with the local day.
        QTest::newRow("tomorrow is not today")
            << QStringList{"a|SUMMARY:Tomorrow;DTSTART:20260311T080000Z;DTEND:20260311T083000Z;" + attendee}
            << at(23, 0) << "" << "";
        // A missing title does not disqualify a meeting: the countdown still runs, with 60 seconds
        // left shown as 1:00.
        QTest::newRow("untitled meeting") << QStringList{"a|DTSTART:20260310T090000Z;DTEND:20260310T093000Z;" + attendee}
                                          << at(9, 59) << "" << "1:00";
    }
    void picksTheNextMeeting()
    {
        QFETCH(QStringList, files);
        QFETCH(QDateTime, now);
        QFETCH(QString, title);
        QFETCH(QString, countdown);
        TestEnvironment env;
        Fixture f;
        for (const QString& spec : files) {
            // The part before the bar serves as both file name and UID, so the names decide the
            // store's order.
            const QString name = spec.section('|', 0, 0);
            QVERIFY(f.add("cal", name + ".ics", ics(name, spec.section('|', 1).split(';'))));
        }
        f.install();

        MeetingEngine engine;
        // The clock is fixed, so the expected countdown does not depend on how long the read
        // takes.
        engine.setClock([now] { return now; });
        QSignalSpy fetched(&engine, &MeetingEngine::fetched);
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(fetched.count(), 1, 10000);
        QCOMPARE(engine.access(), Access::granted);
        QCOMPARE(engine.title().value_or(QString()), title);
        QCOMPARE(engine.countdown().value_or(QString()), countdown);
        // Here the countdown tells whether there is a meeting; the title cannot, as an untitled
        // meeting also gives an empty one.
        QCOMPARE(engine.hasMeeting(), !countdown.isEmpty());
        engine.stop();
    }

    // The countdown follows the clock each second; at the end one fetch moves on.
    void endedMeetingFetchesOnceAndMovesOn()
    {
        TestEnvironment env;
        auto* store = platform::FakeCalendars::install();
        CalendarEvent first;
        first.title = "One";
        first.start = at(10, 0);
        first.end = at(10, 30);
        first.hasAttendees = true;
        // Copying the first event carries over the attendee flag, without which the second would
        // not be picked.
        CalendarEvent second = first;
        second.title = "Two";
        second.start = at(11, 0);
        second.end = at(11, 30);
        store->setEvents({first, second});

        QDateTime now = at(9, 58, 53);
        MeetingEngine engine;
        // Captured by reference, so that assigning to now moves the engine's clock.
        engine.setClock([&now] { return now; });
        QSignalSpy fetched(&engine, &MeetingEngine::fetched);
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(fetched.count(), 1, 10000);
        QCOMPARE(engine.countdown(), std::optional<QString>("1:07"));
        // 0.4 seconds are left, so the text must be 0:00 and not yet "Now".
        now = at(9, 59, 59, 600);
        engine.tickNow();
        QCOMPARE(engine.countdown(), std::optional<QString>("0:00"));

        now = at(10, 30);
        const int before = store->fetches();
        // Three ticks find the meeting over before the event loop can deliver a read. They must
        // lead to a single fetch, which the count of before + 1 checks below.
        engine.tickNow();
        engine.tickNow();
        engine.tickNow();
        QCOMPARE(engine.countdown(), std::optional<QString>("0:00"));  // unchanged until the read lands
        QTRY_COMPARE_WITH_TIMEOUT(fetched.count(), 2, 10000);
        QCOMPARE(store->fetches(), before + 1);
        QCOMPARE(engine.title(), std::optional<QString>("Two"));
        // From 10:30 to the second meeting at 11:00 are 1800 seconds, still under an hour and so
        // shown as minutes and seconds.
        QCOMPARE(engine.countdown(), std::optional<QString>("30:00"));
        engine.stop();
        // Stopping must also end the watch on the store, or change notices would go on reaching a
        // stopped engine.
        QVERIFY(!store->watching());
    }

    // Reads overlap: a slow older one that lands last does not undo the newer one.
    void newestReadWins()
    {
        TestEnvironment env;
        auto* store = platform::FakeCalendars::install();
        CalendarEvent old;
        old.title = "Old";
        old.start = at(10, 0);
        old.end = at(10, 30);
        old.hasAttendees = true;
        store->setEvents({old});
        MeetingEngine engine;
        engine.setClock([] { return at(9, 0); });
        QSignalSpy fetched(&engine, &MeetingEngine::fetched);
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(fetched.count(), 1, 10000);

        // Slows down the next read alone, by 800 ms, so the read that follows it is quick.
        store->setNextReadSlow(800);
        engine.fetch();
        QTRY_COMPARE_WITH_TIMEOUT(store->fetches(), 2, 10000);  // the slow read has begun
        CalendarEvent fresh = old;
        fresh.title = "Fresh";
        store->setEvents({fresh});
        // Five requests arrive while the slow read is running; they must merge into one further
        // read.
        for (int n = 0; n < 5; ++n)
            engine.fetch();
        QTRY_COMPARE_WITH_TIMEOUT(engine.title(), std::optional<QString>("Fresh"), 10000);
        // Longer than the 800 ms of the slow read, so a late result that wrongly replaced the
        // title would have arrived by now.
        QTest::qWait(1500);
        QCOMPARE(engine.title(), std::optional<QString>("Fresh"));
        // The requests made during the slow read were served by one read after it, never
        // alongside it.
        QCOMPARE(store->fetches(), 3);
        // Each pair is the begin and end of one read. Reads that do not overlap begin no earlier
        // than the one before ended.
        const QList<std::pair<qint64, qint64>> reads = store->readTimes();
        for (qsizetype n = 1; n < reads.size(); ++n)
            QVERIFY(reads[n].first >= reads[n - 1].second);
        engine.stop();
    }

    // Meetings that end faster than a read takes: the read after an ended one waits as long as
    // the one before took, so the worker is never kept reading back to back.
    void endedRefetchRestsAfterSlowRead()
    {
        TestEnvironment env;
        auto* store = platform::FakeCalendars::install();
        QList<CalendarEvent> brief;
        // 600 meetings of 100 ms fill one minute without a gap, so at whatever moment a read lands
        // within it, the next meeting is about to end. The minute also outlasts the 20 seconds
        // that the test waits at most.
        for (int n = 0; n < 600; ++n) {
            CalendarEvent e;
            e.title = QString::number(n);
            e.start = at(10, 0).addMSecs(100 * n);
            e.end = e.start.addMSecs(100);
            e.hasAttendees = true;
            brief.append(e);
        }
        store->setEvents(brief);
        // About three meetings end during one read, so without a rest the next read would follow
        // almost at once.
        const int readMs = 300;
        store->setReadsSlow(readMs);
        QElapsedTimer clock;
        clock.start();
        MeetingEngine engine;
        // This clock really runs, starting at 10:00, so the engine's own ticks find the ended
        // meetings and the test triggers nothing.
        engine.setClock([&clock] { return at(10, 0).addMSecs(clock.elapsed()); });
        engine.start();
        // Four reads give three gaps to measure.
        QTRY_VERIFY_WITH_TIMEOUT(store->readTimes().size() >= 4, 20000);
        engine.stop();
        const QList<std::pair<qint64, qint64>> reads = store->readTimes();
        // A gap may fall short of the read's length by 50 ms, to allow for timer inaccuracy;
        // anything under 250 ms fails.
        for (qsizetype n = 1; n < reads.size(); ++n)
            QVERIFY2(reads[n].first - reads[n - 1].second >= readMs - 50,
                     qPrintable(QStringLiteral("read %1 began %2 ms after the one before ended")
                                    .arg(n)
                                    .arg(reads[n].first - reads[n - 1].second)));
    }

    void chosenCalendars_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QString>("title");
        // An empty choice means all calendars, and the Work meeting at 10:00 comes before the Home
        // one at 11:00.
        QTest::newRow("none chosen") << QStringList{} << "Work";
        QTest::newRow("home only") << QStringList{"home"} << "Home";
        // When none of the chosen calendars exists any more, the choice is treated as empty, so
        // the meetings do not vanish without a reason the user can see.
        QTest::newRow("only deleted ones") << QStringList{"gone"} << "Work";
    }
    void chosenCalendars()
    {
        QFETCH(QStringList, chosen);
        TestEnvironment env;
        // Set before the engine starts, so that the first read already uses the choice.
        DeckSettings::shared().setMeetingCalendars(chosen);
        Fixture f;
        QVERIFY(f.add("work", "a.ics", ics("a", {"SUMMARY:Work", "DTSTART:20260310T090000Z",
                                                   "DTEND:20260310T093000Z", attendee})));
        QVERIFY(f.add("home", "b.ics", ics("b", {"SUMMARY:Home", "DTSTART:20260310T100000Z",
                                                   "DTEND:20260310T103000Z", attendee})));
        // The title differs from the folder name to show that calendars are chosen by id: "home"
        // still matches although the calendar is listed as "b-home".
        QVERIFY(f.add("home", "displayname", "b-home"));
        f.install();
        MeetingEngine engine;
        engine.setClock([] { return at(8, 0); });
        QSignalSpy fetched(&engine, &MeetingEngine::fetched);
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(fetched.count(), 1, 10000);
        QTEST(engine.title().value_or(QString()), "title");
        QCOMPARE(engine.availableCalendars(),
                 (QList<MeetingEngine::CalendarChoice>{{"home", "b-home"}, {"work", "work"}}));
        engine.stop();
        // The settings object is shared by the tests of this run, so the choice is emptied for
        // those that follow.
        DeckSettings::shared().setMeetingCalendars({});
    }

    // A file written while the engine runs reaches it through the store's change notice, also
    // when an existing file is rewritten in place (the same file, no new entry in its folder).
    void laterFileReachesTheEngine_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("new file") << false;
        QTest::newRow("edited in place") << true;
    }
    void laterFileReachesTheEngine()
    {
        QFETCH(bool, inPlace);
        TestEnvironment env;
        Fixture f;
        // The folder exists before the engine starts, so the new-file row tests a new entry in a
        // known calendar and not a new calendar.
        QVERIFY(QDir().mkpath(f.root() + "/cal"));
        const QString path = f.root() + "/cal/new.ics";
        // The first version lies on the day before, so the engine finds no meeting until the file
        // is rewritten.
        if (inPlace)
            QVERIFY(f.add("cal", "new.ics", ics("n", {"SUMMARY:Stale", "DTSTART:20260309T090000Z",
                                                         "DTEND:20260309T093000Z", attendee})));
        struct stat before {};
        // Remembers the inode for the edited-in-place row; the other row has no file yet and
        // compares 0 with 0.
        QCOMPARE(inPlace ? ::stat(QFile::encodeName(path).constData(), &before) : 0, 0);
        f.install();
        MeetingEngine engine;
        engine.setClock([] { return at(8, 0); });
        QSignalSpy fetched(&engine, &MeetingEngine::fetched);
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(fetched.count(), 1, 10000);
        QVERIFY(!engine.hasMeeting());
        QVERIFY(f.add("cal", "new.ics", ics("n", {"SUMMARY:Fresh", "DTSTART:20260310T090000Z",
                                                     "DTEND:20260310T093000Z", attendee})));
        // An equal inode proves that the file was rewritten and not replaced. Otherwise this row
        // would test a change in the folder, as the new-file row already does.
        if (inPlace) {
            struct stat after {};
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
            QCOMPARE(after.st_ino, before.st_ino);
        }
        // The test calls neither fetch() nor tickNow(), so it relies on the store's notice to
        // bring the new title in.
        QTRY_COMPARE_WITH_TIMEOUT(engine.title(), std::optional<QString>("Fresh"), 10000);
        engine.stop();
    }

    void accessAndActivate_data()
    {
        QTest::addColumn<int>("status");  // platform::Calendars::Access
        QTest::addColumn<int>("answer");  // -1 none, 0 refused, 1 allowed
        QTest::addColumn<bool>("link");
        QTest::addColumn<int>("access");
        QTest::addColumn<QString>("opened");  // "calendar", "access settings", or the URL

        using S = platform::Calendars::Access;
        // The request is left open, so access stays unknown; a click then opens the calendar and
        // not the access settings.
        QTest::newRow("unknown opens calendar") << int(S::notDetermined) << -1 << false << int(Access::unknown) << "calendar";
        QTest::newRow("asked and refused") << int(S::notDetermined) << 0 << false << int(Access::denied)
                                           << "access settings";
        QTest::newRow("asked and allowed, link") << int(S::notDetermined) << 1 << true << int(Access::granted)
                                                 << "https://zoom.us/j/7";
        QTest::newRow("granted, no link") << int(S::granted) << -1 << false << int(Access::granted) << "calendar";
        QTest::newRow("denied") << int(S::denied) << -1 << false << int(Access::denied)
                                << "access settings";
    }
    void accessAndActivate()
    {
        QFETCH(int, status);
        QFETCH(int, answer);
        QFETCH(bool, link);
        QFETCH(QString, opened);
        TestEnvironment env;
        auto* store = platform::FakeCalendars::install();
        auto workspace = std::make_unique<platform::FakeWorkspace>();
        // The raw pointer is taken before the move hands ownership to the registry, so the opened
        // addresses can be checked later.
        auto* urls = workspace.get();
        platform::installService<platform::Workspace>(std::move(workspace));
        store->setAccess(platform::Calendars::Access(status));
        CalendarEvent e;
        e.start = at(10, 0);
        e.end = at(10, 30);
        e.notes = link ? std::optional<QString>("https://zoom.us/j/7") : std::nullopt;
        e.hasAttendees = true;
        store->setEvents({e});

        MeetingEngine engine;
        engine.setClock([] { return at(9, 0); });
        QSignalSpy fetched(&engine, &MeetingEngine::fetched);
        QSignalSpy accessSpy(&engine, &MeetingEngine::accessChanged);
        engine.start();
        // With access undecided, start() must ask exactly once. With access settled there is
        // nothing to ask, and the test waits for the change signal instead.
        if (status == int(platform::Calendars::Access::notDetermined)) {
            QTRY_COMPARE_WITH_TIMEOUT(store->requests(), 1, 10000);
            if (answer >= 0)
                store->answer(answer == 1);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(accessSpy.count(), 1, 10000);
        }
        // Events are read only with access, so only those rows wait. The click needs the finished
        // read, as the link comes from the meeting it found.
        if (answer == 1 || status == int(platform::Calendars::Access::granted))
            QTRY_COMPARE_WITH_TIMEOUT(fetched.count(), 1, 10000);
        // After a refusal nothing is waited for, so the answer must take effect before answer()
        // returns.
        QTEST(int(engine.access()), "access");
        // Without access the calendar names must stay hidden too, not just the events.
        if (engine.access() != Access::granted)
            QVERIFY(engine.availableCalendars().isEmpty());

        engine.activate();
        // A click has exactly one target. This check and the branches below also require the
        // counts of the other targets to be zero.
        QCOMPARE(store->accessSettingsOpenedCount(), opened == "access settings" ? 1 : 0);
        if (opened == "calendar") {
            QCOMPARE(store->openedCount(), 1);
            QCOMPARE(urls->openedCount(), 0);
        } else if (opened == "access settings") {
            QCOMPARE(store->openedCount(), 0);
            QCOMPARE(urls->openedCount(), 0);
        } else {
            QCOMPARE(store->openedCount(), 0);
            // Comparing the whole list also rules out an address opened twice.
            QCOMPARE(urls->opened(), QList<QUrl>{QUrl(opened)});
        }
        engine.stop();
    }
};

// The engine needs an event loop for its timers and signals but no widgets, so these tests run
// without a display.
QTEST_GUILESS_MAIN(MeetingTest)
#include "tst_meeting.moc"

// The cost of one next-meeting read over a large calendar folder (on the worker thread), and
// of one unread-messages count over a large database.
#include "Bench.h"

#include "band/MessagesReader.h"
#include "platform/linux/VdirCalendars.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace {

constexpr int kSeries = 200;
constexpr int kSingles = 1800;
constexpr int kMessages = 50000;
constexpr int kSecondly = 2000;

void write(const QString& path, const QString& text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
}

QString item(int n, const QDateTime& start, const QString& extra)
{
    const QString stamp = start.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString end = start.addSecs(1800).toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\nUID:%1\r\n"
                          "DTSTAMP:20200101T000000Z\r\nSUMMARY:Item %1\r\nDTSTART:%2\r\nDTEND:%3\r\n%4"
                          "ATTENDEE:mailto:a@example.org\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        .arg(n)
        .arg(stamp, end, extra);
}

QStringList calendarFigures()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Calendars"));
    const QDateTime now = QDateTime::currentDateTime();
    for (int c = 0; c < 4; ++c)
        QDir().mkpath(root + QStringLiteral("/cal%1").arg(c));
    // Series begun two years ago, daily or weekly; single items over the past year.
    for (int n = 0; n < kSeries; ++n)
        write(root + QStringLiteral("/cal%1/series%2.ics").arg(n % 4).arg(n),
              item(n, now.addDays(-730).addSecs(n * 60), n % 2 ? QStringLiteral("RRULE:FREQ=DAILY\r\n")
                                                               : QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR\r\n")));
    for (int n = 0; n < kSingles; ++n)
        write(root + QStringLiteral("/cal%1/single%2.ics").arg(n % 4).arg(n),
              item(kSeries + n, now.addSecs(-3600LL * 24 * 365 + qint64(n) * 17000), QString()));

    const auto store = platform::createVdirCalendars(root);
    const QDateTime to = now.date().addDays(1).startOfDay();
    int found = 0;
    const double read = bench::medianMs(5, [&] { found = int(store->events(now, to, {}).size()); });

    // One item of 2000 series that repeat every second, read as the meeting engine reads it.
    const QString hostileRoot = dir.filePath(QStringLiteral("Hostile"));
    QDir().mkpath(hostileRoot + QStringLiteral("/cal"));
    QString many = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n");
    for (int n = 0; n < kSecondly; ++n)
        many += QStringLiteral("BEGIN:VEVENT\r\nUID:s%1\r\nDTSTAMP:20200101T000000Z\r\nDTSTART:20200101T000000Z\r\n"
                               "DTEND:20200101T000001Z\r\nRRULE:FREQ=SECONDLY\r\nATTENDEE:mailto:a@example.org\r\n"
                               "END:VEVENT\r\n")
                    .arg(n);
    write(hostileRoot + QStringLiteral("/cal/many.ics"), many + QStringLiteral("END:VCALENDAR\r\n"));
    const auto hostile = platform::createVdirCalendars(hostileRoot);
    int hostileFound = 0;
    const double hostileRead = bench::medianMs(5, [&] { hostileFound = int(hostile->events(now, to, {}, 1).size()); });

    // A messages database of the usual shape.
    const QString db = dir.filePath(QStringLiteral("chat.db"));
    sqlite3* handle = nullptr;
    sqlite3_open(db.toUtf8().constData(), &handle);
    sqlite3_exec(handle,
                 "CREATE TABLE message (ROWID INTEGER PRIMARY KEY, text TEXT, is_read INTEGER, is_from_me INTEGER,"
                 " item_type INTEGER, associated_message_type INTEGER, error INTEGER, service TEXT);"
                 "CREATE TABLE chat (ROWID INTEGER PRIMARY KEY);"
                 "CREATE TABLE chat_message_join (chat_id INTEGER, message_id INTEGER);"
                 "CREATE INDEX cmj_message ON chat_message_join (message_id);"
                 "INSERT INTO chat (ROWID) VALUES (1);",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(handle, "INSERT INTO message VALUES (?, 'text', ?, 0, 0, 0, 0, 'iMessage')", -1, &insert, nullptr);
    sqlite3_stmt* join = nullptr;
    sqlite3_prepare_v2(handle, "INSERT INTO chat_message_join VALUES (1, ?)", -1, &join, nullptr);
    for (int n = 1; n <= kMessages; ++n) {
        sqlite3_bind_int(insert, 1, n);
        sqlite3_bind_int(insert, 2, n % 100 == 0 ? 0 : 1);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_bind_int(join, 1, n);
        sqlite3_step(join);
        sqlite3_reset(join);
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(join);
    sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(handle);
    const double count = bench::medianMs(11, [&] { MessagesReader::queryUnread(db); });

    return {
        QStringLiteral("meeting read, %1 items with %2 series (%3 today), on the worker: %4")
            .arg(kSeries + kSingles)
            .arg(kSeries)
            .arg(found)
            .arg(bench::againstTarget(read, 250.0)),
        QStringLiteral("meeting read, one item of %1 series repeating every second (%2 found): %3")
            .arg(kSecondly)
            .arg(hostileFound)
            .arg(bench::againstTarget(hostileRead, 1000.0)),
        QStringLiteral("unread messages count over %1 messages, on the worker: %2")
            .arg(kMessages)
            .arg(bench::againstTarget(count, 50.0)),
    };
}

const bench::Registrar registrar("calendar and messages", calendarFigures);

}  // namespace

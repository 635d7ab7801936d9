#include "band/MessagesReader.h"

#include <chrono>
#include <sqlite3.h>

namespace MessagesReader {

namespace {

constexpr int busyTimeoutMs = 1500;

// A fixed text: nothing from outside ever enters it.
constexpr const char* unreadQuery =
    "SELECT COUNT(*) FROM message m JOIN chat_message_join cmj ON cmj.message_id = m.ROWID "
    "JOIN chat c ON c.ROWID = cmj.chat_id WHERE m.is_read = 0 AND m.is_from_me = 0 "
    "AND m.item_type = 0 AND m.associated_message_type = 0 AND m.error = 0 "
    "AND m.text IS NOT NULL AND m.text != '' AND m.service = 'iMessage'";

// SQLite opens lazily: a path it cannot read (a folder, say) may only fail at the first
// statement. Those failures still mean the file cannot be opened, not that it is busy.
bool isOpenFailure(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_CANTOPEN || primary == SQLITE_PERM || primary == SQLITE_AUTH;
}

// The count may take no longer than a locked database may keep it waiting: a table that is a
// view without end would otherwise hold the reader for ever.
struct Deadline {
    std::chrono::steady_clock::time_point at;
    static int passed(void* self)
    {
        return std::chrono::steady_clock::now() >= static_cast<Deadline*>(self)->at ? 1 : 0;
    }
};

// Machine steps between two looks at the clock.
constexpr int stepsPerCheck = 10000;

}  // namespace

Outcome queryUnread(const QString& path)
{
    if (path.isEmpty())
        return {Outcome::Kind::noAccess, 0};

    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    const int opened = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (opened != SQLITE_OK || !db) {
        sqlite3_close(db);
        return {Outcome::Kind::noAccess, 0};
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    Deadline deadline{std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs)};
    sqlite3_progress_handler(db, stepsPerCheck, &Deadline::passed, &deadline);

    Outcome outcome{Outcome::Kind::transient, 0};
    sqlite3_stmt* statement = nullptr;
    const int prepared = sqlite3_prepare_v2(db, unreadQuery, -1, &statement, nullptr);
    if (prepared == SQLITE_OK && statement) {
        const int stepped = sqlite3_step(statement);
        if (stepped == SQLITE_ROW)
            outcome = {Outcome::Kind::count, sqlite3_column_int(statement, 0)};
        else if (isOpenFailure(sqlite3_extended_errcode(db)))
            outcome = {Outcome::Kind::noAccess, 0};
    } else if (isOpenFailure(sqlite3_extended_errcode(db))) {
        outcome = {Outcome::Kind::noAccess, 0};
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return outcome;
}

}  // namespace MessagesReader

#pragma once

#include <QString>

// One read of the messages database: how many unread incoming text messages wait.
namespace MessagesReader {

struct Outcome {
    enum class Kind {
        count,      // the query ran; `count` holds its number
        noAccess,   // the database could not be opened
        transient,  // it opened, but the query gave no row (busy, other schema, not a database)
    };
    Kind kind = Kind::transient;
    int count = 0;

    bool operator==(const Outcome&) const = default;
};

// Opens `path` read-only (never creating or writing it), waits up to 1.5 s for a lock and
// counts; a count still running 1.5 s after the open is given up (transient). An empty path is
// a database that cannot be opened. Blocking; any thread.
Outcome queryUnread(const QString& path);

}  // namespace MessagesReader

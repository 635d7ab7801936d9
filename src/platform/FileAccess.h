#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <optional>

// Reading and replacing the application's own files (the tiles file, backups, settings,
// icons). Safe on any thread.
namespace platform {

// Well above any real deck or settings file; a file larger than this is not one of ours.
inline constexpr qint64 maxStoredFileBytes = 64LL * 1024 * 1024;

struct FileRead {
    enum class Status { ok, missing, unreadable };
    Status status = Status::missing;
    QByteArray bytes;
    // Why the file could not be read (when unreadable).
    QString reason;
    // Unreadable only because it is a regular file larger than the limit.
    bool tooLarge = false;
    // The file's permissions (when read).
    QFileDevice::Permissions permissions;

    bool ok() const { return status == Status::ok; }
};

// Reads a regular file of at most `limit` bytes. Only a path that does not exist is missing;
// anything else that is not such a file (a folder, a pipe, a device, a file too large, one
// without read permission) is unreadable, and nothing waits on it.
FileRead readRegularFile(const QString& path, qint64 limit = maxStoredFileBytes);

// Replaces `path` with exactly `bytes`, atomically: on any failure to write, flush or commit
// the old file stays as it was and `error` says why. A new file gets `permissions` when given.
bool writeFileAtomically(const QString& path, const QByteArray& bytes,
                         std::optional<QFileDevice::Permissions> permissions = std::nullopt,
                         QString* error = nullptr);

// Sets the modification time of the regular file at `path` (not a link) to now. Needs only
// ownership, not write permission. False when it could not.
bool touchFile(const QString& path);

}  // namespace platform

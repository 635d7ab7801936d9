/*
 * Reads, touches and replaces files, checking what really lies at a path. Reading and touching
 * open a descriptor and examine that instead of the path, so a file swapped in after the open has
 * no effect. Writing fills a temporary file that takes the target's place only at commit. Failed
 * reads and writes can report an error text, while a touch only answers yes or no.
 */
#include "platform/FileAccess.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Qt has separate Owner and User flags, and the owner bits set both: 0640 gives read and write for
// owner and user, and read for group.
QFileDevice::Permissions permissionsOf(mode_t mode)
{
    QFileDevice::Permissions out;
    const auto add = [&](mode_t bit, QFileDevice::Permissions flags) {
        if (mode & bit)
            out |= flags;
    };
    add(S_IRUSR, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    add(S_IWUSR, QFileDevice::WriteOwner | QFileDevice::WriteUser);
    add(S_IXUSR, QFileDevice::ExeOwner | QFileDevice::ExeUser);
    add(S_IRGRP, QFileDevice::ReadGroup);
    add(S_IWGRP, QFileDevice::WriteGroup);
    add(S_IXGRP, QFileDevice::ExeGroup);
    add(S_IROTH, QFileDevice::ReadOther);
    add(S_IWOTH, QFileDevice::WriteOther);
    add(S_IXOTH, QFileDevice::ExeOther);
    return out;
}

// Closes the file on every return path. A copy would close the same number twice.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

}  // namespace

FileRead readRegularFile(const QString& path, qint64 limit)
{
    FileRead result;
    // Drops bytes already read, so a failure never hands out part of a file.
    const auto unreadable = [&result](const QString& reason) {
        result.status = FileRead::Status::unreadable;
        result.reason = reason;
        result.bytes.clear();
        return result;
    };
    const auto tooLarge = [&](qint64 limit) {
        unreadable(QStringLiteral("larger than %1 bytes").arg(limit));
        result.tooLarge = true;
        return result;
    };
    // Non-blocking, so a named pipe or a device in the file's place cannot hold the caller
    // before its type is known.
    Descriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) {
        const int code = errno;
        // A missing file is told apart from an unreadable one: the result keeps its initial status
        // and has no reason.
        if (code == ENOENT)
            return result;
        return unreadable(systemError(code));
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        return unreadable(systemError(errno));
    if (!S_ISREG(info.st_mode))
        return unreadable(QStringLiteral("not a regular file"));
    if (info.st_size > limit)
        return tooLarge(limit);
    result.permissions = permissionsOf(info.st_mode);
    // The file may grow while it is read: never more than the limit.
    result.bytes.resize(qsizetype(info.st_size));
    qint64 filled = 0;
    for (;;) {
        // A full buffer grows by up to 65536 bytes but never past limit + 1; the extra byte
        // reveals an oversized file. With a limit of 100 and 100 bytes read, the buffer becomes
        // 101: end of file then means success, one more byte means too large.
        if (filled == result.bytes.size()) {
            if (filled > limit)
                return tooLarge(limit);
            result.bytes.resize(qsizetype(std::min<qint64>(limit + 1, filled + 65536)));
            if (filled == result.bytes.size())
                break;
        }
        const ssize_t got = ::read(file.fd, result.bytes.data() + filled, size_t(result.bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return unreadable(systemError(errno));
        }
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > limit)
        return tooLarge(limit);
    // The buffer is usually larger than what was read, also when the file shrank meanwhile.
    result.bytes.truncate(qsizetype(filled));
    result.status = FileRead::Status::ok;
    return result;
}

bool touchFile(const QString& path)
{
    // Unlike reading, this refuses a symbolic link as the last path component.
    Descriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW)};
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // A null time array sets both access and modification time to now.
    return ::futimens(file.fd, nullptr) == 0;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes,
                         std::optional<QFileDevice::Permissions> permissions, QString* error)
{
    QSaveFile file(path);
    const auto fail = [&](const QString& reason) {
        file.cancelWriting();
        if (error)
            *error = reason;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // Set before the content is written, so the bytes never lie under other permissions than those
    // asked for.
    if (permissions && !file.setPermissions(*permissions))
        return fail(file.errorString());
    // The write may stay in the buffer and the final flush inside commit may fail unnoticed,
    // so every step is checked before the old file is replaced.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return fail(file.errorString());
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace platform

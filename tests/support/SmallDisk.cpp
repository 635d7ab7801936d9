/*
 * Mounts a size-limited tmpfs on a folder, fills it on demand and detaches it again on
 * destruction. A failed mount doesn't throw: it leaves mounted_ false and the system's reason in
 * error_.
 */
#include "support/SmallDisk.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

SmallDisk::SmallDisk(qint64 bytes) : path_(dir_.path())
{
    mount(bytes);
}

SmallDisk::SmallDisk(qint64 bytes, const QString& at) : path_(at)
{
    mount(bytes);
}

void SmallDisk::mount(qint64 bytes)
{
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", 0, options.constData()) == 0)
        mounted_ = true;
    else
        error_ = QString::fromLocal8Bit(std::strerror(errno));
}

SmallDisk::~SmallDisk()
{
    // A lazy unmount works even while a file on it is still open.
    if (mounted_)
        ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
}

bool SmallDisk::makeReadOnly()
{
    return mounted_ && ::mount(nullptr, QFile::encodeName(path_).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void SmallDisk::fill(qint64 room)
{
    QFile spacer(path_ + QStringLiteral("/spacer"));
    // The spacer holds the wanted room while the filler takes everything else; removing it at the
    // end frees those bytes.
    if (room > 0 && spacer.open(QIODevice::WriteOnly)) {
        spacer.write(QByteArray(qsizetype(room), 'x'));
        spacer.close();
    }
    const QByteArray path = QFile::encodeName(path_ + QStringLiteral("/filler"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray block(4096, 'x');
    // The loop ends at the first write that fails, normally because the disk is full.
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    // What is left is less than a block; the last bytes go one at a time.
    while (::write(fd, block.constData(), 1) > 0) {
    }
    ::close(fd);
    spacer.remove();
}

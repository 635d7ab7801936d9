#include "support/SmallDisk.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

SmallDisk::SmallDisk(qint64 bytes)
{
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, options.constData()) == 0)
        mounted_ = true;
    else
        error_ = QString::fromLocal8Bit(std::strerror(errno));
}

SmallDisk::~SmallDisk()
{
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

void SmallDisk::fill(qint64 room)
{
    QFile spacer(dir_.path() + QStringLiteral("/spacer"));
    if (room > 0 && spacer.open(QIODevice::WriteOnly)) {
        spacer.write(QByteArray(qsizetype(room), 'x'));
        spacer.close();
    }
    const QByteArray path = QFile::encodeName(dir_.path() + QStringLiteral("/filler"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray block(4096, 'x');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    // What is left is less than a block; the last bytes go one at a time.
    while (::write(fd, block.constData(), 1) > 0) {
    }
    ::close(fd);
    spacer.remove();
}

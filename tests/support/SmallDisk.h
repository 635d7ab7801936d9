#pragma once

#include <QString>
#include <QTemporaryDir>

// A small file system of its own (a tmpfs) mounted on a temporary folder, for tests of what
// happens when a disk is full. Needs the right to mount; `mounted()` says whether it is there.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes = 256 * 1024);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Why it could not be mounted.
    QString error() const { return error_; }
    QString path() const { return dir_.path(); }
    // Writes a filler file until the file system has no room left but `room` bytes.
    void fill(qint64 room = 0);

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString error_;
};

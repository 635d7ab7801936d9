#pragma once

#include <QString>
#include <QTemporaryDir>

// A small file system of its own (a tmpfs) mounted on a temporary folder, for tests of what
// happens when a disk is full. Needs the right to mount; `mounted()` says whether it is there.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes = 256 * 1024);
    // Mounted over the existing folder `at` instead (what it held is hidden until unmounted).
    SmallDisk(qint64 bytes, const QString& at);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Why it could not be mounted.
    QString error() const { return error_; }
    QString path() const { return path_; }
    // Writes a filler file until the file system has no room left but `room` bytes.
    void fill(qint64 room = 0);
    // Makes everything on it read-only, for root too. False when it could not.
    bool makeReadOnly();

private:
    void mount(qint64 bytes);

    QTemporaryDir dir_;
    QString path_;
    bool mounted_ = false;
    QString error_;
};

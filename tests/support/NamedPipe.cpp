#include "support/NamedPipe.h"

#include <QFile>

#include <chrono>
#include <fcntl.h>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

NamedPipe::NamedPipe(const QString& path) : path_(path)
{
    made_ = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

NamedPipe::~NamedPipe()
{
    if (made_)
        ::unlink(QFile::encodeName(path_).constData());
}

bool NamedPipe::returnsPromptly(const std::function<void()>& work, int ms)
{
    // The work runs here (it may need the main thread); a watchdog releases a reader blocked in
    // open() or read() after `ms`: a writer comes and goes, the reader sees the end of the data.
    // Repeated, as a reader may open the pipe more than once.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool released = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (finished.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done; }))
            return;
        released = true;
        while (!done) {
            lock.unlock();
            const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            lock.lock();
            finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; });
        }
    });
    work();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_all();
    watchdog.join();
    return !released;
}

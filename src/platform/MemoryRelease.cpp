#include "platform/MemoryRelease.h"

#include <QCoreApplication>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {
namespace {

int releases = 0;

QTimer* releaseTimer()
{
    static QTimer* timer = [] {
        auto* made = new QTimer(QCoreApplication::instance());
        made->setSingleShot(true);
        made->setInterval(freedMemoryReleaseDelayMs);
        QObject::connect(made, &QTimer::timeout, [] {
            ++releases;
#if defined(__GLIBC__)
            // Freed large blocks otherwise stay resident in the allocator's arenas.
            malloc_trim(0);
#endif
        });
        return made;
    }();
    return timer;
}

}  // namespace

void returnLargeBlocksAtOnce()
{
#if defined(__GLIBC__)
    // A fixed threshold also stops the allocator from raising it after the first large free.
    mallopt(M_MMAP_THRESHOLD, largeBlockBytes);
#endif
}

void releaseFreedMemorySoon()
{
    if (!QCoreApplication::instance())
        return;
    releaseTimer()->start();
}

int freedMemoryReleases()
{
    return releases;
}

}  // namespace platform

/*
 * Takes and gives back one keep-awake lock on a single worker thread, while the flags change on
 * the main thread. Between the request and its answer the engine is pending, and further calls
 * only record whether the lock is to be given back on arrival.
 */
#include "band/KeepAwakeEngine.h"

#include "platform/KeepAwake.h"
#include "platform/Services.h"

#include <QMetaObject>

namespace {

const QString kReason = QStringLiteral("Pallavoro Keep Awake");

}  // namespace

KeepAwakeEngine& KeepAwakeEngine::shared()
{
    // Kept past the end of main(): a worker may still hand back a lock.
    static auto* instance = new KeepAwakeEngine;
    return *instance;
}

KeepAwakeEngine::KeepAwakeEngine(QObject* parent) : QObject(parent)
{
    worker_.setMaxThreadCount(1);
}

KeepAwakeEngine::~KeepAwakeEngine()
{
    worker_.waitForDone();
}

void KeepAwakeEngine::setOn(bool on)
{
    isOn_ = on;
    emit isOnChanged();
}

void KeepAwakeEngine::toggle()
{
    if (pending_) {
        // A second click during the wait asks for release on arrival; a third takes that back, and
        // the lock is kept.
        releaseOnArrival_ = !releaseOnArrival_;
        return;
    }
    if (isOn_) {
        releaseIfOn();
        return;
    }
    pending_ = true;
    releaseOnArrival_ = false;
    worker_.start([this] {
        const quint32 id = platform::service<platform::KeepAwake>().acquire(kReason);
        QMetaObject::invokeMethod(this, [this, id] {
            pending_ = false;
            if (releaseOnArrival_) {
                releaseOnArrival_ = false;
                // An id of 0 stands for no lock, so there is nothing to give back.
                if (id != 0)
                    worker_.start([id] { platform::service<platform::KeepAwake>().release(id); });
                return;
            }
            assertionID_ = id;
            setOn(id != 0);
        }, Qt::QueuedConnection);
    });
}

void KeepAwakeEngine::releaseIfOn()
{
    if (pending_) {
        releaseOnArrival_ = true;
        return;
    }
    if (!isOn_)
        return;
    const quint32 id = assertionID_;
    // The single worker runs this before an acquire queued by a later toggle.
    worker_.start([id] { platform::service<platform::KeepAwake>().release(id); });
    setOn(false);
}

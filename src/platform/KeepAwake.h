#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

namespace platform {

// Locks that keep the machine from sleeping while the user is idle. Calls block on the system's
// power service: call off the main thread.
class KeepAwake {
public:
    virtual ~KeepAwake() = default;
    // Takes a lock named `reason`; its identifier, or 0 when the system refused or is not there.
    virtual quint32 acquire(const QString& reason) = 0;
    // Gives the lock back; an unknown identifier does nothing.
    virtual void release(quint32 id) = 0;

    static std::unique_ptr<KeepAwake> createDefault();
};

}  // namespace platform

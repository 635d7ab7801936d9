/*
 * Turns the login manager's sleep signal on the system bus into woke(): the constructor subscribes
 * the object, and the slot then runs on each signal that the event loop delivers.
 */
#pragma once

#include "platform/SyncedFolder.h"

#include <QDBusConnection>

namespace platform {

// The login manager's PrepareForSleep(false) is the wake.
class LinuxWakeNotifier final : public WakeNotifier {
    Q_OBJECT
public:
    LinuxWakeNotifier()
    {
        QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"),
                                             QStringLiteral("/org/freedesktop/login1"),
                                             QStringLiteral("org.freedesktop.login1.Manager"),
                                             QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    }

private slots:
    void prepareForSleep(bool sleeping)
    {
        // The signal also comes with true, before the sleep; that one is dropped.
        if (!sleeping)
            emit woke();
    }
};

}  // namespace platform

/*
 * Keeps the computer from idling or sleeping by asking the login manager for a lock over D-Bus and
 * holding the descriptor it answers with. acquire() files the descriptor under a new id, and
 * release() drops that entry. The mutex guards the counter and the held descriptors. Locks still
 * held end with the object.
 */
#include "platform/linux/LinuxKeepAwake.h"
#include "platform/Log.h"
#include "platform/linux/BusServices.h"

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QMutex>
#include <map>

namespace platform {
namespace {

// A logind inhibitor lock: held while its file descriptor is open, released by closing it.
class LinuxKeepAwake final : public KeepAwake {
public:
    explicit LinuxKeepAwake(QString busAddress) : bus_(std::move(busAddress)) {}

    quint32 acquire(const QString& reason) override
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
        call << QStringLiteral("idle:sleep") << QStringLiteral("Pallavoro") << reason << QStringLiteral("block");
        // Blocks the caller for up to five seconds. The mutex is not taken yet, so a release() on
        // another thread need not wait for the bus.
        const QDBusMessage reply = busConnection(bus_).call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            logLine(QStringLiteral("keep awake is not available: ") + reply.errorMessage());
            return 0;
        }
        const auto fd = reply.arguments().first().value<QDBusUnixFileDescriptor>();
        if (!fd.isValid()) {
            logLine(QStringLiteral("keep awake is not available: the login manager sent no lock"));
            return 0;
        }
        QMutexLocker lock(&mutex_);
        // Counting starts at 1, which leaves 0 free to mean that no lock was obtained.
        const quint32 id = ++next_;
        held_.emplace(id, fd);
        return id;
    }

    void release(quint32 id) override
    {
        QMutexLocker lock(&mutex_);
        // An unknown id, or the 0 of a failed acquire(), erases nothing.
        held_.erase(id);
    }

private:
    QString bus_;
    QMutex mutex_;
    quint32 next_ = 0;
    // The descriptor object owns its own copy of the lock's file; dropping it closes that.
    std::map<quint32, QDBusUnixFileDescriptor> held_;
};

}  // namespace

std::unique_ptr<KeepAwake> createLinuxKeepAwake(const QString& loginBusAddress)
{
    return std::make_unique<LinuxKeepAwake>(loginBusAddress);
}

std::unique_ptr<KeepAwake> KeepAwake::createDefault()
{
    return createLinuxKeepAwake();
}

}  // namespace platform

#include "platform/linux/BusServices.h"

namespace platform {

QDBusConnection busConnection(const QString& address)
{
    if (address.isEmpty())
        return QDBusConnection::systemBus();
    // connectToBus hands back the existing connection when one of that name is open.
    return QDBusConnection::connectToBus(address, QStringLiteral("pallavoro-bus:") + address);
}

}  // namespace platform

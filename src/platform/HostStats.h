#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <optional>

namespace platform {

// Readings of the machine itself for the band's vitals. Every call reads the system afresh and
// may touch files: call off the main thread. Failures give no reading, never a made-up one.
class HostStats {
public:
    // Processor time since boot, in clock ticks, over all processors.
    struct CpuTimes {
        double busy = 0;
        double idle = 0;
    };
    struct Memory {
        quint64 totalBytes = 0;
        quint64 usedBytes = 0;
    };
    // Byte counters of one network interface since it came up.
    struct InterfaceCounters {
        QString name;
        bool up = false;
        quint64 rxBytes = 0;
        quint64 txBytes = 0;
    };
    // A power source that may report its charge; capacities are in the source's own unit.
    struct PowerSource {
        std::optional<qint64> currentCapacity;
        std::optional<qint64> maxCapacity;
        std::optional<bool> charging;
    };
    // One IPv4 address of an interface. Ethernet-class: a wired or wireless adapter of the
    // machine, not a bridge, tunnel or virtual link.
    struct InterfaceAddress {
        QString name;
        bool up = false;
        bool loopback = false;
        bool ethernetClass = false;
        QString ipv4;
    };
    // The wireless adapter: its signal level in dBm (0 when it reports none) and the network name.
    struct Wifi {
        int signalDbm = 0;
        std::optional<QString> ssid;
    };
    // The trash folders of the user that hold the trashed items themselves, one per distinct
    // folder; `skipped` when a mounted volume was passed over (removable or network).
    struct TrashFolders {
        QStringList folders;
        bool skipped = false;
    };

    virtual ~HostStats() = default;

    virtual std::optional<CpuTimes> cpuTimes() = 0;
    virtual std::optional<Memory> memory() = 0;
    // Every interface the system lists; nothing when the list cannot be read.
    virtual std::optional<QList<InterfaceCounters>> interfaceCounters() = 0;
    // Seconds since boot, on a clock that never goes back; nothing when it cannot be read.
    virtual std::optional<double> uptimeSeconds() = 0;

    virtual QList<PowerSource> powerSources() = 0;
    // Bytes an unprivileged user may still write on the volume holding the root folder.
    virtual std::optional<qint64> rootFreeBytes() = 0;
    // Every IPv4 address in the system's order; nothing when the list cannot be read.
    virtual std::optional<QList<InterfaceAddress>> ipv4Addresses() = 0;
    // Nothing when the machine has no wireless adapter.
    virtual std::optional<Wifi> wifi() = 0;
    virtual TrashFolders trashFolders() = 0;

    static std::unique_ptr<HostStats> createDefault();
};

}  // namespace platform

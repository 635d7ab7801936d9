#pragma once

#include "platform/HostStats.h"

namespace platform {

// Host statistics read from the kernel's process and device folders. Tests pass folders that
// hold fixture copies of /proc and /sys; the network manager is asked on `systemBusAddress`
// (the system bus when empty; "none" asks nobody). The home trash lies in `dataHome` (the
// user's data folder when empty).
std::unique_ptr<HostStats> createLinuxHostStats(const QString& procRoot = QStringLiteral("/proc"),
                                                const QString& sysRoot = QStringLiteral("/sys"),
                                                const QString& systemBusAddress = {}, const QString& dataHome = {});

// The parsers behind it, over the files' text.
namespace proc {
std::optional<HostStats::CpuTimes> parseStat(const QByteArray& text);
std::optional<HostStats::Memory> parseMeminfo(const QByteArray& text);
// Name and counters of every interface; `up` is left false.
std::optional<QList<HostStats::InterfaceCounters>> parseNetDev(const QByteArray& text);
std::optional<double> parseUptime(const QByteArray& text);
// The first adapter's signal level; nothing when no adapter is listed.
std::optional<int> parseWirelessLevel(const QByteArray& text);
struct Mount {
    QString device;  // "major:minor"
    QString mountPoint;
    QString fsType;
    QString source;
};
std::optional<QList<Mount>> parseMountinfo(const QByteArray& text);
}  // namespace proc

}  // namespace platform

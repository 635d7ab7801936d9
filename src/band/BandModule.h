#pragma once

#include <QList>
#include <QString>
#include <optional>

// One kind of live module in the band under the deck. Stored by its case name.
enum class BandModule {
    micMute,
    volumeDown,
    volumeUp,
    dateTime,
    keepAwake,
    darkMode,
    messages,
    nextMeeting,
    focus,
    cpuLoad,
    memory,
    network,
    battery,
    driveSpace,
    trash,
    wifi,
    localIP,
    uptime,
    dayProgress,
    publicIP,
    worldClock,
    countdown,
    pomodoro,
    weather,
};

namespace BandModules {
// The 24 cases in declared order.
const QList<BandModule>& allCases();
// The stored name: the case name.
QString rawValue(BandModule module);
// The module whose name equals `raw` exactly, else nothing.
std::optional<BandModule> fromRawValue(const QString& raw);
}  // namespace BandModules

#pragma once

#include <QHashFunctions>
#include <QJsonValue>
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
// The stored name: the case name. Lists of modules are keyed by it.
QString rawValue(BandModule module);
inline QString id(BandModule module) { return rawValue(module); }
// The module whose name equals `raw` exactly, else nothing.
std::optional<BandModule> fromRawValue(const QString& raw);

// The name the user sees (band customisation, cell tips).
QString title(BandModule module);
// The symbol drawn for the module.
QString symbol(BandModule module);
// Width in band units, and the widest a module may stretch to (twice its width).
int units(BandModule module);
int maxUnits(BandModule module);

// A module is written as its bare name; anything but a known name reads as no module.
QJsonValue toJson(BandModule module);
std::optional<BandModule> fromJson(const QJsonValue& value);

// The modules a compact band shows, in band order: nothing while the band is off; otherwise the
// button modules up to `maxButtons` of them, and the next meeting wherever it stands.
QList<BandModule> compactShown(const QList<BandModule>& modules, int maxButtons, bool showBand);
// The modules a compact band shows as buttons.
bool isCompactButton(BandModule module);
}  // namespace BandModules

// Hashes as its stored name does, so sets and hashes of modules agree with lists keyed by name.
inline size_t qHash(BandModule module, size_t seed = 0)
{
    return qHash(BandModules::rawValue(module), seed);
}

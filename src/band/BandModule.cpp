/*
 * Ties each module to its stored name through one table, which the list of cases and the lookups
 * in both directions share.
 */
#include "band/BandModule.h"
#include "model/EnumNames.h"

#include <iterator>

namespace BandModules {
namespace {

// Indexed by the enumeration's value, so it lists the cases in declared order.
constexpr const char* kNames[] = {
    "micMute",  "volumeDown", "volumeUp",   "dateTime", "keepAwake", "darkMode",
    "messages", "nextMeeting", "focus",     "cpuLoad",  "memory",    "network",
    "battery",  "driveSpace", "trash",      "wifi",     "localIP",   "uptime",
    "dayProgress", "publicIP", "worldClock", "countdown", "pomodoro", "weather",
};
// Checks the count against the last case, not the order: a case added after weather must replace
// it here, and two swapped names would still compile.
static_assert(std::size(kNames) == static_cast<std::size_t>(BandModule::weather) + 1);
constexpr EnumNames<BandModule, std::size(kNames)> names{kNames};

}  // namespace

const QList<BandModule>& allCases()
{
    return names.all();
}

QString rawValue(BandModule module)
{
    return names.rawValue(module);
}

std::optional<BandModule> fromRawValue(const QString& raw)
{
    return names.fromRawValue(raw);
}

}  // namespace BandModules

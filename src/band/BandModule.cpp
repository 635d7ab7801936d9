#include "band/BandModule.h"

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
static_assert(std::size(kNames) == static_cast<std::size_t>(BandModule::weather) + 1);

}  // namespace

const QList<BandModule>& allCases()
{
    static const QList<BandModule> cases = [] {
        QList<BandModule> list;
        for (std::size_t i = 0; i < std::size(kNames); ++i)
            list.append(static_cast<BandModule>(i));
        return list;
    }();
    return cases;
}

QString rawValue(BandModule module)
{
    return QString::fromLatin1(kNames[static_cast<std::size_t>(module)]);
}

std::optional<BandModule> fromRawValue(const QString& raw)
{
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        if (raw == QLatin1String(kNames[i]))
            return static_cast<BandModule>(i);
    }
    return std::nullopt;
}

}  // namespace BandModules

/*
 * Describes the band's modules through two constant tables indexed by the enumeration's value, and
 * picks the ones a compact band shows. Stored names and JSON go through the name table, while
 * title, symbol and width come from entry(). The static assertions tie the lengths of the tables
 * to the enumeration but cannot notice rows in the wrong order.
 */
#include "model/BandModule.h"
#include "model/EnumNames.h"

#include <iterator>

namespace BandModules {
namespace {

struct Entry {
    const char* title;
    const char* symbol;
    int units;
};

// Indexed by the enumeration's value, so both tables list the cases in declared order.
constexpr const char* kNames[] = {
    "micMute",  "volumeDown", "volumeUp",   "dateTime", "keepAwake", "darkMode",
    "messages", "nextMeeting", "focus",     "cpuLoad",  "memory",    "network",
    "battery",  "driveSpace", "trash",      "wifi",     "localIP",   "uptime",
    "dayProgress", "publicIP", "worldClock", "countdown", "pomodoro", "weather",
};
// The last case has value 23, so 24 names are required. A case added after weather must take its
// place in this check.
static_assert(std::size(kNames) == static_cast<std::size_t>(BandModule::weather) + 1);
constexpr EnumNames<BandModule, std::size(kNames)> names{kNames};

// Titles need not resemble stored names: focus, value 8, reads "Do Not Disturb", and pomodoro,
// value 22, reads "Focus Timer". Changing a title leaves stored data alone, changing a name does
// not.
constexpr Entry kEntries[] = {
    {"Mic Mute", "mic.slash", 1},
    {"Volume Down", "speaker.minus", 1},
    {"Volume Up", "speaker.plus", 1},
    {"Date & Time", "calendar.badge.clock", 2},
    {"Keep Awake", "cup.and.saucer", 1},
    {"Dark Mode", "moon", 1},
    {"Messages", "message", 1},
    {"Next Meeting", "video", 3},
    {"Do Not Disturb", "moon", 1},
    {"CPU Load", "cpu", 1},
    {"Memory", "memorychip", 1},
    {"Network", "arrow.up.arrow.down", 2},
    {"Battery", "battery.100", 1},
    {"Free Space", "internaldrive", 2},
    {"Trash", "trash", 1},
    {"Wi-Fi", "wifi", 2},
    {"Local IP", "network", 2},
    {"Uptime", "clock.arrow.circlepath", 2},
    {"Day Progress", "chart.bar.fill", 2},
    {"Public IP", "globe", 2},
    {"World Clock", "clock", 2},
    {"Countdown", "hourglass", 2},
    {"Focus Timer", "timer", 2},
    {"Weather", "cloud.sun", 2},
};
static_assert(std::size(kEntries) == std::size(kNames));

// The index is not checked, so the module must be one of the declared cases.
const Entry& entry(BandModule module)
{
    return kEntries[static_cast<std::size_t>(module)];
}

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

QString title(BandModule module)
{
    return QString::fromUtf8(entry(module).title);
}

QString symbol(BandModule module)
{
    return QString::fromLatin1(entry(module).symbol);
}

int units(BandModule module)
{
    return entry(module).units;
}

int maxUnits(BandModule module)
{
    return 2 * units(module);
}

QJsonValue toJson(BandModule module)
{
    return QJsonValue(rawValue(module));
}

std::optional<BandModule> fromJson(const QJsonValue& value)
{
    // Numbers, null, objects and an absent value all read as no module, just as an unknown name
    // does.
    if (!value.isString())
        return std::nullopt;
    return fromRawValue(value.toString());
}

bool isCompactButton(BandModule module)
{
    switch (module) {
    case BandModule::micMute:
    case BandModule::volumeDown:
    case BandModule::volumeUp:
    case BandModule::keepAwake:
    case BandModule::darkMode:
    case BandModule::messages:
    case BandModule::focus:
    case BandModule::trash:
        return true;
    // A newly added case lands here and stays out of the compact buttons until it is listed above.
    default:
        return false;
    }
}

// The next meeting does not use up a button place. With room for 2 buttons, micMute, weather,
// trash, nextMeeting, focus gives micMute, trash, nextMeeting: weather is no button and focus
// comes too late.
QList<BandModule> compactShown(const QList<BandModule>& modules, int maxButtons, bool showBand)
{
    QList<BandModule> shown;
    if (!showBand)
        return shown;
    int buttons = 0;
    for (BandModule module : modules) {
        if (module == BandModule::nextMeeting) {
            shown.append(module);
        } else if (isCompactButton(module) && buttons < maxButtons) {
            shown.append(module);
            ++buttons;
        }
    }
    return shown;
}

}  // namespace BandModules

/*
 * Maps SystemAction values to their stored names and displayed titles through two tables laid out
 * in the enum's order, with EnumNames doing the name lookups both ways.
 */
#include "model/SystemAction.h"

#include "model/EnumNames.h"

#include <iterator>

namespace SystemActions {
namespace {

// TileJson writes these names into encoded tiles, so renaming one makes existing data fail to
// decode.
constexpr const char* kRaw[] = {
    "volumeUp", "volumeDown", "muteToggle", "darkModeToggle", "lockScreen",
    "sleep",    "snapLeft",   "snapRight",  "snapFull",       "snapCentre",
};
// Indexed by enum value in title(), so order matters: snapLeft is 6 and takes the seventh entry.
constexpr const char* kTitles[] = {
    "Volume Up",   "Volume Down",      "Mute Toggle",       "Toggle Dark Mode", "Lock Screen",
    "Sleep",       "Snap Window Left", "Snap Window Right", "Fill Screen",      "Centre Window",
};
// snapCentre is 9, so ten names are required.
static_assert(std::size(kRaw) == static_cast<std::size_t>(SystemAction::snapCentre) + 1);
static_assert(std::size(kTitles) == std::size(kRaw));
constexpr EnumNames<SystemAction, std::size(kRaw)> names{kRaw};

}  // namespace

const QList<SystemAction>& allCases()
{
    return names.all();
}

QString rawValue(SystemAction action)
{
    return names.rawValue(action);
}

std::optional<SystemAction> fromRawValue(const QString& raw)
{
    return names.fromRawValue(raw);
}

QString title(SystemAction action)
{
    return QString::fromLatin1(kTitles[static_cast<std::size_t>(action)]);
}

}  // namespace SystemActions

#include "model/SystemAction.h"

namespace SystemActions {
namespace {

struct Entry {
    SystemAction action;
    const char* raw;
    const char* title;
};

constexpr Entry kEntries[] = {
    {SystemAction::volumeUp, "volumeUp", "Volume Up"},
    {SystemAction::volumeDown, "volumeDown", "Volume Down"},
    {SystemAction::muteToggle, "muteToggle", "Mute Toggle"},
    {SystemAction::darkModeToggle, "darkModeToggle", "Toggle Dark Mode"},
    {SystemAction::lockScreen, "lockScreen", "Lock Screen"},
    {SystemAction::sleep, "sleep", "Sleep"},
    {SystemAction::snapLeft, "snapLeft", "Snap Window Left"},
    {SystemAction::snapRight, "snapRight", "Snap Window Right"},
    {SystemAction::snapFull, "snapFull", "Fill Screen"},
    {SystemAction::snapCentre, "snapCentre", "Centre Window"},
};

const Entry& entry(SystemAction action)
{
    return kEntries[static_cast<int>(action)];
}

}  // namespace

const QList<SystemAction>& allCases()
{
    static const QList<SystemAction> cases = [] {
        QList<SystemAction> list;
        for (const Entry& e : kEntries)
            list.append(e.action);
        return list;
    }();
    return cases;
}

QString rawValue(SystemAction action)
{
    return QString::fromLatin1(entry(action).raw);
}

std::optional<SystemAction> fromRawValue(const QString& raw)
{
    for (const Entry& e : kEntries) {
        if (raw == QLatin1String(e.raw))
            return e.action;
    }
    return std::nullopt;
}

QString title(SystemAction action)
{
    return QString::fromLatin1(entry(action).title);
}

}  // namespace SystemActions

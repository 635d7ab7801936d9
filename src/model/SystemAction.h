#pragma once

#include <QList>
#include <QString>
#include <optional>

// One of the ten fixed things a tile can tell the computer to do.
enum class SystemAction {
    volumeUp,
    volumeDown,
    muteToggle,
    darkModeToggle,
    lockScreen,
    sleep,
    snapLeft,
    snapRight,
    snapFull,
    snapCentre,
};

namespace SystemActions {
// The ten cases in declared order.
const QList<SystemAction>& allCases();
// The stored name: the case name.
QString rawValue(SystemAction action);
// The case whose name equals `raw` exactly, else nothing.
std::optional<SystemAction> fromRawValue(const QString& raw);
QString title(SystemAction action);
}  // namespace SystemActions

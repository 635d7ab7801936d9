/*
 * The starter tiles come from the desktop's favorite applications, in their order, without this
 * application itself and without repeats. Separately, a flag in the user defaults records whether
 * the starter hint is still pending.
 */
#include "model/StarterPage.h"

#include "platform/FavoriteApps.h"
#include "platform/Services.h"
#include "platform/UserDefaults.h"

#include <QGuiApplication>
#include <QSet>

namespace {

bool isOwnEntry(const QString& desktopId)
{
    if (desktopId == QLatin1String("pallavoro.desktop"))
        return true;
    const QString declared = QGuiApplication::desktopFileName();
    // An empty name would otherwise match an entry with an empty id.
    if (declared.isEmpty())
        return false;
    // The declared name may come without its suffix, so both spellings are compared.
    return desktopId == declared || desktopId == declared + QStringLiteral(".desktop");
}

}  // namespace

namespace StarterDeck {

QList<Tile> tiles(int limit)
{
    QList<Tile> result;
    if (limit <= 0)
        return result;
    QSet<QString> used;
    const auto favorites = platform::service<platform::FavoriteApps>().favorites();
    for (const auto& app : favorites) {
        // Skipped favorites do not count towards the limit.
        if (result.size() >= limit)
            break;
        if (app.path.isEmpty() || isOwnEntry(app.desktopId))
            continue;
        if (used.contains(app.path))
            continue;
        used.insert(app.path);
        result.append(Tile(QString(), TileIcon::automatic(), TileAction::launchApp(app.path)));
    }
    return result;
}

}  // namespace StarterDeck

namespace StarterHint {

QString pendingKey()
{
    return QStringLiteral("starterHintPending");
}

void dismiss()
{
    auto& defaults = platform::userDefaults();
    // Writing just when the flag is true leaves a missing key missing and makes repeated calls
    // harmless.
    if (defaults.value(pendingKey()).toBool())
        defaults.setValue(pendingKey(), false);
}

}  // namespace StarterHint

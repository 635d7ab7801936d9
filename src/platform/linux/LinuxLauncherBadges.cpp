/*
 * Gathers the counts that applications announce on the session bus, keyed by application id. The
 * constructor subscribes, and update() merges each announcement into the stored entry and signals
 * only a real change. Without a session bus the table stays empty.
 */
#include "platform/linux/LinuxLauncherBadges.h"

#include <QDBusConnection>

namespace platform {
namespace {

const QString launcherInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
const QString applicationScheme = QStringLiteral("application://");

}  // namespace

LinuxLauncherBadges::LinuxLauncherBadges()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The empty service and path match any sender and any object.
    bus.connect(QString(), QString(), launcherInterface, QStringLiteral("Update"), this,
                SLOT(update(QString, QVariantMap)));
}

void LinuxLauncherBadges::update(const QString& appUri, const QVariantMap& properties)
{
    QString id = appUri;
    if (id.startsWith(applicationScheme))
        id = id.mid(applicationScheme.size());
    if (id.isEmpty() || id.contains(QLatin1Char('/')))
        return;
    LauncherEntry entry = entries_.value(id);
    // A missing key keeps the former value, while a count that is not a number clears it.
    if (const auto count = properties.constFind(QStringLiteral("count")); count != properties.constEnd()) {
        bool ok = false;
        const qint64 value = count->toLongLong(&ok);
        entry.count = ok ? std::optional(value) : std::nullopt;
    }
    if (const auto visible = properties.constFind(QStringLiteral("count-visible")); visible != properties.constEnd())
        entry.countVisible = visible->toBool();
    // The contains() test lets a first announcement through even when it equals a default entry.
    if (entries_.contains(id) && entries_.value(id) == entry)
        return;
    entries_.insert(id, entry);
    emit entriesChanged();
}

std::unique_ptr<LauncherBadges> LauncherBadges::createDefault()
{
    return std::make_unique<LinuxLauncherBadges>();
}

}  // namespace platform

#include "deck/DockBadges.h"

#include "model/DeckSettings.h"
#include "platform/LauncherBadges.h"
#include "platform/Services.h"

#include <QDir>
#include <QFileInfo>

namespace DockBadgeParse {

QString key(const QString& path)
{
    QString clean = QDir::cleanPath(path);
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    return QFileInfo(clean).fileName();
}

QHash<QString, QString> counts(const QList<Item>& items)
{
    QHash<QString, QString> out;
    for (const Item& item : items) {
        if (!item.key || item.key->isEmpty() || !item.label)
            continue;
        const QString trimmed = item.label->trimmed();
        if (trimmed.isEmpty())
            continue;
        out.insert(*item.key, shown(trimmed));
    }
    return out;
}

QString shown(const QString& label)
{
    static const QString separators = QStringLiteral(",. '\u00A0\u202F");
    QString digits;
    for (const QChar c : label) {
        if (!separators.contains(c))
            digits.append(c);
    }
    const bool numeric = !digits.isEmpty()
                         && std::all_of(digits.begin(), digits.end(),
                                        [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    if (numeric) {
        bool ok = false;
        const qulonglong number = digits.toULongLong(&ok);
        return !ok || number > 999 ? QStringLiteral("999+") : label;
    }
    if (TileText::characterCount(label) < 5)
        return label;
    return TileText::leftCharacters(label, 3) + QStringLiteral("…");
}

}  // namespace DockBadgeParse

DockBadges& DockBadges::shared()
{
    static DockBadges* badges = new DockBadges;
    return *badges;
}

void DockBadges::start()
{
    if (started_)
        return;
    started_ = true;
    connect(&DeckSettings::shared(), &DeckSettings::showUnreadBadgesChanged, this, &DockBadges::reconsider,
            Qt::QueuedConnection);
    connect(&platform::service<platform::LauncherBadges>(), &platform::LauncherBadges::entriesChanged, this,
            &DockBadges::reconsider);
    reconsider();
}

void DockBadges::reconsider()
{
    if (!DeckSettings::shared().showUnreadBadges()) {
        if (!counts_.isEmpty())
            setCounts({});
        return;
    }
    QList<DockBadgeParse::Item> items;
    const auto entries = platform::service<platform::LauncherBadges>().entries();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        // A hidden or zero count shows no badge, as on the desktop's own launcher.
        std::optional<QString> label;
        if (it->countVisible && it->count && *it->count > 0)
            label = QString::number(*it->count);
        items.append({it.key(), label});
    }
    const auto fresh = DockBadgeParse::counts(items);
    if (fresh != counts_)
        setCounts(fresh);
}

std::optional<QString> DockBadges::badge(const std::optional<TileAction>& action) const
{
    if (counts_.isEmpty() || !action || action->kind != TileAction::Kind::launchApp)
        return std::nullopt;
    const auto it = counts_.constFind(DockBadgeParse::key(action->path));
    if (it == counts_.constEnd())
        return std::nullopt;
    return *it;
}

void DockBadges::setCounts(const QHash<QString, QString>& counts)
{
    counts_ = counts;
    emit countsChanged();
}

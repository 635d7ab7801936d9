/*
 * Deletes unreferenced icon files in two separable steps. plan() gathers the icon names used by
 * the live pages, the tiles file and the backups, then lists the icons folder and keeps the paths
 * that are old enough and unclaimed; it gives up as soon as one source cannot be read. remove()
 * takes such a list and looks at each file's time again, and unusedBy() can thin the list in
 * between against newer pages.
 */
#include "deck/IconCleanup.h"

#include "model/DeckFormat.h"
#include "model/TileStore.h"
#include "model/TileWalk.h"
#include "platform/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace IconCleanup {
namespace {

constexpr qint64 minimumAgeMs = 604800LL * 1000;
constexpr qint64 freshMs = 60'000;

// Tile names and file names are compared composed and in lower case, so "É.PNG" written as E plus
// a combining accent matches "é.png". A false match merely keeps a file; a missed one could delete
// an icon in use.
QString normalForm(const QString& name)
{
    return name.normalized(QString::NormalizationForm_C).toLower();
}

QSet<QString> names(const Pages& pages)
{
    QSet<QString> out;
    for (const Tile& tile : TileWalk::allTiles(pages)) {
        if (tile.icon.kind == TileIcon::Kind::custom)
            out.insert(normalForm(tile.icon.fileName));
    }
    return out;
}

// A folder that exists and can be opened for listing.
bool listable(const QFileInfo& info)
{
    return info.isDir() && info.isReadable() && info.isExecutable();
}

QFileInfoList listAll(const QString& path)
{
    return QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                    QDir::Name);
}

}  // namespace

QString holdFile()
{
    return TileStore::iconCleanupHoldFile();
}

void holdIfIconsRemain()
{
    TileStore::holdIconCleanupIfIconsRemain();
}

std::optional<Plan> plan(const Pages& liveLayout, const QDateTime& now)
{
    if (QFileInfo::exists(TileStore::unreadableCopyFile()) || QFileInfo::exists(holdFile()))
        return std::nullopt;

    QStringList layoutFiles{TileStore::tilesFile()};
    const QFileInfo backups(TileStore::backupsDir());
    if (backups.exists()) {
        // A missing backups folder adds no names, but one that cannot be opened ends the plan,
        // since its listing would come back empty and look like no backups.
        if (!listable(backups))
            return std::nullopt;
        for (const QFileInfo& entry : listAll(backups.absoluteFilePath())) {
            if (entry.suffix().toLower() == QLatin1String("json") && !entry.fileName().startsWith(QLatin1String("._")))
                layoutFiles.append(entry.absoluteFilePath());
        }
    }

    QSet<QString> protectedNames = names(liveLayout);
    for (const QString& path : layoutFiles) {
        if (!QFileInfo::exists(path))
            continue;
        const platform::FileRead read = platform::readRegularFile(path);
        if (!read.ok())
            return std::nullopt;
        const auto contents = DeckFormat::readTilesFile(read.bytes);
        if (!contents)
            return std::nullopt;
        protectedNames.unite(names(contents->pages));
    }

    const QFileInfo iconsInfo(TileStore::iconsDir());
    if (!listable(iconsInfo))
        return std::nullopt;
    const QFileInfoList entries = listAll(iconsInfo.absoluteFilePath());

    // A tile may name a link while the picture itself has another name, so link targets are kept
    // as well. A broken link has an empty canonical path and protects nothing.
    QSet<QString> linkTargets;
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink()) {
            const QString target = entry.canonicalFilePath();
            if (!target.isEmpty())
                linkTargets.insert(target);
        }
    }

    Plan result;
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !entry.isFile())
            continue;
        if (protectedNames.contains(normalForm(entry.fileName())))
            continue;
        if (linkTargets.contains(entry.canonicalFilePath()))
            continue;
        const QDateTime modified = entry.lastModified();
        if (!modified.isValid())
            continue;
        // A modification time in the future gives a negative age, so that file stays.
        if (modified.msecsTo(now) >= minimumAgeMs)
            result.files.append(entry.absoluteFilePath());
    }
    return result;
}

QStringList unusedBy(const QStringList& files, const Pages& livePages)
{
    const QSet<QString> used = names(livePages);
    QStringList out;
    for (const QString& path : files) {
        if (!used.contains(normalForm(QFileInfo(path).fileName())))
            out.append(path);
    }
    return out;
}

// A file that vanished after planning has no valid time and is skipped without being counted.
int remove(const QStringList& files, const QDateTime& now)
{
    int removed = 0;
    for (const QString& path : files) {
        const QDateTime modified = QFileInfo(path).lastModified();
        if (!modified.isValid() || modified.msecsTo(now) < freshMs)
            continue;
        if (QFile::remove(path))
            ++removed;
    }
    return removed;
}

int run(const Pages& liveLayout)
{
    const auto planned = plan(liveLayout, QDateTime::currentDateTime());
    if (!planned)
        return 0;
    return remove(planned->files, QDateTime::currentDateTime());
}

}  // namespace IconCleanup

// The deck on disk: the start sequence, the debounced save and the rolling backups.
// Files are replaced atomically, so a crash or power loss mid-write leaves the old file or
// the new one, never a torn one.
#include "model/TileStore.h"

#include "model/DeckFormat.h"
#include "model/StarterPage.h"
#include "platform/DataFolder.h"
#include "platform/FileAccess.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>

namespace {

const auto stampPattern = QStringLiteral("yyyyMMdd-HHmmss");
constexpr int stampLength = 15;
constexpr int backupsKept = 10;
constexpr int autoSaveDelayMs = 400;

QString backupPrefix()
{
    return QStringLiteral("tiles-");
}

QString currentStamp()
{
    return QDateTime::currentDateTime().toString(stampPattern);
}

using platform::FileRead;

// Writes a file of the deck's; a failure leaves the old file and logs one line naming `what`.
bool writeAtomically(const QString& path, const QByteArray& bytes, const QString& what,
                     std::optional<QFileDevice::Permissions> permissions = std::nullopt)
{
    QString error;
    if (platform::writeFileAtomically(path, bytes, permissions, &error))
        return true;
    logLine(QStringLiteral("could not write ") + what + QStringLiteral(" (") + error + QStringLiteral(")"));
    return false;
}

// A tiles file that is there but could not be read is never saved over: it may be the
// user's whole deck behind a permission or a failing disk. Logged once until it reads again.
bool unreadableLogged = false;

bool isUnreadable(const FileRead& read)
{
    bool& logged = unreadableLogged;
    if (read.status != FileRead::Status::unreadable) {
        logged = false;
        return false;
    }
    if (!logged) {
        logged = true;
        logLine(QStringLiteral("the tiles file could not be read (") + read.reason
                + QStringLiteral("); it is left as it is and the deck is not saved over it"));
    }
    return true;
}

// A backup name: "tiles-" + stamp + ".json", or, for an explicit backup that found its
// second taken, "tiles-" + stamp + "-" + n + ".json" with n from 2 up.
struct BackupName {
    QDateTime date;
    int sequence = 1;
};

std::optional<BackupName> parseBackupName(const QString& name)
{
    if (!name.startsWith(backupPrefix()) || !name.endsWith(QLatin1String(".json")))
        return std::nullopt;
    const QString middle = name.mid(backupPrefix().size(), name.size() - backupPrefix().size() - 5);
    if (middle.size() < stampLength)
        return std::nullopt;
    BackupName parsed;
    const QString rest = middle.mid(stampLength);
    if (!rest.isEmpty()) {
        static const QRegularExpression suffix(QStringLiteral("^-([2-9]|[1-9][0-9]+)$"));
        const auto match = suffix.match(rest);
        if (!match.hasMatch())
            return std::nullopt;
        bool ok = false;
        parsed.sequence = match.captured(1).toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    parsed.date = QDateTime::fromString(middle.left(stampLength), stampPattern);
    if (!parsed.date.isValid())
        return std::nullopt;
    return parsed;
}

// Name order is time order; a suffixed name sorts after its plain stamp and by its number.
QString pruneSortKey(const QString& name)
{
    const auto parsed = parseBackupName(name);
    if (!parsed || parsed->sequence == 1)
        return name;
    return name.left(backupPrefix().size() + stampLength) + QStringLiteral(".json~")
           + QStringLiteral("%1").arg(parsed->sequence, 10, 10, QLatin1Char('0'));
}

QFileInfoList backupFolderEntries()
{
    const QDir dir(TileStore::backupsDir());
    if (!dir.exists())
        return {};
    return dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

QString TileStore::supportDir()
{
    return platform::dataFolderPath();
}

QString TileStore::iconsDir()
{
    return supportDir() + QStringLiteral("/Icons");
}

QString TileStore::backupsDir()
{
    return supportDir() + QStringLiteral("/Backups");
}

QString TileStore::tilesFile()
{
    return supportDir() + QStringLiteral("/tiles.json");
}

QString TileStore::unreadableCopyFile()
{
    return supportDir() + QStringLiteral("/tiles.unreadable.json");
}

QString TileStore::copyBeforeFormat2File()
{
    return backupsDir() + QStringLiteral("/tiles-before-format2.json");
}

void TileStore::start()
{
    currentPage_ = 0;
    pageDirection_ = 1;
    iconRefreshTick_ = 0;
    loadedFromDisk_ = false;
    changeIsAutomatic_ = false;

    QDir().mkpath(iconsDir());

    Pages pages;
    PageNames names;
    bool saveAtOnce = false;

    const FileRead read = platform::readRegularFile(tilesFile());
    const auto contents = read.ok() ? DeckFormat::readTilesFile(read.bytes) : std::nullopt;
    if (contents) {
        loadedFromDisk_ = true;
        pages = contents->pages;
        names = contents->names;
        saveAtOnce = contents->wasFlat;
    } else {
        if (read.ok()) {
            QFile::remove(unreadableCopyFile());
            if (writeAtomically(unreadableCopyFile(), read.bytes, QStringLiteral("a copy of the unreadable tiles file"),
                                read.permissions))
                logLine(QStringLiteral("the tiles file could not be read; it was kept as ")
                        + QFileInfo(unreadableCopyFile()).fileName());
        } else if (read.status == FileRead::Status::unreadable) {
            // Logs, and keeps every later save off the file.
            unreadableLogged = false;
            isUnreadable(read);
        }
        holdIconCleanupIfIconsRemain();
        if (read.status == FileRead::Status::missing && availableBackups().isEmpty()) {
            const QList<Tile> starter = StarterDeck::tiles(slotsPerPage());
            if (!starter.isEmpty()) {
                platform::userDefaults().setValue(StarterHint::pendingKey(), true);
                pages = {starter};
                saveAtOnce = true;
            }
        }
    }

    if (pages.isEmpty())
        pages = {Page()};
    for (Page& page : pages)
        page = padded(page);

    pages_ = pages;
    pageNames_ = DeckFormat::normalizedNames(names, int(pages_.size()));

    if (saveAtOnce)
        save(pages_, pageNames_);

    installAutoSave();
}

void TileStore::installAutoSave()
{
    autoSave_ = new QTimer(this);
    autoSave_->setSingleShot(true);
    autoSave_->setInterval(autoSaveDelayMs);
    connect(autoSave_, &QTimer::timeout, this, [this] { save(pages_, pageNames_); });
    connect(this, &TileStore::pagesChanged, autoSave_, qOverload<>(&QTimer::start));
    connect(this, &TileStore::pageNamesChanged, autoSave_, qOverload<>(&QTimer::start));
    // An edit made just before quitting would otherwise never reach the disk.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &TileStore::flushPendingSave);
}

void TileStore::flushPendingSave()
{
    if (!autoSave_ || !autoSave_->isActive())
        return;
    autoSave_->stop();
    save(pages_, pageNames_);
}

void TileStore::save(const Pages& pages, const PageNames& names)
{
    // The file as it is now, read once: the check, the copy before format 2 and the backup.
    const FileRead current = platform::readRegularFile(tilesFile());
    if (isUnreadable(current))
        return;
    const QByteArray bytes = DeckFormat::tilesFileData(pages, names);
    if (bytes.isEmpty()) {
        logLine(QStringLiteral("the deck is too large or nested too deeply to be read back; the tiles file was kept as it was"));
        return;
    }
    if (current.ok()) {
        if (DeckFormat::requiredFormat(pages, names) == 2)
            keepCopyBeforeFormat2(current);
        backupExisting(current);
    }
    writeAtomically(tilesFile(), bytes, QStringLiteral("the tiles file"));
}

void TileStore::keepCopyBeforeFormat2(const FileRead& read)
{
    const QString copy = copyBeforeFormat2File();
    if (QFileInfo::exists(copy))
        return;
    const QByteArray& bytes = read.bytes;
    // Only the bare array of pages is format 1: not an object (format 2, told apart by its
    // first character without decoding the deck on every save), not a single flat page.
    const auto first = std::find_if(bytes.cbegin(), bytes.cend(), [](char c) { return !std::isspace(uchar(c)); });
    if (first == bytes.cend() || *first != '[')
        return;
    const auto contents = DeckFormat::readTilesFile(bytes);
    if (!contents || contents->wasFlat)
        return;
    QDir().mkpath(backupsDir());
    if (!QFileInfo::exists(copy))
        writeAtomically(copy, bytes, QStringLiteral("the copy of the tiles file before format 2"), read.permissions);
}

void TileStore::backupExisting(const FileRead& read)
{
    QDir().mkpath(backupsDir());
    const QString target = backupsDir() + QLatin1Char('/') + backupPrefix() + currentStamp() + QStringLiteral(".json");
    // At most one automatic backup per second: the first save of the second keeps the file
    // as it was before the burst.
    if (!QFileInfo::exists(target)) {
        QString error;
        if (!platform::writeFileAtomically(target, read.bytes, read.permissions, &error))
            logLine(QStringLiteral("could not write a backup of the tiles file (") + error
                    + QStringLiteral("); the deck is saved without it"));
    }
    pruneBackups();
}

void TileStore::pruneBackups()
{
    const QDir dir(backupsDir());
    if (!dir.exists())
        return;
    QStringList backups;
    QStringList damagedCopies;
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (name.startsWith(backupPrefix()) && name != QLatin1String("tiles-before-format2.json"))
            backups.append(name);
        else if (name.startsWith(damagedDeckCopyPrefix()))
            damagedCopies.append(name);
    }
    // Each kind keeps its own ten: a run of damaged files never pushes out a layout.
    const auto keepNewest = [&dir](QStringList& names, const auto& sortKey) {
        if (names.size() <= backupsKept)
            return;
        std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return sortKey(a) < sortKey(b); });
        for (qsizetype i = 0; i < names.size() - backupsKept; ++i)
            QFile::remove(dir.filePath(names.at(i)));
    };
    keepNewest(backups, pruneSortKey);
    // Damaged copies are named prefix + stamp + "-" + digest: name order is time order.
    keepNewest(damagedCopies, [](const QString& name) { return name; });
}

QList<TileStore::BackupEntry> TileStore::availableBackups()
{
    struct Found {
        BackupEntry entry;
        int sequence;
    };
    QList<Found> found;
    for (const QFileInfo& info : backupFolderEntries()) {
        if (const auto parsed = parseBackupName(info.fileName()))
            found.append({{info.absoluteFilePath(), parsed->date}, parsed->sequence});
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.entry.date != b.entry.date)
            return a.entry.date > b.entry.date;
        return a.sequence > b.sequence;
    });
    QList<BackupEntry> out;
    out.reserve(found.size());
    for (const Found& f : found)
        out.append(f.entry);
    return out;
}

void TileStore::saveBackup(const Pages& pages, const PageNames& names)
{
    QDir().mkpath(backupsDir());
    const QByteArray bytes = DeckFormat::tilesFileData(pages, names);
    if (bytes.isEmpty()) {
        logLine(QStringLiteral("the deck is too large or nested too deeply to be read back; no backup was written"));
        return;
    }
    // An explicit backup is the safety copy taken before the deck is replaced: it must land
    // even when an automatic backup already took this second's name.
    const QString base = backupsDir() + QLatin1Char('/') + backupPrefix() + currentStamp();
    QString target = base + QStringLiteral(".json");
    for (int n = 2; QFileInfo::exists(target) && n < 10000; ++n)
        target = base + QLatin1Char('-') + QString::number(n) + QStringLiteral(".json");
    // The backup holds what the tiles file holds, and is kept as private as it.
    const FileRead current = platform::readRegularFile(tilesFile());
    const auto permissions = current.ok() ? std::optional(current.permissions) : std::nullopt;
    if (QFileInfo::exists(target))
        logLine(QStringLiteral("could not write a backup of the deck (no free name)"));
    else
        writeAtomically(target, bytes, QStringLiteral("a backup of the deck"), permissions);
    pruneBackups();
}

QString TileStore::iconCleanupHoldFile()
{
    return supportDir() + QStringLiteral("/icon-cleanup-hold");
}

void TileStore::holdIconCleanupIfIconsRemain()
{
    const QDir icons(iconsDir());
    const bool hasEntries =
        icons.exists() && !icons.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty();
    if (!hasEntries || QFileInfo::exists(iconCleanupHoldFile()))
        return;
    QFile hold(iconCleanupHoldFile());
    if (hold.open(QIODevice::WriteOnly))
        hold.close();
}

#pragma once

#include "model/Tile.h"
#include "platform/FileAccess.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <optional>

// The deck file: one JSON document holding a whole deck (pages, page names, grid and the bytes
// of its custom icons), written by export and sync and read back by import and sync; and the
// steps between it and the live deck. Stateless.
namespace DeckTransfer {

struct DeckFile {
    int format = 1;
    QString app = QStringLiteral("Pallavoro");
    std::optional<QString> appVersion;
    QDateTime exportedAt;
    int gridColumns = 3;
    int gridRows = 3;
    Pages pages;
    std::optional<PageNames> pageNames;
    // File name to the icon's bytes. A decoded file holds only the names its tiles use.
    QMap<QString, QByteArray> icons;
    std::optional<qint64> revision;
    std::optional<QString> sourceDevice;
    std::optional<QString> sourceName;
};

enum class TransferError { unreadable, newerFormat, empty };
QString description(TransferError error);

// Bounds on what a file may hold; past one the file is unreadable. The deck's structure is
// bounded by DeckBounds, as in the tiles file, so every deck the store can hold travels. Reading
// a file costs about three times its size at once (its bytes, the parsed document, the icons'
// bytes), which keeps the whole file small.
inline constexpr qint64 maxFileBytes = 48LL * 1024 * 1024;
inline constexpr qint64 maxLayoutBytes = platform::maxStoredFileBytes;

// Icon limits.
inline constexpr qint64 maxIconBytes = 20'000'000;
inline constexpr int maxFrames = 64;
inline constexpr qint64 maxFramePixels = 120'000'000;
inline constexpr int largestKeptSide = 2048;
inline constexpr int largestReencodedSide = 1024;
inline constexpr int maxPlainBaseLength = 80;

// Compact JSON, keys sorted, absent optionals left out, dates in UTC whole seconds with "Z".
QByteArray encode(const DeckFile& file);
// Nothing on failure, with the reason in `error`: newerFormat for a format above 2 (nothing
// else looked at), unreadable for everything else.
std::optional<DeckFile> decode(const QByteArray& bytes, TransferError* error = nullptr);
// Why `bytes`, the encoding of `file`, would be refused by `decode` for its size; empty when
// it would not. Writers check this so that they never leave a file no reader takes.
QString sizeProblem(const DeckFile& file, const QByteArray& bytes);

// What the import question tells about a file.
struct Prepared {
    DeckFile deck;
    int tileCount = 0;
    int pageCount = 0;
    int scriptTileCount = 0;
};

// Custom icon names the tiles use, folders included.
QSet<QString> customIconNames(const Pages& pages);
// Script actions in one action: a scene counts its steps through, at any depth.
int scriptCount(const std::optional<TileAction>& action);

// The deck with the bytes of its custom icons, as of now. Reads the icons folder only; any thread.
DeckFile snapshot(const Pages& pages, const PageNames& names, int gridColumns, int gridRows);
// Writes a snapshot of the live deck at `path` in one step. False with `error` filled on failure.
bool exportTo(const QString& path, QString* error = nullptr);
std::optional<Prepared> read(const QString& path, TransferError* error = nullptr);

struct VettedIcon {
    QByteArray bytes;
    QString extension;
};
// An image kept as sent, or reduced to a PNG; nothing when it is not one we take.
std::optional<VettedIcon> vet(const QByteArray& bytes);
bool isPlainFileName(const QString& name);
// The name the icon now has in the icons folder; nothing when no candidate could hold it.
std::optional<QString> storeIcon(const VettedIcon& icon, const QString& nameInFile);
// The file's pages with each custom icon pointing at its stored copy, or automatic. Icons are
// vetted in parallel on the global pool. Any thread.
Pages storeIcons(const DeckFile& file);
// Stores the icons, takes the grid when it is one we offer, replaces the live deck. True when
// the grid changed. Main thread.
bool apply(const DeckFile& file);
// apply's main-thread part, for pages that storeIcons already gave.
bool applyStored(const DeckFile& file, const Pages& storedPages);

}  // namespace DeckTransfer

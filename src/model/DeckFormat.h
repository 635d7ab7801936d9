#pragma once

#include "model/Tile.h"

#include <QByteArray>
#include <QString>
#include <optional>

struct TilesFileContents {
    Pages pages;
    PageNames names;
    // The file held one page in the old flat form (a bare array of tiles).
    bool wasFlat = false;
};

// The tiles file ("tiles.json") in its two formats, and the layout fingerprint.
// Stateless: safe on any thread.
namespace DeckFormat {

// 2 when any name entry is present (before normalising) or any top-level tile is a folder.
int requiredFormat(const Pages& pages, const PageNames& names);
// Exactly `count` entries: trimmed, cut to 40 characters, blanks absent.
PageNames normalizedNames(const PageNames& names, int count);
// Pretty-printed, sorted keys, in the format `requiredFormat` asks for. Empty when the deck is
// past DeckBounds: what is written must read back.
QByteArray tilesFileData(const Pages& pages, const PageNames& names);
// Tries format 1, the flat page, then format 2; nothing when the bytes are no tiles file or
// hold a deck past DeckBounds.
std::optional<TilesFileContents> readTilesFile(const QByteArray& bytes);
// 64 lower-case hexadecimal digits of SHA-256 over the compact, sorted layout record.
QString fingerprint(const Pages& pages, int columns, int rows, const PageNames& names);

}  // namespace DeckFormat

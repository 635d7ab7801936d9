#pragma once

#include "model/Tile.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>

// How large a deck may grow: the tiles file, the deck file and the store all hold to these, so
// every deck the store can hold is one both files read back, and no file can make the reader
// build more than the application can show. Stateless.
namespace DeckBounds {

inline constexpr int maxPages = 1'200;
inline constexpr int maxSlotsPerPage = 100;
inline constexpr int maxFolderChildren = 100;
// Steps of all the scenes in one top-level tile, counted through scenes within scenes.
inline constexpr int maxSceneSteps = 1'000;
// Folders and scenes within one another below a top-level tile.
inline constexpr int maxNesting = 16;
// Tiles at every level, empty slots and scene steps included; a page counts as at least
// `paddedSlots` slots, so padding a page to the grid never takes a deck past the bound.
inline constexpr int maxTiles = 16'000;
inline constexpr int paddedSlots = 12;

// The deepest JSON nesting and the most JSON values (containers, keys and values) a file of a
// deck within the bounds can have, and the widest array: checked on the raw text before it is
// parsed, since parsing itself costs several times the text.
inline constexpr int maxJsonDepth = 8 + 4 * (maxNesting + 1);
inline constexpr qint64 maxJsonValues = 40LL * maxTiles + 8LL * maxPages;
inline constexpr int maxJsonArray = maxPages > maxSceneSteps ? maxPages : maxSceneSteps;

struct TextShape {
    bool ok = false;
    // Bytes of the text of the top-level member asked for (its value, as written), 0 when absent.
    qint64 memberBytes = 0;
};
// Whether `bytes` stays within the JSON limits, told without building anything. Only a
// scan: the text need not be valid JSON for it to pass. `member` names a top-level member of
// an object whose size is measured.
TextShape scanText(const QByteArray& bytes, QLatin1StringView member = {});

// Counts a deck's structure page by page; false from the first bound passed on.
class Counter {
public:
    // A page as parsed: an array of tile values. Values that are not tiles count as slots.
    bool addPage(const QJsonArray& tiles);
    bool addPage(const Page& tiles);
    bool ok() const { return ok_; }

private:
    bool startPage(qsizetype slotCount);
    bool tile(const QJsonValue& value, int depth, int& steps);
    bool action(const QJsonValue& value, int depth, int& steps);
    bool tile(const Tile& tile, int depth, int& steps);
    bool action(const TileAction& action, int depth, int& steps);
    bool take(qsizetype count);

    int pages_ = 0;
    qint64 tiles_ = 0;
    bool ok_ = true;
};

bool fits(const Pages& pages);

}  // namespace DeckBounds

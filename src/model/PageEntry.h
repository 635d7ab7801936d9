#pragma once

#include "model/Tile.h"

#include <QList>
#include <QString>
#include <optional>

// One occupied slot as the list-like styles show it: where it stands, its name and, for the
// first nine top-level slots of a page, the hot key that runs it.
struct PageEntry {
    TileAddress address;
    QString name;
    std::optional<QString> shortcut;

    // (page × 1000 + index) × 1000 + (child + 1, or 0 without a child).
    qint64 id() const;

    // The occupied slots among the first `slotCount` slots of a page.
    static QList<PageEntry> entries(const Page& tiles, int page, int slotCount);
    // The occupied tiles among the first `slotCount` tiles of the folder at `folder` (its child unused).
    static QList<PageEntry> entriesOfFolder(const QList<Tile>& tiles, const TileAddress& folder, int slotCount);
    // The largest number of occupied slots among the first `slotCount` slots of any page; 0 without pages.
    static int fullest(const Pages& pages, int slotCount);

    friend bool operator==(const PageEntry& a, const PageEntry& b) = default;
};

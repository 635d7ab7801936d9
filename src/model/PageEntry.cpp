/*
 * Pages and folders are flattened into lists that skip empty slots, while each entry keeps the
 * real slot or child index in its address. Acting on an entry therefore reaches the right tile
 * even when gaps precede it.
 */
#include "model/PageEntry.h"

#include "model/KeyCombo.h"

namespace {

// The action is dereferenced, so callers skip empty tiles first.
QString entryName(const Tile& tile)
{
    return tile.label.isEmpty() ? tile.action->defaultLabel() : tile.label;
}

}  // namespace

qint64 PageEntry::id() const
{
    // Page 2, index 3 gives 2003000, and its child 0 gives 2003001; the added 1 keeps them apart.
    // Ids stay distinct while indexes are below 1000 and children below 999.
    const qint64 slot = qint64(address.page) * 1000 + address.index;
    return slot * 1000 + (address.child ? qint64(*address.child) + 1 : 0);
}

QList<PageEntry> PageEntry::entries(const Page& tiles, int page, int slotCount)
{
    QList<PageEntry> out;
    const qsizetype count = std::min<qsizetype>(std::max(slotCount, 0), tiles.size());
    for (int s = 0; s < count; ++s) {
        const Tile& tile = tiles.at(s);
        if (tile.isEmpty())
            continue;
        std::optional<QString> shortcut;
        // There are nine digit codes, so index 8 is the last. The key follows the slot, not the
        // list position: if slot 0 is empty, the first entry can show "Ctrl+Alt+2".
        if (s <= 8)
            shortcut = KeyCombo{KeyCombo::tileDigitKeyCodes().at(s), KeyCombo::control | KeyCombo::option}.display();
        out.append({TileAddress{page, s, std::nullopt}, entryName(tile), shortcut});
    }
    return out;
}

QList<PageEntry> PageEntry::entriesOfFolder(const QList<Tile>& tiles, const TileAddress& folder, int slotCount)
{
    QList<PageEntry> out;
    const qsizetype count = std::min<qsizetype>(std::max(slotCount, 0), tiles.size());
    for (int k = 0; k < count; ++k) {
        const Tile& tile = tiles.at(k);
        if (tile.isEmpty())
            continue;
        out.append({TileAddress{folder.page, folder.index, k}, entryName(tile), std::nullopt});
    }
    return out;
}

int PageEntry::fullest(const Pages& pages, int slotCount)
{
    int best = 0;
    for (const Page& page : pages) {
        const qsizetype count = std::min<qsizetype>(std::max(slotCount, 0), page.size());
        int occupied = 0;
        for (int s = 0; s < count; ++s) {
            if (!page.at(s).isEmpty())
                ++occupied;
        }
        best = std::max(best, occupied);
    }
    return best;
}

/*
 * Each edit here runs its refusals first, on addresses that may be stale or out of range, and
 * writes to the deck after the last of them. A folder's contents are changed through a local tile
 * that is then stored back into its slot. Vacated slots are refilled with an empty tile rather
 * than removed, so the other top-level addresses stay valid.
 */
#include "model/FolderOps.h"

namespace FolderOps {
namespace {

// The page is tested before `pages.at(page)` is reached, since `at` requires a valid index.
bool inRange(const Pages& pages, int page, int index)
{
    return page >= 0 && page < pages.size() && index >= 0 && index < pages.at(page).size();
}

}  // namespace

bool moveIntoFolder(Pages& pages, const TileAddress& from, const TileAddress& folder, int capacity)
{
    if (from.page == folder.page && from.index == folder.index)
        return false;
    if (from.child || folder.child)
        return false;
    if (!inRange(pages, from.page, from.index))
        return false;
    const Tile moving = pages.at(from.page).at(from.index);
    if (moving.isEmpty() || moving.isFolder())
        return false;
    if (!inRange(pages, folder.page, folder.index))
        return false;
    Tile target = pages.at(folder.page).at(folder.index);
    // With a capacity of 9, a folder holding 8 tiles takes one more and a folder holding 9
    // refuses.
    if (!target.isFolder() || target.action->tiles.size() >= capacity)
        return false;

    target.action->tiles.append(moving);
    pages[folder.page][folder.index] = target;
    pages[from.page][from.index] = Tile();
    return true;
}

// A slot is compared before its children, and empty tiles are compared too, so the id of an empty
// slot also yields an address.
std::optional<TileAddress> address(const QUuid& id, const Pages& pages)
{
    for (int p = 0; p < pages.size(); ++p) {
        const Page& page = pages.at(p);
        for (int s = 0; s < page.size(); ++s) {
            const Tile& tile = page.at(s);
            if (tile.id == id)
                return TileAddress{p, s, std::nullopt};
            if (tile.isFolder()) {
                const QList<Tile>& children = tile.action->tiles;
                for (int c = 0; c < children.size(); ++c) {
                    if (children.at(c).id == id)
                        return TileAddress{p, s, c};
                }
            }
        }
    }
    return std::nullopt;
}

std::optional<TileAddress> moveOut(Pages& pages, const TileAddress& child, int slotsPerPage)
{
    if (!child.child)
        return std::nullopt;
    if (!inRange(pages, child.page, child.index))
        return std::nullopt;
    Tile folder = pages.at(child.page).at(child.index);
    if (!folder.isFolder())
        return std::nullopt;
    const int position = *child.child;
    if (position < 0 || position >= folder.action->tiles.size())
        return std::nullopt;

    // Later children move up by one, so child addresses taken earlier no longer fit. A folder that
    // loses its last child stays.
    const Tile removed = folder.action->tiles.takeAt(position);
    Page& page = pages[child.page];
    page[child.index] = folder;

    // With 8 slots per page, a page of 12 is searched up to index 7 and a page of 5 up to index 4;
    // a negative count searches nothing.
    const int searched = std::min<qsizetype>(std::max(slotsPerPage, 0), page.size());
    for (int s = 0; s < searched; ++s) {
        if (page.at(s).isEmpty()) {
            page[s] = removed;
            return TileAddress{child.page, s, std::nullopt};
        }
    }

    // The tile takes slot 0, so the filling starts at 1; the page has one tile even when
    // `slotsPerPage` is 0.
    Page added{removed};
    for (int s = 1; s < slotsPerPage; ++s)
        added.append(Tile());
    // Appending may relocate the pages, so the reference `page` must not be used after this.
    pages.append(added);
    return TileAddress{int(pages.size() - 1), 0, std::nullopt};
}

void makeFolder(Pages& pages, const TileAddress& with, const QString& name)
{
    if (with.child || !inRange(pages, with.page, with.index))
        return;
    const Tile wrapped = pages.at(with.page).at(with.index);
    if (wrapped.isFolder())
        return;
    QList<Tile> contents;
    if (!wrapped.isEmpty())
        contents.append(wrapped);
    pages[with.page][with.index] = Tile(name, TileIcon::automatic(), TileAction::folder(contents));
}

}  // namespace FolderOps

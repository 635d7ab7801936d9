/*
 * Holds the deck in memory and applies edits to tiles, folders and pages. An edit typically copies
 * the whole page list, changes the copy and publishes it through setPages, so a rejected edit
 * leaves the published deck untouched. Edits inside a folder rewrite the folder tile in its slot,
 * or go through FolderOps when a tile crosses the folder's edge. The signals from setPages and
 * setPageNames also restart the auto-save timer, so several publications in quick succession end
 * in one write.
 */
#include "model/TileStore.h"

#include "model/DeckFormat.h"
#include "model/DeckSettings.h"
#include "model/DeckBounds.h"
#include "model/FolderOps.h"
#include "platform/FileAccess.h"
#include "platform/Log.h"

TileStore& TileStore::shared()
{
    // Built on the first call, which also runs start(). Nothing reached from start() may call
    // shared(), because re-entering the initialisation of a local static is undefined.
    static TileStore store;
    return store;
}

TileStore::TileStore(QObject* parent) : QObject(parent)
{
    // start() fills the fields directly and connects the auto-save last, so loading a deck does
    // not by itself schedule a save.
    start();
}

TileStore::~TileStore() = default;

int TileStore::slotsPerPage()
{
    return DeckSettings::shared().slotsPerPage();
}

Page TileStore::padded(const Page& page)
{
    Page out = page;
    const int slotCount = slotsPerPage();
    // Pages grow but are never cut: with 15 slots, a page of 12 tiles gains 3 empty ones, while a
    // page of 20 keeps all 20, so a smaller grid loses no tiles.
    while (out.size() < slotCount)
        out.emplaceBack();
    return out;
}

void TileStore::setPages(const Pages& pages)
{
    pages_ = pages;
    emit pagesChanged();
}

void TileStore::setPageNames(const PageNames& names)
{
    pageNames_ = names;
    emit pageNamesChanged();
}

void TileStore::setCurrentPage(int page)
{
    const int previous = currentPage_;
    currentPage_ = page;
    // The direction is in place before anyone hears of the new page, so a page transition
    // that reacts to the change reads the direction it belongs to.
    if (page != previous) {
        pageDirection_ = page > previous ? 1 : -1;
        emit pageDirectionChanged();
    }
    emit currentPageChanged();
}

void TileStore::setIconRefreshTick(int tick)
{
    iconRefreshTick_ = tick;
    emit iconRefreshTickChanged();
}

Tile TileStore::tile(int page, int index) const
{
    // An address outside the deck yields an empty tile, so observers may look up a stale page or
    // slot while a change is still being published.
    if (page >= 0 && page < pages_.size() && index >= 0 && index < pages_.at(page).size())
        return pages_.at(page).at(index);
    return Tile();
}

Tile TileStore::tile(const TileAddress& address) const
{
    const Tile top = tile(address.page, address.index);
    if (!address.child)
        return top;
    const int child = *address.child;
    if (top.isFolder() && child >= 0 && child < top.action->tiles.size())
        return top.action->tiles.at(child);
    return Tile();
}

void TileStore::set(const Tile& tile, int page, int index)
{
    if (page < 0 || page >= pages_.size() || index < 0 || index >= pages_.at(page).size())
        return;
    Pages changed = pages_;
    changed[page][index] = tile;
    setPages(changed);
}

void TileStore::set(const Tile& tile, const TileAddress& address)
{
    if (!address.child) {
        set(tile, address.page, address.index);
        return;
    }
    Tile folder = this->tile(address.page, address.index);
    // A folder is refused as a child, which keeps this path from nesting folders.
    if (!folder.isFolder() || tile.isFolder())
        return;
    QList<Tile>& children = folder.action->tiles;
    const int child = *address.child;
    const bool inside = child >= 0 && child < children.size();
    if (tile.isEmpty()) {
        // Storing an empty tile in a folder deletes the child, and later children move down one
        // index. Folders hold no gaps, unlike pages, whose slots stay in place.
        if (!inside)
            return;
        children.removeAt(child);
    } else if (inside) {
        children[child] = tile;
    } else {
        // A child index outside the list means "add at the end": child 7 in a folder of 3 lands at
        // index 3. The limit is one page's worth of slots.
        if (children.size() >= slotsPerPage())
            return;
        children.append(tile);
    }
    set(folder, address.page, address.index);
}

void TileStore::swapTiles(int fromPage, int fromIndex, int toPage, int toIndex)
{
    const auto valid = [this](int page, int index) {
        return page >= 0 && page < pages_.size() && index >= 0 && index < pages_.at(page).size();
    };
    if (!valid(fromPage, fromIndex) || !valid(toPage, toIndex))
        return;
    if (fromPage == toPage && fromIndex == toIndex)
        return;
    Pages changed = pages_;
    const Tile first = changed.at(fromPage).at(fromIndex);
    changed[fromPage][fromIndex] = changed.at(toPage).at(toIndex);
    changed[toPage][toIndex] = first;
    setPages(changed);
}

bool TileStore::moveIntoFolder(const TileAddress& from, const TileAddress& folder)
{
    Pages changed = pages_;
    // FolderOps works on the copy, so nothing is published or saved when it refuses the move.
    if (!FolderOps::moveIntoFolder(changed, from, folder, slotsPerPage()))
        return false;
    setPages(changed);
    return true;
}

void TileStore::moveInFolder(const TileAddress& folder, int from, int to)
{
    Tile tile = this->tile(folder.page, folder.index);
    if (!tile.isFolder() || from == to)
        return;
    QList<Tile>& children = tile.action->tiles;
    if (from < 0 || from >= children.size())
        return;
    const Tile moving = children.takeAt(from);
    // The target is clamped after the removal, when the list is one shorter: moving child 0 of 4
    // to 9 leaves 3 children, so it is inserted at 3, the end.
    children.insert(std::clamp<qsizetype>(to, 0, children.size()), moving);
    set(tile, folder.page, folder.index);
}

void TileStore::moveOutOfFolder(const TileAddress& child)
{
    Pages changed = pages_;
    if (!FolderOps::moveOut(changed, child, slotsPerPage()))
        return;
    // Taking a tile out of a folder may need a new page, which a full deck has no room for.
    if (changed.size() > pages_.size() && !DeckBounds::fits(changed)) {
        logLine(fullDeckMessage());
        return;
    }
    PageNames names = pageNames_;
    // Each page added by the move gets an unnamed entry, so the names still match the pages when
    // they are published.
    for (qsizetype added = changed.size() - pages_.size(); added > 0; --added)
        names.append(std::nullopt);
    setPageNames(DeckFormat::normalizedNames(names, int(changed.size())));
    setPages(changed);
}

void TileStore::goToPage(int page)
{
    // The upper bound is applied first, so an empty page list gives -1 and then 0. setCurrentPage
    // itself does not clamp.
    setCurrentPage(std::max(std::min(page, int(pages_.size()) - 1), 0));
}

bool TileStore::canAddPage() const
{
    // Tries the same padded page that addPage would append, so both give the same answer for the
    // same deck.
    Pages changed = pages_;
    changed.append(padded(Page()));
    return DeckBounds::fits(changed);
}

QString TileStore::fullDeckMessage()
{
    return QStringLiteral("The deck has as many pages as it can hold.");
}

void TileStore::addPage()
{
    Pages changed = pages_;
    changed.append(padded(Page()));
    if (!DeckBounds::fits(changed)) {
        logLine(fullDeckMessage());
        return;
    }
    PageNames names = pageNames_;
    names.append(std::nullopt);
    setPageNames(DeckFormat::normalizedNames(names, int(changed.size())));
    setPages(changed);
    setCurrentPage(int(changed.size()) - 1);
}

void TileStore::movePage(int from, int to)
{
    const int count = int(pages_.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    // Brought to one entry per page first, since the same indexes are then used on names and
    // pages.
    PageNames names = DeckFormat::normalizedNames(pageNames_, count);
    Pages changed = pages_;
    changed.move(from, to);
    names.move(from, to);
    setPageNames(DeckFormat::normalizedNames(names, count));
    setPages(changed);
    // The view follows the moved page, whichever page was shown before. With pages A B C D, moving
    // 0 to 2 gives B C A D and shows page 2.
    setCurrentPage(to);
}

void TileStore::deleteCurrentPage()
{
    const int count = int(pages_.size());
    // The last remaining page cannot be deleted, so the deck keeps at least one.
    if (count < 2 || currentPage_ < 0 || currentPage_ >= count)
        return;
    PageNames names = DeckFormat::normalizedNames(pageNames_, count);
    Pages changed = pages_;
    changed.removeAt(currentPage_);
    names.removeAt(currentPage_);
    setPageNames(DeckFormat::normalizedNames(names, count - 1));
    setPages(changed);
    // The next page slides into the deleted one's index; deleting the last page steps back
    // instead. With 3 pages, deleting index 2 shows 1, and deleting index 0 stays at 0.
    setCurrentPage(std::min(currentPage_, count - 2));
}

QString TileStore::pageName(int index) const
{
    if (index >= 0 && index < pageNames_.size() && pageNames_.at(index))
        return *pageNames_.at(index);
    // Unnamed pages are numbered from 1, so index 0 reads "Page 1". The sum is done in 64 bits so
    // the largest int cannot overflow.
    return QStringLiteral("Page ") + QString::number(qint64(index) + 1);
}

void TileStore::setPageName(const std::optional<QString>& name, int index)
{
    const int count = int(pages_.size());
    if (index < 0 || index >= count)
        return;
    PageNames names = DeckFormat::normalizedNames(pageNames_, count);
    names[index] = name;
    names = DeckFormat::normalizedNames(names, count);
    // Compared after normalizing, so a rename that changes nothing does not restart the save
    // timer.
    if (names != pageNames_)
        setPageNames(names);
}

void TileStore::repadPages()
{
    Pages changed;
    changed.reserve(pages_.size());
    for (const Page& page : pages_)
        changed.append(padded(page));
    setPages(changed);
}

void TileStore::replace(const Pages& pages, const PageNames& names)
{
    // An empty deck is ignored, because the store relies on having a page to show.
    if (pages.isEmpty())
        return;
    Pages changed;
    changed.reserve(pages.size());
    for (const Page& page : pages)
        changed.append(padded(page));
    setPageNames(DeckFormat::normalizedNames(names, int(changed.size())));
    setPages(changed);
    setCurrentPage(0);
}

bool TileStore::restore(const QString& filePath)
{
    const platform::FileRead read = platform::readRegularFile(filePath);
    if (!read.ok())
        return false;
    // The file is read and decoded in full before anything is published, so a failed restore keeps
    // the current deck.
    const auto contents = DeckFormat::readTilesFile(read.bytes);
    if (!contents || contents->pages.isEmpty())
        return false;
    Pages changed;
    changed.reserve(contents->pages.size());
    for (const Page& page : contents->pages)
        changed.append(padded(page));
    setPageNames(DeckFormat::normalizedNames(contents->names, int(changed.size())));
    setPages(changed);
    // Stays on the page being shown where the restored deck has one, unlike replace(), which
    // returns to the first: page 4 becomes 2 in a deck of 3 pages.
    setCurrentPage(std::min(currentPage_, int(changed.size()) - 1));
    return true;
}

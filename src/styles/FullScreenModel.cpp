/*
 * Holds the browser's state and finds the tiles that match the query. A changed query is stored
 * and announced, then searched, then reported through onSearchChange. The other setters only store
 * and announce, so after a change of pages, columns or rows the results stay as they were until
 * search runs again. Signals go out after the value is stored, so a listener reads the new one.
 */
#include "styles/FullScreenModel.h"

#include <algorithm>
#include <cmath>

namespace FullScreenSearch {

// Decomposing first splits an accented letter into its base and a combining mark, and the loop
// drops the mark: "Élan" becomes "elan". Query and text must both pass through here to compare
// equal.
QString folded(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        out.append(c);
    }
    return out.toCaseFolded();
}

namespace {
// Reads the action when the label is empty, so the tile must have one; matches skips empty tiles
// before it gets here.
QString searchableText(const Tile& tile)
{
    return tile.label.isEmpty() ? tile.action->defaultLabel() : tile.label;
}

bool isAscii(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}
}  // namespace

QList<TileAddress> matches(const QString& query, const Pages& pages, int slotCount)
{
    const QString trimmed = TileText::trimSpacesAndTabs(query);
    if (trimmed.isEmpty())
        return {};
    const QString needle = folded(trimmed);
    // Tested on the folded needle, so a query of "é" counts as the ASCII "e".
    const bool asciiNeedle = isAscii(needle);
    const auto found = [&](const Tile& tile) {
        const QString text = searchableText(tile);
        // Plain ASCII has no marks to drop and folds as it lower-cases: compared in place, as
        // each keystroke searches every tile.
        if (asciiNeedle && isAscii(text))
            return text.contains(needle, Qt::CaseInsensitive);
        return folded(text).contains(needle);
    };

    QList<TileAddress> out;
    for (int p = 0; p < pages.size(); ++p) {
        const Page& page = pages[p];
        // A page may hold more tiles than the grid shows: with 4 × 3 slots only the first 12 are
        // searched. A negative slot count searches none.
        const int count = int(std::min<qsizetype>(page.size(), std::max(slotCount, 0)));
        for (int i = 0; i < count; ++i) {
            const Tile& tile = page[i];
            if (tile.isEmpty())
                continue;
            if (found(tile))
                out.append({p, i, std::nullopt});
            if (!tile.isFolder())
                continue;
            const QList<Tile>& children = tile.action->tiles;
            const int childCount = int(std::min<qsizetype>(children.size(), std::max(slotCount, 0)));
            for (int j = 0; j < childCount; ++j) {
                if (!children[j].isEmpty() && found(children[j]))
                    out.append({p, i, j});
            }
        }
    }
    return out;
}

}  // namespace FullScreenSearch

namespace FullScreenLayout {

// A width of 1000 gives 1024 / 128 = 8 columns, and 999 gives 7. The fit is limited before it
// becomes an int, so a huge width cannot overflow.
int resultColumns(int count, double width)
{
    const double fit = std::trunc((width + 24) / 128);
    const int n = fit > 8 ? 8 : (fit < 0 ? 0 : int(fit));
    const int c = std::min({count, 8, n});
    return c >= 2 ? c : 1;
}

}  // namespace FullScreenLayout

FullScreenModel::FullScreenModel(QObject* parent) : QObject(parent) {}

void FullScreenModel::setPages(const Pages& pages)
{
    if (pages_ == pages)
        return;
    pages_ = pages;
    emit pagesChanged();
}

void FullScreenModel::setNames(const QStringList& names)
{
    if (names_ == names)
        return;
    names_ = names;
    emit namesChanged();
}

void FullScreenModel::setColumns(int columns)
{
    if (columns_ == columns)
        return;
    columns_ = columns;
    emit columnsChanged();
}

void FullScreenModel::setRows(int rows)
{
    if (rows_ == rows)
        return;
    rows_ = rows;
    emit rowsChanged();
}

void FullScreenModel::setCurrentPage(int page)
{
    if (currentPage_ == page)
        return;
    currentPage_ = page;
    emit currentPageChanged();
}

void FullScreenModel::setQuery(const QString& query)
{
    if (query_ == query)
        return;
    query_ = query;
    // Listeners run before the search, so during this signal results() still belongs to the
    // previous query.
    emit queryChanged();
    search();
    if (!startingOver_ && onSearchChange)
        onSearchChange();
}

void FullScreenModel::setSelectedPage(const std::optional<TileAddress>& address)
{
    if (selectedPage_ == address)
        return;
    selectedPage_ = address;
    emit selectedPageChanged();
}

void FullScreenModel::setSelectedResult(std::optional<int> index)
{
    if (selectedResult_ == index)
        return;
    selectedResult_ = index;
    emit selectedResultChanged();
}

void FullScreenModel::setShown(bool shown)
{
    if (shown_ == shown)
        return;
    shown_ = shown;
    emit shownChanged();
}

// Setting the same number again announces nothing, so a new request for focus needs a different
// tick.
void FullScreenModel::setFocusTick(int tick)
{
    if (focusTick_ == tick)
        return;
    focusTick_ = tick;
    emit focusTickChanged();
}

void FullScreenModel::setOpenFolder(const std::optional<TileAddress>& address)
{
    if (openFolder_ == address)
        return;
    openFolder_ = address;
    emit openFolderChanged();
}

void FullScreenModel::setSelectedInFolder(std::optional<int> position)
{
    if (selectedInFolder_ == position)
        return;
    selectedInFolder_ = position;
    emit selectedInFolderChanged();
}

bool FullScreenModel::searching() const
{
    return !TileText::trimSpacesAndTabs(query_).isEmpty();
}

void FullScreenModel::search()
{
    const QList<TileAddress> found = FullScreenSearch::matches(query_, pages_, columns_ * rows_);
    if (found != results_) {
        results_ = found;
        // Sent before the selection is reset, so a listener may still see a selected index that
        // belongs to the old results.
        emit resultsChanged();
    }
    setSelectedResult(results_.isEmpty() ? std::nullopt : std::optional<int>(0));
}

// Each level is checked before it is used, so a stale address, or a child of a tile that is no
// folder, gives an empty tile.
Tile FullScreenModel::tile(const TileAddress& address) const
{
    if (address.page < 0 || address.page >= pages_.size())
        return Tile();
    const Page& page = pages_[address.page];
    if (address.index < 0 || address.index >= page.size())
        return Tile();
    const Tile& tile = page[address.index];
    if (!address.child)
        return tile;
    if (!tile.isFolder())
        return Tile();
    const QList<Tile>& children = tile.action->tiles;
    const int j = *address.child;
    return j >= 0 && j < children.size() ? children[j] : Tile();
}

QString FullScreenModel::name(int page) const
{
    if (page >= 0 && page < names_.size())
        return names_[page];
    return QStringLiteral("Page ") + QString::number(page + 1);
}

void FullScreenModel::startOver()
{
    // The flag silences only onSearchChange; the signals still go out, so the view clears its
    // field. The current page is left alone.
    startingOver_ = true;
    setQuery(QString());
    startingOver_ = false;
    setSelectedPage(std::nullopt);
    setOpenFolder(std::nullopt);
    setSelectedInFolder(std::nullopt);
}

#pragma once
#include "model/Tile.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Which tiles of the deck a full-screen search finds, in deck order: page by page, slot by slot,
// a folder before its own matching children. Only the first `slotCount` slots of a page and the
// first `slotCount` children of a folder are searched; empty slots never match.
namespace FullScreenSearch {
QList<TileAddress> matches(const QString& query, const Pages& pages, int slotCount);
// The text a query is looked for in: case and diacritics folded, no locale.
QString folded(const QString& text);
}  // namespace FullScreenSearch

namespace FullScreenLayout {
// Columns of the result grid: as many 104-point cells with 24 between them as fit `width`,
// at most 8 and at most `count`, never below 1.
int resultColumns(int count, double width);
}  // namespace FullScreenLayout

// The full-screen browser's state: a copy of the deck, the search and its results, the three
// keyboard selections (one per mode: open folder, searching, pages) and the visibility. It holds
// no reference to the deck store; the controller fills it. Every setter publishes its change
// signal only when the value changes. Main thread.
class FullScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int columns READ columns NOTIFY columnsChanged)
    Q_PROPERTY(int rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(int focusTick READ focusTick NOTIFY focusTickChanged)

public:
    explicit FullScreenModel(QObject* parent = nullptr);

    const Pages& pages() const { return pages_; }
    const QStringList& names() const { return names_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int currentPage() const { return currentPage_; }
    const QString& query() const { return query_; }
    const QList<TileAddress>& results() const { return results_; }
    const std::optional<TileAddress>& selectedPage() const { return selectedPage_; }
    std::optional<int> selectedResult() const { return selectedResult_; }
    bool shown() const { return shown_; }
    int focusTick() const { return focusTick_; }
    const std::optional<TileAddress>& openFolder() const { return openFolder_; }
    std::optional<int> selectedInFolder() const { return selectedInFolder_; }

    void setPages(const Pages& pages);
    void setNames(const QStringList& names);
    void setColumns(int columns);
    void setRows(int rows);
    void setCurrentPage(int page);
    // A changed query searches, then reports through `onSearchChange` (not while starting over).
    void setQuery(const QString& query);
    void setSelectedPage(const std::optional<TileAddress>& address);
    void setSelectedResult(std::optional<int> index);
    void setShown(bool shown);
    void setFocusTick(int tick);
    void setOpenFolder(const std::optional<TileAddress>& address);
    void setSelectedInFolder(std::optional<int> position);

    // The query without spaces and tabs at its ends is not empty.
    bool searching() const;
    // Results of the query over the first columns × rows slots; the result selection goes
    // back to the first result (none without results).
    void search();
    // The tile at an address; a fresh empty slot for an address that holds none.
    Tile tile(const TileAddress& address) const;
    // The page's name; "Page " and its number for a page without one.
    QString name(int page) const;
    // Empty query (reporting nothing), no page selection, no open folder.
    void startOver();

    // Clicks outside every card, cell and panel.
    std::function<void()> onVeilClick;
    // The user asks to leave the open folder.
    std::function<void()> onFolderClose;
    // The query changed (not while starting over).
    std::function<void()> onSearchChange;

signals:
    void pagesChanged();
    void namesChanged();
    void columnsChanged();
    void rowsChanged();
    void currentPageChanged();
    void queryChanged();
    void resultsChanged();
    void selectedPageChanged();
    void selectedResultChanged();
    void shownChanged();
    void focusTickChanged();
    void openFolderChanged();
    void selectedInFolderChanged();

private:
    Pages pages_;
    QStringList names_;
    int columns_ = 4;
    int rows_ = 3;
    int currentPage_ = 0;
    QString query_;
    QList<TileAddress> results_;
    std::optional<TileAddress> selectedPage_;
    std::optional<int> selectedResult_;
    bool shown_ = false;
    int focusTick_ = 0;
    std::optional<TileAddress> openFolder_;
    std::optional<int> selectedInFolder_;
    bool startingOver_ = false;
};

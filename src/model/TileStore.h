#pragma once

#include "model/Tile.h"
#include "platform/FileAccess.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <optional>

// The deck: pages of tile slots, the optional page names, the page shown and the direction of
// the last page change. The one source of truth every style draws from and every editing path
// writes to. Main thread only.
//
// Operations that change several properties publish `pageNames` first, then `pages`, then
// `currentPage`, so observers of `pages` always find one name per page. Every assignment of
// `currentPage` that changes it sets `pageDirection` first (+1 higher, -1 lower).
//
// Every publication of `pages` or `pageNames` is written to the tiles file 400 ms after the last
// one (the previous file goes to the backups first); a save still pending when the application
// is about to quit is written then.
class TileStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(Pages pages READ pages WRITE setPages NOTIFY pagesChanged)
    Q_PROPERTY(PageNames pageNames READ pageNames WRITE setPageNames NOTIFY pageNamesChanged)
    Q_PROPERTY(int currentPage READ currentPage WRITE setCurrentPage NOTIFY currentPageChanged)
    Q_PROPERTY(int pageDirection READ pageDirection NOTIFY pageDirectionChanged)
    Q_PROPERTY(int iconRefreshTick READ iconRefreshTick WRITE setIconRefreshTick NOTIFY iconRefreshTickChanged)

public:
    // The application's store, made (and loaded) on first use.
    static TileStore& shared();

    // Runs the start sequence against the data folder of the moment. The application uses
    // `shared()`; tests make their own to start again on a prepared folder.
    explicit TileStore(QObject* parent = nullptr);
    ~TileStore() override;

    // Storage locations, under the application's data folder.
    static QString supportDir();
    static QString iconsDir();
    static QString backupsDir();
    static QString tilesFile();
    static QString unreadableCopyFile();
    static QString copyBeforeFormat2File();
    // While this file exists the icon clean-up never runs: made at start when no deck could be
    // loaded while the icons folder holds anything, so icons a lost deck used are never removed.
    static QString iconCleanupHoldFile();
    static void holdIconCleanupIfIconsRemain();

    // Published state. The setters publish on every call, equal values included; outside
    // writers keep the invariants themselves.
    const Pages& pages() const { return pages_; }
    void setPages(const Pages& pages);
    const PageNames& pageNames() const { return pageNames_; }
    void setPageNames(const PageNames& names);
    int currentPage() const { return currentPage_; }
    void setCurrentPage(int page);
    int pageDirection() const { return pageDirection_; }
    int iconRefreshTick() const { return iconRefreshTick_; }
    void setIconRefreshTick(int tick);

    // Whether the start sequence read and decoded the tiles file.
    bool loadedFromDisk() const { return loadedFromDisk_; }
    // True only while fetched artwork is being stored.
    bool changeIsAutomatic() const { return changeIsAutomatic_; }

    // Tiles and slots.
    Tile tile(int page, int index) const;
    Tile tile(const TileAddress& address) const;
    void set(const Tile& tile, int page, int index);
    void set(const Tile& tile, const TileAddress& address);
    void swapTiles(int fromPage, int fromIndex, int toPage, int toIndex);
    bool moveIntoFolder(const TileAddress& from, const TileAddress& folder);
    void moveInFolder(const TileAddress& folder, int from, int to);
    void moveOutOfFolder(const TileAddress& child);

    // Pages.
    void goToPage(int page);
    // A full deck (DeckBounds) takes no new page: addPage, and a move out of a folder that
    // would need one, leave it as it is.
    bool canAddPage() const;
    static QString fullDeckMessage();
    void addPage();
    void movePage(int from, int to);
    void deleteCurrentPage();
    QString pageName(int index) const;
    void setPageName(const std::optional<QString>& name, int index);
    void repadPages();
    void replace(const Pages& pages, const PageNames& names);
    bool restore(const QString& filePath);

    // Music artwork for playlist and album tiles with the automatic icon.
    void fetchArtworkIfNeeded(const TileAddress& address);
    void fetchAllMissingPlaylistArtwork();

    // Backups, newest first.
    struct BackupEntry {
        QString path;
        QDateTime date;
    };
    static QList<BackupEntry> availableBackups();
    // Writes the deck as a new backup; it always lands, also within a second already taken.
    static void saveBackup(const Pages& pages, const PageNames& names);
    // Copies of a synced deck file that could not be read, kept in the backups folder under
    // this prefix; pruned with the backups.
    static QString damagedDeckCopyPrefix() { return QStringLiteral("Deck-damaged-"); }
    // Keeps the newest ten backups and the newest ten damaged deck copies. Any thread.
    static void pruneBackups();

    // Writes a save that the auto-save still holds back, at once.
    void flushPendingSave();

signals:
    void pagesChanged();
    void pageNamesChanged();
    void currentPageChanged();
    void pageDirectionChanged();
    void iconRefreshTickChanged();

private:
    static Page padded(const Page& page);
    static int slotsPerPage();
    void applyFetchedArtwork(const std::optional<QString>& fileName, const TileAddress& address,
                             const TileAction& matching);

    void start();
    void installAutoSave();
    static void save(const Pages& pages, const PageNames& names);
    static void keepCopyBeforeFormat2(const platform::FileRead& current);
    static void backupExisting(const platform::FileRead& current);

    Pages pages_;
    PageNames pageNames_;
    int currentPage_ = 0;
    int pageDirection_ = 1;
    int iconRefreshTick_ = 0;
    bool loadedFromDisk_ = false;
    bool changeIsAutomatic_ = false;
    QTimer* autoSave_ = nullptr;
};

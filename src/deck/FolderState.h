#pragma once

#include "model/Tile.h"

#include <QObject>
#include <optional>

class QGraphicsItem;

// The surface that shows the open folder.
enum class FolderHost { deck, rail, fan, orbit, fullScreen };

size_t qHash(FolderHost host, size_t seed = 0) noexcept;

// The one open folder of the application: which folder tile, in which surface. It closes itself
// on a later turn of the event loop when the deck turns to another page or the tile stops being
// a folder. Main thread only.
class FolderState : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<TileAddress> open READ openAddress NOTIFY openChanged)
    Q_PROPERTY(std::optional<FolderHost> host READ host NOTIFY hostChanged)

public:
    static FolderState& shared();

    // The open folder's top-level address (never a child); absent when none is open.
    std::optional<TileAddress> openAddress() const { return open_; }
    std::optional<FolderHost> host() const { return host_; }

    // Opens the folder tile at the address's page and index (its child is ignored) in `host`,
    // replacing any open folder. A tile that is not a folder is ignored.
    void open(const TileAddress& address, FolderHost host);
    void close();

    // The open folder's address when it is open in `host`.
    std::optional<TileAddress> address(FolderHost host) const;
    struct OpenFolder {
        TileAddress address;
        Tile tile;
    };
    // The open folder of `host` with its tile, while that tile still is a folder.
    std::optional<OpenFolder> folder(FolderHost host) const;

signals:
    void openChanged();
    void hostChanged();

private:
    FolderState();

    void setOpen(const std::optional<TileAddress>& value);
    void setHost(const std::optional<FolderHost>& value);
    void pageDelivered(int page);
    void pagesDelivered();

    std::optional<TileAddress> open_;
    std::optional<FolderHost> host_;
};

// The surface a view belongs to. A surface marks the root of its views; every view outside
// a surface belongs to the deck.
namespace FolderHostEnvironment {
// Marks `root` and everything under it (children, child items) as shown in `host`.
void set(QObject* root, FolderHost host);
void set(QGraphicsItem* root, FolderHost host);
// The host of the nearest marked ancestor (the object itself included), else `deck`.
FolderHost of(const QObject* view);
// Walks the parent items, then the scene and its owners.
FolderHost of(const QGraphicsItem* item);
}  // namespace FolderHostEnvironment

#include "deck/FolderState.h"

#include "model/TileStore.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QHashFunctions>
#include <QVariant>

size_t qHash(FolderHost host, size_t seed) noexcept
{
    return ::qHash(int(host), seed);
}

FolderState& FolderState::shared()
{
    static FolderState state;
    return state;
}

FolderState::FolderState()
{
    TileStore& store = TileStore::shared();
    // Each value is taken when it is published and handled on a later turn of the event loop,
    // after the store holds it. `this` as the context drops pending deliveries with the object.
    connect(&store, &TileStore::currentPageChanged, this, [this] {
        const int page = TileStore::shared().currentPage();
        QMetaObject::invokeMethod(this, [this, page] { pageDelivered(page); }, Qt::QueuedConnection);
    });
    connect(&store, &TileStore::pagesChanged, this, &FolderState::pagesDelivered, Qt::QueuedConnection);
    const int page = store.currentPage();
    QMetaObject::invokeMethod(this, [this, page] { pageDelivered(page); }, Qt::QueuedConnection);
}

void FolderState::setOpen(const std::optional<TileAddress>& value)
{
    open_ = value;
    emit openChanged();
}

void FolderState::setHost(const std::optional<FolderHost>& value)
{
    host_ = value;
    emit hostChanged();
}

void FolderState::open(const TileAddress& address, FolderHost host)
{
    if (!TileStore::shared().tile(address.page, address.index).isFolder())
        return;
    // The host first: whoever watches `open` finds the new host already there.
    setHost(host);
    setOpen(TileAddress{address.page, address.index, std::nullopt});
}

void FolderState::close()
{
    if (!open_ && !host_)
        return;
    setOpen(std::nullopt);
    setHost(std::nullopt);
}

std::optional<TileAddress> FolderState::address(FolderHost host) const
{
    if (host_ && *host_ == host)
        return open_;
    return std::nullopt;
}

std::optional<FolderState::OpenFolder> FolderState::folder(FolderHost host) const
{
    const auto at = address(host);
    if (!at)
        return std::nullopt;
    Tile tile = TileStore::shared().tile(*at);
    if (!tile.isFolder())
        return std::nullopt;
    return OpenFolder{*at, std::move(tile)};
}

void FolderState::pageDelivered(int page)
{
    if (open_ && open_->page != page)
        close();
}

void FolderState::pagesDelivered()
{
    // Cleared, replaced, moved away or gone with its page; changes inside it keep it open.
    if (open_ && !TileStore::shared().tile(*open_).isFolder())
        close();
}

namespace FolderHostEnvironment {
namespace {
constexpr const char* propertyName = "pallavoroFolderHost";
constexpr int itemKey = 0x50464800;  // item data key of the mark

std::optional<FolderHost> markOf(const QObject* object)
{
    const QVariant mark = object->property(propertyName);
    if (!mark.isValid())
        return std::nullopt;
    return FolderHost(mark.toInt());
}
}  // namespace

void set(QObject* root, FolderHost host)
{
    root->setProperty(propertyName, int(host));
}

void set(QGraphicsItem* root, FolderHost host)
{
    root->setData(itemKey, int(host));
}

FolderHost of(const QObject* view)
{
    for (const QObject* object = view; object; object = object->parent()) {
        if (const auto mark = markOf(object))
            return *mark;
    }
    return FolderHost::deck;
}

FolderHost of(const QGraphicsItem* item)
{
    const QGraphicsItem* last = nullptr;
    for (const QGraphicsItem* current = item; current; current = current->parentItem()) {
        const QVariant mark = current->data(itemKey);
        if (mark.isValid())
            return FolderHost(mark.toInt());
        last = current;
    }
    if (last && last->scene())
        return of(static_cast<const QObject*>(last->scene()));
    return FolderHost::deck;
}
}  // namespace FolderHostEnvironment

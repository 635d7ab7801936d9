/*
 * Builds a tile's context menu and carries out the chosen entry. build() turns the list from
 * items() into actions that hold the entry and the address but not the tile, so perform() works on
 * whatever the address holds when the entry is picked. Most entries act at once on the store, the
 * music bridge or the editor. Clearing is put off to the event loop, where clear() first asks
 * through a replaceable function if a folder still has tiles.
 */
#include "deck/TileContextMenu.h"

#include "actions/MusicBridge.h"
#include "deck/TileActivation.h"
#include "model/FolderOps.h"
#include "model/TileStore.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace TileContextMenu {
namespace {

bool askWithAlert(int tileCount)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Clear this folder?"), QStringLiteral("Clear this folder?"));
    box.setInformativeText(FolderCopy::removesTiles(tileCount, QStringLiteral("Clearing")));
    QPushButton* clearButton = box.addButton(QStringLiteral("Clear"), QMessageBox::DestructiveRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(clearButton);
    box.exec();
    // Cancel, Escape and closing the box all leave something other than this button here, so they
    // count as no.
    return box.clickedButton() == clearButton;
}

Confirm& confirm()
{
    // Holds the message box until setConfirm() puts another function in its place.
    static Confirm current = askWithAlert;
    return current;
}

}  // namespace

QList<Item> items(const Tile& tile, const TileAddress& address)
{
    QList<Item> out;
    // The divider is added only together with the track entries, so a menu never starts with a
    // separator.
    if (tile.action && tile.action->kind == TileAction::Kind::nowPlaying)
        out << Item::nextTrack << Item::previousTrack << Item::divider;
    out << Item::editTile;
    if (!address.child) {
        // An empty slot on the page thus gets "Edit Tile…" alone, and a folder gets that and
        // "Clear Tile".
        if (tile.action && !tile.isFolder())
            out << Item::newFolder;
    } else {
        out << Item::moveOutOfFolder;
    }
    if (tile.action)
        out << Item::clearTile;
    return out;
}

QString text(Item item)
{
    switch (item) {
    case Item::nextTrack: return QStringLiteral("Next Track");
    case Item::previousTrack: return QStringLiteral("Previous Track");
    case Item::divider: return {};
    case Item::editTile: return QStringLiteral("Edit Tile…");
    case Item::newFolder: return QStringLiteral("New Folder With This Tile");
    case Item::moveOutOfFolder: return QStringLiteral("Move Out of Folder");
    case Item::clearTile: return QStringLiteral("Clear Tile");
    }
    return {};
}

QMenu* build(const TileAddress& address, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const Tile tile = TileStore::shared().tile(address);
    for (const Item item : items(tile, address)) {
        if (item == Item::divider) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(text(item));
        action->setData(int(item));
        // The entry and address are captured by value because the action fires after build() has
        // returned. With the menu as context, the connection ends when the menu is destroyed.
        QObject::connect(action, &QAction::triggered, menu, [item, address] { perform(item, address); });
    }
    return menu;
}

void perform(Item item, const TileAddress& address)
{
    TileStore& store = TileStore::shared();
    switch (item) {
    case Item::nextTrack:
        MusicBridge::nextTrack();
        break;
    case Item::previousTrack:
        MusicBridge::previousTrack();
        break;
    case Item::divider:
        break;
    case Item::editTile:
        TileActivation::openEditor(address);
        break;
    case Item::newFolder: {
        // The change is made on a local copy and stored in one go. The editor opens only
        // afterwards, so it finds the stored result at the address.
        Pages pages = store.pages();
        FolderOps::makeFolder(pages, address, QString());
        store.setPages(pages);
        TileActivation::openEditor(address);
        break;
    }
    case Item::moveOutOfFolder:
        store.moveOutOfFolder(address);
        break;
    // The menu may be gone when the timer fires, so the call is tied to the application object and
    // carries its own copy of the address.
    case Item::clearTile:
        // After the menu has closed: the question must not open inside the menu's own loop.
        QTimer::singleShot(0, QCoreApplication::instance(), [address] { clear(address); });
        break;
    }
}

void setConfirm(Confirm replacement)
{
    // An empty function brings back the message box, so clear() always has something to call.
    confirm() = replacement ? std::move(replacement) : Confirm(askWithAlert);
}

void clear(const TileAddress& address)
{
    TileStore& store = TileStore::shared();
    // Read now rather than when the menu was built, so the question names the current number of
    // tiles. Plain tiles and empty folders are cleared without asking.
    const Tile tile = store.tile(address);
    if (tile.isFolder() && !tile.action->tiles.isEmpty()) {
        if (!confirm()(int(tile.action->tiles.size())))
            return;
    }
    store.set(Tile(), address);
}

void popup(const TileAddress& address, const QPoint& screenPos)
{
    QMenu* menu = build(address);
    // popup() returns while the menu is still open, so it cannot be deleted here and has to delete
    // itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(screenPos);
}

}  // namespace TileContextMenu

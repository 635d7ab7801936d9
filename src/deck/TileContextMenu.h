#pragma once

#include "model/Tile.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <functional>

class QMenu;
class QWidget;

// The context menu of a tile slot: track skipping on a Now Playing tile, the editor, making or
// leaving a folder, clearing the slot. Built afresh each time it is shown. Main thread.
namespace TileContextMenu {

enum class Item { nextTrack, previousTrack, divider, editTile, newFolder, moveOutOfFolder, clearTile };

// The items for `tile` standing at `address`, in menu order.
QList<Item> items(const Tile& tile, const TileAddress& address);
// The item's text ("" for the divider).
QString text(Item item);

// The menu for the slot, built from the store's tile at `address`; the caller shows it.
QMenu* build(const TileAddress& address, QWidget* parent = nullptr);
// Builds the menu and opens it at `screenPos`; it deletes itself once closed.
void popup(const TileAddress& address, const QPoint& screenPos);

// What choosing `item` does.
void perform(Item item, const TileAddress& address);

// Asks before a folder with tiles is cleared: true to go on. By default a warning alert
// ("Clear this folder?", "Clear" / "Cancel").
using Confirm = std::function<bool(int tileCount)>;
void setConfirm(Confirm confirm);

// Empties the slot (inside a folder: removes that tile), asking first for a folder with tiles.
void clear(const TileAddress& address);

}  // namespace TileContextMenu

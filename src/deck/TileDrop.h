#pragma once

#include "model/Tile.h"

#include <QList>
#include <QUrl>
#include <optional>

class QMimeData;

// Files dropped from the file manager onto a tile slot. A shortcut tile (outside edit mode) runs
// its shortcut with every dropped file; a folder on the page takes the first item as a new tile
// at its end; any other slot becomes a tile for the first item.
namespace TileDrop {

// The mime type of a file drop.
inline const QString fileListType = QStringLiteral("text/uri-list");

// Whether a drag carries items a tile slot takes.
bool accepts(const QMimeData* data);

// Main thread. False for a drop without items; true otherwise, also when the item turns out
// to be no file (then nothing changes). The tile store changes on a later turn of the main
// loop, once the item has been looked at off the main thread.
bool handle(const QList<QUrl>& items, const TileAddress& address);
bool handle(const QMimeData* data, const TileAddress& address);

// Runs the shortcut with the file items, in the order they were dragged, after the click
// sound; nothing runs when none is a file. False without items.
bool runShortcut(const QString& name, const QList<QUrl>& items);

// The file an item stands for; none for anything else.
std::optional<QUrl> fileURL(const QUrl& item);

// The tile action for a dropped file: a desktop entry (".desktop", exact case) or an
// executable file starts an application, anything else opens. Reads the file's type: call off
// the main thread.
TileAction actionFor(const QUrl& file);

}  // namespace TileDrop

#pragma once

#include "deck/FolderState.h"
#include "model/Tile.h"

#include <QString>
#include <functional>

// What a click on a tile does, in every style: open its folder, open the editor, or run it.
namespace TileActivation {

constexpr double clickVolume = 0.4;

// Main thread. A folder on the page opens in `host` (also while editing); an empty slot, or
// any tile while the layout is being edited, opens the editor for the exact address; any other
// tile clicks, runs its action and asks for a fresh reading of the tiles' lights.
void activate(const TileAddress& address, FolderHost host);

// The click sound, when the preference is on.
void playClickSound();

// Opens the tile editor for the exact address: the editor's window, which start-up installs
// (the editor sits above the deck). Empty: nothing opens.
using EditorOpener = std::function<void(const TileAddress&)>;
void setEditorOpener(EditorOpener opener);
void openEditor(const TileAddress& address);

}  // namespace TileActivation

// The warning that clearing or changing a folder removes its tiles.
namespace FolderCopy {

// "This folder holds 12 tiles. Changing it removes them." — `verb` in its -ing form.
QString removesTiles(int count, const QString& verb);

}  // namespace FolderCopy

#pragma once

#include "model/Tile.h"

#include <QString>
#include <functional>

class EditorWindow;

// The one tile editor window. Main thread.
class EditorWindowController {
public:
    // Opens the editor for the tile at `address` (child included); an address without a tile
    // opens it on an empty slot. An editor already open is closed first, unsaved.
    static void show(const TileAddress& address);

    // The window title of a slot, from the deck as it is now.
    static QString title(const TileAddress& address);

    // The editor window of the last opening, until Cancel, Save or the next opening; a window
    // closed from its title bar stays here, hidden.
    static EditorWindow* window();
    // Whether that window is on screen or minimised.
    static bool isOpen();
    // Closes and drops the editor, unsaved.
    static void dismiss();

    // Stands in for the window (tests of the callers record the addresses); empty restores it.
    using Opener = std::function<void(const TileAddress&)>;
    static void setOpener(Opener opener);

private:
    static Opener& opener();
};

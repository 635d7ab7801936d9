#pragma once

#include "model/Tile.h"

#include <functional>

// The tile editor's window. The window itself is not built yet: `show` dismisses the first-run
// note and hands the address to the installed opener; without one nothing shows.
class EditorWindowController {
public:
    // Opens the editor for the tile at `address` (child included); an address without a tile
    // opens it on an empty slot. Main thread.
    static void show(const TileAddress& address);

    // What `show` does until the editor window exists (tests record the addresses).
    using Opener = std::function<void(const TileAddress&)>;
    static void setOpener(Opener opener);

private:
    static Opener& opener();
};

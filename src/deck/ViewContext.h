#pragma once

#include "deck/FolderState.h"

class TileHoverState;

// What a deck view hands down to the items it holds, instead of globals: where hovers are
// reported, which surface shows an opened folder, and whether the items are being rendered
// into a still picture (no animation, no live material).
struct ViewContext {
    // The surface's own tooltip state; absent means the shared one of the desktop deck.
    TileHoverState* tileHover = nullptr;
    FolderHost folderHost = FolderHost::deck;
    bool renderingStatic = false;

    friend bool operator==(const ViewContext&, const ViewContext&) = default;
};

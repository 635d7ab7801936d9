#include "editor/EditorWindowController.h"

EditorWindowController::Opener& EditorWindowController::opener()
{
    static Opener current;
    return current;
}

void EditorWindowController::show(const TileAddress& address)
{
    if (const Opener& open = opener())
        open(address);
}

void EditorWindowController::setOpener(Opener opener)
{
    EditorWindowController::opener() = std::move(opener);
}

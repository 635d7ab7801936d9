#include "editor/EditorWindowController.h"

#include "model/StarterPage.h"

EditorWindowController::Opener& EditorWindowController::opener()
{
    static Opener current;
    return current;
}

void EditorWindowController::show(const TileAddress& address)
{
    // Editing a tile is what the first-run note asks for.
    StarterHint::dismiss();
    if (const Opener& open = opener())
        open(address);
}

void EditorWindowController::setOpener(Opener opener)
{
    EditorWindowController::opener() = std::move(opener);
}

/*
 * Routes a click by what the store holds at the address and by whether the layout is being edited:
 * to the folder state, to the editor, or to the action runner with a click sound and a state
 * refresh. The editor is reached through a callback held here, so setEditorOpener() has to run
 * before openEditor() can have an effect. The wording of the folder warning is built here as well.
 */
#include "deck/TileActivation.h"

#include "actions/ActionRunner.h"
#include "actions/TileStateProvider.h"
#include "deck/EditModeState.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/Sounds.h"

namespace TileActivation {
namespace {

EditorOpener& editorOpener()
{
    static EditorOpener opener;
    return opener;
}

}  // namespace

void setEditorOpener(EditorOpener opener)
{
    editorOpener() = std::move(opener);
}

void openEditor(const TileAddress& address)
{
    if (editorOpener())
        editorOpener()(address);
}

void activate(const TileAddress& address, FolderHost host)
{
    const Tile tile = TileStore::shared().tile(address);
    // Must stay ahead of the edit-mode test below, or a folder on the page could not be opened
    // while editing.
    if (tile.isFolder() && !address.child) {
        FolderState::shared().open(address, host);
        return;
    }
    if (!tile.action || EditModeState::shared().isEditing()) {
        openEditor(address);
        return;
    }
    playClickSound();
    ActionRunner::run(*tile.action);
    TileStateProvider::shared().refreshSoon();
}

void playClickSound()
{
    if (DeckSettings::shared().clickSoundEnabled())
        platform::service<platform::Sounds>().playClick(clickVolume);
}

}  // namespace TileActivation

namespace FolderCopy {

QString removesTiles(int count, const QString& verb)
{
    // A count of 1 with "Clearing" reads "This folder holds 1 tile. Clearing it removes it."
    const QString countText = count == 1 ? QStringLiteral("1 tile") : QStringLiteral("%1 tiles").arg(count);
    const QString pronoun = count == 1 ? QStringLiteral("it") : QStringLiteral("them");
    return QStringLiteral("This folder holds ") + countText + QStringLiteral(". ") + verb
           + QStringLiteral(" it removes ") + pronoun + QStringLiteral(".");
}

}  // namespace FolderCopy

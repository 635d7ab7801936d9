/*
 * Runs the export and import of a deck as dialogs around DeckTransfer. Export asks for a path and
 * writes the current deck there. Import reads and checks the chosen file completely before it asks
 * for confirmation, and changes nothing until the user agrees. After that the order is fixed: back
 * up, apply, return to the page, and rebuild the panel if the grid changed.
 */
#include "deck/CommandUi.h"
#include "model/StarterPage.h"
#include "model/TileStore.h"
#include "sync/DeckCommands.h"
#include "sync/DeckTransfer.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace DeckCommands {
namespace {

// The pattern repeats fileSuffix, so the two have to change together.
const QString fileFilter = QStringLiteral("Pallavoro deck (*.pallavoro)");
const QString fileSuffix = QStringLiteral("pallavoro");

// Gives "1 tile" for 1, and the plural for other counts: "0 tiles", "3 tiles".
QString counted(int count, const QString& one, const QString& many)
{
    return count == 1 ? QStringLiteral("1 ") + one : QString::number(count) + u' ' + many;
}

void showFailure(const QString& message, const QString& informative)
{
    QMessageBox box;
    box.setText(message);
    box.setInformativeText(informative);
    box.setStandardButtons(QMessageBox::Ok);
    CommandUi::runners().alert(box);
}

}  // namespace

void exportDeck()
{
    QFileDialog panel;
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setNameFilter(fileFilter);
    panel.setDefaultSuffix(fileSuffix);
    panel.setWindowTitle(QStringLiteral("Your tiles, pages and custom icons, saved as one file."));
    panel.selectFile(QStringLiteral("My Deck.pallavoro"));
    QString path = CommandUi::runners().filePanel(panel);
    if (path.isEmpty())
        return;
    // The path is checked again whatever the panel did with its default suffix: "Desk" becomes
    // "Desk.pallavoro" and "Desk.zip" becomes "Desk.zip.pallavoro". The comparison is
    // case-sensitive.
    if (!path.endsWith(u'.' + fileSuffix))
        path += u'.' + fileSuffix;
    QString error;
    // The text in error is either the size refusal or what the file writer reported.
    if (!DeckTransfer::exportTo(path, &error))
        showFailure(QStringLiteral("Couldn't export your deck."), error);
}

void importDeck()
{
    QFileDialog panel;
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setNameFilter(fileFilter);
    const QString path = CommandUi::runners().filePanel(panel);
    if (path.isEmpty())
        return;

    DeckTransfer::TransferError error = DeckTransfer::TransferError::unreadable;
    // The result holds the decoded deck, and that is what gets applied later: a file changed while
    // the question is open has no effect on the import.
    const auto prepared = DeckTransfer::read(path, &error);
    if (!prepared) {
        showFailure(QStringLiteral("Couldn't import that deck."), DeckTransfer::description(error));
        return;
    }

    QString informative = QStringLiteral("It has ") + counted(prepared->tileCount, QStringLiteral("tile"), QStringLiteral("tiles"))
                          + QStringLiteral(" on ") + counted(prepared->pageCount, QStringLiteral("page"), QStringLiteral("pages"))
                          + QStringLiteral(". Your current layout is backed up first, so you can undo this from your "
                                           "backups in Settings.");
    QMessageBox box;
    box.setText(QStringLiteral("Replace your layout with this deck?"));
    // Scripts arriving with a deck are announced before the user agrees, and the box gets the
    // warning icon. A deck without scripts shows the plain question.
    if (prepared->scriptTileCount > 0) {
        informative += QStringLiteral("\n\n")
                       + (prepared->scriptTileCount == 1
                              ? QStringLiteral("1 of them runs a script")
                              : QString::number(prepared->scriptTileCount) + QStringLiteral(" of them run scripts"))
                       + QStringLiteral(" on your computer. Only import a deck from someone you trust.");
        box.setIcon(QMessageBox::Warning);
    }
    box.setInformativeText(informative);
    QPushButton* replace = box.addButton(QStringLiteral("Replace"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(replace);
    // Cancel and closing the box both end here, before the backup and before any change.
    if (CommandUi::runners().alert(box) != replace)
        return;

    TileStore& store = TileStore::shared();
    // The store's own backup on its next save is skipped when another one was made in the same
    // second, and misses edits it has not saved yet: the promised backup is taken here.
    TileStore::saveBackup(store.pages(), store.pageNames());
    // Taken before apply replaces the pages, then asked for again, so the user stays on the same
    // page number.
    const int page = store.currentPage();
    const bool gridChanged = DeckTransfer::apply(prepared->deck);
    store.goToPage(page);
    // Comes after the deck is applied, so a cancelled or refused import leaves the hint alone.
    StarterHint::dismiss();
    // The panel is rebuilt last, when the new grid, pages and current page are all in place.
    if (gridChanged)
        rebuildPanel();
}

}  // namespace DeckCommands

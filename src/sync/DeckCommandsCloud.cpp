/*
 * Switches the synced deck on or off, asking the user when the choice would cost one of two decks.
 * Turning on starts with an inspection of the synced folder, and its callback picks the path by
 * the kind of result: a deck there goes to chooseSide, a missing or damaged one lets this
 * computer's deck win, and the other kinds end in a notice. The inspected remote is handed on to
 * turnOn, so the decision and the switch rest on the same result.
 */
#include "deck/CommandUi.h"
#include "model/TileWalk.h"
#include "sync/CloudDeck.h"
#include "sync/DateText.h"
#include "sync/DeckCommands.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace DeckCommands {
namespace {

// Set from the request until its answer is fully handled, so a second request to turn on in
// between is dropped and cannot raise a second question.
bool turningOn = false;

// Text that came from a file is shown as it is, never as markup.
void plainTexts(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    // QMessageBox has no setter for this label's format, so it is looked up by its object name.
    // The label exists once an informative text has been set, hence this runs after
    // setInformativeText.
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
}

void explain(const QString& message, const QString& informative)
{
    QMessageBox box;
    box.setText(message);
    box.setInformativeText(informative);
    box.setStandardButtons(QMessageBox::Ok);
    CommandUi::runners().alert(box);
}

// Asks which deck wins, or skips the question when both are the same.
void chooseSide(const CloudRemote& remote)
{
    CloudDeck& cloud = CloudDeck::shared();
    const DeckTransfer::DeckFile& file = remote.file;
    // Equal fingerprints mean there is nothing to choose between, so the remote side is taken
    // without asking.
    if (remote.fingerprint == cloud.localFingerprint()) {
        cloud.turnOn(CloudDeck::Side::remote, remote);
        return;
    }
    int tiles = 0;
    // Empty places carry no action and are not counted: a page of nine places with four actions
    // adds 4.
    for (const Tile& tile : TileWalk::allTiles(file.pages))
        tiles += tile.action ? 1 : 0;
    // The name is optional in a deck file, and an empty one would leave a gap in the sentence.
    const QString sender = file.sourceName && !file.sourceName->isEmpty() ? *file.sourceName : QStringLiteral("another computer");
    QMessageBox box;
    box.setText(QStringLiteral("Which deck should your computers use?"));
    box.setInformativeText(QStringLiteral("The synced folder already has a deck from ") + sender + QStringLiteral(", with ")
                           + (tiles == 1 ? QStringLiteral("1 tile") : QString::number(tiles) + QStringLiteral(" tiles"))
                           + QStringLiteral(", saved ") + DateText::mediumDateShortTime(file.exportedAt)
                           + QStringLiteral(". The deck you don't keep is backed up first, so you can get it back from Backups."));
    plainTexts(box);
    QPushButton* useRemote = box.addButton(QStringLiteral("Use the Synced Folder's Deck"), QMessageBox::AcceptRole);
    QPushButton* keepLocal = box.addButton(QStringLiteral("Keep This Computer's"), QMessageBox::ActionRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(useRemote);
    QAbstractButton* pressed = CommandUi::runners().alert(box);
    // Cancel or a closed box matches neither button, and the synced deck is not turned on.
    if (pressed == useRemote)
        cloud.turnOn(CloudDeck::Side::remote, remote);
    else if (pressed == keepLocal)
        cloud.turnOn(CloudDeck::Side::local, remote);
}

}  // namespace

void setCloudDeck(bool on)
{
    if (!on) {
        CloudDeck::shared().turnOff();
        return;
    }
    if (turningOn)
        return;
    turningOn = true;
    // The callback captures nothing from this call, so it may run after setCloudDeck has returned.
    // It opens alerts and therefore has to arrive on the main thread.
    CloudDeck::shared().inspect([](const CloudRemote& remote) {
        using Kind = CloudRemote::Kind;
        // There is no default case, so a compiler that checks enum switches can point out a kind
        // added later.
        switch (remote.kind) {
        case Kind::deck:
            chooseSide(remote);
            break;
        case Kind::missing:
        case Kind::damaged:
            // Neither kind offers a deck that could be shown in the question, so none is asked.
            CloudDeck::shared().turnOn(CloudDeck::Side::local, remote);
            break;
        case Kind::unavailable:
            explain(QStringLiteral("No synced folder is chosen."),
                    QStringLiteral("Choose a synced folder in Settings → Layout, then try again."));
            break;
        case Kind::pending:
            explain(QStringLiteral("Your deck in the synced folder is still downloading."), QStringLiteral("Try again in a moment."));
            break;
        case Kind::failed:
            explain(QStringLiteral("Couldn't reach the synced folder."), QStringLiteral("Try again in a moment."));
            break;
        case Kind::newer:
            explain(QStringLiteral("The deck in the synced folder was saved by a newer version of Pallavoro."),
                    QStringLiteral("Update Pallavoro on this computer, then turn this on again."));
            break;
        }
        // Reset in one place after the switch, once any alert has closed. A return inside a case
        // would skip it, and later requests to turn on would be ignored.
        turningOn = false;
    });
}

}  // namespace DeckCommands

/*
 * Commands of the deck's menus and settings change one thing and then bring the store and the
 * panel into line. Most setters compare with the stored value first and return when nothing
 * changes, so a repeated call costs no panel rebuild. A real change is written to DeckSettings
 * before the panel is told, because the panel reads its settings from there. The panel is reached
 * through two installed callbacks; user questions go through CommandUi's runners, whose result
 * decides whether the store is touched.
 */
#include "sync/DeckCommands.h"

#include "actions/AppActivator.h"
#include "deck/CommandUi.h"
#include "model/DeckSettings.h"
#include "model/Tile.h"
#include "platform/Log.h"
#include "platform/LoginItem.h"
#include "platform/Services.h"
#include "platform/WindowSystem.h"
#include "sync/DateText.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace DeckCommands {
namespace {

// Counted in characters as TileText counts them, not in UTF-16 units; the dialog's hint text, its
// validator and the initial text share this value.
constexpr int pageNameLimit = 40;

// The one instance is built on first use, with both callbacks empty until setPanelActions fills
// them.
PanelActions& panelActions()
{
    static PanelActions actions;
    return actions;
}

// The box lives on the stack, so the runner has to be finished with it when alert returns.
void showNotice(const QString& message, const QString& informative = QString())
{
    QMessageBox box;
    box.setText(message);
    box.setInformativeText(informative);
    box.setStandardButtons(QMessageBox::Ok);
    CommandUi::runners().alert(box);
}

}  // namespace

// Replaces both callbacks at once: a member left empty in the new value also clears the one
// installed before.
void setPanelActions(PanelActions actions)
{
    panelActions() = std::move(actions);
}

void rebuildPanel()
{
    if (panelActions().rebuildPanel)
        panelActions().rebuildPanel();
}

// DeckTransfer's isSupportedGrid lists the same three grids separately, so a change here has to be
// made there too, or a deck with the new grid keeps its tiles but not its grid on import.
const QList<std::pair<int, int>>& gridPresets()
{
    static const QList<std::pair<int, int>> presets = {{3, 3}, {4, 3}, {3, 4}};
    return presets;
}

void setCompact(bool compact)
{
    DeckSettings& settings = DeckSettings::shared();
    if (settings.isCompact() == compact)
        return;
    settings.setIsCompact(compact);
    if (panelActions().applyCompactChange)
        panelActions().applyCompactChange();
}

// The order matters: repadPages is given no size, so the new grid must already be stored, and the
// panel is rebuilt last to show the repadded pages.
void setGrid(int columns, int rows)
{
    DeckSettings& settings = DeckSettings::shared();
    if (settings.gridColumns() == columns && settings.gridRows() == rows)
        return;
    settings.setGrid(columns, rows);
    TileStore::shared().repadPages();
    rebuildPanel();
}

void setTileSize(TileSizeOption size)
{
    DeckSettings& settings = DeckSettings::shared();
    if (settings.tileSize() == size)
        return;
    settings.setTileSize(size);
    rebuildPanel();
}

void setShowBand(bool show)
{
    DeckSettings& settings = DeckSettings::shared();
    if (settings.showBand() == show)
        return;
    settings.setShowBand(show);
    rebuildPanel();
}

void setShowDockIcon(bool show)
{
    // The desktop has no dock icon to show or hide for us: the choice is kept for the settings.
    DeckSettings::shared().setShowDockIcon(show);
}

void setLaunchAtLogin(bool enabled)
{
    const QString failure = platform::service<platform::LoginItem>().setEnabled(enabled);
    // An empty text means success; a failure is logged and no alert is shown.
    if (!failure.isEmpty())
        logLine(QStringLiteral("launch-at-login toggle failed: ") + failure);
}

void enableWindowRestore()
{
    if (platform::service<platform::WindowSystem>().isAccessTrusted()) {
        showNotice(QStringLiteral("App tiles already restore minimized apps."),
                   QStringLiteral("Clicking an app tile brings its minimized windows forward, like the taskbar."));
        return;
    }
    AppActivator::promptForAccess();
}

// Overlong input is cut and then accepted, which lets a long paste keep its beginning rather than
// be dropped whole.
QValidator::State MaxLengthValidator::validate(QString& input, int& position) const
{
    if (TileText::characterCount(input) <= maxLength_)
        return Acceptable;
    input = TileText::leftCharacters(input, maxLength_);
    // The cursor counts UTF-16 units, as size() does, so it is clamped to the cut text's size and
    // not to maxLength_. A cursor at 45 in a text cut to 40 units moves to 40.
    position = std::min(position, int(input.size()));
    return Acceptable;
}

void MaxLengthValidator::fixup(QString& input) const
{
    input = TileText::leftCharacters(input, maxLength_);
}

// The caller owns the returned dialog; the widgets, the validator and the field handed out are its
// children and die with it. `field` may be null. Index 0 is shown as "Page 1".
QDialog* makeRenameDialog(int index, const QString& currentName, QLineEdit** field)
{
    auto* dialog = new QDialog;
    dialog->setWindowTitle(QStringLiteral("Rename Page"));
    auto* layout = new QVBoxLayout(dialog);

    auto* message = new QLabel(QStringLiteral("Rename Page"), dialog);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    layout->addWidget(message);

    const QString number = QString::number(index + 1);
    auto* informative = new QLabel(QStringLiteral("Up to ") + QString::number(pageNameLimit)
                                       + QStringLiteral(" characters. Leave it empty to go back to \u201CPage ")
                                       + number + QStringLiteral("\u201D."),
                                   dialog);
    informative->setObjectName(QStringLiteral("informativeText"));
    informative->setWordWrap(true);
    layout->addWidget(informative);

    auto* edit = new QLineEdit(dialog);
    edit->setFixedSize(260, 24);
    edit->setPlaceholderText(QStringLiteral("Page ") + number);
    edit->setValidator(new MaxLengthValidator(pageNameLimit, edit));
    edit->setText(TileText::leftCharacters(currentName, pageNameLimit));
    layout->addWidget(edit);

    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* rename = buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    rename->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);

    dialog->setFocusProxy(edit);
    edit->setFocus();
    if (field)
        *field = edit;
    return dialog;
}

void renamePage(int index)
{
    TileStore& store = TileStore::shared();
    if (index < 0 || index >= store.pages().size())
        return;
    QLineEdit* field = nullptr;
    const PageNames& names = store.pageNames();
    // The names list can be shorter than the pages, or hold no name for this page; both open the
    // dialog with an empty field.
    const QString current = index < names.size() && names.at(index) ? *names.at(index) : QString();
    std::unique_ptr<QDialog> dialog(makeRenameDialog(index, current, &field));
    if (CommandUi::runners().dialog(*dialog) != QDialog::Accepted)
        return;
    // The page may be gone by the time the dialog closes.
    if (index >= store.pages().size())
        return;
    // The field belongs to the dialog, which lives until this function returns. An empty text is
    // passed on as it is.
    store.setPageName(field->text(), index);
}

void restoreBackup(const TileStore::BackupEntry& entry)
{
    QMessageBox box;
    box.setText(QStringLiteral("Restore this backup?"));
    box.setInformativeText(QStringLiteral("Your layout will be replaced with the backup from ")
                           + DateText::mediumDateMediumTime(entry.date)
                           + QStringLiteral(". The current layout is backed up first, so you can undo this the "
                                            "same way."));
    QPushButton* restore = box.addButton(QStringLiteral("Restore"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(restore);
    // Cancel and closing the box both give something other than the Restore button, so the layout
    // stays as it is.
    if (CommandUi::runners().alert(box) != restore)
        return;
    if (!TileStore::shared().restore(entry.path))
        showNotice(QStringLiteral("Couldn't read that backup."));
}

}  // namespace DeckCommands

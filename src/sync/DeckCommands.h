#pragma once

#include "model/DeckOptions.h"
#include "model/TileStore.h"

#include <QList>
#include <QString>
#include <QValidator>
#include <functional>
#include <utility>

class QDialog;
class QLineEdit;

// The commands that menus, page dots and settings run to change the layout, its file and the
// application's presence. Main thread only. Dialogs and alerts run through CommandUi.
namespace DeckCommands {

// What the commands ask of the desktop panel. The panel installs these when it exists;
// until then an empty member does nothing.
struct PanelActions {
    // Close the panel's window, drop it and show it again for the current settings.
    std::function<void()> rebuildPanel;
    // Follow DeckSettings::isCompact.
    std::function<void()> applyCompactChange;
};
void setPanelActions(PanelActions actions);
void rebuildPanel();

// The grids the settings offer, also the only ones a deck file may bring in.
const QList<std::pair<int, int>>& gridPresets();

void setCompact(bool compact);
void setGrid(int columns, int rows);
void setTileSize(TileSizeOption size);
void setShowBand(bool show);
void setShowDockIcon(bool show);
void setLaunchAtLogin(bool enabled);
void enableWindowRestore();
void renamePage(int index);
void restoreBackup(const TileStore::BackupEntry& entry);
void exportDeck();
void importDeck();
void setCloudDeck(bool on);

// Refuses text longer than `maxLength` user-perceived characters; a longer paste keeps its
// first `maxLength` characters.
class MaxLengthValidator : public QValidator {
public:
    explicit MaxLengthValidator(int maxLength, QObject* parent = nullptr)
        : QValidator(parent), maxLength_(maxLength) {}
    State validate(QString& input, int& position) const override;
    void fixup(QString& input) const override;
    int maxLength() const { return maxLength_; }

private:
    int maxLength_;
};

// The "Rename Page" dialog for the page at `index` (1-based number index + 1) holding
// `currentName`; `field` receives its text field. Built by renamePage; tests read it.
QDialog* makeRenameDialog(int index, const QString& currentName, QLineEdit** field);

}  // namespace DeckCommands

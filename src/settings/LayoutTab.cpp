/*
 * Shows and edits page names, controls deck sync and its folder, starts export and import, and
 * lists the backups to restore. Each part is redrawn from its source: syncPages() from TileStore,
 * showSync() from CloudDeck and the folder service, showBackups() from the cached list in
 * backups_. Signals, activation, window focus and showing the tab trigger these reads. Actions
 * that may add a backup call refreshSoon(), which leads to reloadBackups() after a delay, and rows
 * are rebuilt there when the list differs.
 */
#include "settings/LayoutTab.h"

#include "model/Tile.h"
#include "platform/Services.h"
#include "platform/SyncedFolder.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsHooks.h"
#include "sync/CloudDeck.h"
#include "sync/DateText.h"
#include "sync/DeckCommands.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

using namespace SettingsForm;

PageNameField::PageNameField(int page, QWidget* parent) : QLineEdit(parent), page_(page)
{
    setPlaceholderText(QStringLiteral("Name"));
    setFixedWidth(220);
    setText(stored());
    // setText() emits textChanged again, so a cut runs this twice: pasting 45 characters cuts to
    // 40, and the nested call finds 40, which is not above the limit, and stops.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (TileText::characterCount(text) > maxCharacters)
            setText(TileText::leftCharacters(text, maxCharacters));
    });
    connect(this, &QLineEdit::returnPressed, this, &PageNameField::commit);
    // A rename from elsewhere must not replace what is being typed. A field with the focus keeps
    // its text, and its next commit() stores that text.
    connect(&TileStore::shared(), &TileStore::pageNamesChanged, this, [this] {
        if (!hasFocus())
            setText(stored());
    });
    // Any window losing the focus while this field has it: the name is stored.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow*) {
        // focusWidget() still names this field after its window has gone inactive, when hasFocus()
        // is already false. The isActiveWindow() test keeps a focus change that leaves this window
        // active from committing half-typed text.
        if (window() && window()->focusWidget() == this && !window()->isActiveWindow())
            commit();
    });
}

// The list of names is checked against the index because it may be shorter than page_ requires; a
// page outside it reads as unnamed, like one whose entry holds no name.
QString PageNameField::stored() const
{
    const PageNames& names = TileStore::shared().pageNames();
    if (page_ >= 0 && page_ < names.size() && names.at(page_))
        return *names.at(page_);
    return QString();
}

// Reads the name back after storing it, so the field shows what the store holds even where that
// differs from the typed text. Return followed by a focus loss commits twice; the second time it
// writes what the first read back.
void PageNameField::commit()
{
    TileStore::shared().setPageName(text(), page_);
    setText(stored());
}

void PageNameField::focusOutEvent(QFocusEvent* event)
{
    // QLineEdit ends its own editing state first, then the name is stored.
    QLineEdit::focusOutEvent(event);
    commit();
}

LayoutTab::LayoutTab(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* form = new Form(this);
    outer->addWidget(form);

    pages_ = form->addSection(QStringLiteral("Pages"));
    pages_->setFooter(QStringLiteral("Point at a page’s dot under the deck to see its name, or right-click the dot to rename it."));

    syncSection_ = form->addSection(QStringLiteral("Same deck on every computer"));
    sync_ = new Switch;
    sync_->setObjectName(QStringLiteral("cloudDeck"));
    syncSection_->addRow(QStringLiteral("Sync through the synced folder"), sync_);
    status_ = secondaryLabel(QString());
    status_->setObjectName(QStringLiteral("syncStatus"));
    status_->setWordWrap(true);
    // The whole row is kept, not just the value, so that showSync() hides the "Status" label with
    // it.
    statusRow_ = syncSection_->addRow(QStringLiteral("Status"), status_);
    auto* folderValue = new QWidget;
    auto* folderLine = new QHBoxLayout(folderValue);
    folderLine->setContentsMargins(0, 0, 0, 0);
    folder_ = secondaryLabel(QString(), folderValue);
    folder_->setObjectName(QStringLiteral("syncFolder"));
    folder_->setMaximumWidth(220);
    auto* choose = new QPushButton(QStringLiteral("Choose…"), folderValue);
    choose->setObjectName(QStringLiteral("chooseSyncFolder"));
    folderLine->addWidget(folder_);
    folderLine->addWidget(choose);
    syncSection_->addRow(QStringLiteral("Synced folder"), folderValue);

    Section* transfer = form->addSection(QStringLiteral("Move or share your deck"));
    auto* buttons = new QWidget;
    auto* buttonLine = new QHBoxLayout(buttons);
    buttonLine->setContentsMargins(0, 0, 0, 0);
    auto* exportButton = new QPushButton(QStringLiteral("Export Deck…"), buttons);
    exportButton->setObjectName(QStringLiteral("exportDeck"));
    auto* importButton = new QPushButton(QStringLiteral("Import Deck…"), buttons);
    importButton->setObjectName(QStringLiteral("importDeck"));
    buttonLine->addWidget(exportButton);
    buttonLine->addWidget(importButton);
    buttonLine->addStretch(1);
    transfer->addWidget(buttons);
    transfer->setFooter(QStringLiteral(
        "One file with your tiles, pages and custom icons. Use it to move your deck to another computer, or to share it."));

    backupSection_ = form->addSection(QStringLiteral("Backups"));
    backupSection_->setFooter(QStringLiteral(
        "Pallavoro keeps your last 10 layouts automatically. Restoring backs up the current one first."));

    // The switch has already flipped when this runs; showSync() sets it to what CloudDeck reports,
    // which undoes the flip if the command left sync as it was.
    connect(sync_, &Switch::clicked, this, [this](bool on) {
        DeckCommands::setCloudDeck(on);
        showSync();
    });
    connect(choose, &QPushButton::clicked, this, &LayoutTab::chooseFolder);
    connect(exportButton, &QPushButton::clicked, this, [] { DeckCommands::exportDeck(); });
    connect(importButton, &QPushButton::clicked, this, [this] {
        DeckCommands::importDeck();
        refreshSoon();
    });

    TileStore& store = TileStore::shared();
    connect(&store, &TileStore::pagesChanged, this, &LayoutTab::syncPages);
    CloudDeck& cloud = CloudDeck::shared();
    connect(&cloud, &CloudDeck::isOnChanged, this, &LayoutTab::showSync);
    connect(&cloud, &CloudDeck::statusChanged, this, [this] {
        showSync();
        refreshSoon();
    });
    // The folder can appear or vanish while another application is in front, for example with a
    // removable drive.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refreshDrive();
    });
    // The window is null when no window of the application has the focus; the read then waits
    // until one gets it.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (window)
            reloadBackups();
    });

    syncPages();
    // showBackups() draws from backups_, so the list is filled first.
    backups_ = TileStore::availableBackups();
    showBackups();
    refreshDrive();
    // The status as it stands when the tab subscribes counts as one publication.
    refreshSoon();
}

// Backups may have changed while the tab was hidden, so the list is compared again on each
// showing.
void LayoutTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    reloadBackups();
}

// Going from 3 pages to 5 adds fields with indexes 3 and 4, labelled "Page 4" and "Page 5". A
// field never changes its index: when a middle page goes, the last row is removed, and the fields
// that stay rely on pageNamesChanged for their new names.
void LayoutTab::syncPages()
{
    const int count = int(TileStore::shared().pages().size());
    // Fields are kept by page index: only the tail is added or removed.
    while (fields_.size() > count) {
        PageNameField* field = fields_.takeLast();
        // The parent is the row made by Section::addRow(), so deleting it takes the label and the
        // field together. Deleting the field alone would leave a bare label.
        delete field->parentWidget();
    }
    while (fields_.size() < count) {
        const int page = int(fields_.size());
        auto* field = new PageNameField(page);
        field->setObjectName(QStringLiteral("pageName%1").arg(page));
        pages_->addRow(QStringLiteral("Page ") + QString::number(page + 1), field);
        fields_.append(field);
    }
}

// A folder that is set but does not exist at the moment counts as unavailable, the same as none
// set.
void LayoutTab::refreshDrive()
{
    const QString root = platform::service<platform::SyncedFolder>().root();
    driveAvailable_ = !root.isEmpty() && QFileInfo::exists(root);
    showSync();
}

void LayoutTab::showSync()
{
    const CloudDeck& cloud = CloudDeck::shared();
    sync_->setChecked(cloud.isOn());
    // With the folder gone the switch still works while sync is on, so the user can turn it off;
    // once off, it stays disabled until a folder is there.
    sync_->setEnabled(driveAvailable_ || cloud.isOn());
    status_->setText(cloud.status());
    statusRow_->setVisible(cloud.isOn() && !cloud.status().isEmpty());
    syncSection_->setFooter(driveAvailable_ || cloud.isOn()
                                ? QStringLiteral("Keeps your tiles, pages and custom icons the same on each computer that shares "
                                                 "the synced folder. Tile size, the band and appearance stay set per computer.")
                                : QStringLiteral("Choose a synced folder below to use this."));
    // The path is shown even when the folder does not exist. The label is at most 220 wide, so the
    // tooltip carries the whole path.
    const QString root = platform::service<platform::SyncedFolder>().root();
    folder_->setText(root.isEmpty() ? QStringLiteral("None") : root);
    folder_->setToolTip(root);
}

void LayoutTab::chooseFolder()
{
    const QString current = platform::service<platform::SyncedFolder>().root();
    QString chosen;
    // A hook, when set, stands in for the modal folder dialog.
    if (SettingsHooks::hooks().chooseFolder)
        chosen = SettingsHooks::hooks().chooseFolder(current);
    else
        chosen = QFileDialog::getExistingDirectory(window(), QStringLiteral("Synced folder"), current);
    // A cancelled dialog gives an empty string, and the stored folder stays as it is.
    if (chosen.isEmpty())
        return;
    platform::userDefaults().setValue(QStringLiteral("syncFolder"), chosen);
    // Asks the folder service for its root again instead of taking `chosen`, so the page shows
    // what the service reports.
    refreshDrive();
}

// Leaves the rows alone when nothing changed, so that frequent calls do not replace a button the
// user is about to press.
void LayoutTab::reloadBackups()
{
    QList<TileStore::BackupEntry> now = TileStore::availableBackups();
    const auto same = [](const TileStore::BackupEntry& a, const TileStore::BackupEntry& b) {
        return a.path == b.path && a.date == b.date;
    };
    // With both ends given, std::equal also finds lists of different length unequal. The row count
    // matters when both lists are empty but nothing is drawn yet: the "No backups yet." row must
    // still be made.
    if (std::equal(now.begin(), now.end(), backups_.begin(), backups_.end(), same) && backupSection_->rowCount() > 0)
        return;
    backups_ = std::move(now);
    showBackups();
}

void LayoutTab::refreshSoon()
{
    // With the tab as context, the timer does nothing if the tab is destroyed before it fires.
    QTimer::singleShot(refreshDelayMs, this, &LayoutTab::reloadBackups);
}

void LayoutTab::showBackups()
{
    backupSection_->clearRows();
    if (backups_.isEmpty()) {
        QLabel* none = secondaryLabel(QStringLiteral("No backups yet."));
        none->setObjectName(QStringLiteral("noBackups"));
        // This label counts as a row, so the next reloadBackups() with an empty list can return
        // early.
        backupSection_->addWidget(none);
        return;
    }
    for (const TileStore::BackupEntry& entry : backups_) {
        auto* restore = new QPushButton(QStringLiteral("Restore"));
        restore->setObjectName(QStringLiteral("restoreBackup"));
        restore->setProperty("backupPath", entry.path);
        // Queued: the alert's event loop may rebuild these rows, button included.
        connect(restore, &QPushButton::clicked, this, [this, entry] {
            // Both lambdas hold their own copy of the entry, because backups_ may be replaced and
            // the button deleted before the queued call runs. With the tab as receiver, the call
            // is dropped if the tab goes first.
            QMetaObject::invokeMethod(this, [this, entry] {
                DeckCommands::restoreBackup(entry);
                refreshSoon();
            }, Qt::QueuedConnection);
        });
        backupSection_->addRow(DateText::mediumDateMediumTime(entry.date), restore);
    }
}

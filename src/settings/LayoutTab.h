#pragma once

#include "model/TileStore.h"

#include <QLineEdit>
#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
namespace SettingsForm {
class Section;
class Switch;
}

// The name field of one page: shows the stored name, keeps what is typed while it has the
// focus, and commits on focus loss, Return, and a window losing the focus while it has it.
// At most 40 user-perceived characters.
class PageNameField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int maxCharacters = 40;

    explicit PageNameField(int page, QWidget* parent = nullptr);
    int page() const { return page_; }
    // The page's stored name, empty when it has none.
    QString stored() const;
    void commit();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    int page_;
};

// Page names, sync with the synced folder, export and import, and the backups.
class LayoutTab : public QWidget {
    Q_OBJECT
public:
    // How long after an import or a restore the backups are read again.
    static constexpr int refreshDelayMs = 800;

    explicit LayoutTab(QWidget* parent = nullptr);

    QList<PageNameField*> pageFields() const { return fields_; }
    const QList<TileStore::BackupEntry>& backups() const { return backups_; }
    bool driveAvailable() const { return driveAvailable_; }

    void reloadBackups();
    void refreshDrive();
    // Reads the backups again 0.8 s from now; every call schedules its own read.
    void refreshSoon();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void syncPages();
    void showSync();
    void showBackups();
    void chooseFolder();

    SettingsForm::Section* pages_;
    QList<PageNameField*> fields_;
    SettingsForm::Switch* sync_;
    QWidget* statusRow_;
    QLabel* status_;
    QLabel* folder_;
    SettingsForm::Section* syncSection_;
    SettingsForm::Section* backupSection_;
    QList<TileStore::BackupEntry> backups_;
    bool driveAvailable_ = false;
};

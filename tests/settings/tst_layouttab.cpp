/*
 * Builds LayoutTab widgets over a fake synced folder, fake favorite apps and the shared TileStore,
 * changes one of these, and reads the result back from the tab's child widgets. initTestCase
 * installs the services once, before the first tab exists. The store, the settings and the fake's
 * root live on from one test to the next, so a test sets the root, pages or backups it depends on
 * before it builds its tab. Child widgets are looked up by object name, so those names are part of
 * what the tests rely on.
 */
#include "deck/CommandUi.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "platform/fake/FakeSyncedFolder.h"
#include "settings/LayoutTab.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsHooks.h"
#include "support/DeckFixtures.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace SettingsForm;

namespace {

// Not owned here: the installed service owns the fake, and tests use this pointer to move its
// root.
platform::FakeSyncedFolder* syncedFolder = nullptr;

// Looks for a label with exactly this text. isVisibleTo asks whether the label would show if root
// were shown, so it also works on a tab that is never opened.
bool shows(QWidget* root, const QString& text)
{
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisibleTo(root) && label->text() == text)
            return true;
    }
    return false;
}

const QString explanation = QStringLiteral(
    "Keeps your tiles, pages and custom icons the same on each computer that shares the synced folder. Tile size, the "
    "band and appearance stay set per computer.");
const QString chooseFolder = QStringLiteral("Choose a synced folder below to use this.");

}  // namespace

class LayoutTabTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> env;

private slots:
    void initTestCase()
    {
        env = std::make_unique<TestEnvironment>();
        platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
        auto synced = std::make_unique<platform::FakeSyncedFolder>();
        // Taken before the move below, which leaves the unique_ptr empty.
        syncedFolder = synced.get();
        platform::installService<platform::SyncedFolder>(std::move(synced));
        TileStore::shared().replace(Pages(3, page({})), PageNames(3));
    }

    void syncSwitchByFolder_data()
    {
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("footer");
        QTest::newRow("no folder, sync off") << false << false << chooseFolder;
        QTest::newRow("folder, sync off") << true << true << explanation;
    }

    void syncSwitchByFolder()
    {
        QFETCH(bool, folderExists);
        QFETCH(bool, enabled);
        QFETCH(QString, footer);
        // Nothing in this test creates the subfolder "missing", so that root names a folder that
        // does not exist.
        syncedFolder->setRoot(folderExists ? env->tempPath() : env->tempPath() + QStringLiteral("/missing"));
        LayoutTab tab;
        QCOMPARE(tab.driveAvailable(), folderExists);
        auto* toggle = tab.findChild<Switch*>(QStringLiteral("cloudDeck"));
        QCOMPARE(toggle->isEnabled(), enabled);
        QVERIFY(!toggle->isChecked());
        QVERIFY(shows(&tab, footer));
        // The check is on the label's parent, so the row as a whole has to be hidden while sync is
        // off, not just its text.
        QVERIFY(!tab.findChild<QLabel*>(QStringLiteral("syncStatus"))->parentWidget()->isVisibleTo(&tab));
    }

    void chosenFolderIsStoredAndFollowed()
    {
        // An empty root means no folder has been chosen, which the path label shows as "None".
        syncedFolder->setRoot(QString());
        LayoutTab tab;
        auto* path = tab.findChild<QLabel*>(QStringLiteral("syncFolder"));
        QCOMPARE(path->text(), QStringLiteral("None"));
        QVERIFY(!tab.driveAvailable());
        QString offered;
        SettingsHooks::hooks().chooseFolder = [&](const QString& current) {
            offered = current;
            // The platform's folder reads the setting; the fake follows it here.
            syncedFolder->setRoot(env->tempPath());
            return env->tempPath();
        };
        tab.findChild<QPushButton*>(QStringLiteral("chooseSyncFolder"))->click();
        // The hook holds a reference to a local of this test, so it is removed before that local
        // goes out of scope.
        SettingsHooks::hooks().chooseFolder = nullptr;
        QCOMPARE(env->defaults().value(QStringLiteral("syncFolder")).toString(), env->tempPath());
        QVERIFY(tab.driveAvailable());
        QCOMPARE(path->text(), env->tempPath());
        QVERIFY(tab.findChild<Switch*>(QStringLiteral("cloudDeck"))->isEnabled());
    }

    void backupsListedAfterTheDelay()
    {
        // Backups from earlier runs of the store would spoil the count, so the directory is
        // emptied before the tab is built.
        QDir(TileStore::backupsDir()).removeRecursively();
        LayoutTab tab;
        QVERIFY(tab.backups().isEmpty());
        QVERIFY(shows(&tab, QStringLiteral("No backups yet.")));
        TileStore::saveBackup(Pages(1, page({})), PageNames(1));
        // Each call schedules its own read; none is merged away.
        tab.refreshSoon();
        QTest::qWait(100);
        tab.refreshSoon();
        // The read happens after a delay, so the test keeps the event loop running and polls for
        // up to 5 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(tab.backups().size(), 1, 5000);
        QVERIFY(!shows(&tab, QStringLiteral("No backups yet.")));
        QCOMPARE(tab.findChildren<QPushButton*>(QStringLiteral("restoreBackup")).size(), 1);
    }

    void fieldsFollowThePageCount()
    {
        TileStore& store = TileStore::shared();
        store.replace(Pages(2, page({})), PageNames(2));
        LayoutTab tab;
        QCOMPARE(tab.pageFields().size(), 2);
        PageNameField* first = tab.pageFields().at(0);
        store.addPage();
        QCOMPARE(tab.pageFields().size(), 3);
        // Comparing pointers shows that adding a page keeps the existing field instead of
        // rebuilding it, so a field in use would not lose its focus or text.
        QCOMPARE(tab.pageFields().at(0), first);
        QCOMPARE(tab.pageFields().at(2)->placeholderText(), QStringLiteral("Name"));
        store.replace(Pages(1, page({})), PageNames(1));
        QCOMPARE(tab.pageFields().size(), 1);
    }

    // Follows two fields through typing, outside renames and the ways an edit is committed. The
    // steps build on each other: text and focus left by one are the start of the next.
    void nameField()
    {
        TileStore& store = TileStore::shared();
        store.replace(Pages(2, page({})), PageNames(2));
        LayoutTab tab;
        tab.show();
        // A widget gets keyboard focus only in an active window, so the tab has to be on screen
        // and activated before setFocus can succeed.
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        tab.activateWindow();
        PageNameField* first = tab.pageFields().at(0);
        PageNameField* second = tab.pageFields().at(1);

        // 45 characters typed: the field keeps 40.
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        QTest::keyClicks(first, QString(45, u'x'));
        QCOMPARE(first->text(), QString(40, u'x'));

        // An outside rename while typing keeps the typed text.
        store.setPageName(QStringLiteral("Outside"), 0);
        QCOMPARE(first->text(), QString(40, u'x'));
        // Another field clicked: the first commits.
        QTest::mouseClick(second, Qt::LeftButton);
        QTRY_VERIFY(second->hasFocus());
        QCOMPARE(store.pageName(0), QString(40, u'x'));

        // An outside rename while unfocused reaches the field.
        store.setPageName(QStringLiteral("Outside"), 0);
        // The commit had put the 40 letters into the store, so the same outside name is a real
        // change again.
        QCOMPARE(first->text(), QStringLiteral("Outside"));

        // Return on spaces: the page has no name and the field is empty.
        QTest::keyClicks(second, QStringLiteral("   "));
        QTest::keyClick(second, Qt::Key_Return);
        QVERIFY(!store.pageNames().at(1).has_value());
        QCOMPARE(second->text(), QString());

        // Focus leaving the window (the application goes to the background) commits.
        QTest::keyClicks(second, QStringLiteral("Work"));
        QWidget other;
        other.show();
        other.activateWindow();
        // The second field is still the tab's focus widget; only the window stops being active,
        // and that alone has to trigger the commit.
        QTRY_VERIFY(!tab.isActiveWindow());
        QTRY_COMPARE(store.pageName(1), QStringLiteral("Work"));
    }
};

// The test class is defined in this source file, so its moc output is included below it.
QTEST_MAIN(LayoutTabTest)
#include "tst_layouttab.moc"

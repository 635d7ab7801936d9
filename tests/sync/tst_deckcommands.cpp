/*
 * Checks the user-facing deck commands: compact mode, page names, grid, tile size, backups, window
 * restore, dock icon and launch at login, plus the date texts used in messages. Most tests call a
 * DeckCommands function and compare its effect on TileStore, on the stored defaults and on the
 * counters fed by the panel callbacks. Alerts and dialogs go to runners installed in initTestCase,
 * which record them and reply from answer or dialogAnswer. The stores are shared between tests, so
 * init resets them and then zeroes the counters.
 */
#include "deck/CommandUi.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakeWindowSystem.h"
#include "support/DeckFixtures.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "sync/DateText.h"
#include "sync/DeckCommands.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

// What one alert looked like and which button the test chose.
struct SeenAlert {
    QString text;
    QString informative;
    QStringList buttons;
};

// Keeps the order the box reports, which restoreBackupAlerts compares as a list.
QStringList buttonTexts(QMessageBox& box)
{
    QStringList out;
    for (QAbstractButton* b : box.buttons())
        out.append(b->text());
    return out;
}

// Returns null when no button has this text, which the alert runner passes on as no choice.
QAbstractButton* buttonNamed(QMessageBox& box, const QString& text)
{
    for (QAbstractButton* b : box.buttons()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

}  // namespace

class DeckCommandsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    // Calls of the first panel callback. compactChanges below counts the second one.
    int rebuilds = 0;
    int compactChanges = 0;
    QList<SeenAlert> alerts;
    QString answer;  // the button text the next alert gets
    // Works on the dialog in place of the user and returns its result code. When unset, the dialog
    // counts as rejected.
    std::function<int(QDialog&)> dialogAnswer;
    int dialogs = 0;

private slots:
    void initTestCase()
    {
        env = std::make_unique<TestEnvironment>();
        platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
        installLogCapture();
        TileStore::shared();
        // Both callbacks capture this object, which is why cleanupTestCase replaces them with
        // empty ones.
        DeckCommands::setPanelActions({[this] { ++rebuilds; }, [this] { ++compactChanges; }});
        CommandUi::Runners runners;
        runners.alert = [this](QMessageBox& box) -> QAbstractButton* {
            alerts.append({box.text(), box.informativeText(), buttonTexts(box)});
            return buttonNamed(box, answer);
        };
        runners.dialog = [this](QDialog& dialog) {
            // Counted before the reply, so a count of 0 proves that no dialog was requested.
            ++dialogs;
            return dialogAnswer ? dialogAnswer(dialog) : int(QDialog::Rejected);
        };
        CommandUi::setRunners(runners);
    }

    void cleanupTestCase()
    {
        CommandUi::resetRunners();
        DeckCommands::setPanelActions({});
        removeLogCapture();
    }

    void init()
    {
        // Goes straight to the settings and the store, not through DeckCommands, so the starting
        // state doesn't depend on the code under test.
        DeckSettings::shared().setGrid(3, 3);
        DeckSettings::shared().setIsCompact(false);
        TileStore::shared().replace({page({app("A")}), page({app("B")})}, {});
        // Must follow the resets above, so callbacks they might cause are not counted in the test.
        rebuilds = compactChanges = dialogs = 0;
        alerts.clear();
        answer.clear();
        dialogAnswer = nullptr;
        // Drops log lines left by earlier tests.
        takeLog();
    }

    void compactOnlyWhenChanged()
    {
        // Forgets writes made by init, so the check below sees only what the command writes.
        env->defaults().writes.clear();
        // Compact is already false, so this must neither store nor notify. Of the two calls with
        // true below, only the first is a change, which leaves the counter at 1.
        DeckCommands::setCompact(false);
        QCOMPARE(compactChanges, 0);
        QVERIFY(!env->defaults().writes.contains(QStringLiteral("isCompact")));
        DeckCommands::setCompact(true);
        QCOMPARE(compactChanges, 1);
        QCOMPARE(env->defaults().values.value(QStringLiteral("isCompact")), QVariant(true));
        DeckCommands::setCompact(true);
        QCOMPARE(compactChanges, 1);
    }

    // init creates two pages, so 0 and 1 are valid, and -1 and 2 are the nearest values outside.
    void renameOutOfRangeShowsNothing_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("below") << -1;
        QTest::newRow("page count") << 2;
    }
    void renameOutOfRangeShowsNothing()
    {
        QFETCH(int, index);
        DeckCommands::renamePage(index);
        QCOMPARE(dialogs, 0);
    }

    // The index counts from 0 but the default name from 1, so index 1 gives "Page 2". The checks
    // run while the dialog is open, inside dialogAnswer.
    void renameDialogLooksRight()
    {
        TileStore::shared().setPageName(QStringLiteral("Work"), 1);
        dialogAnswer = [](QDialog& dialog) {
            auto* field = dialog.findChild<QLineEdit*>();
            auto* info = dialog.findChild<QLabel*>(QStringLiteral("informativeText"));
            // On failure QVERIFY and QCOMPARE execute a plain return, which wouldn't compile in a
            // lambda returning int. The inner void lambda takes that return, and a failed first
            // check also keeps null pointers from being used.
            [&] {
                QVERIFY(field && info);
                QCOMPARE(field->size(), QSize(260, 24));
                QCOMPARE(field->placeholderText(), QStringLiteral("Page 2"));
                QCOMPARE(field->text(), QStringLiteral("Work"));
                QCOMPARE(info->text(),
                         QStringLiteral("Up to 40 characters. Leave it empty to go back to \u201CPage 2\u201D."));
                QCOMPARE(dialog.focusProxy(), field);
                auto buttons = dialog.findChildren<QPushButton*>();
                QCOMPARE(buttons.size(), 2);
                // Button order can differ between platforms, so the button is picked by its text.
                QPushButton* rename = buttons.at(0)->text() == QStringLiteral("Rename") ? buttons.at(0) : buttons.at(1);
                QVERIFY(rename->isDefault());
            }();
            return int(QDialog::Rejected);
        };
        DeckCommands::renamePage(1);
        QCOMPARE(dialogs, 1);
        QCOMPARE(TileStore::shared().pageNames().at(1), std::optional<QString>(QStringLiteral("Work")));
    }

    // Surrounding spaces are trimmed, and a name with nothing left clears the stored one, so the
    // page falls back to its default. Cancelling keeps "Old" whatever was typed.
    void renameResult_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("name") << "Music" << true << std::optional<QString>(QStringLiteral("Music"));
        QTest::newRow("trimmed") << "  Music " << true << std::optional<QString>(QStringLiteral("Music"));
        QTest::newRow("spaces only") << "   " << true << std::optional<QString>();
        QTest::newRow("cancel") << "Music" << false << std::optional<QString>(QStringLiteral("Old"));
    }
    void renameResult()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accept);
        QFETCH(std::optional<QString>, expected);
        TileStore::shared().setPageName(QStringLiteral("Old"), 0);
        dialogAnswer = [&](QDialog& dialog) {
            auto* field = dialog.findChild<QLineEdit*>();
            // The field opens with the current name, so without this the typed text would be added
            // to "Old". Typing by key events passes through the field's own length limit.
            field->clear();
            QTest::keyClicks(field, typed);
            return int(accept ? QDialog::Accepted : QDialog::Rejected);
        };
        DeckCommands::renamePage(0);
        QCOMPARE(TileStore::shared().pageNames().at(0), expected);
    }

    // The limit counts what the user sees as one character: a flag is one, not four code units.
    void renameFieldLimit_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("after");
        const QString forty(40, u'a');
        const QString flag = QStringLiteral("\U0001F1EE\U0001F1F9");
        QTest::newRow("41st typed") << forty << "b" << forty;
        QTest::newRow("paste of 50") << QString() << QString(50, u'c') << QString(40, u'c');
        // 41 flags are 164 code units and 40 flags are 160, so a limit counted in code units would
        // cut far too early.
        QTest::newRow("flags count once") << QString() << flag.repeated(41) << flag.repeated(40);
        // 39 letters plus e with its combining accent make 40 visible characters in 41 code units.
        // The accent must stay with its letter, and the x, as the 41st character, is dropped.
        QTest::newRow("accent combining") << QString(39, u'a') << QStringLiteral("e\u0301x") << QString(39, u'a') + QStringLiteral("e\u0301");
    }
    void renameFieldLimit()
    {
        QFETCH(QString, before);
        QFETCH(QString, inserted);
        QFETCH(QString, after);
        QLineEdit* field = nullptr;
        // Built without being run, so the runners play no part. The field belongs to the dialog
        // and goes away with it.
        std::unique_ptr<QDialog> dialog(DeckCommands::makeRenameDialog(0, before, &field));
        // Moves to the end and clears any selection, so the insertion adds to the text instead of
        // replacing it.
        field->setCursorPosition(int(field->text().size()));
        field->insert(inserted);
        QCOMPARE(field->text(), after);
    }

    // slotCount is columns times rows, and each page must have that size after the change. The
    // unchanged grid must cause no rebuild.
    void gridChange_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("expectedRebuilds");
        QTest::addColumn<int>("slotCount");
        QTest::newRow("same") << 3 << 3 << 0 << 9;
        QTest::newRow("4 x 3") << 4 << 3 << 1 << 12;
        QTest::newRow("3 x 4") << 3 << 4 << 1 << 12;
    }
    void gridChange()
    {
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(int, expectedRebuilds);
        QFETCH(int, slotCount);
        DeckCommands::setGrid(columns, rows);
        QCOMPARE(rebuilds, expectedRebuilds);
        for (const Page& p : TileStore::shared().pages())
            QCOMPARE(p.size(), slotCount);
        QCOMPARE(env->defaults().values.value(QStringLiteral("gridColumns")), QVariant(columns));
        QCOMPARE(env->defaults().values.value(QStringLiteral("gridRows")), QVariant(rows));
    }

    // Observers never see one new and one old grid value: 3 x 4 to 4 x 3 never passes 4 x 4.
    void gridSwapHasNoMixedStep()
    {
        DeckCommands::setGrid(3, 4);
        QList<int> seen;
        // Ends both connections when the test returns. They refer to seen, which is declared
        // earlier and so outlives this object.
        QObject context;
        auto record = [&] { seen.append(DeckSettings::shared().gridColumns() * DeckSettings::shared().gridRows()); };
        connect(&DeckSettings::shared(), &DeckSettings::gridColumnsChanged, &context, record);
        connect(&DeckSettings::shared(), &DeckSettings::gridRowsChanged, &context, record);
        DeckCommands::setGrid(4, 3);
        // One entry per signal. If a signal fired between the two updates, the product would be 4
        // x 4 = 16 or 3 x 3 = 9 instead of 12.
        QCOMPARE(seen, (QList<int>{12, 12}));
        for (const Page& p : TileStore::shared().pages())
            QCOMPARE(p.size(), 12);
    }

    // Going back to a smaller grid never drops slots, also through a save and a backup restore.
    void slotsSurviveSmallerGrid()
    {
        DeckCommands::setGrid(4, 3);
        Page twelve = TileStore::shared().pages().at(0);
        twelve[11] = app("Last");
        // Slot 11 is the last of the 12 in a 4 x 3 grid and lies beyond the 9 that a 3 x 3 grid
        // shows.
        TileStore::shared().set(twelve[11], 0, 11);
        DeckCommands::setGrid(3, 3);
        QCOMPARE(TileStore::shared().pages().at(0).size(), 12);
        TileStore::shared().flushPendingSave();
        TileStore::saveBackup(TileStore::shared().pages(), {});
        // Replaces the deck with one lacking the "Last" tile, so finding it again below proves
        // that the backup kept the hidden slots.
        TileStore::shared().replace({page({app("X")})}, {});
        const auto backups = TileStore::availableBackups();
        QVERIFY(!backups.isEmpty());
        answer = QStringLiteral("Restore");
        DeckCommands::restoreBackup(backups.first());
        // Saves the restored deck while the grid is still small, so that this save is covered too
        // before the grid grows again.
        TileStore::shared().flushPendingSave();
        DeckCommands::setGrid(4, 3);
        QCOMPARE(TileStore::shared().pages().at(0).size(), 12);
        QCOMPARE(TileStore::shared().pages().at(0).at(11).label, QStringLiteral("Last"));
    }

    void tileSizeAndBandOnlyWhenChanged()
    {
        // Sets the starting values directly, so the two commands that follow change nothing and
        // must not rebuild. The next two each change a value, giving 2.
        DeckSettings::shared().setTileSize(TileSizeOption::regular);
        DeckSettings::shared().setShowBand(true);
        DeckCommands::setTileSize(TileSizeOption::regular);
        DeckCommands::setShowBand(true);
        QCOMPARE(rebuilds, 0);
        DeckCommands::setTileSize(TileSizeOption::large);
        DeckCommands::setShowBand(false);
        QCOMPARE(rebuilds, 2);
        QCOMPARE(env->defaults().values.value(QStringLiteral("showBand")), QVariant(false));
    }

    void restoreBackupAlerts()
    {
        TileStore::saveBackup({page({app("Backed")})}, {});
        const auto backups = TileStore::availableBackups();
        QVERIFY(!backups.isEmpty());

        answer = QStringLiteral("Cancel");
        DeckCommands::restoreBackup(backups.first());
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.at(0).text, QStringLiteral("Restore this backup?"));
        // The backup's date stands between these two fixed parts and differs on each run, so only
        // the start and end are compared.
        QVERIFY(alerts.at(0).informative.startsWith(QStringLiteral("Your layout will be replaced with the backup from ")));
        QVERIFY(alerts.at(0).informative.endsWith(
            QStringLiteral(". The current layout is backed up first, so you can undo this the same way.")));
        QCOMPARE(alerts.at(0).buttons, (QStringList{QStringLiteral("Restore"), QStringLiteral("Cancel")}));
        // Cancelling leaves the deck from init in place.
        QCOMPARE(TileStore::shared().pages().at(0).at(0).label, QStringLiteral("A"));

        answer = QStringLiteral("Restore");
        DeckCommands::restoreBackup(backups.first());
        QCOMPARE(TileStore::shared().pages().at(0).at(0).label, QStringLiteral("Backed"));
        // Restoring changes the deck without calling the panel's rebuild callback.
        QCOMPARE(rebuilds, 0);

        // This path has no file. The command must report that and leave the deck restored above as
        // it is.
        DeckCommands::restoreBackup({env->tempPath() + QStringLiteral("/gone.json"), QDateTime::currentDateTime()});
        QCOMPARE(alerts.last().text, QStringLiteral("Couldn't read that backup."));
        QCOMPARE(TileStore::shared().pages().at(0).at(0).label, QStringLiteral("Backed"));
    }

    void windowRestoreWhenTrusted()
    {
        platform::installService<platform::WindowSystem>(std::make_unique<platform::FakeWindowSystem>());
        DeckCommands::enableWindowRestore();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.at(0).text, QStringLiteral("App tiles already restore minimized apps."));
        QCOMPARE(alerts.at(0).informative,
                 QStringLiteral("Clicking an app tile brings its minimized windows forward, like the taskbar."));
        // Takes the fake out again, so later tests don't run with it.
        platform::resetService<platform::WindowSystem>();
    }

    // Unlike compact mode, this setting is written on every call, even when the value stays the
    // same, and it never rebuilds the panel.
    void dockIconStoresEveryTime()
    {
        env->defaults().writes.clear();
        DeckCommands::setShowDockIcon(true);
        DeckCommands::setShowDockIcon(true);
        QCOMPARE(env->defaults().writes.count(QStringLiteral("showDockIcon")), 2);
        QCOMPARE(rebuilds, 0);
    }

    void dateStyles_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("mediumDateShortTime");
        QTest::addColumn<QString>("mediumDateMediumTime");
        QTest::newRow("en_US") << "en_US" << "Feb 3, 2026, 2:05 PM" << "Feb 3, 2026, 2:05:09 PM";
        QTest::newRow("de_DE") << "de_DE" << "3. Feb. 2026, 14:05" << "3. Feb. 2026, 14:05:09";
    }
    // The locale is passed in, so the result doesn't depend on the machine. The 9 seconds appear
    // only in the medium time style, and en_US turns 14:05 into 2:05 PM.
    void dateStyles()
    {
        QFETCH(QString, locale);
        QFETCH(QString, mediumDateShortTime);
        QFETCH(QString, mediumDateMediumTime);
        const QDateTime when(QDate(2026, 2, 3), QTime(14, 5, 9));
        QCOMPARE(DateText::mediumDateShortTime(when, QLocale(locale)), mediumDateShortTime);
        QCOMPARE(DateText::mediumDateMediumTime(when, QLocale(locale)), mediumDateMediumTime);
    }

    void launchAtLoginFailureIsLogged()
    {
        auto fake = std::make_unique<platform::FakeLoginItem>();
        auto* login = fake.get();
        platform::installService<platform::LoginItem>(std::move(fake));
        DeckCommands::setLaunchAtLogin(true);
        QCOMPARE(login->requests, (QList<bool>{true}));
        // Taking the log also empties it, so the check after the failing call sees only lines
        // logged since then.
        QVERIFY(takeLog().filter(QStringLiteral("launch-at-login")).isEmpty());
        // From here on the fake reports this error, and the command must put its text at the end
        // of the log line.
        login->failure = QStringLiteral("no space");
        DeckCommands::setLaunchAtLogin(false);
        QVERIFY(takeLog().contains(QStringLiteral("Pallavoro: launch-at-login toggle failed: no space")));
        platform::resetService<platform::LoginItem>();
    }
};

QTEST_MAIN(DeckCommandsTest)
#include "tst_deckcommands.moc"

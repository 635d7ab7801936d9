#include "deck/CommandUi.h"
#include "model/DeckFormat.h"
#include "model/DeckSettings.h"
#include "model/StarterPage.h"
#include "model/TileStore.h"
#include "platform/FileAccess.h"
#include "platform/Services.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "support/DeckFixtures.h"
#include "support/LogCapture.h"
#include "support/NamedPipe.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"
#include "sync/DeckCommands.h"
#include "sync/DeckTransfer.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QTest>

namespace {

// Values copied out of a message box while the runner still holds it, so that a test can check
// them after the command has returned.
struct SeenAlert {
    QString text;
    QString informative;
    QStringList buttons;
    QMessageBox::Icon icon;
};

// Encodes a 16 by 16 square of one colour in memory. The round trip calls it once to write the
// icon and once for the expected bytes, which relies on equal images giving equal PNG data.
QByteArray pngBytes(QColor color)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

Tile script(const QString& label)
{
    return Tile(label, TileIcon(), TileAction::runScript(QStringLiteral("echo hi"), false));
}

}  // namespace

class ImportExportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    // Counts calls of the panel's first action, which is how a test sees whether an import asked
    // for a rebuild.
    int rebuilds = 0;
    QList<SeenAlert> alerts;
    // Text of the button to press. When no button carries it, the alert runner returns null.
    QString answer;
    // Path that the file panel hands back. Empty stands for a cancelled panel.
    QString chosenFile;
    QList<QFileDialog*> panels;
    // The panel fields keep the values of the last panel, and init() doesn't clear them, so
    // compare them only after a command that has opened one.
    QStringList panelFilters;
    QString panelTitle;
    QString panelSelected;
    QFileDialog::AcceptMode panelMode = QFileDialog::AcceptOpen;

    // Writes a deck file with the same snapshot and encoder that the transfer code offers, without
    // touching the tile store. The same name overwrites the earlier file. The file is closed when
    // the function returns, so the bytes are on disk before an import reads them.
    QString writeDeck(const Pages& pages, int columns = 3, int rows = 3, const QString& name = QStringLiteral("in.pallavoro"))
    {
        const QString path = env->tempPath() + u'/' + name;
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(DeckTransfer::encode(DeckTransfer::snapshot(pages, {}, columns, rows)));
        return path;
    }

private slots:
    void initTestCase()
    {
        // Made before the stores are first used below. The tests also take their temporary folder
        // from it.
        env = std::make_unique<TestEnvironment>();
        platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
        installLogCapture();
        TileStore::shared();
        DeckCommands::setPanelActions({[this] { ++rebuilds; }, {}});
        CommandUi::Runners runners;
        // Answers without running the box: it looks for the button whose text equals `answer` and
        // returns that pointer, which belongs to the box.
        runners.alert = [this](QMessageBox& box) -> QAbstractButton* {
            QStringList texts;
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* b : box.buttons()) {
                texts.append(b->text());
                if (b->text() == answer)
                    chosen = b;
            }
            alerts.append({box.text(), box.informativeText(), texts, box.icon()});
            return chosen;
        };
        // Reads the panel's setup instead of showing it. value(0) gives an empty string when no
        // file is preselected, where at(0) would assert.
        runners.filePanel = [this](QFileDialog& panel) {
            panelFilters = panel.nameFilters();
            panelTitle = panel.windowTitle();
            panelMode = panel.acceptMode();
            panelSelected = panel.selectedFiles().value(0);
            return chosenFile;
        };
        CommandUi::setRunners(runners);
    }

    // The runners and the panel action capture this fixture, so they have to be dropped before it
    // goes away.
    void cleanupTestCase()
    {
        CommandUi::resetRunners();
        DeckCommands::setPanelActions({});
        removeLogCapture();
    }

    void init()
    {
        DeckSettings::shared().setGrid(3, 3);
        TileStore::shared().replace({page({app("Mine")}), page({app("Two")})}, {});
        // The second page is current at the start of each test. currentPageKeptWhenPossible()
        // depends on this.
        TileStore::shared().goToPage(1);
        TileStore::shared().flushPendingSave();
        // Cleared after the stores are set up, so that nothing the setup itself causes is counted
        // in the test.
        rebuilds = 0;
        alerts.clear();
        answer.clear();
        chosenFile.clear();
    }

    // Each row gives a deck, the exact question text and whether it needs the warning icon. The
    // folder row expects 3 tiles, the folder plus its two apps, and its two blank pages still
    // count as pages. In the last row the script is only one step of a sequence, yet its tile
    // counts as one that runs a script.
    void questionTexts_data()
    {
        QTest::addColumn<Pages>("pages");
        QTest::addColumn<QString>("informative");
        QTest::addColumn<bool>("warning");
        const QString tail = QStringLiteral(". Your current layout is backed up first, so you can undo this from your backups in Settings.");
        const QString trust = QStringLiteral(" on your computer. Only import a deck from someone you trust.");
        QTest::newRow("one tile") << Pages{page({app("A")})} << "It has 1 tile on 1 page" + tail << false;
        QTest::newRow("folder of two on three pages")
            << Pages{page({folderOfApps("F", {"a", "b"})}), page({}), page({})} << "It has 3 tiles on 3 pages" + tail << false;
        QTest::newRow("two scripts") << Pages{page({script("a"), script("b")})}
                                     << "It has 2 tiles on 1 page" + tail + "\n\n2 of them run scripts" + trust << true;
        QTest::newRow("scene with one script step")
            << Pages{page({Tile(QString(), TileIcon(), TileAction::sequence({TileAction::runScript("x", true), TileAction::nowPlaying()}))})}
            << "It has 1 tile on 1 page" + tail + "\n\n1 of them runs a script" + trust << true;
    }
    // Answers Cancel, so the import goes as far as the question and the deck of init() must still
    // be there.
    void questionTexts()
    {
        QFETCH(Pages, pages);
        QFETCH(QString, informative);
        QFETCH(bool, warning);
        chosenFile = writeDeck(pages);
        answer = QStringLiteral("Cancel");
        DeckCommands::importDeck();
        QCOMPARE(panelMode, QFileDialog::AcceptOpen);
        QCOMPARE(panelFilters, QStringList{QStringLiteral("Pallavoro deck (*.pallavoro)")});
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.at(0).text, QStringLiteral("Replace your layout with this deck?"));
        QCOMPARE(alerts.at(0).informative, informative);
        QCOMPARE(alerts.at(0).buttons, (QStringList{QStringLiteral("Replace"), QStringLiteral("Cancel")}));
        // Compares two booleans, so a row without scripts accepts whatever icon isn't the warning.
        QCOMPARE(alerts.at(0).icon == QMessageBox::Warning, warning);
        // Cancel changes nothing.
        QCOMPARE(TileStore::shared().pages().at(0).at(0).label, QStringLiteral("Mine"));
    }

    // Three ways to fail: bytes that are no JSON, a format number above the known one, and a
    // well-formed deck without a tile. The expected text comes from description(), so the test
    // checks which error was chosen and not its wording.
    void importFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("informative");
        QTest::newRow("garbage") << QByteArray("nope") << DeckTransfer::description(DeckTransfer::TransferError::unreadable);
        QTest::newRow("newer") << QByteArray("{\"format\":9}") << DeckTransfer::description(DeckTransfer::TransferError::newerFormat);
        QTest::newRow("empty")
            << DeckTransfer::encode(DeckTransfer::snapshot({page({})}, {}, 3, 3)) << DeckTransfer::description(DeckTransfer::TransferError::empty);
    }
    void importFailures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, informative);
        chosenFile = env->tempPath() + QStringLiteral("/bad.pallavoro");
        QFile out(chosenFile);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        // Closed before the import, as buffered bytes might otherwise not be in the file yet.
        out.close();
        // The serialised deck holds pages and names together, so one comparison at the end shows a
        // change in either.
        const QByteArray before = DeckFormat::tilesFileData(TileStore::shared().pages(), TileStore::shared().pageNames());
        DeckCommands::importDeck();
        // One alert means that the failure was told in place of the replace question, not after
        // it.
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.at(0).text, QStringLiteral("Couldn't import that deck."));
        QCOMPARE(alerts.at(0).informative, informative);
        QCOMPARE(DeckFormat::tilesFileData(TileStore::shared().pages(), TileStore::shared().pageNames()), before);
    }

    // init() has left `chosenFile` empty, so both panels report a cancel.
    void cancelledPanelsDoNothing()
    {
        DeckCommands::exportDeck();
        DeckCommands::importDeck();
        QVERIFY(alerts.isEmpty());
        QCOMPARE(TileStore::shared().pages().at(0).at(0).label, QStringLiteral("Mine"));
    }

    // The chosen name has no extension, and the export must add it: "Saved" becomes
    // "Saved.pallavoro".
    void exportPanelAndExtension()
    {
        chosenFile = env->tempPath() + QStringLiteral("/Saved");
        DeckCommands::exportDeck();
        QCOMPARE(panelMode, QFileDialog::AcceptSave);
        QCOMPARE(panelTitle, QStringLiteral("Your tiles, pages and custom icons, saved as one file."));
        QVERIFY(panelSelected.endsWith(QStringLiteral("My Deck.pallavoro")));
        QVERIFY(QFile::exists(chosenFile + QStringLiteral(".pallavoro")));
        QVERIFY(alerts.isEmpty());
    }

    // The parent folders don't exist, so the file can't be created. Only the presence of a reason
    // is checked.
    void exportFailureAlert()
    {
        chosenFile = env->tempPath() + QStringLiteral("/no/such/folder/x.pallavoro");
        DeckCommands::exportDeck();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.at(0).text, QStringLiteral("Couldn't export your deck."));
        QVERIFY(!alerts.at(0).informative.isEmpty());
    }

    // An earlier export of the same name survives a disk with no room for the new one.
    void exportOnAFullDiskKeepsTheOldFile()
    {
        SmallDisk disk;
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("no small file system to fill: ") + disk.error()));
        chosenFile = disk.path() + QStringLiteral("/My Deck.pallavoro");
        DeckCommands::exportDeck();
        QVERIFY(alerts.isEmpty());
        const QByteArray earlier = platform::readRegularFile(chosenFile).bytes;
        // Shows that the first export was whole. Without this, the last comparison could pass on a
        // broken file that merely stayed the same.
        QVERIFY(DeckTransfer::decode(earlier));
        // The disk is filled only after the first export has succeeded. The deck then changes, so
        // that a file written anew would differ from the earlier bytes.
        disk.fill();
        TileStore::shared().replace({page({app("Changed")})}, {});
        DeckCommands::exportDeck();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.at(0).text, QStringLiteral("Couldn't export your deck."));
        QCOMPARE(alerts.at(0).informative, QStringLiteral("No space left on device"));
        QCOMPARE(platform::readRegularFile(chosenFile).bytes, earlier);
    }

    // A pipe chosen in the panel is a damaged file, told at once.
    void importOfAPipeIsRefusedAtOnce()
    {
        NamedPipe pipe(env->tempPath() + QStringLiteral("/pipe.pallavoro"));
        QVERIFY(pipe.made());
        chosenFile = pipe.path();
        // A plain open of a pipe for reading blocks until a writer appears. The time limit turns
        // such a hang into a failed test.
        QVERIFY(pipe.returnsPromptly([] { DeckCommands::importDeck(); }));
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.at(0).text, QStringLiteral("Couldn't import that deck."));
        QCOMPARE(alerts.at(0).informative, DeckTransfer::description(DeckTransfer::TransferError::unreadable));
        QCOMPARE(TileStore::shared().pages().at(0).at(0).label, QStringLiteral("Mine"));
    }

    // Export, then import on a wiped deck: the same layout and icons come back, the old deck is
    // in the backups, and the panel rebuilds only for a grid change.
    void roundTripWithBackup()
    {
        QDir().mkpath(TileStore::iconsDir());
        QFile icon(TileStore::iconsDir() + QStringLiteral("/star.png"));
        QVERIFY(icon.open(QIODevice::WriteOnly));
        icon.write(pngBytes(Qt::blue));
        icon.close();
        // The grid is set to 4 by 3 and the pages padded to it before the tile and the page name
        // go in. The import later finds 3 by 3, and that difference is what calls for a rebuild.
        DeckSettings::shared().setGrid(4, 3);
        TileStore::shared().repadPages();
        TileStore::shared().set(Tile(QStringLiteral("Star"), TileIcon::custom(QStringLiteral("star.png")), TileAction::nowPlaying()), 0, 1);
        TileStore::shared().setPageName(QStringLiteral("Home"), 0);
        // Sums up pages, grid and page names in one string, to compare after the import.
        const QString before = DeckFormat::fingerprint(TileStore::shared().pages(), 4, 3, TileStore::shared().pageNames());

        chosenFile = env->tempPath() + QStringLiteral("/round.pallavoro");
        DeckCommands::exportDeck();
        QVERIFY(QFile::exists(chosenFile));

        // Icons, grid and deck are all wiped or changed, so whatever comes back can only come from
        // the exported file.
        QDir(TileStore::iconsDir()).removeRecursively();
        DeckSettings::shared().setGrid(3, 3);
        TileStore::shared().replace({page({app("Other")})}, {});
        const int backupsBefore = int(TileStore::availableBackups().size());
        // Set to true here because the import is expected to turn it to false.
        env->defaults().values.insert(StarterHint::pendingKey(), true);

        answer = QStringLiteral("Replace");
        DeckCommands::importDeck();
        QCOMPARE(rebuilds, 1);
        QCOMPARE(DeckFormat::fingerprint(TileStore::shared().pages(), DeckSettings::shared().gridColumns(),
                                         DeckSettings::shared().gridRows(), TileStore::shared().pageNames()),
                 before);
        QFile back(TileStore::iconsDir() + QStringLiteral("/star.png"));
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), pngBytes(Qt::blue));
        QCOMPARE(env->defaults().values.value(StarterHint::pendingKey()), QVariant(false));

        // The replaced deck is in the backups, also when a backup of this second already exists.
        TileStore::shared().flushPendingSave();
        const auto backups = TileStore::availableBackups();
        QVERIFY(int(backups.size()) > backupsBefore);
        // Other backups may exist from earlier saves, so the test looks through the whole list for
        // one whose first tile is "Other" and doesn't rely on the order.
        bool found = false;
        for (const auto& entry : backups) {
            QFile file(entry.path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const auto contents = DeckFormat::readTilesFile(file.readAll());
            found = found || (contents && contents->pages.at(0).at(0).label == QStringLiteral("Other"));
        }
        QVERIFY(found);

        // Same grid again: no rebuild.
        DeckCommands::importDeck();
        QCOMPARE(rebuilds, 1);
    }

    // The deck starts on page index 1. Three imported pages still have that index, so it stays at
    // 1. A deck of one page doesn't, so it falls back to 0.
    void currentPageKeptWhenPossible()
    {
        chosenFile = writeDeck({page({app("a")}), page({app("b")}), page({app("c")})});
        answer = QStringLiteral("Replace");
        DeckCommands::importDeck();
        QCOMPARE(TileStore::shared().currentPage(), 1);
        chosenFile = writeDeck({page({app("only")})}, 3, 3, QStringLiteral("one.pallavoro"));
        DeckCommands::importDeck();
        QCOMPARE(TileStore::shared().currentPage(), 0);
    }
};

QTEST_MAIN(ImportExportTest)
#include "tst_importexport.moc"

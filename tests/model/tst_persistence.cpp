/*
 * Checks what the tile store does with its files: the first start, loading, delayed saving,
 * backups and their pruning, and what is kept when a file is damaged, unreadable or on a full
 * disk. Most tests write a tiles file, build a TileStore, edit it and call flushPendingSave(),
 * then read the files back through DeckFormat. The order matters, because the store loads in its
 * constructor, so files, favorites and grid size must be in place first. Two tests start a helper
 * program, since quitting and being killed need a process of their own.
 */
#include "deck/IconCleanup.h"
#include "model/DeckBounds.h"
#include "model/DeckFormat.h"
#include "model/DeckSettings.h"
#include "model/TileJson.h"
#include "model/StarterPage.h"
#include "model/TileStore.h"
#include "platform/FileAccess.h"
#include "platform/Services.h"
#include "platform/fake/FakeDataFolder.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "support/LogCapture.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

Tile app(const QString& label)
{
    return Tile(label, TileIcon::automatic(), TileAction::launchApp(QStringLiteral("/apps/") + label + QStringLiteral(".desktop")));
}

// Creates missing parent folders. A failed QVERIFY leaves only this helper, not the calling test,
// though the test is still marked as failed.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Gives empty bytes for a file that cannot be opened, which looks the same as an empty file. Tests
// that must tell the two apart ask QFile::exists.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList backupFolder()
{
    return QDir(TileStore::backupsDir()).entryList(QDir::Files, QDir::Name);
}

QString stampOf(const QDateTime& moment)
{
    // The same pattern as in the backup names, so tests can work out the name a save should
    // produce. It is exact to the second only.
    return moment.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

void waitForNextSecond()
{
    // Backup names are exact to the second, so saves meant to leave separate backups need this
    // wait between them. qWait keeps the event loop running, so timers can still fire meanwhile.
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    while (QDateTime::currentSecsSinceEpoch() == second)
        QTest::qWait(10);
}

// A format-1 file of one page.
QByteArray formatOneFile(const QString& label)
{
    // The empty list of names is what keeps the file in format 1; a page name would call for
    // format 2.
    return DeckFormat::tilesFileData({{app(label)}}, {});
}

// A tile whose action nests `levels` scenes, the innermost one holding `innermost`.
Tile nestedScene(int levels, const TileAction& innermost)
{
    TileAction action = innermost;
    // Each turn wraps the result so far once more, so two levels give a scene within a scene
    // around the innermost action.
    for (int i = 0; i < levels; ++i)
        action = TileAction::sequence({action});
    return Tile(QStringLiteral("deep"), TileIcon::automatic(), action);
}

QStringList linesContaining(const QStringList& log, const QString& text)
{
    QStringList found;
    for (const QString& line : log) {
        if (line.contains(text))
            found.append(line);
    }
    return found;
}

bool autoSavePending(TileStore& store)
{
    // Finds the save timer as the first QTimer child of the store. A second timer in the store, or
    // one without the store as parent, would make this answer wrong. Without a timer the answer is
    // false.
    const auto* timer = store.findChild<QTimer*>();
    return timer && timer->isActive();
}

}  // namespace

class PersistenceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    // Not owned: the service registry holds the object, so this pointer is valid only from init()
    // to cleanup().
    platform::FakeFavoriteApps* favorites = nullptr;

    void setFavorites(int count)
    {
        QList<platform::FavoriteApps::App> apps;
        for (int i = 0; i < count; ++i)
            apps.append({QStringLiteral("app%1.desktop").arg(i), QStringLiteral("/usr/share/applications/app%1.desktop").arg(i)});
        favorites->apps = apps;
    }

private slots:
    void init()
    {
        // Qt Test runs init() and cleanup() around each test and each data row, so nothing carries
        // over from one row to the next.
        env = std::make_unique<TestEnvironment>();
        auto fake = std::make_unique<platform::FakeFavoriteApps>();
        // The pointer must be taken before the move, which leaves fake empty.
        favorites = fake.get();
        platform::installService<platform::FavoriteApps>(std::move(fake));
        // Three by three gives the nine slots per page that the tests below count on.
        DeckSettings::shared().setGridColumns(3);
        DeckSettings::shared().setGridRows(3);
    }

    void cleanup()
    {
        // The service goes before the environment, the reverse of the order in init().
        platform::resetService<platform::FavoriteApps>();
        env.reset();
    }

    void firstRunBuildsTheStarterPage()
    {
        setFavorites(5);
        TileStore store;
        QCOMPARE(store.pages().size(), 1);
        QCOMPARE(store.pages().at(0).size(), 9);
        // Five favorites fill slots 0 to 4, and slots 5 to 8 stay empty.
        for (int i = 0; i < 9; ++i)
            QCOMPARE(store.tile(0, i).isEmpty(), i >= 5);
        QCOMPARE(store.tile(0, 0).action->path, QStringLiteral("/usr/share/applications/app0.desktop"));
        QVERIFY(QFile::exists(TileStore::tilesFile()));
        // The starter page is on disk as soon as the constructor returns, without an edit or a
        // flush. That is also why no save is pending below.
        QCOMPARE(DeckFormat::readTilesFile(readFile(TileStore::tilesFile()))->pages, store.pages());
        QCOMPARE(env->defaults().value(StarterHint::pendingKey()), QVariant(true));
        // There was no earlier file to replace, so there is nothing to back up.
        QVERIFY(backupFolder().isEmpty());
        QVERIFY(!store.loadedFromDisk());
        QVERIFY(!autoSavePending(store));
    }

    void firstRunWithoutFavoritesWritesNothing()
    {
        {
            // The inner scope ends this store before the second one starts on the same folder.
            TileStore store;
            QCOMPARE(store.pages().size(), 1);
            QVERIFY(std::all_of(store.pages().at(0).begin(), store.pages().at(0).end(),
                                [](const Tile& t) { return t.isEmpty(); }));
            // Writing an empty deck here would make the next start look like an ordinary load, and
            // the favorites would never be offered.
            QVERIFY(!QFile::exists(TileStore::tilesFile()));
            QVERIFY(!env->defaults().contains(StarterHint::pendingKey()));
            QVERIFY(!autoSavePending(store));
        }
        // The next start asks again.
        setFavorites(2);
        TileStore again;
        QVERIFY(!again.tile(0, 1).isEmpty());
        // One read for each start, since the first left no file behind.
        QCOMPARE(favorites->reads, 2);
    }

    void starterTilesStopAtTheGrid()
    {
        setFavorites(12);
        // Two by two gives four slots, so only four of the twelve favorites find a place.
        DeckSettings::shared().setGridColumns(2);
        DeckSettings::shared().setGridRows(2);
        TileStore store;
        QCOMPARE(store.pages().at(0).size(), 4);
        QVERIFY(std::none_of(store.pages().at(0).begin(), store.pages().at(0).end(),
                             [](const Tile& t) { return t.isEmpty(); }));
    }

    void aBackupWithoutATilesFileIsNoFirstRun()
    {
        setFavorites(3);
        // A backup shows that a deck existed before. The store must then start empty without
        // reading the favorites or writing a file that would pass for the user's deck.
        writeFile(TileStore::backupsDir() + QStringLiteral("/tiles-20240101-120000.json"), formatOneFile("old"));
        TileStore store;
        QCOMPARE(favorites->reads, 0);
        QVERIFY(store.tile(0, 0).isEmpty());
        QVERIFY(!QFile::exists(TileStore::tilesFile()));
        QVERIFY(!env->defaults().contains(StarterHint::pendingKey()));
    }

    void aFlatFileIsReadAndRewritten()
    {
        const Page flat{app("A"), app("B")};
        // A flat file is the bare list of tiles of one page, with no pages around it.
        const QByteArray old = QJsonDocument(TileJson::encodePage(flat)).toJson();
        writeFile(TileStore::tilesFile(), old);
        TileStore store;
        QVERIFY(store.loadedFromDisk());
        QCOMPARE(store.pages().size(), 1);
        // The two tiles are padded with empty slots up to the grid's nine.
        QCOMPARE(store.pages().at(0).size(), 9);
        QCOMPARE(store.tile(0, 1), flat.at(1));
        // The new file is already there although nothing was edited or flushed, so loading a flat
        // file rewrites it at once.
        const auto rewritten = DeckFormat::readTilesFile(readFile(TileStore::tilesFile()));
        QVERIFY(rewritten && !rewritten->wasFlat);
        QCOMPARE(rewritten->pages, store.pages());
        // The old bytes went into the backups first.
        const QStringList backups = backupFolder();
        QCOMPARE(backups.size(), 1);
        QCOMPARE(readFile(TileStore::backupsDir() + QLatin1Char('/') + backups.first()), old);
    }

    void aDeckIsLoadedAndNotWrittenAtStart()
    {
        const QByteArray bytes = DeckFormat::tilesFileData({{app("A")}, {app("B")}}, {std::nullopt, QStringLiteral("Two")});
        writeFile(TileStore::tilesFile(), bytes);
        TileStore store;
        QVERIFY(store.loadedFromDisk());
        QCOMPARE(store.pageNames(), (PageNames{std::nullopt, QStringLiteral("Two")}));
        // The page had one tile in the file and is padded to nine in memory. This padding alone
        // must neither start a save nor touch the file.
        QCOMPARE(store.pages().at(1).size(), 9);
        QVERIFY(!autoSavePending(store));
        QCOMPARE(readFile(TileStore::tilesFile()), bytes);
    }

    void anEmptyDeckFileStartsWithOnePage()
    {
        // An empty list is a valid deck, so it counts as loaded. The store still makes one page,
        // because a deck without pages would have nothing to show.
        writeFile(TileStore::tilesFile(), "[]");
        TileStore store;
        QVERIFY(store.loadedFromDisk());
        QCOMPARE(store.pages().size(), 1);
        QCOMPARE(store.pageNames().size(), 1);
    }

    void unreadableBytesAreCopiedAsideAndHoldTheCleanUp()
    {
        setFavorites(3);
        // The bytes may start uninitialized because the loop sets each of them.
        QByteArray noise(4096, Qt::Uninitialized);
        for (char& c : noise)
            c = char(QRandomGenerator::global()->bounded(256));
        writeFile(TileStore::tilesFile(), noise);
        // Shows that a newer unreadable file replaces an older copy.
        writeFile(TileStore::unreadableCopyFile(), "an older copy");
        writeFile(TileStore::iconsDir() + QStringLiteral("/icon.png"), "png");
        TileStore store;
        QVERIFY(!store.loadedFromDisk());
        QCOMPARE(readFile(TileStore::unreadableCopyFile()), noise);
        QCOMPARE(readFile(TileStore::tilesFile()), noise);
        QVERIFY(QFile::exists(IconCleanup::holdFile()));
        // A file that is there, readable or not, means this is no first run.
        QCOMPARE(favorites->reads, 0);
        QCOMPARE(store.pages().size(), 1);
        QVERIFY(store.tile(0, 0).isEmpty());

        // The first edit backs the unreadable file up like any other before replacing it.
        store.set(app("new"), 0, 0);
        store.flushPendingSave();
        QCOMPARE(readFile(TileStore::backupsDir() + QLatin1Char('/') + backupFolder().first()), noise);
        QVERIFY(DeckFormat::readTilesFile(readFile(TileStore::tilesFile())));
    }

    // What the store writes must read back: a deck nested as deep as the bounds allow loads
    // and saves in either format (a flat page is rewritten at once, a page name makes the named
    // format, nested deeper in the text), and a deck past them is not saved, the old file kept.
    void aSaveKeepsToTheBounds_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("nameAPage");
        QTest::addColumn<bool>("pastTheBounds");
        // This action is nested exactly as deep as allowed, so it must still load and save.
        const Tile flat = nestedScene(DeckBounds::maxNesting, TileAction::nowPlaying());
        Tile folders = Tile(QStringLiteral("deep"), TileIcon::automatic(), TileAction::nowPlaying());
        // Each turn puts the previous tile into a new folder, which nests tiles within actions
        // instead of scenes within scenes.
        for (int i = 0; i < DeckBounds::maxNesting; ++i)
            folders = Tile(QStringLiteral("deep"), TileIcon::automatic(), TileAction::folder({folders}));
        const QByteArray page = QJsonDocument(TileJson::encodePage({flat})).toJson();
        QTest::newRow("flat page at the bound") << page << false << false;
        QTest::newRow("folders at the bound, given a name")
            << DeckFormat::tilesFileData({{folders}}, {}) << true << false;
        // The file itself is within the bounds and has an empty second slot, which the test then
        // fills with a tile nested one level too deep.
        QTest::newRow("a tile past the bound") << DeckFormat::tilesFileData({{flat, Tile()}}, {}) << false << true;
    }

    void aSaveKeepsToTheBounds()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, nameAPage);
        QFETCH(bool, pastTheBounds);
        // Guards the rows themselves: if the starting file did not read, the checks below would
        // prove nothing.
        QVERIFY(DeckFormat::readTilesFile(file));
        writeFile(TileStore::tilesFile(), file);
        installLogCapture();
        {
            TileStore store;
            QVERIFY(store.loadedFromDisk());
            // The first row takes neither branch, since loading its flat page already causes the
            // rewrite.
            if (nameAPage)
                store.setPageName(QStringLiteral("Named"), 0);
            if (pastTheBounds)
                store.set(nestedScene(DeckBounds::maxNesting + 1, TileAction::nowPlaying()), 0, 1);
            store.flushPendingSave();
        }
        const QStringList log = takeLog();
        removeLogCapture();
        // Compares two booleans: the file must be unchanged exactly in the row whose save is
        // refused, and changed in the other two.
        QCOMPARE(readFile(TileStore::tilesFile()) == file, pastTheBounds);
        QCOMPARE(linesContaining(log, QStringLiteral("nested too deeply")).size(), pastTheBounds ? 1 : 0);
        TileStore again;
        // The real proof of the round trip: a new store must accept whatever is on disk now.
        QVERIFY(again.loadedFromDisk());
        QCOMPARE(again.tile(0, 0).label, QStringLiteral("deep"));
    }

    // Only a missing tiles file is no file. One that is there but cannot be read is left
    // alone: the deck is empty in memory and no save replaces it.
    void aTilesFileThatCannotBeReadIsNeverSavedOver_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no read permission") << QStringLiteral("permission");
        QTest::newRow("named pipe") << QStringLiteral("fifo");
        QTest::newRow("link to an endless device") << QStringLiteral("zero");
        QTest::newRow("larger than the limit") << QStringLiteral("huge");
        QTest::newRow("a folder") << QStringLiteral("folder");
    }

    void aTilesFileThatCannotBeReadIsNeverSavedOver()
    {
        QFETCH(QString, kind);
        setFavorites(3);
        const QString path = TileStore::tilesFile();
        QDir().mkpath(TileStore::supportDir());
        const QByteArray deck = formatOneFile("mine");
        if (kind == QLatin1String("permission")) {
            // Root can read the file despite its mode, so this row would test nothing.
            if (::geteuid() == 0)
                QSKIP("root reads every file whatever its permissions");
            writeFile(path, deck);
            // Leaves the owner write access without read access, so reading is what fails.
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        } else if (kind == QLatin1String("fifo")) {
            // Opening a pipe to read normally waits until somebody opens it to write. A store that
            // did so would hang here.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("zero")) {
            // Reading this device never reaches an end, so the store must not try to read the
            // whole file before it decides.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == QLatin1String("huge")) {
            writeFile(path, deck);
            QFile file(path);
            // The file still begins with a valid deck but is one byte over the limit, so its size
            // is the only reason to refuse it.
            QVERIFY(file.resize(platform::maxStoredFileBytes + 1));
        } else {
            QVERIFY(QDir().mkpath(path));
        }
        const QFileInfo before(path);
        installLogCapture();
        {
            TileStore store;
            QVERIFY(!store.loadedFromDisk());
            QCOMPARE(store.pages().size(), 1);
            QVERIFY(store.tile(0, 0).isEmpty());
            QCOMPARE(favorites->reads, 0);
            store.set(app("new"), 0, 0);
            // Asks for the write at once; the store must decline it, since its empty deck says
            // nothing about what the file holds.
            store.flushPendingSave();
        }
        const QStringList log = takeLog();
        removeLogCapture();
        const QFileInfo after(path);
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.isFile(), before.isFile());
        QCOMPARE(after.size(), before.size());
        // One line in all for the failed load and for the edit and flush that followed.
        QCOMPARE(linesContaining(log, QStringLiteral("could not be read")).size(), 1);
        // No bytes could be read, so there is nothing to copy aside, and as nothing is replaced
        // there is no backup either.
        QVERIFY(!QFile::exists(TileStore::unreadableCopyFile()));
        QVERIFY(backupFolder().isEmpty());
        // Makes the file readable again. The call may fail on something that is not a regular
        // file, such as the link to the device, and the second condition lets that pass.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !after.isFile());
    }

    void anUnreadableFileAtStartNamesTheCopyItKept()
    {
        // Readable bytes that are no deck, unlike the cases above: here a copy is kept, and the
        // log must give its name.
        writeFile(TileStore::tilesFile(), "{not a deck");
        installLogCapture();
        TileStore store;
        const QStringList log = takeLog();
        removeLogCapture();
        QCOMPARE(linesContaining(log, QStringLiteral("tiles.unreadable.json")).size(), 1);
    }

    // A private tiles file gets private backups and copies.
    void backupsAndCopiesKeepThePermissionsOfTheTilesFile()
    {
        writeFile(TileStore::tilesFile(), formatOneFile("start"));
        // Read and write for the owner, nothing for group and others.
        const auto privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QVERIFY(QFile::setPermissions(TileStore::tilesFile(), privateFile));
        {
            TileStore store;
            // The name calls for format 2, so this one save makes two files: the automatic backup
            // and the copy of the format-1 file.
            store.setPageName(QStringLiteral("named"), 0);
            store.flushPendingSave();
            TileStore::saveBackup(store.pages(), store.pageNames());
        }
        const QStringList backups = backupFolder();
        QCOMPARE(backups.size(), 3);   // the automatic one, the explicit one, the copy before format 2
        for (const QString& name : backups) {
            const auto permissions = QFile::permissions(TileStore::backupsDir() + QLatin1Char('/') + name);
            // On Unix Qt reports the current user's rights next to the owner's. Those User bits
            // are masked out so that only owner, group and others are compared.
            QCOMPARE(permissions & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), privateFile);
        }

        writeFile(TileStore::tilesFile(), "{not a deck");
        QVERIFY(QFile::setPermissions(TileStore::tilesFile(), privateFile));
        // The copy aside is made while this store loads, so its permissions can be checked
        // straight away.
        TileStore unreadable;
        QCOMPARE(QFile::permissions(TileStore::unreadableCopyFile()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 privateFile);
    }

    void aBackupsFolderThatCannotBeWrittenIsLogged()
    {
        writeFile(TileStore::tilesFile(), formatOneFile("start"));
        // A file where the folder should be: nothing can be written into it, not even by root.
        writeFile(TileStore::backupsDir(), "in the way");
        installLogCapture();
        TileStore store;
        store.set(app("new"), 0, 0);
        store.flushPendingSave();
        const QStringList log = takeLog();
        removeLogCapture();
        // A failed backup is reported once but does not stop the save; the new deck must reach the
        // tiles file all the same.
        QCOMPARE(linesContaining(log, QStringLiteral("without it")).size(), 1);
        QCOMPARE(DeckFormat::readTilesFile(readFile(TileStore::tilesFile()))->pages, store.pages());
    }

    // On a full disk nothing the store writes may replace a good file with an empty one.
    void aFullDiskKeepsEveryFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("tiles file and backup") << QStringLiteral("save");
        QTest::newRow("copy before format 2") << QStringLiteral("format2");
        QTest::newRow("explicit backup") << QStringLiteral("backup");
        QTest::newRow("unreadable copy") << QStringLiteral("unreadable");
    }

    void aFullDiskKeepsEveryFile()
    {
        QFETCH(QString, kind);
        SmallDisk disk;
        // A small file system cannot be mounted everywhere, so the test is skipped there instead
        // of failing.
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("no small file system to fill: ") + disk.error()));
        // Has to come before the first use of a TileStore path, so that the deck, the backups and
        // the icons all lie on the small disk.
        platform::installService<platform::DataFolder>(std::make_unique<platform::FakeDataFolder>(disk.path() + QStringLiteral("/data")));
        // A run of 6000 opening brackets is never closed, so it cannot be read as a deck.
        const QByteArray deck = kind == QLatin1String("unreadable") ? QByteArray(6000, '[') : formatOneFile("start");
        writeFile(TileStore::tilesFile(), deck);
        // Made while there is still room, so that what fails later is writing files and not
        // creating folders.
        QDir().mkpath(TileStore::backupsDir());
        QDir().mkpath(TileStore::iconsDir());
        // The copy of an unreadable file is made in the store's constructor, so for this row the
        // disk must be full before that. The other rows fill it once the deck has loaded.
        if (kind == QLatin1String("unreadable"))
            disk.fill();
        installLogCapture();
        {
            TileStore store;
            disk.fill();
            if (kind == QLatin1String("backup")) {
                TileStore::saveBackup({{app("a")}}, {});
            } else {
                // The edits go round the nine slots, i % 9, and leave each one with a long label,
                // so the deck to be saved needs far more room than the old file.
                for (int i = 0; i < 40; ++i)
                    store.set(app(QStringLiteral("tile %1 with a long label to take up room").arg(i)), 0, i % 9);
                if (kind == QLatin1String("format2"))
                    store.setPageName(QStringLiteral("named"), 0);
                store.flushPendingSave();
            }
        }
        const QStringList log = takeLog();
        removeLogCapture();
        QCOMPARE(readFile(TileStore::tilesFile()), deck);
        // Hidden files are listed too, so a temporary file left by a failed write would also be
        // found.
        for (const QString& name : QDir(TileStore::backupsDir()).entryList(QDir::Files | QDir::Hidden))
            QFAIL(qPrintable(QStringLiteral("left in the backups: ") + name));
        QVERIFY(!QFile::exists(TileStore::unreadableCopyFile()));
        QVERIFY(!linesContaining(log, QStringLiteral("could not write")).isEmpty());
    }

    void quickEditsGiveOneSave()
    {
        writeFile(TileStore::tilesFile(), formatOneFile("start"));
        const QByteArray before = readFile(TileStore::tilesFile());
        TileStore store;
        // The edits come 100 ms apart, and each restarts the wait before saving. A single write at
        // the end then holds all three.
        store.set(app("one"), 0, 0);
        QTest::qWait(100);
        store.set(app("two"), 0, 1);
        QTest::qWait(100);
        store.setPageName(QStringLiteral("three"), 0);
        // Each edit put the write off again: nothing has reached the disk yet.
        QCOMPARE(readFile(TileStore::tilesFile()), before);
        // QTRY_VERIFY runs the event loop while it waits, which lets the store's timer fire.
        QTRY_VERIFY(readFile(TileStore::tilesFile()) != before);
        const auto saved = DeckFormat::readTilesFile(readFile(TileStore::tilesFile()));
        QCOMPARE(saved->pages, store.pages());
        QCOMPARE(saved->names, store.pageNames());
        QVERIFY(!autoSavePending(store));
    }

    void everyPublicationIsSaved()
    {
        writeFile(TileStore::tilesFile(), formatOneFile("start"));
        TileStore store;
        const QDateTime written = QFileInfo(TileStore::tilesFile()).lastModified();
        // The pages already have nine slots, so this publishes the same deck again, and even that
        // must start a save.
        store.repadPages();   // equal content
        QVERIFY(autoSavePending(store));
        QTRY_VERIFY(!autoSavePending(store));
        // Only at least as late, because file times may be too coarse to tell the two writes
        // apart. The single backup checked next is the firm sign that a save took place.
        QVERIFY(QFileInfo(TileStore::tilesFile()).lastModified() >= written);
        QCOMPARE(backupFolder().size(), 1);
    }

    void twoSavesInOneSecondMakeOneBackup()
    {
        writeFile(TileStore::tilesFile(), formatOneFile("start"));
        TileStore store;
        for (int attempt = 0; attempt < 5; ++attempt) {
            // Clears what an earlier attempt left, so the count starts from nothing.
            QDir(TileStore::backupsDir()).removeRecursively();
            const QString stamp = stampOf(QDateTime::currentDateTime());
            store.set(app("a"), 0, 0);
            store.flushPendingSave();
            store.set(app("b"), 0, 0);
            store.flushPendingSave();
            // The stamp was taken before the first save. If it is the same after the second, both
            // saves fell within that second.
            if (stampOf(QDateTime::currentDateTime()) != stamp)
                continue;   // a second boundary fell between the saves; try again
            // The second save finds the name for this second already taken and adds no other file.
            QCOMPARE(backupFolder(), QStringList{QStringLiteral("tiles-") + stamp + QStringLiteral(".json")});
            return;
        }
        QFAIL("no two saves fell within one second");
    }

    void elevenSavesOverElevenSecondsLeaveTenBackups()
    {
        const QByteArray formatOne = formatOneFile("start");
        writeFile(TileStore::tilesFile(), formatOne);
        TileStore store;
        for (int i = 0; i < 11; ++i) {
            // Only the first save moves the file from format 1 to format 2, so the copy of the old
            // format is made here and not again.
            if (i == 0)
                store.setPageName(QStringLiteral("named"), 0);   // needs format 2
            else
                store.set(app(QString::number(i)), 0, 1);
            store.flushPendingSave();
            // Gives each save a second of its own and therefore its own backup name.
            waitForNextSecond();
        }
        const QStringList files = backupFolder();
        // Eleven saves make eleven stamped backups, of which the oldest is pruned. The ten left
        // and the copy before format 2 make eleven files.
        QCOMPARE(files.size(), 11);
        QVERIFY(files.contains(QStringLiteral("tiles-before-format2.json")));
        QCOMPARE(readFile(TileStore::copyBeforeFormat2File()), formatOne);
        const auto backups = TileStore::availableBackups();
        QCOMPARE(backups.size(), 10);
        for (int i = 1; i < backups.size(); ++i)
            QVERIFY(backups.at(i - 1).date > backups.at(i).date);
        // The newest backup holds the file the last save replaced.
        const auto newest = DeckFormat::readTilesFile(readFile(backups.first().path));
        // The last turn, i = 10, wrote the label "10", so the file it replaced carries "9".
        QCOMPARE(newest->pages.at(0).at(1).label, QStringLiteral("9"));
    }

    void theCopyBeforeFormatTwoIsMadeOnce()
    {
        writeFile(TileStore::tilesFile(), formatOneFile("start"));
        // Stands for a copy made earlier. It must survive, or a later switch of format would
        // replace the oldest deck kept.
        writeFile(TileStore::copyBeforeFormat2File(), "kept");
        TileStore store;
        store.setPageName(QStringLiteral("named"), 0);
        store.flushPendingSave();
        QCOMPARE(readFile(TileStore::copyBeforeFormat2File()), QByteArray("kept"));
    }

    void noCopyOfAFileAlreadyInFormatTwo()
    {
        // The page name puts the file in format 2 from the start, so the save crosses no format
        // change.
        writeFile(TileStore::tilesFile(), DeckFormat::tilesFileData({{app("A")}}, {QStringLiteral("N")}));
        TileStore store;
        store.set(app("B"), 0, 1);
        store.flushPendingSave();
        QVERIFY(!QFile::exists(TileStore::copyBeforeFormat2File()));
    }

    void availableBackupsListsStampsNewestFirst()
    {
        const QString dir = TileStore::backupsDir() + QLatin1Char('/');
        // Two of the six names qualify. The others have no valid stamp, another prefix or another
        // ending.
        for (const char* name : {"tiles-20240101-120000.json", "tiles-20250101-120000.json", "tiles-notastamp.json",
                                 "tiles-before-format2.json", "other-20240101-120000.json", "tiles-20240101-120000.txt"})
            writeFile(dir + QLatin1String(name), "x");
        const auto backups = TileStore::availableBackups();
        QCOMPARE(backups.size(), 2);
        QCOMPARE(QFileInfo(backups.at(0).path).fileName(), QStringLiteral("tiles-20250101-120000.json"));
        // The stamp in the name is read as local time and gives the date, whatever the file's own
        // modification time says.
        QCOMPARE(backups.at(0).date, QDateTime(QDate(2025, 1, 1), QTime(12, 0)));
        QCOMPARE(QFileInfo(backups.at(1).path).fileName(), QStringLiteral("tiles-20240101-120000.json"));
    }

    void pruningCountsEveryTilesFileButTheFormatTwoCopy()
    {
        const QString dir = TileStore::backupsDir() + QLatin1Char('/');
        // The first name has day 00, which is no real date. Pruning sorts by name and does not
        // read the stamp, so it counts like the rest.
        for (int i = 0; i < 10; ++i)
            writeFile(dir + QStringLiteral("tiles-2020010%1-120000.json").arg(i), "x");
        writeFile(dir + QStringLiteral("tiles-notastamp.json"), "x");
        writeFile(dir + QStringLiteral("tiles-before-format2.json"), "x");
        TileStore::saveBackup({{app("A")}}, {});
        // 12 candidates: the two that sort first go ("tiles-2020..." before "tiles-n...").
        const QStringList files = backupFolder();
        // Twelve candidates less two are ten, and the copy before format 2, which is not counted,
        // makes eleven.
        QCOMPARE(files.size(), 11);
        QVERIFY(!files.contains(QStringLiteral("tiles-20200100-120000.json")));
        QVERIFY(!files.contains(QStringLiteral("tiles-20200101-120000.json")));
        QVERIFY(files.contains(QStringLiteral("tiles-notastamp.json")));
        QVERIFY(files.contains(QStringLiteral("tiles-before-format2.json")));
    }

    // Copies of a synced deck file that could not be read go with the backups, ten of them,
    // and never push a layout out.
    void damagedDeckCopiesArePrunedApart()
    {
        const QString dir = TileStore::backupsDir() + QLatin1Char('/');
        // Twelve copies, from 20200110 to 20200121, two more than are kept.
        for (int i = 10; i < 22; ++i)
            writeFile(dir + QStringLiteral("Deck-damaged-202001%1-120000-0123456789abcdef.pallavoro").arg(i), "x");
        // Nine layouts and the one saved next make ten. If the damaged copies counted towards the
        // same limit, some of these would be pruned.
        for (int i = 0; i < 9; ++i)
            writeFile(dir + QStringLiteral("tiles-2020010%1-120000.json").arg(i), "x");
        TileStore::saveBackup({{app("A")}}, {});
        const QStringList files = backupFolder();
        QCOMPARE(files.filter(QStringLiteral("tiles-")).size(), 10);
        const QStringList damaged = files.filter(QStringLiteral("Deck-damaged-"));
        QCOMPARE(damaged.size(), 10);
        // The two with the earliest stamps are the ones that go.
        QVERIFY(!damaged.contains(QStringLiteral("Deck-damaged-20200110-120000-0123456789abcdef.pallavoro")));
        QVERIFY(!damaged.contains(QStringLiteral("Deck-damaged-20200111-120000-0123456789abcdef.pallavoro")));
    }

    void anExplicitBackupAlwaysLands()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            QDir(TileStore::backupsDir()).removeRecursively();
            // The automatic backup already took this second.
            const QDateTime now = QDateTime::currentDateTime();
            const QString dir = TileStore::backupsDir() + QLatin1Char('/');
            // Nine old files, the automatic one and two explicit backups make twelve, so pruning
            // has to remove two.
            for (int i = 1; i <= 9; ++i)
                writeFile(dir + QStringLiteral("tiles-2020010%1-120000.json").arg(i), "old");
            writeFile(dir + QStringLiteral("tiles-") + stampOf(now) + QStringLiteral(".json"), "automatic");

            const Pages deck{{app("safety")}};
            // Both calls fall in the second whose plain name is taken, so each must find another
            // free name instead of giving up or overwriting. The page names tell the two apart
            // later.
            TileStore::saveBackup(deck, {QStringLiteral("Kept")});
            TileStore::saveBackup(deck, {QStringLiteral("Again")});
            if (stampOf(QDateTime::currentDateTime()) != stampOf(now))
                continue;   // the second ticked over; the names were free anyway

            const auto backups = TileStore::availableBackups();
            QCOMPARE(backups.size(), 10);   // 12 written, newest ten kept
            // All three backups of this second have the same date, so the date alone cannot order
            // them. The one written last must still come first.
            QCOMPARE(DeckFormat::readTilesFile(readFile(backups.at(0).path))->names, (PageNames{QStringLiteral("Again")}));
            QCOMPARE(DeckFormat::readTilesFile(readFile(backups.at(1).path))->names, (PageNames{QStringLiteral("Kept")}));
            QCOMPARE(readFile(backups.at(2).path), QByteArray("automatic"));
            const QDateTime second = QDateTime::fromString(stampOf(now), QStringLiteral("yyyyMMdd-HHmmss"));
            QCOMPARE(backups.at(0).date, second);
            QCOMPARE(backups.at(1).date, second);
            // The two oldest of the twelve are gone, and the third is the oldest one left.
            QVERIFY(!QFile::exists(dir + QStringLiteral("tiles-20200101-120000.json")));
            QVERIFY(!QFile::exists(dir + QStringLiteral("tiles-20200102-120000.json")));
            QVERIFY(QFile::exists(dir + QStringLiteral("tiles-20200103-120000.json")));
            return;
        }
        QFAIL("no two backups fell within one second");
    }

    void restoringABackupAndSavingBacksUpTheReplacedFile()
    {
        const QByteArray current = DeckFormat::tilesFileData({{app("now")}}, {});
        writeFile(TileStore::tilesFile(), current);
        const QString backup = TileStore::backupsDir() + QStringLiteral("/tiles-20240101-120000.json");
        writeFile(backup, DeckFormat::tilesFileData({{app("then")}, {app("then2")}}, {std::nullopt, QStringLiteral("P2")}));
        TileStore store;
        // Two added pages make three, and the last one, index 2, is shown. The restored deck has
        // only two pages, so the current page must move back to index 1.
        store.addPage();
        store.addPage();
        store.goToPage(2);
        QVERIFY(store.restore(backup));
        QCOMPARE(store.pages().size(), 2);
        QCOMPARE(store.tile(1, 0).label, QStringLiteral("then2"));
        QCOMPARE(store.pageNames(), (PageNames{std::nullopt, QStringLiteral("P2")}));
        QCOMPARE(store.currentPage(), 1);
        // Restoring changes the deck in memory; this writes it, and the write backs up the file it
        // replaces.
        store.flushPendingSave();
        QCOMPARE(DeckFormat::readTilesFile(readFile(TileStore::tilesFile()))->pages, store.pages());
        const auto backups = TileStore::availableBackups();
        // The backup that was restored stays, and the deck it replaced is now the newest one.
        QCOMPARE(backups.size(), 2);
        QCOMPARE(readFile(backups.first().path), current);
    }

    void aPendingSaveIsWrittenWhenTheApplicationQuits()
    {
        writeFile(TileStore::tilesFile(), formatOneFile("start"));
        QProcess saver;
        // Quitting has to happen in a real application, so a helper program beside this one opens
        // the same data folder.
        saver.start(QCoreApplication::applicationDirPath() + QStringLiteral("/store_saver"),
                    {QStringLiteral("quit"), env->dataDir()});
        QVERIFY(saver.waitForFinished(30000));
        QCOMPARE(saver.exitCode(), 0);
        // The helper has ended, so whatever is in the file now was written before it finished.
        const auto saved = DeckFormat::readTilesFile(readFile(TileStore::tilesFile()));
        QVERIFY(saved);
        QCOMPARE(saved->names, (PageNames{QStringLiteral("quit")}));
    }

    void aSaveKilledAtAnyMomentLeavesAValidDeck()
    {
        Pages deck;
        // Twenty pages of nine tiles, 180 in all. A larger file takes longer to write, which makes
        // it likelier that a kill falls in the middle of a save.
        for (int p = 0; p < 20; ++p) {
            Page page;
            for (int s = 0; s < 9; ++s)
                page.append(app(QStringLiteral("p%1s%2").arg(p).arg(s)));
            deck.append(page);
        }
        writeFile(TileStore::tilesFile(), DeckFormat::tilesFileData(deck, {}));
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/store_saver");

        QElapsedTimer clock;
        clock.start();
        int kills = 0;
        // Stops after 300 kills or 30 seconds, whichever comes first, so a slow machine does not
        // hold up the run.
        while (kills < 300 && clock.elapsed() < 30000) {
            QProcess saver;
            saver.start(program, {QStringLiteral("loop"), env->dataDir()});
            // Waits for the helper's first line, so the kill comes after it has started and loaded
            // the deck.
            QVERIFY(saver.waitForReadyRead(30000));
            // Every start finds the deck the last killed run left behind.
            QCOMPARE(saver.readLine().trimmed(), QByteArray("ready 1"));
            // A random pause of 0 to 24 ms lets the kills fall at different points of the save.
            QTest::qSleep(int(QRandomGenerator::global()->bounded(25)));
            // On Unix this sends SIGKILL, which the helper cannot catch, so it gets no chance to
            // finish a write or tidy up.
            saver.kill();
            // The process must be gone before the file is read, or the check could race with a
            // save still running.
            QVERIFY(saver.waitForFinished(10000));
            ++kills;
            const auto left = DeckFormat::readTilesFile(readFile(TileStore::tilesFile()));
            QVERIFY2(left, qPrintable(QStringLiteral("torn tiles file after kill %1").arg(kills)));
            // A file that reads but has lost pages would be just as bad as a torn one.
            QCOMPARE(left->pages.size(), 20);
        }
        // With fewer kills than this a pass would say little, so a run that was too slow counts as
        // a failure.
        QVERIFY(kills >= 50);
        qInfo("%d kills", kills);
    }
};

// Unlike the other test programs here, this one gets the full application object that fits the Qt
// modules it is linked with.
QTEST_MAIN(PersistenceTest)
#include "tst_persistence.moc"

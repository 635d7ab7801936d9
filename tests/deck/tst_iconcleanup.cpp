/*
 * Checks which icon files the clean-up would delete and in which situations it refuses to delete
 * anything. A test writes icon files of a chosen age, adds layouts either in memory or on disk,
 * and compares the names planned by IconCleanup::plan() with those expected. Some tests also call
 * run() and look at what is left in the folder. Every test and data row gets its own environment
 * with an empty icons folder, so files never carry over.
 */
#include "deck/IconCleanup.h"
#include "model/DeckFormat.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Taken once, so that file times and the time handed to plan() share one reference. A fresh clock
// reading would spoil the row that is a single millisecond short of the limit.
const QDateTime now = QDateTime::currentDateTime();
// 7 days × 86,400 s = 604,800 s, here in milliseconds.
constexpr qint64 week = 604800LL * 1000;

// Only the icon's file name matters to these tests; the action is filler.
Tile iconTile(const QString& fileName)
{
    return Tile(QString(), TileIcon::custom(fileName), TileAction::openURL(QStringLiteral("https://example.org")));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates missing parent folders too, which lets a test make "Backups/odd.json" a folder just
    // by writing a file inside it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An icon file last changed `age` ms before `now`.
void icon(const QString& name, qint64 age = 30LL * 24 * 3600 * 1000)
{
    // The default age of 30 days is far beyond the one-week limit, so an icon made without an age
    // is old enough to go.
    const QString path = TileStore::iconsDir() + QLatin1Char('/') + name;
    writeFile(path, "png");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The time is set after the content is written, because writing would move it back to the
    // present. The file has to be open for this call.
    QVERIFY(file.setFileTime(now.addMSecs(-age), QFileDevice::FileModificationTime));
}

// Returns the file names in plan order. A refusal gives the single entry "no plan", which keeps it
// distinct from a plan with nothing to delete.
QStringList planned(const Pages& live = {})
{
    const auto plan = IconCleanup::plan(live, now);
    if (!plan)
        return {QStringLiteral("no plan")};
    QStringList names;
    for (const QString& path : plan->files)
        names.append(QFileInfo(path).fileName());
    return names;
}

QByteArray layoutUsing(const QString& fileName)
{
    return DeckFormat::tilesFileData({{iconTile(fileName)}}, {});
}

}  // namespace

class IconCleanupTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;

private slots:
    void init()
    {
        env = std::make_unique<TestEnvironment>();
        QDir().mkpath(TileStore::iconsDir());
    }

    // Assigning a new environment in init() would build it before the old one is destroyed.
    // Resetting here means that two never exist at once.
    void cleanup() { env.reset(); }

    void unusedOldIconsArePlanned()
    {
        icon("old.png");
        icon(".hidden-old.png");
        // Hidden files are planned as well. The comparison depends on order, and "." sorts before
        // "o".
        QCOMPARE(planned(), (QStringList{".hidden-old.png", "old.png"}));
    }

    // Four icons are each used in just one place: a live tile, a tile inside a live folder, the
    // tiles file and a backup. One such use is enough to keep a file.
    void anyLayoutProtects()
    {
        icon("live.png");
        icon("in-folder.png");
        icon("in-file.png");
        icon("in-backup.png");
        icon("unused.png");
        writeFile(TileStore::tilesFile(), layoutUsing("in-file.png"));
        writeFile(TileStore::backupsDir() + QStringLiteral("/tiles-20240101-120000.json"), layoutUsing("in-backup.png"));
        const Pages live{{iconTile("live.png"), Tile("F", TileIcon::automatic(), TileAction::folder({iconTile("in-folder.png")}))}};
        QCOMPARE(planned(live), QStringList{"unused.png"});
    }

    // The names differ in case, and the second pair also in how the accented letter is stored: one
    // character on disk, a letter plus combining accent in the layout. Unless both are levelled
    // out, icons in use would be planned for deletion.
    void namesMatchInOneNormalForm()
    {
        icon("Photo.PNG");
        icon(QStringLiteral("caf\u00e9.png"));   // composed
        const Pages live{{iconTile("photo.png"), iconTile(QStringLiteral("CAFE\u0301.png"))}};   // decomposed
        QCOMPARE(planned(live), QStringList{});
    }

    // The limit is inclusive: an age of exactly 604,800,000 ms is removed, one millisecond less is
    // kept.
    void aWeekIsTheAgeLimit_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("removed");
        QTest::newRow("6 days 23 hours") << week - 3600LL * 1000 << false;
        QTest::newRow("one ms short") << week - 1 << false;
        QTest::newRow("exactly 7 days") << week << true;
        QTest::newRow("older") << week * 2 << true;
    }

    void aWeekIsTheAgeLimit()
    {
        QFETCH(qint64, age);
        QFETCH(bool, removed);
        icon("x.png", age);
        QCOMPARE(planned(), removed ? QStringList{"x.png"} : QStringList{});
    }

    void linksProtectTheirTargetAndStay()
    {
        icon("target.png");
        QVERIFY(QFile::link(TileStore::iconsDir() + QStringLiteral("/target.png"), TileStore::iconsDir() + QStringLiteral("/link.png")));
        QDir().mkpath(TileStore::iconsDir() + QStringLiteral("/folder"));
        // The target is old and in no layout, so only the link keeps it. The link and the
        // subfolder are not planned either.
        QCOMPARE(planned(), QStringList{});
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("unreadable-file copy") << "tiles.unreadable.json" << QByteArray("x");
        // The file is empty: its mere presence stops the clean-up.
        QTest::newRow("hold file") << "icon-cleanup-hold" << QByteArray();
        QTest::newRow("tiles file no deck") << "tiles.json" << QByteArray("garbage");
        // Valid JSON is not enough; a backup that does not read as a deck stops everything, since
        // the icons it uses cannot be known.
        QTest::newRow("backup no deck") << "Backups/tiles-20240101-120000.json" << QByteArray("{}");
        QTest::newRow("upper-case extension") << "Backups/notes.JSON" << QByteArray("not a deck");
        QTest::newRow("backups path is a file") << "Backups" << QByteArray("x");
        QTest::newRow("folder named like a layout") << "Backups/odd.json/inner" << QByteArray("x");
    }

    void refusals()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        // This icon would be planned on its own, so the refusal can only come from the file
        // written next.
        icon("old.png");
        writeFile(TileStore::supportDir() + QLatin1Char('/') + file, content);
        QCOMPARE(planned(), QStringList{"no plan"});
        QCOMPARE(IconCleanup::run({}), 0);
        QVERIFY(QFile::exists(TileStore::iconsDir() + QStringLiteral("/old.png")));
    }

    // Neither content would read as a deck, so opening either file would end in a refusal like
    // those in refusals(). Getting a plan shows that both were passed over by name.
    void filesThatAreNoLayoutAreNotRead()
    {
        icon("old.png");
        writeFile(TileStore::backupsDir() + QStringLiteral("/._tiles-20240101-120000.json"), "resource fork");
        writeFile(TileStore::backupsDir() + QStringLiteral("/notes.txt"), "text");
        // Missing tiles file: no reason to stop.
        QCOMPARE(planned(), QStringList{"old.png"});
    }

    void aMissingIconsFolderGivesNoPlan()
    {
        // init() has created the folder, so it must be removed first. The result is a refusal, not
        // an empty plan.
        QDir(TileStore::iconsDir()).removeRecursively();
        QCOMPARE(planned(), QStringList{"no plan"});
    }

    void runRemovesAndCounts()
    {
        icon("a.png");
        icon("b.png");
        icon("kept.png");
        const Pages live{{iconTile("kept.png")}};
        QCOMPARE(IconCleanup::run(live), 2);
        QCOMPARE(QDir(TileStore::iconsDir()).entryList(QDir::Files), QStringList{"kept.png"});
    }

    void aStartWithoutADeckHoldsTheCleanUpForGood()
    {
        platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
        icon("old.png");
        {
            // The inner block ends the store's life before the checks, so the hold has to outlast
            // it as a file.
            TileStore store;
            QVERIFY(!store.loadedFromDisk());
        }
        QVERIFY(QFile::exists(IconCleanup::holdFile()));
        QCOMPARE(IconCleanup::run({}), 0);
        // Services are shared by the whole process, so the fake must not stay for the tests that
        // follow.
        platform::resetService<platform::FavoriteApps>();
    }

    void holdNeedsVisibleIcons()
    {
        writeFile(TileStore::iconsDir() + QStringLiteral("/.hidden"), "x");
        IconCleanup::holdIfIconsRemain();
        QVERIFY(!QFile::exists(IconCleanup::holdFile()));
        // A subfolder is never planned for deletion, yet it counts as visible content and is
        // enough to write the hold file, which the hidden file alone was not.
        QDir().mkpath(TileStore::iconsDir() + QStringLiteral("/sub"));
        IconCleanup::holdIfIconsRemain();
        QVERIFY(QFile::exists(IconCleanup::holdFile()));
    }
};

QTEST_MAIN(IconCleanupTest)
#include "tst_iconcleanup.moc"

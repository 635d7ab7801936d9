/*
 * Runs the deck sync against a fake synced folder in a temporary directory, then checks the deck
 * file, the tile store, the status text and the stored defaults. One environment and one set of
 * fakes serve the whole run, while init() gives each test an empty folder, cleared sync keys and
 * the same local deck. A test prepares the file and the stored fingerprints, builds a CloudDeck
 * and drives it through cycle(), or lets its own timers run. Some call reconcile() directly, to
 * place a change between the reading of the file and what follows from it.
 */
#include "deck/EditModeState.h"
#include "model/DeckFormat.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "platform/fake/FakeMusicPlayer.h"
#include "platform/fake/FakeSyncedFolder.h"
#include "support/DeckFixtures.h"
#include "support/LogCapture.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"
#include "sync/CloudDeck.h"
#include "sync/DateText.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTest>

using Kind = CloudRemote::Kind;

namespace {

// The clock stands still, so times and status texts can be compared exactly. It is an hour and a
// half after the file's date below, so that a test can tell the time of a send from the date the
// file came with.
const QDateTime fixedNow(QDate(2026, 6, 1), QTime(10, 30), Qt::UTC);
const QDateTime exported(QDate(2026, 6, 1), QTime(9, 0), Qt::UTC);

// Fixed decks (tile ids included) so their fingerprints stay put.
Pages localPages()
{
    static const Pages pages = {page({app("Local")})};
    return pages;
}
Pages remotePages()
{
    static const Pages pages = {page({app("Remote")}), page({app("Second")})};
    return pages;
}

// The 3 x 3 grid must match the one that init() sets and writeRemote() writes, or the prints
// stored by the tests would never equal those the deck computes.
QString fp(const Pages& pages) { return DeckFormat::fingerprint(pages, 3, 3, {}); }

// A file that can't be opened gives empty contents, so comparing before and after also works where
// there is no file.
QByteArray contents(const QString& path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

}  // namespace

// The fakes belong to the installed services and are borrowed through raw pointers. Since the
// store, the settings and the defaults are shared by all tests, whatever a test leaves elsewhere,
// such as in the backups folder, it has to clean up itself.
class CloudDeckTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    platform::FakeSyncedFolder* synced = nullptr;
    platform::FakeWakeNotifier* wake = nullptr;
    QString root;

    QString deckPath() const { return CloudDeckFile::file(root); }

    // With localIsReal false the local deck counts as the untouched starter deck, which gives way
    // to a deck in the folder.
    std::unique_ptr<CloudDeck> makeDeck(bool localIsReal, std::function<bool()> editor = {}, int startDelayMs = 10)
    {
        CloudDeck::Config config;
        config.startDelayMs = startDelayMs;
        // The periodic check is a minute away, so it doesn't add cycles to the tests that count
        // them.
        config.periodMs = 60'000;
        // Kept far below the 200 to 300 ms for which tests wait to show that no further cycle
        // comes.
        config.editDelayMs = 20;
        config.now = [] { return fixedNow; };
        config.localIsReal = localIsReal;
        config.editorShowing = std::move(editor);
        return std::make_unique<CloudDeck>(config);
    }

    // The defaults describe a file from another computer called "Desk" at revision 4; the tests
    // below rely on both values.
    void writeRemote(const Pages& pages, const QDateTime& when, std::optional<qint64> revision = 4,
                     std::optional<QString> source = QStringLiteral("Desk"))
    {
        DeckTransfer::DeckFile file = DeckTransfer::snapshot(pages, {}, 3, 3);
        file.exportedAt = when;
        file.revision = revision;
        file.sourceDevice = QStringLiteral("OTHER");
        file.sourceName = source;
        QDir().mkpath(CloudDeckFile::folder(root));
        // QSaveFile puts the file in place at the commit, so a reader never meets a half-written
        // deck.
        QSaveFile out(deckPath());
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(DeckTransfer::encode(file));
        QVERIFY(out.commit());
    }

    // Decodes the file on disk afresh at each call, so tests compare what was really written and
    // not what the deck believes it wrote.
    std::optional<DeckTransfer::DeckFile> fileNow() const { return DeckTransfer::decode(contents(deckPath())); }

    // The first tile is enough to tell the decks apart, as they differ there.
    QString labelOfStore() const { return TileStore::shared().pages().at(0).at(0).label; }

    // One full cycle.
    bool cycle(CloudDeck& deck)
    {
        // The spy must exist before check(), or a cycle that ends at once would be missed.
        QSignalSpy done(&deck, &CloudDeck::reconciled);
        deck.check();
        // wait() notices just the signals sent after it begins; the second condition covers a
        // cycle that finished inside check().
        return done.wait(10'000) || !done.isEmpty();
    }

    // These two go straight to the fake's map, so a test sees and sets the raw values.
    QVariant stored(const char* key) const { return env->defaults().values.value(QLatin1String(key)); }
    void store(const char* key, const QVariant& value) { env->defaults().values.insert(QLatin1String(key), value); }

private slots:
    void initTestCase()
    {
        env = std::make_unique<TestEnvironment>();
        platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
        auto fake = std::make_unique<platform::FakeSyncedFolder>();
        // Taken before the move, which leaves the unique_ptr null.
        synced = fake.get();
        platform::installService<platform::SyncedFolder>(std::move(fake));
        auto notifier = std::make_unique<platform::FakeWakeNotifier>();
        wake = notifier.get();
        platform::installService<platform::WakeNotifier>(std::move(notifier));
        installLogCapture();
        // The store is first touched after the fakes are installed, so whatever it reads when
        // created comes from them.
        TileStore::shared();
    }
    void cleanupTestCase() { removeLogCapture(); }

    void init()
    {
        root = env->tempPath() + QStringLiteral("/drive");
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        synced->setRoot(root);
        // Without these keys the two sides have never agreed on anything and no edit date is
        // known.
        for (const char* key : {"cloudDeckFileFingerprint", "cloudDeckFingerprint", "cloudDeckRevision", "cloudDeckLayoutEdit"})
            env->defaults().values.remove(QLatin1String(key));
        store("cloudDeck", true);
        DeckSettings::shared().setGrid(3, 3);
        // An edit mode left on by an earlier test would hold back every incoming deck.
        EditModeState::shared().setIsEditing(false);
        TileStore::shared().replace(localPages(), {});
        // Drops what was logged so far, so that tests can count their own messages.
        takeLog();
    }

    // (remote file, whose deck is real, what changed since the two last agreed, edit date
    // against the file's) -> what the cycle does.
    void reconcileTable_data()
    {
        QTest::addColumn<bool>("localIsReal");
        QTest::addColumn<bool>("fileUnchanged");
        QTest::addColumn<bool>("localUnchanged");
        QTest::addColumn<int>("editOffset");  // seconds after "exportedAt"; 99: no date stored
        QTest::addColumn<QString>("action");
        // The starter deck loses even though its edit date is 5 seconds later than the file's; a
        // real deck wins with 2 seconds, as a later row shows.
        QTest::newRow("starter deck takes the file") << false << false << false << 5 << "apply";
        QTest::newRow("starter deck, stored agree") << false << true << true << 5 << "apply";
        QTest::newRow("nothing changed") << true << true << true << 0 << "settle";
        QTest::newRow("only local changed") << true << true << false << 0 << "send";
        QTest::newRow("only file changed") << true << false << true << 0 << "apply";
        // When both sides have changed, the later date wins. On a tie, or without a local edit
        // date, the file wins.
        QTest::newRow("both, local later") << true << false << false << 2 << "send";
        QTest::newRow("both, same instant") << true << false << false << 0 << "apply";
        QTest::newRow("both, local earlier") << true << false << false << -2 << "apply";
        QTest::newRow("both, no edit date") << true << false << false << 99 << "apply";
    }
    void reconcileTable()
    {
        QFETCH(bool, localIsReal);
        QFETCH(bool, fileUnchanged);
        QFETCH(bool, localUnchanged);
        QFETCH(int, editOffset);
        QFETCH(QString, action);
        writeRemote(remotePages(), exported);
        // The text "old" equals no fingerprint, so that side counts as changed since the two last
        // agreed.
        store("cloudDeckFileFingerprint", fileUnchanged ? fp(remotePages()) : QStringLiteral("old"));
        store("cloudDeckFingerprint", localUnchanged ? fp(localPages()) : QStringLiteral("old"));
        store("cloudDeckRevision", 2);
        if (editOffset != 99)
            store("cloudDeckLayoutEdit", exported.addSecs(editOffset).toString(Qt::ISODateWithMs));
        const auto deck = makeDeck(localIsReal);
        QVERIFY(cycle(*deck));

        if (action == QLatin1String("send")) {
            QCOMPARE(fileNow()->pages.at(0).at(0).label, QStringLiteral("Local"));
            // The new revision is the stored one plus one: 2 gives 3, although the file that is
            // replaced carried 4.
            QCOMPARE(fileNow()->revision, std::optional<qint64>(3));
            QCOMPARE(fileNow()->sourceDevice, std::optional<QString>(deck->deviceID()));
            QCOMPARE(labelOfStore(), QStringLiteral("Local"));
            QCOMPARE(deck->status(), QStringLiteral("Last synced at ") + DateText::shortTime(fixedNow));
            QCOMPARE(stored("cloudDeckFingerprint").toString(), fp(localPages()));
            // After a send the file holds the local deck, so both stored fingerprints are the
            // same.
            QCOMPARE(stored("cloudDeckFileFingerprint").toString(), fp(localPages()));
            QCOMPARE(stored("cloudDeckRevision").toLongLong(), 3);
        } else if (action == QLatin1String("apply")) {
            QCOMPARE(labelOfStore(), QStringLiteral("Remote"));
            QCOMPARE(fileNow()->pages.at(0).at(0).label, QStringLiteral("Remote"));
            QCOMPARE(deck->status(), QStringLiteral("Updated from Desk at ") + DateText::shortTime(fixedNow));
            // The report of an update isn't a passing status, so a later "Up to date" doesn't
            // replace it.
            QVERIFY(!deck->statusIsPassing());
            QCOMPARE(stored("cloudDeckFileFingerprint").toString(), fp(remotePages()));
            // Compared with the deck's own print, taken from the store as it is after the file's
            // deck was applied.
            QCOMPARE(stored("cloudDeckFingerprint").toString(), deck->localFingerprint());
            // Applying takes over the file's revision, 4, in place of the stored 2.
            QCOMPARE(stored("cloudDeckRevision").toLongLong(), 4);
            // The edit date becomes the file's date and not the current time; otherwise the
            // applied deck would look like a newer local edit.
            QCOMPARE(deck->layoutEditedAt(), std::optional<QDateTime>(exported));
        } else {
            QCOMPARE(labelOfStore(), QStringLiteral("Local"));
            QCOMPARE(fileNow()->pages.at(0).at(0).label, QStringLiteral("Remote"));
            QCOMPARE(deck->status(), QStringLiteral("Up to date"));
        }
    }

    // No fingerprints are stored here, yet equal decks settle without either side being replaced.
    // The prints are recorded, and the file's revision, 9, takes the place of 3.
    void sameDeckSettles()
    {
        writeRemote(localPages(), exported, 9);
        store("cloudDeckRevision", 3);
        const auto deck = makeDeck(true);
        QVERIFY(cycle(*deck));
        QCOMPARE(deck->status(), QStringLiteral("Up to date"));
        QCOMPARE(stored("cloudDeckFileFingerprint").toString(), fp(localPages()));
        QCOMPARE(stored("cloudDeckFingerprint").toString(), fp(localPages()));
        QCOMPARE(stored("cloudDeckRevision").toLongLong(), 9);
    }

    // Cases in which a cycle must leave both the file and the store alone and say why.
    void statusOnly_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("status");
        QTest::newRow("no folder") << "no root" << "No synced folder is chosen. Choose a synced folder in Settings → Layout to keep syncing.";
        QTest::newRow("placeholder") << "placeholder" << "Waiting for the synced folder…";
        QTest::newRow("held lock") << "lock" << "Couldn't reach the synced folder. Trying again shortly.";
        QTest::newRow("newer") << "newer" << "Your other computer has a newer Pallavoro. Update this one to keep syncing.";
        QTest::newRow("damaged, starter deck") << "damaged" << "The deck in the synced folder can't be read. Edit your deck to replace it.";
    }
    void statusOnly()
    {
        QFETCH(QString, setup);
        QFETCH(QString, status);
        std::unique_ptr<QLockFile> lock;
        if (setup == QLatin1String("no root"))
            synced->setRoot(QString());
        if (setup == QLatin1String("placeholder")) {
            QDir().mkpath(CloudDeckFile::folder(root));
            // Just the placeholder exists and not the deck file: the folder's service knows of a
            // deck that hasn't arrived yet. Taking this for a missing file would send the local
            // deck over it.
            QFile(CloudDeckFile::placeholder(root)).open(QIODevice::WriteOnly);
        }
        if (setup == QLatin1String("lock")) {
            writeRemote(remotePages(), exported);
            lock = std::make_unique<QLockFile>(CloudDeckFile::lockFile(root));
            // The lock is held by this test, so the cycle can't get it. The timeout of 0 means
            // that the test doesn't wait for it either.
            QVERIFY(lock->tryLock(0));
        }
        if (setup == QLatin1String("newer") || setup == QLatin1String("damaged")) {
            QDir().mkpath(CloudDeckFile::folder(root));
            QFile out(deckPath());
            out.open(QIODevice::WriteOnly);
            out.write(setup == QLatin1String("newer") ? "{\"format\":3}" : "");
        }
        const QByteArray before = contents(deckPath());
        // A starter deck, as a real one would replace a damaged file, which the next test covers.
        const auto deck = makeDeck(false);
        QVERIFY(cycle(*deck));
        QCOMPARE(deck->status(), status);
        // A passing status may be replaced by the next cycle that finds nothing to do.
        QVERIFY(deck->statusIsPassing());
        QCOMPARE(contents(deckPath()), before);
        QCOMPARE(labelOfStore(), QStringLiteral("Local"));
        if (lock) {
            // A held lock is tried again at the next check.
            lock.reset();
            // The file counts as unchanged by this print, and the starter deck takes it all the
            // same.
            store("cloudDeckFileFingerprint", fp(remotePages()));
            QVERIFY(cycle(*deck));
            QCOMPARE(labelOfStore(), QStringLiteral("Remote"));
        }
    }

    void damagedFileWithRealDeckIsKeptThenReplaced()
    {
        QDir().mkpath(CloudDeckFile::folder(root));
        QFile out(deckPath());
        QVERIFY(out.open(QIODevice::WriteOnly));
        // JSON that breaks off in the middle, as an interrupted write would leave it.
        out.write("{\"format\":2,\"half");
        out.close();
        const auto deck = makeDeck(true);
        QVERIFY(cycle(*deck));
        QCOMPARE(fileNow()->pages.at(0).at(0).label, QStringLiteral("Local"));
        const QStringList copies = QDir(TileStore::backupsDir()).entryList({QStringLiteral("Deck-damaged-*.pallavoro")});
        QCOMPARE(copies.size(), 1);
        // The copy must hold the damaged bytes exactly as they were, since it is all that remains
        // of them after the replacement.
        QCOMPARE(contents(TileStore::backupsDir() + u'/' + copies.at(0)), QByteArray("{\"format\":2,\"half"));
        // The backups folder is shared by the whole run, and later tests check that it holds no
        // damaged copy.
        QFile::remove(TileStore::backupsDir() + u'/' + copies.at(0));
    }

    // A file too large for any deck is written over, without a copy, and said once.
    void anOversizedFileWithRealDeckIsReplacedUncopied()
    {
        QDir().mkpath(CloudDeckFile::folder(root));
        QFile out(deckPath());
        QVERIFY(out.open(QIODevice::WriteOnly));
        // One byte over the limit. The file is extended without writing any data, so it takes up
        // hardly any disk space.
        QVERIFY(out.resize(DeckTransfer::maxFileBytes + 1));  // sparse
        out.close();
        takeLog();
        const auto deck = makeDeck(true);
        QVERIFY(cycle(*deck));
        const auto sent = fileNow();
        QVERIFY(sent);
        QCOMPARE(sent->pages.at(0).at(0).label, QStringLiteral("Local"));
        QVERIFY(deck->status().startsWith(QStringLiteral("Last synced at ")));
        QVERIFY(QDir(TileStore::backupsDir()).entryList({QStringLiteral("Deck-damaged-*")}).isEmpty());
        QCOMPARE(takeLog().filter(QStringLiteral("was not kept")).size(), 1);
    }

    // With no file in the folder even a starter deck is sent, and the stored revision 5 becomes 6.
    void missingFileSends()
    {
        store("cloudDeckRevision", 5);
        const auto deck = makeDeck(false);
        QVERIFY(cycle(*deck));
        QCOMPARE(fileNow()->pages.at(0).at(0).label, QStringLiteral("Local"));
        QCOMPARE(fileNow()->revision, std::optional<qint64>(6));
        // No edit date: the file carries the time of the send.
        QCOMPARE(fileNow()->exportedAt, fixedNow);
    }

    void noRevisionCountsAsZero()
    {
        writeRemote(remotePages(), exported, std::nullopt);
        // The file counts as unchanged, while no print is stored for the local deck, which
        // therefore counts as changed and is sent. The stored revision 7 gives 8, and the missing
        // one in the file plays no part.
        store("cloudDeckFileFingerprint", fp(remotePages()));
        store("cloudDeckRevision", 7);
        const auto deck = makeDeck(true);
        QVERIFY(cycle(*deck));
        QCOMPARE(fileNow()->revision, std::optional<qint64>(8));
    }

    void upToDateOnlyOverPassingStatus()
    {
        const auto deck = makeDeck(true);
        QVERIFY(cycle(*deck));  // missing: sends
        QVERIFY(deck->status().startsWith(QStringLiteral("Last synced at ")));
        QVERIFY(cycle(*deck));  // the same deck now
        // The second cycle finds equal decks, but the time of the last sync tells the user more
        // than "Up to date", so it stays.
        QVERIFY(deck->status().startsWith(QStringLiteral("Last synced at ")));
    }

    void failedWriteKeepsFingerprints()
    {
        // A plain file stands where the deck's folder should be, so the folder can't be made and
        // the write fails.
        QFile blocker(CloudDeckFile::folder(root));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        store("cloudDeckFingerprint", QStringLiteral("kept"));
        const auto deck = makeDeck(true);
        QVERIFY(cycle(*deck));
        QCOMPARE(deck->status(), QStringLiteral("Couldn't save to the synced folder. Trying again shortly."));
        QVERIFY(deck->statusIsPassing());
        // Recording the print of a deck that never reached the folder would make the next cycle
        // take it for sent.
        QCOMPARE(stored("cloudDeckFingerprint").toString(), QStringLiteral("kept"));
        QVERIFY(!env->defaults().values.contains(QStringLiteral("cloudDeckRevision")));
    }

    // A folder with room for the lock file only: nothing is recorded as sent, one log line
    // however many cycles fail, and the first cycle with room writes the deck.
    void aFullFolderRecordsNothingAndTriesAgain()
    {
        SmallDisk disk;
        // Mounting needs a right that the user running the tests may not have, so the test is
        // skipped with the reason instead of failing.
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("no small file system to fill: ") + disk.error()));
        const QString fullRoot = disk.path() + QStringLiteral("/drive");
        // The folder is made while there is still room, so that what fails later is the writing of
        // the deck.
        QVERIFY(QDir().mkpath(CloudDeckFile::folder(fullRoot)));
        synced->setRoot(fullRoot);
        disk.fill(4096);
        store("cloudDeckFingerprint", QStringLiteral("kept"));
        const auto deck = makeDeck(true);
        // Two failing cycles in a row, to show below that the second adds no log line.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(cycle(*deck));
            QCOMPARE(deck->status(), QStringLiteral("Couldn't save to the synced folder. Trying again shortly."));
        }
        QCOMPARE(stored("cloudDeckFingerprint").toString(), QStringLiteral("kept"));
        QVERIFY(!env->defaults().values.contains(QStringLiteral("cloudDeckRevision")));
        QVERIFY(!QFileInfo::exists(CloudDeckFile::file(fullRoot)));
        const QStringList log = takeLog();
        QCOMPARE(log.size(), 1);
        QVERIFY(log.at(0).contains(QStringLiteral("No space left on device")));

        // Deleting the filler frees the space, and the same deck object then succeeds without
        // being started anew.
        QVERIFY(QFile::remove(disk.path() + QStringLiteral("/filler")));
        QVERIFY(cycle(*deck));
        QVERIFY(deck->status().startsWith(QStringLiteral("Last synced at ")));
        QCOMPARE(stored("cloudDeckFingerprint").toString(), fp(localPages()));
        QCOMPARE(DeckTransfer::decode(contents(CloudDeckFile::file(fullRoot)))->pages.at(0).at(0).label,
                 QStringLiteral("Local"));
        // Points the fake away from the small disk before it is unmounted at the end of the test.
        synced->setRoot(root);
    }

    // A deck of more pages than anyone would make is sent once and then read back as itself:
    // no damaged copy, no rewrite.
    void aLargeDeckIsSentOnce()
    {
        Pages pages;
        for (int i = 0; i < 1001; ++i)
            pages.append(page({app(QString::number(i))}));
        TileStore::shared().replace(pages, {});
        const auto deck = makeDeck(true);
        QVERIFY(cycle(*deck));
        const QList<qint64> sent = platform::fileStamp(deckPath());
        QVERIFY(!sent.isEmpty());
        QVERIFY(cycle(*deck));
        QVERIFY(cycle(*deck));
        // An equal stamp after two more cycles shows that the file wasn't written again, not even
        // with the same contents.
        QCOMPARE(platform::fileStamp(deckPath()), sent);
        QVERIFY(QDir(TileStore::backupsDir()).entryList({QStringLiteral("Deck-damaged-*")}).isEmpty());
        QVERIFY(deck->status().startsWith(QStringLiteral("Last synced at ")));
    }

    void turnOffDuringSend()
    {
        const auto deck = makeDeck(true);
        bool finished = false;
        // A default CloudRemote stands for a reading that found no file, so reconcile() goes on to
        // send.
        CloudRemote missing;
        deck->reconcile(missing, [&] { finished = true; });
        // Called while the send is still under way. The write is allowed to finish and its
        // fingerprint is recorded, but the status stays empty because syncing is now off.
        deck->turnOff();
        QTRY_VERIFY_WITH_TIMEOUT(finished, 10'000);
        QCOMPARE(deck->status(), QString());
        QCOMPARE(stored("cloudDeckFingerprint").toString(), fp(localPages()));
        QCOMPARE(fileNow()->pages.at(0).at(0).label, QStringLiteral("Local"));
    }

    // A send never overwrites a file that changed after the cycle read it.
    void fileChangedAfterReadIsNotOverwritten()
    {
        const auto deck = makeDeck(true);
        CloudRemote missing;  // the cycle saw no file...
        writeRemote(remotePages(), exported);  // ...and then one arrived
        bool finished = false;
        QSignalSpy cycles(deck.get(), &CloudDeck::reconciled);
        // The send is based on the outdated reading and has to notice the new file before it
        // writes. It gives up without a status, and the file from the other side stays.
        deck->reconcile(missing, [&] { finished = true; });
        QTRY_VERIFY_WITH_TIMEOUT(finished, 10'000);
        QCOMPARE(fileNow()->pages.at(0).at(0).label, QStringLiteral("Remote"));
        QCOMPARE(deck->status(), QString());
    }

    void requestsDuringACycleCollapse()
    {
        writeRemote(localPages(), exported);
        // The check after the start would count as a third request or not, depending on how
        // fast the first cycle is: it comes long after this test.
        const auto deck = makeDeck(true, {}, 60'000);
        deck->startIfOn();
        QSignalSpy cycles(deck.get(), &CloudDeck::reconciled);
        deck->check();
        deck->check();
        wake->wake();
        // The first check starts a cycle; the second check and the wake arrive while it runs and
        // share one more. Three requests therefore make two cycles.
        QTRY_COMPARE_WITH_TIMEOUT(cycles.size(), 2, 10'000);
        // Gives a third cycle the time to show up, if there were one.
        QTest::qWait(200);
        QCOMPARE(cycles.size(), 2);
        deck->turnOff();
    }

    void applyIsNotSentBack()
    {
        writeRemote(remotePages(), exported);
        const auto deck = makeDeck(false);
        deck->startIfOn();
        QSignalSpy cycles(deck.get(), &CloudDeck::reconciled);
        // This cycle comes from the start itself, 10 ms after startIfOn().
        QTRY_COMPARE_WITH_TIMEOUT(cycles.size(), 1, 10'000);
        QCOMPARE(labelOfStore(), QStringLiteral("Remote"));
        const QByteArray file = contents(deckPath());
        QTest::qWait(300);  // a local edit would have asked for a check by now
        QCOMPARE(cycles.size(), 1);
        QVERIFY(cycle(*deck));
        // Even a cycle asked for by hand leaves the file's bytes as they were, so the applied deck
        // isn't taken for a local change.
        QCOMPARE(contents(deckPath()), file);
        QCOMPARE(deck->layoutEditedAt(), std::optional<QDateTime>(exported));
        deck->turnOff();
    }

    void localEditSendsAfterDelay()
    {
        const auto deck = makeDeck(false);
        deck->startIfOn();
        QSignalSpy cycles(deck.get(), &CloudDeck::reconciled);
        // The first cycle, from the start, finds no file and sends the local deck.
        QTRY_COMPARE_WITH_TIMEOUT(cycles.size(), 1, 10'000);
        TileStore::shared().set(app("Edited"), 0, 0);
        // Both edits fall within the edit delay of 20 ms, so they lead to one cycle, which sends
        // the later label.
        TileStore::shared().set(app("Edited again"), 0, 0);
        QCOMPARE(deck->layoutEditedAt(), std::optional<QDateTime>(fixedNow));
        QCOMPARE(stored("cloudDeckLayoutEdit").toString(), QStringLiteral("2026-06-01T10:30:00.000Z"));
        QTRY_COMPARE_WITH_TIMEOUT(cycles.size(), 2, 10'000);
        QCOMPARE(fileNow()->pages.at(0).at(0).label, QStringLiteral("Edited again"));
        deck->turnOff();
        TileStore::shared().set(app("After off"), 0, 0);
        // Ten times the edit delay: an edit made after turning off must not start a cycle.
        QTest::qWait(200);
        QCOMPARE(cycles.size(), 2);
    }

    void heldBackWhileEditing_data()
    {
        QTest::addColumn<bool>("editMode");
        QTest::addColumn<bool>("editor");
        QTest::newRow("edit mode") << true << false;
        QTest::newRow("editor window") << false << true;
    }
    void heldBackWhileEditing()
    {
        QFETCH(bool, editMode);
        QFETCH(bool, editor);
        writeRemote(remotePages(), exported);
        // Captured by reference, so the test can close the editor between the two cycles.
        bool editorShown = editor;
        const auto deck = makeDeck(false, [&] { return editorShown; });
        EditModeState::shared().setIsEditing(editMode);
        QVERIFY(cycle(*deck));
        QCOMPARE(deck->status(), QStringLiteral("Update waiting until you finish editing…"));
        QCOMPARE(labelOfStore(), QStringLiteral("Local"));
        // Both reasons for waiting are cleared whichever row is running; the next cycle then
        // applies the deck it had held back.
        EditModeState::shared().setIsEditing(false);
        editorShown = false;
        QVERIFY(cycle(*deck));
        QCOMPARE(labelOfStore(), QStringLiteral("Remote"));
    }

    // The losing side's newest edits are in the backups before the file's deck replaces them.
    void applyBacksUpUnsyncedEdits()
    {
        writeRemote(remotePages(), exported);
        store("cloudDeckFileFingerprint", QStringLiteral("old"));
        store("cloudDeckFingerprint", QStringLiteral("old"));
        // Ten seconds before the file's date, so with both sides changed the file wins and the
        // local edit is the one to be replaced.
        store("cloudDeckLayoutEdit", exported.addSecs(-10).toString(Qt::ISODateWithMs));
        // Made before the deck object exists, so that object can't record this edit with the
        // current time and let it win.
        TileStore::shared().set(app("Unsaved"), 0, 0);
        const auto deck = makeDeck(true);
        QVERIFY(cycle(*deck));
        QCOMPARE(labelOfStore(), QStringLiteral("Remote"));
        const auto backups = TileStore::availableBackups();
        QVERIFY(!backups.isEmpty());
        // The backups are listed newest first.
        const auto newest = DeckFormat::readTilesFile(contents(backups.first().path));
        QVERIFY(newest);
        QCOMPARE(newest->pages.at(0).at(0).label, QStringLiteral("Unsaved"));
    }

    // The icons are stored on the worker; an edit made meanwhile is not replaced unseen.
    void editDuringApplyIsKept()
    {
        writeRemote(remotePages(), exported);
        const auto deck = makeDeck(false);
        CloudDeckFile reader;
        // A real reading of the file, taken before the local edit below.
        const CloudRemote remote = reader.readRemote(root);
        QCOMPARE(remote.kind, Kind::deck);
        bool finished = false;
        deck->reconcile(remote, [&] { finished = true; });
        // reconcile() has returned while the worker is still busy, and the event loop hasn't run
        // since, so this edit comes before the file's deck could be put in place.
        TileStore::shared().set(app("Meanwhile"), 0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(finished, 10'000);
        QCOMPARE(labelOfStore(), QStringLiteral("Meanwhile"));
        // Nothing was applied, so no update is reported.
        QCOMPARE(deck->status(), QString());
    }

    // Stored artwork is no edit of the user's, yet the deck file should carry it.
    void artworkSchedulesACheckWithoutEditDate()
    {
        auto music = std::make_unique<platform::FakeMusicPlayer>();
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        picture.save(&png, "PNG");
        // A small PNG made in memory, which the fake player hands out as the playlist's artwork.
        music->setItemArtwork(png.data());
        platform::installService<platform::MusicPlayer>(std::move(music));
        TileStore::shared().replace({page({Tile(QString(), TileIcon(), TileAction::playPlaylist(QStringLiteral("Mix")))})}, {});
        const auto deck = makeDeck(true);
        deck->startIfOn();
        QSignalSpy cycles(deck.get(), &CloudDeck::reconciled);
        // The first cycle is the one from the start; the artwork must bring about the second.
        QTRY_COMPARE_WITH_TIMEOUT(cycles.size(), 1, 10'000);
        // Cleared so that a date found later could have come from the artwork alone.
        env->defaults().values.remove(QStringLiteral("cloudDeckLayoutEdit"));
        TileStore::shared().fetchArtworkIfNeeded({0, 0, {}});
        // The artwork arrives asynchronously and turns the tile's icon into a custom one.
        QTRY_COMPARE_WITH_TIMEOUT(TileStore::shared().pages().at(0).at(0).icon.kind, TileIcon::Kind::custom, 10'000);
        QVERIFY(!deck->layoutEditedAt());
        QTRY_COMPARE_WITH_TIMEOUT(cycles.size(), 2, 10'000);
        QCOMPARE(fileNow()->pages.at(0).at(0).icon.kind, TileIcon::Kind::custom);
        deck->turnOff();
        // Work still running in the pool might use the music player, so it has to finish before
        // the service is taken away.
        QThreadPool::globalInstance()->waitForDone();
        platform::resetService<platform::MusicPlayer>();
    }

    void noSourceNameSaysYourOtherComputer()
    {
        // The file carries no name for its computer, so the status has to use a general wording.
        writeRemote(remotePages(), exported, 1, std::nullopt);
        const auto deck = makeDeck(false);
        QVERIFY(cycle(*deck));
        QCOMPARE(deck->status(), QStringLiteral("Updated from your other computer at ") + DateText::shortTime(fixedNow));
    }

    void offDoesNothing()
    {
        // Stored before the deck is made, so it is off from the beginning.
        store("cloudDeck", false);
        const auto deck = makeDeck(true);
        QVERIFY(!deck->isOn());
        QSignalSpy cycles(deck.get(), &CloudDeck::reconciled);
        deck->check();
        deck->startIfOn();
        // Ten times the start delay, long enough for a cycle to show itself if check() or
        // startIfOn() had asked for one.
        QTest::qWait(100);
        QVERIFY(cycles.isEmpty());
        QVERIFY(!deck->isWatching());
        QVERIFY(!QFile::exists(deckPath()));
    }
};

// Supplies main() with an application object. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(CloudDeckTest)
#include "tst_clouddeck.moc"

/*
 * Runs CloudDeckFile against real files in a temporary folder and checks what a read reports and
 * when a write goes through. A fake synced folder scripts the download statuses, while locks,
 * permissions, a named pipe and a small disk supply the failures. Reading goes through an object,
 * because it remembers the last file and counts stale passes; writing is static and depends on the
 * stamp the caller passes in. Each test starts from an empty root, but the environment, the fake
 * and the log capture are shared by the whole run.
 */
#include "model/DeckFormat.h"
#include "model/TileStore.h"
#include "platform/FileAccess.h"
#include "platform/Services.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "platform/fake/FakeSyncedFolder.h"
#include "support/DeckFixtures.h"
#include "support/LogCapture.h"
#include "support/NamedPipe.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"
#include "sync/CloudDeckFile.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QTest>

using Kind = CloudRemote::Kind;
using Status = platform::SyncedFolder::DownloadStatus;
// Registers the enum with Qt's meta-type system, so that it can be the type of a test data column.
Q_DECLARE_METATYPE(CloudRemote::Kind)

namespace {

// The same bytes for the same label and revision within a run.
QByteArray deckBytes(const QString& label, std::optional<qint64> revision = std::nullopt)
{
    // Encoding happens once per key, so a test can write a deck and later compare the file with a
    // second call. No revision is keyed as -1: label W gives "W/-1", and with revision 3 it gives
    // "W/3".
    static QHash<QString, QByteArray> made;
    const QString key = label + u'/' + QString::number(revision.value_or(-1));
    if (!made.contains(key)) {
        DeckTransfer::DeckFile file = DeckTransfer::snapshot({page({app(label)})}, {}, 3, 3);
        file.revision = revision;
        made.insert(key, DeckTransfer::encode(file));
    }
    return made.value(key);
}

// By default the existing file is truncated and rewritten in place. With atomically set, QSaveFile
// writes a temporary file and renames it over the path, so a different file takes the name. A
// failed QVERIFY leaves only this helper; the calling test runs on, though it is marked as failed.
void put(const QString& path, const QByteArray& bytes, bool atomically = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (atomically) {
        QSaveFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        QVERIFY(out.commit());
        return;
    }
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
}

// The marker for a file that can't be opened keeps a missing file apart from an empty one, which
// gives an empty array.
QByteArray contents(const QString& path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<none>");
}

}  // namespace

class CloudFileTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    // Not owned: the service registry holds the fake, and this pointer stays usable only while it
    // is installed there.
    platform::FakeSyncedFolder* synced = nullptr;
    QString root;

    QString deckPath() const { return CloudDeckFile::file(root); }

private slots:
    void initTestCase()
    {
        env = std::make_unique<TestEnvironment>();
        platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
        auto fake = std::make_unique<platform::FakeSyncedFolder>();
        // The pointer has to be taken before the move, which leaves the unique_ptr empty.
        synced = fake.get();
        platform::installService<platform::SyncedFolder>(std::move(fake));
        installLogCapture();
    }
    void cleanupTestCase() { removeLogCapture(); }

    void init()
    {
        root = env->tempPath() + QStringLiteral("/drive");
        // Only the root is emptied between tests. Anything else under the temporary path, such as
        // backup folders, lasts for the whole run.
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        synced->setStatuses({});
        // The result is dropped on purpose: tests that count log lines expect exact numbers, so
        // lines from earlier tests must not remain.
        takeLog();
    }

    void whatTheFolderHolds_data()
    {
        QTest::addColumn<QByteArray>("bytes");  // "<none>": no file
        QTest::addColumn<Kind>("kind");
        QTest::newRow("no file") << QByteArray("<none>") << Kind::missing;
        QTest::newRow("deck") << deckBytes("A") << Kind::deck;
        // A file of zero bytes exists, so it counts as damaged and not as missing.
        QTest::newRow("empty file") << QByteArray() << Kind::damaged;
        QTest::newRow("format 3") << QByteArray("{\"format\":3}") << Kind::newer;
        // The length is given because the first byte is zero. Without it the array would end there
        // and this row would repeat the empty file.
        QTest::newRow("garbage") << QByteArray("\x00\x01garbage", 9) << Kind::damaged;
        QTest::newRow("past the size limit") << QByteArray("<huge>") << Kind::damaged;
    }
    void whatTheFolderHolds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Kind, kind);
        if (bytes == "<huge>") {
            // Resizing needs an existing file, so an empty one is made first and then stretched to
            // one byte over the limit.
            put(deckPath(), {});
            QVERIFY(QFile(deckPath()).resize(DeckTransfer::maxFileBytes + 1));  // sparse
        } else if (bytes != "<none>") {
            put(deckPath(), bytes);
        }
        CloudDeckFile file;
        const CloudRemote remote = file.readRemote(root);
        QCOMPARE(remote.kind, kind);
        if (kind == Kind::deck) {
            // The fingerprint must be reproducible from the decoded pages with the same 3 and 3
            // that deckBytes() gives to snapshot().
            QCOMPARE(remote.fingerprint, DeckFormat::fingerprint(remote.file.pages, 3, 3, {}));
            QCOMPARE(remote.file.pages.at(0).at(0).label, QStringLiteral("A"));
        }
    }

    void noFolder()
    {
        CloudDeckFile file;
        QCOMPARE(file.readRemote(QString()).kind, Kind::unavailable);
        QCOMPARE(file.readRemote(root + QStringLiteral("/gone")).kind, Kind::unavailable);
        // The braces hold the root, the stamp of the file last read (empty if there was none),
        // whether that file was damaged, and the folder for backups. A missing root makes the
        // write fail; it is not created.
        QCOMPARE(CloudDeckFile::write(DeckTransfer::DeckFile(), {root + QStringLiteral("/gone"), {}, false, {}}),
                 CloudDeckFile::WriteResult::failed);
    }

    // Only the placeholder exists here. The read answers pending and requests the deck's own path,
    // not the placeholder's.
    void placeholderAsksForDownload()
    {
        put(CloudDeckFile::placeholder(root), "x");
        CloudDeckFile file;
        QCOMPARE(file.readRemote(root).kind, Kind::pending);
        QCOMPARE(synced->downloads(), QStringList{deckPath()});
    }

    // Six statuses serve six reads. A copy that is downloaded but not current is held back twice
    // as pending, then accepted on the third pass with the count at 3. A current copy resets the
    // count to 0. The fifth read is stale again, and notDownloaded on the sixth clears the count
    // too. Five passes lack a current copy, yet only four downloads are requested.
    void staleCopy()
    {
        put(deckPath(), deckBytes("A"));
        CloudDeckFile file;
        // Requests from earlier tests may still be in the list, so only the growth from here is
        // compared.
        const qsizetype downloadsBefore = synced->downloads().size();
        synced->setStatuses({Status::downloaded, Status::downloaded, Status::downloaded, Status::current,
                             Status::downloaded, Status::notDownloaded});
        QCOMPARE(file.readRemote(root).kind, Kind::pending);
        QCOMPARE(file.readRemote(root).kind, Kind::pending);
        QCOMPARE(file.readRemote(root).kind, Kind::deck);
        QCOMPARE(file.stalePasses(), 3);
        QCOMPARE(file.readRemote(root).kind, Kind::deck);
        QCOMPARE(file.stalePasses(), 0);
        QCOMPARE(file.readRemote(root).kind, Kind::pending);
        QCOMPARE(file.readRemote(root).kind, Kind::pending);
        QCOMPARE(file.stalePasses(), 0);
        QCOMPARE(synced->downloads().size() - downloadsBefore, 4);
    }

    // An unchanged file is answered from the last read, whatever it gave; a held lock shows that
    // no read happened.
    void unchangedFileNotReadAgain_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("deck") << deckBytes("A") << Kind::deck;
        QTest::newRow("damaged") << QByteArray("nope") << Kind::damaged;
        QTest::newRow("newer") << QByteArray("{\"format\":4}") << Kind::newer;
    }
    void unchangedFileNotReadAgain()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Kind, kind);
        put(deckPath(), bytes);
        CloudDeckFile file;
        QCOMPARE(file.readRemote(root).kind, kind);
        // Lock objects exclude each other even within one process. A real read would now give
        // failed, as failedReadNotRemembered() shows, so getting the same kind again means the
        // remembered answer was used.
        QLockFile other(CloudDeckFile::lockFile(root));
        QVERIFY(other.tryLock(0));
        QCOMPARE(file.readRemote(root).kind, kind);
    }

    void failedReadNotRemembered()
    {
        put(deckPath(), deckBytes("A"));
        CloudDeckFile file;
        {
            QLockFile other(CloudDeckFile::lockFile(root));
            QVERIFY(other.tryLock(0));
            QCOMPARE(file.readRemote(root).kind, Kind::failed);
            QCOMPARE(file.readRemote(root).kind, Kind::failed);
        }
        // The inner scope has released the lock. The file itself hasn't changed, so a remembered
        // failure would still be returned here.
        QCOMPARE(file.readRemote(root).kind, Kind::deck);
    }

    // Tools that replace a file keep its time; the same time and size with a new file is a change.
    void replacedWithSameTimeAndSize()
    {
        const QByteArray first = deckBytes("A");
        QByteArray second = deckBytes("B");
        // The case depends on equal sizes, which is why both labels are one character long.
        QCOMPARE(second.size(), first.size());
        put(deckPath(), first);
        QFile f(deckPath());
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QDateTime time = QDateTime::currentDateTime().addSecs(-60);
        QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
        f.close();
        CloudDeckFile file;
        QCOMPARE(file.readRemote(root).file.pages.at(0).at(0).label, QStringLiteral("A"));

        // The replacement must be atomic: an in-place write would keep the same file, and then
        // time and size would not be the only things that match.
        put(deckPath(), second, true);
        QFile g(deckPath());
        QVERIFY(g.open(QIODevice::ReadWrite));
        QVERIFY(g.setFileTime(time, QFileDevice::FileModificationTime));
        g.close();
        QCOMPARE(file.readRemote(root).file.pages.at(0).at(0).label, QStringLiteral("B"));
    }

    // A deck file that other users may write to is refused for reading and writing alike. The
    // stamp passed to write() is current, so the permission alone causes the failure. Three
    // refused calls leave a single log line, and the file keeps its bytes.
    void othersMayWrite()
    {
        put(deckPath(), deckBytes("A"));
        QFile::setPermissions(deckPath(), QFile::permissions(deckPath()) | QFileDevice::WriteOther);
        CloudDeckFile file;
        QCOMPARE(file.readRemote(root).kind, Kind::failed);
        QCOMPARE(file.readRemote(root).kind, Kind::failed);
        QCOMPARE(CloudDeckFile::write(DeckTransfer::DeckFile(), {root, platform::fileStamp(deckPath()), false, {}}),
                 CloudDeckFile::WriteResult::failed);
        QCOMPARE(takeLog().filter(QStringLiteral("sync skips")).size(), 1);
        QCOMPARE(contents(deckPath()), deckBytes("A"));
    }

    void writeCreatesFolderAndChecksStamp()
    {
        const DeckTransfer::DeckFile deck = *DeckTransfer::decode(deckBytes("W", 3));
        // init() makes only the root, so this write has to create the folder beneath it. The empty
        // stamp says that no file is expected.
        QCOMPARE(CloudDeckFile::write(deck, {root, {}, false, {}}), CloudDeckFile::WriteResult::written);
        QCOMPARE(*DeckTransfer::decode(contents(deckPath())) ->revision, 3);
        // The file the cycle read was replaced since: nothing written.
        const QList<qint64> read = platform::fileStamp(deckPath());
        put(deckPath(), deckBytes("Other"), true);
        QCOMPARE(CloudDeckFile::write(deck, {root, read, false, {}}), CloudDeckFile::WriteResult::changedSinceRead);
        QCOMPARE(contents(deckPath()), deckBytes("Other"));
        // A file appeared where the cycle found none.
        QCOMPARE(CloudDeckFile::write(deck, {root, {}, false, {}}), CloudDeckFile::WriteResult::changedSinceRead);
        {
            QLockFile other(CloudDeckFile::lockFile(root));
            QVERIFY(other.tryLock(0));
            // The stamp matches this time, so the held lock is what stops the write. That gives
            // failed, not changedSinceRead.
            QCOMPARE(CloudDeckFile::write(deck, {root, platform::fileStamp(deckPath()), false, {}}),
                     CloudDeckFile::WriteResult::failed);
        }
    }

    void damagedFileKeptBeforeOverwrite()
    {
        put(deckPath(), "half a deck");
        const QString backups = env->tempPath() + QStringLiteral("/backups");
        const DeckTransfer::DeckFile deck = *DeckTransfer::decode(deckBytes("W"));
        // The third value marks the file as damaged, so its bytes must reach the backup folder,
        // which doesn't exist yet, before the new deck replaces them.
        QCOMPARE(CloudDeckFile::write(deck, {root, platform::fileStamp(deckPath()), true, backups}),
                 CloudDeckFile::WriteResult::written);
        const QStringList copies = QDir(backups).entryList({QStringLiteral("Deck-damaged-*.pallavoro")});
        QCOMPARE(copies.size(), 1);
        QCOMPARE(contents(backups + u'/' + copies.at(0)), QByteArray("half a deck"));
        QCOMPARE(takeLog().filter(QStringLiteral("unreadable deck file")).size(), 1);
    }

    // The same damaged file met cycle after cycle is kept once; other damaged bytes again.
    void aDamagedFileIsKeptOncePerContent()
    {
        // A folder of its own, because copies left by damagedFileKeptBeforeOverwrite() would upset
        // the count.
        const QString backups = env->tempPath() + QStringLiteral("/backups-once");
        const DeckTransfer::DeckFile deck = *DeckTransfer::decode(deckBytes("W"));
        for (const char* damaged : {"half a deck", "half a deck", "another half"}) {
            // The previous write left a good deck, so the damage is put back each round. Each
            // round also brings a new file, so the repeat can be recognised only by its content:
            // three rounds, two copies.
            put(deckPath(), damaged, true);
            QCOMPARE(CloudDeckFile::write(deck, {root, platform::fileStamp(deckPath()), true, backups}),
                     CloudDeckFile::WriteResult::written);
        }
        const QStringList copies = QDir(backups).entryList({QStringLiteral("Deck-damaged-*.pallavoro")}, QDir::Files, QDir::Name);
        QCOMPARE(copies.size(), 2);
        QStringList kept;
        for (const QString& copy : copies)
            kept.append(QString::fromLatin1(contents(backups + u'/' + copy)));
        // The order of the file names needn't follow the contents, so the contents are sorted
        // before comparing.
        kept.sort();
        QCOMPARE(kept, (QStringList{QStringLiteral("another half"), QStringLiteral("half a deck")}));
        QCOMPARE(takeLog().filter(QStringLiteral("unreadable deck file")).size(), 2);
    }

    // A deck of more pages than anyone would make still reads back as the deck it is.
    void aLargeDeckReadsBack()
    {
        Pages pages;
        for (int i = 0; i < 1001; ++i)
            pages.append(page({app(QString::number(i))}));
        const DeckTransfer::DeckFile deck = DeckTransfer::snapshot(pages, {}, 3, 3);
        QCOMPARE(CloudDeckFile::write(deck, {root, {}, false, {}}), CloudDeckFile::WriteResult::written);
        CloudDeckFile file;
        const CloudRemote remote = file.readRemote(root);
        QCOMPARE(remote.kind, Kind::deck);
        QCOMPARE(remote.file.pages.size(), 1001);
    }

    // A pipe in the file's place is no file to read, and nothing waits on it.
    void aPipeInTheFilesPlaceFails()
    {
        // The pipe can't be made unless its parent folder exists.
        QDir().mkpath(CloudDeckFile::folder(root));
        NamedPipe pipe(deckPath());
        QVERIFY(pipe.made());
        CloudDeckFile file;
        CloudRemote remote;
        // Opening a pipe for reading normally blocks until a writer appears, so the read runs
        // under a helper that checks it comes back.
        QVERIFY(pipe.returnsPromptly([&] { remote = file.readRemote(root); }));
        QCOMPARE(remote.kind, Kind::failed);
    }

    // Room for the lock file, none for the deck: the old file stays whole and the write fails.
    // The same when the copy of a damaged file has no room.
    void aFullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("deck file") << false;
        QTest::newRow("copy of a damaged file") << true;
    }
    void aFullDiskKeepsTheOldFile()
    {
        QFETCH(bool, damaged);
        SmallDisk disk;
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("no small file system to fill: ") + disk.error()));
        const QString fullRoot = disk.path() + QStringLiteral("/drive");
        // Latin-1 maps every byte to one character and back, so the encoded deck survives the trip
        // through QString unchanged.
        const QString old = damaged ? QStringLiteral("half a deck") : QString::fromLatin1(deckBytes("Old"));
        put(CloudDeckFile::file(fullRoot), old.toLatin1());
        const QString backups = disk.path() + QStringLiteral("/backups");
        // The old file and the backup folder are put in place before the disk is filled, so the
        // failure comes from the write under test and not from the setup.
        QVERIFY(QDir().mkpath(backups));
        disk.fill(4096);
        const DeckTransfer::DeckFile deck = *DeckTransfer::decode(deckBytes("New"));
        QString error;
        QCOMPARE(CloudDeckFile::write(deck, {fullRoot, platform::fileStamp(CloudDeckFile::file(fullRoot)), damaged, backups},
                                      &error),
                 CloudDeckFile::WriteResult::failed);
        QVERIFY2(error.contains(QStringLiteral("No space left on device")), qPrintable(error));
        QCOMPARE(contents(CloudDeckFile::file(fullRoot)), old.toLatin1());
        // Hidden files are listed as well, so a leftover lock or temporary file would show up
        // beside the deck.
        QCOMPARE(QDir(CloudDeckFile::folder(fullRoot)).entryList(QDir::Files | QDir::Hidden), QStringList{"Deck.pallavoro"});
        QVERIFY(QDir(backups).isEmpty());
    }

    void conflictCopiesUntouched()
    {
        const QStringList names = {QStringLiteral("Deck (conflict copy).pallavoro"),
                                   QStringLiteral("Deck.sync-conflict-20260101-120000-ABC.pallavoro"),
                                   QStringLiteral("Deck.pallavoro.orig")};
        for (const QString& name : names)
            put(CloudDeckFile::folder(root) + u'/' + name, deckBytes(name));
        CloudDeckFile file;
        for (int i = 0; i < 5; ++i) {
            const auto remote = file.readRemote(root);
            DeckTransfer::DeckFile deck = *DeckTransfer::decode(deckBytes(QString::number(i)));
            // Each write uses the stamp from the read just before it, so each of the five rounds
            // can replace the last. The result isn't checked here; the final label "4" shows that
            // the last round went through.
            CloudDeckFile::write(deck, {root, remote.stamp, false, {}});
        }
        for (const QString& name : names)
            QCOMPARE(contents(CloudDeckFile::folder(root) + u'/' + name), deckBytes(name));
        QCOMPARE(file.readRemote(root).file.pages.at(0).at(0).label, QStringLiteral("4"));
    }

    // A write that never finishes leaves the previous file whole.
    void unfinishedWriteLeavesOldFile()
    {
        put(deckPath(), deckBytes("Old"));
        {
            // Leaving the scope without commit() discards the temporary file, so the 20 bytes
            // never reach the deck's path. QSaveFile is used directly here, not
            // CloudDeckFile::write().
            QSaveFile out(deckPath());
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(deckBytes("New").left(20));
        }
        QCOMPARE(contents(deckPath()), deckBytes("Old"));
    }
};

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included below.
QTEST_MAIN(CloudFileTest)
#include "tst_cloudfile.moc"

// The application's own files: what counts as readable, and replacing a file so that a
// failure at any step keeps the old one.
#include "platform/FileAccess.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using platform::FileRead;

// Lets the status be a column of the data table.
Q_DECLARE_METATYPE(FileRead::Status)

class FileAccessTest : public QObject {
    Q_OBJECT

private slots:
    // Missing is kept apart from unreadable: only a path that leads to nothing, a dangling link
    // included, counts as missing. Links are followed, so what counts is the kind of their target.
    void readRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<FileRead::Status>("status");
        QTest::newRow("regular file") << QStringLiteral("file") << FileRead::Status::ok;
        QTest::newRow("empty file") << QStringLiteral("empty") << FileRead::Status::ok;
        QTest::newRow("link to a file") << QStringLiteral("link") << FileRead::Status::ok;
        QTest::newRow("at the limit") << QStringLiteral("limit") << FileRead::Status::ok;
        QTest::newRow("missing") << QStringLiteral("missing") << FileRead::Status::missing;
        QTest::newRow("dangling link") << QStringLiteral("dangling") << FileRead::Status::missing;
        QTest::newRow("one byte over the limit") << QStringLiteral("over") << FileRead::Status::unreadable;
        QTest::newRow("named pipe") << QStringLiteral("fifo") << FileRead::Status::unreadable;
        QTest::newRow("link to an endless device") << QStringLiteral("zero") << FileRead::Status::unreadable;
        QTest::newRow("folder") << QStringLiteral("folder") << FileRead::Status::unreadable;
        QTest::newRow("under a file") << QStringLiteral("under") << FileRead::Status::unreadable;
        QTest::newRow("growing device file") << QStringLiteral("proc") << FileRead::Status::ok;
    }

    // Builds the file system entry that the row names, reads it and checks the whole result. Rows
    // that are to fail leave expected empty, so a failed read must not hand out partial bytes.
    void readRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(FileRead::Status, status);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("f"));
        const QByteArray content = "{\"a\": 1}";
        const auto write = [](const QString& at, const QByteArray& bytes) {
            QFile file(at);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        };
        // The usual content has 8 bytes and fits. The limit itself is still allowed: 16 bytes are
        // read, 17 are refused.
        const qint64 limit = 16;
        QByteArray expected;
        if (kind == QLatin1String("file")) {
            write(path, content);
            expected = content;
        } else if (kind == QLatin1String("empty")) {
            write(path, {});
        } else if (kind == QLatin1String("link")) {
            write(dir.filePath(QStringLiteral("target")), content);
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("target")), path));
            expected = content;
        } else if (kind == QLatin1String("limit")) {
            expected = QByteArray(limit, 'x');
            write(path, expected);
        } else if (kind == QLatin1String("dangling")) {
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), path));
        } else if (kind == QLatin1String("over")) {
            write(path, QByteArray(limit + 1, 'x'));
        } else if (kind == QLatin1String("fifo")) {
            // Nothing ever writes to this pipe, so an ordinary blocking open for reading would
            // hang the test instead of failing it.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("under")) {
            write(path, content);
            // The path goes on below a regular file, f/g where f is no folder. That counts as
            // unreadable, not as missing.
            path += QStringLiteral("/g");
        } else if (kind == QLatin1String("proc")) {
            // Reported as empty, yet it has content: read to its end, within the limit.
            path = QStringLiteral("/proc/self/stat");
        }
        // The proc file is longer than 16 bytes, so it gets a larger limit.
        const FileRead read = platform::readRegularFile(path, kind == QLatin1String("proc") ? 4096 : limit);
        QCOMPARE(read.status, status);
        // The content of the proc file changes from one moment to the next, so the test can only
        // ask that there is some.
        if (kind == QLatin1String("proc"))
            QVERIFY(read.bytes.size() > 0);
        else
            QCOMPARE(read.bytes, expected);
        // A reason is given exactly when the file is unreadable; a missing file is an ordinary
        // outcome and has none.
        QCOMPARE(read.reason.isEmpty(), status != FileRead::Status::unreadable);
        // The flag tells a file over the limit from the other unreadable ones, such as the pipe or
        // the folder.
        QCOMPARE(read.tooLarge, kind == QLatin1String("over"));
    }

    // The reported size of 0 would pass a check made before reading, so the limit of 8 bytes has
    // to be enforced on what is actually read. What was read up to then is thrown away.
    void aFileThatGrowsPastTheLimitIsUnreadable()
    {
        // /dev/zero itself is no regular file; a proc file that says 0 and gives more is.
        const FileRead read = platform::readRegularFile(QStringLiteral("/proc/self/maps"), 8);
        QCOMPARE(read.status, FileRead::Status::unreadable);
        QVERIFY(read.bytes.isEmpty());
        QVERIFY(read.tooLarge);
    }

    void writeReplacesAndSetsPermissions()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f"));
        QVERIFY(platform::writeFileAtomically(path, "one"));
        const auto privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QVERIFY(platform::writeFileAtomically(dir.filePath(QStringLiteral("p")), "two", privateFile));
        // Qt reports the rights of the current user next to those of the owner, so these two bits
        // are masked out. Any right for the group or for others would still make the comparison
        // fail.
        QCOMPARE(QFile::permissions(dir.filePath(QStringLiteral("p"))) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 privateFile);
        // Writes over the file made above, so this is the replacing case and not the creating one.
        QVERIFY(platform::writeFileAtomically(path, "three"));
        QCOMPARE(platform::readRegularFile(path).bytes, QByteArray("three"));
    }

    // Small writes stay in the file's buffer, large ones go out at once: both must fail.
    void aFullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("one byte") << 1;
        QTest::newRow("under the buffer") << 8000;
        QTest::newRow("over the buffer") << 100000;
    }

    // Puts the old file on a small file system, fills that up and tries to replace the file. The
    // write has to report failure with a message and leave the old content readable.
    void aFullDiskKeepsTheOldFile()
    {
        QFETCH(int, size);
        SmallDisk disk;
        // Without the small file system there is nothing that can be filled, so the row is skipped
        // with the reason.
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("no small file system to fill: ") + disk.error()));
        const QString path = disk.path() + QStringLiteral("/f");
        QVERIFY(platform::writeFileAtomically(path, "old"));
        // Filled only after the old file is written, as that one still needs room.
        disk.fill();
        QString error;
        QVERIFY(!platform::writeFileAtomically(path, QByteArray(size, 'n'), std::nullopt, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(platform::readRegularFile(path).bytes, QByteArray("old"));
        // Hidden files are listed too, so a temporary file left behind by the failed write would
        // show up next to the two expected names.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"f", "filler"}));
    }
};

QTEST_GUILESS_MAIN(FileAccessTest)
#include "tst_fileaccess.moc"

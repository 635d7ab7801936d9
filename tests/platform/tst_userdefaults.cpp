// Values keep their type through the settings file: the settings object's rules depend on it.
#include "platform/FileAccess.h"
#include "platform/UserDefaults.h"
#include "platform/linux/JsonSettingsFormat.h"
#include "support/LogCapture.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Covers the JSON format directly through QSettings, and then the default UserDefaults on top of
// it, which also has to cope with files it cannot read or write. The tests of the second kind
// point XDG_CONFIG_HOME at a folder of their own before createDefault(), so the user's real
// settings are not touched.
class UserDefaultsTest : public QObject {
    Q_OBJECT

private slots:
    void typesSurviveARoundTrip_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("string of digits") << QVariant(QStringLiteral("4"));
        QTest::newRow("integer") << QVariant(4);
        QTest::newRow("fraction") << QVariant(120.5);
        QTest::newRow("boolean") << QVariant(true);
        // These bytes are JSON themselves: they must come back as a byte array, not as an object
        // or a string.
        QTest::newRow("bytes") << QVariant(QByteArray("{\"keyCode\":49}"));
        QTest::newRow("list of strings") << QVariant(QVariantList{QStringLiteral("micMute"), QStringLiteral("dateTime")});
        QTest::newRow("mixed list") << QVariant(QVariantList{QStringLiteral("micMute"), 3});
        QTest::newRow("empty string") << QVariant(QString());
    }

    void typesSurviveARoundTrip()
    {
        QFETCH(QVariant, value);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Pallavoro.json"));
        {
            // The scope matters: the destructor of QSettings writes pending changes, so the file
            // is there before the second object opens it.
            QSettings settings(file, platform::jsonSettingsFormat());
            settings.setValue(QStringLiteral("key"), value);
        }
        QSettings settings(file, platform::jsonSettingsFormat());
        const QVariant back = settings.value(QStringLiteral("key"));
        // JSON has one kind of number, so the width of an integer may change on the way: an Int 4
        // that comes back as a LongLong 4 is accepted. A string "4" that comes back as a number is
        // not, nor is an integer that comes back as a double.
        const auto kind = [](const QVariant& v) {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
                return QMetaType::LongLong;
            case QMetaType::QString:
                return QMetaType::QString;
            default:
                return QMetaType::Type(v.typeId());
            }
        };
        QCOMPARE(kind(back), kind(value));
        // A list of several values has no text form, so for the list rows this compares two empty
        // strings; the size and the kind of each element, checked next, are what counts there.
        QCOMPARE(back.toString(), value.toString());
        QCOMPARE(back.toList().size(), value.toList().size());
        for (int i = 0; i < value.toList().size(); ++i)
            QCOMPARE(kind(back.toList().at(i)), kind(value.toList().at(i)));
    }

    // Text that is no JSON must show up as a format error with no keys, so that a caller can tell
    // a broken file from an empty one.
    void unreadableFileGivesNoValues()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Pallavoro.json"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not json");
        f.close();
        QSettings settings(file, platform::jsonSettingsFormat());
        QVERIFY(!settings.contains(QStringLiteral("key")));
        QCOMPARE(settings.status(), QSettings::FormatError);
    }

    // The first assignment rewrites the file from what could be read, which here is nothing:
    // the user's settings must survive beside it.
    void anUnreadableFileIsKeptBeforeItIsRewritten()
    {
        QTemporaryDir dir;
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Pallavoro"))));
        const QString file = dir.filePath(QStringLiteral("Pallavoro/Pallavoro.json"));
        // Cut off inside "true". The first pair is complete, yet the whole text is no valid JSON;
        // the copy must hold it byte for byte, the readable part included.
        const QByteArray broken = "{\"gridColumns\": 4, \"isPinned\": tru";
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(broken);
        f.close();

        auto defaults = platform::UserDefaults::createDefault();
        defaults->setValue(QStringLiteral("tileSize"), QStringLiteral("large"));
        // Forces the write now; without it the file might be rewritten only later, after the
        // checks.
        defaults->sync();

        QFile copy(dir.filePath(QStringLiteral("Pallavoro/Pallavoro.unreadable.json")));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), broken);
        QCOMPARE(defaults->value(QStringLiteral("tileSize")).toString(), QStringLiteral("large"));
        qunsetenv("XDG_CONFIG_HOME");
    }

    // Only a regular file of a sane size is read as the settings; anything else is moved
    // aside untouched, without waiting on it, and the settings start empty.
    void onlyARegularFileIsRead_data()
    {
        QTest::addColumn<QString>("kind");
        // Opening a pipe for reading blocks until someone opens it for writing, and nobody does
        // here: code that simply opened the file would hang the test.
        QTest::newRow("named pipe") << QStringLiteral("fifo");
        // Reading this one never comes to an end, so a check of the path alone, without following
        // the link, would not be enough.
        QTest::newRow("link to an endless device") << QStringLiteral("zero");
        QTest::newRow("larger than the limit") << QStringLiteral("huge");
    }

    // Each kind is put where the settings file belongs; then one value is set and synced. The odd
    // entry must turn up under the other name, and a fresh settings file must stand in its place.
    void onlyARegularFileIsRead()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Pallavoro"))));
        const QString file = dir.filePath(QStringLiteral("Pallavoro/Pallavoro.json"));
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else if (kind == QLatin1String("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), file));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{\"tileSize\": \"large\"}");
            // Grows the file to one byte over the limit, the smallest size that must be refused.
            // The value written at its start must then not be found in the settings.
            QVERIFY(f.resize(platform::maxStoredFileBytes + 1));
        }
        // Taken before createDefault(), because the entry is moved away from this path. The link
        // has to arrive as a link, not as a copy of what it points to, and the large file at its
        // full length.
        const bool wasLink = QFileInfo(file).isSymLink();
        const qint64 size = QFileInfo(file).size();
        installLogCapture();
        auto defaults = platform::UserDefaults::createDefault();
        QVERIFY(!defaults->contains(QStringLiteral("tileSize")));
        defaults->setValue(QStringLiteral("gridRows"), 4);
        defaults->sync();
        const QStringList log = takeLog();
        removeLogCapture();
        const QFileInfo aside(dir.filePath(QStringLiteral("Pallavoro/Pallavoro.unreadable.json")));
        QCOMPARE(aside.isSymLink(), wasLink);
        QCOMPARE(aside.size(), size);
        // Exactly one line: neither setValue() nor sync() may report the same file again.
        QCOMPARE(log.size(), 1);
        QVERIFY(log.first().contains(QStringLiteral("could not be read")));
        // Read through a separate QSettings at the original path, which shows that the new value
        // reached the file and not just the memory of the object above.
        QSettings written(file, platform::jsonSettingsFormat());
        QCOMPARE(written.value(QStringLiteral("gridRows")).toInt(), 4);
        qunsetenv("XDG_CONFIG_HOME");
    }

    // A save that fails for lack of space must leave the old file whole, not cut short or empty.
    // It needs a small file system of its own to fill, and is skipped where none can be mounted.
    void aFullDiskKeepsTheSettingsFile()
    {
        SmallDisk disk;
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("no small file system to fill: ") + disk.error()));
        qputenv("XDG_CONFIG_HOME", disk.path().toUtf8());
        QVERIFY(QDir().mkpath(disk.path() + QStringLiteral("/Pallavoro")));
        const QString file = disk.path() + QStringLiteral("/Pallavoro/Pallavoro.json");
        {
            // Written while there is still room: this is the content that has to survive.
            QSettings settings(file, platform::jsonSettingsFormat());
            settings.setValue(QStringLiteral("gridColumns"), 4);
        }
        QFile original(file);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();
        installLogCapture();
        {
            // This scope ends before the log is taken, so a message from the destructor, which may
            // try to write once more, is captured too.
            auto defaults = platform::UserDefaults::createDefault();
            // Room for the settings' lock file, not for the settings.
            disk.fill(4096);
            // The long value makes the new content far larger than the old, so the write cannot
            // succeed by fitting into the space the old file takes up.
            defaults->setValue(QStringLiteral("worldClockLabel"), QString(2000, QLatin1Char('x')));
            defaults->sync();
        }
        const QStringList log = takeLog();
        removeLogCapture();
        // Opens the path anew instead of using an old handle, so a file put in its place would be
        // noticed.
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), before);
        QVERIFY2(!log.isEmpty() && log.first().contains(QStringLiteral("could not write the settings file")),
                 qPrintable(log.join(QLatin1Char('\n'))));
        qunsetenv("XDG_CONFIG_HOME");
    }
};

QTEST_GUILESS_MAIN(UserDefaultsTest)
#include "tst_userdefaults.moc"

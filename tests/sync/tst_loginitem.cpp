/*
 * Checks the launch-at-login entry as a real file in a temporary config folder: its quoting, its
 * status as it is switched on, hidden and removed, and what happens when it can't be written.
 * parseExec() undoes the quoting on its own, so the writer is held against a separate reader. The
 * tests share one config folder, and writtenAndRemoved() expects to find no entry there when it
 * begins.
 */
#include "platform/LoginItem.h"
#include "platform/Services.h"
#include "platform/linux/AutostartEntry.h"
#include "support/LogCapture.h"
#include "support/SmallDisk.h"
#include "sync/DeckCommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Reads an Exec value back the way a desktop reads it: string escapes, then one quoted argument.
QString parseExec(const QString& value)
{
    // First pass, the string escapes of the file. Four backslashes in the file become two here,
    // and the second pass turns those into one. A lone backslash at the very end is kept as it is.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == u'\\' && i + 1 < value.size()) {
            const QChar next = value.at(++i);
            unescaped += next == u's' ? QChar(u' ') : next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next == u'r' ? QChar(u'\r') : next;
        } else {
            unescaped += value.at(i);
        }
    }
    // Broken input gives a marker in angle brackets instead of a path, so the comparison fails and
    // its message names the broken rule.
    if (unescaped.size() < 2 || !unescaped.startsWith(u'"') || !unescaped.endsWith(u'"'))
        return QStringLiteral("<unquoted>");
    QString argument;
    const QString inner = unescaped.mid(1, unescaped.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        QChar c = inner.at(i);
        // Within the quotes a backslash may stand only before a quote, a backtick, a dollar sign
        // or another backslash, and those four may not appear without one.
        if (c == u'\\') {
            if (i + 1 >= inner.size())
                return QStringLiteral("<dangling>");
            c = inner.at(++i);
            if (c != u'"' && c != u'`' && c != u'$' && c != u'\\')
                return QStringLiteral("<bad escape>");
        } else if (c == u'"' || c == u'`' || c == u'$') {
            return QStringLiteral("<unescaped>");
        } else if (c == u'%') {
            // A single percent sign would start a field code, so a literal one must be doubled:
            // "100%%" reads back as "100%".
            if (i + 1 >= inner.size() || inner.at(i + 1) != u'%')
                return QStringLiteral("<field code>");
            ++i;
        }
        argument += c;
    }
    return argument;
}

}  // namespace

class LoginItemTest : public QObject {
    Q_OBJECT

    QTemporaryDir config;

private slots:
    void initTestCase()
    {
        // Set before a test asks for the entry's path, so that the user's own autostart folder is
        // left alone.
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        installLogCapture();
    }
    void cleanupTestCase() { removeLogCapture(); }

    void execQuoting_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("plain") << "/usr/bin/pallavoro";
        QTest::newRow("space") << "/opt/My Apps/pallavoro";
        QTest::newRow("quote, dollar, percent") << "/opt/a\"b/$HOME/100%/x";
        QTest::newRow("backtick and backslash") << "/opt/`id`/back\\slash";
    }
    void execQuoting()
    {
        QFETCH(QString, program);
        // Quoting and reading back must give the same path for each row.
        QCOMPARE(parseExec(platform::AutostartEntry::quoteExec(program)), program);
    }

    void writtenAndRemoved()
    {
        auto item = platform::LoginItem::createDefault();
        const QString path = platform::AutostartEntry::path();
        QCOMPARE(path, config.path() + QStringLiteral("/autostart/pallavoro.desktop"));
        QCOMPARE(item->status(), platform::LoginItem::Status::notRegistered);
        QCOMPARE(item->setEnabled(true), QString());
        QCOMPARE(item->status(), platform::LoginItem::Status::enabled);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\nType=Application\nName=Pallavoro\nExec=")));
        // Takes everything after "Exec=" to the end of the file. A key written after Exec would
        // end up in this value and fail the parse, so the test also needs Exec to be the last
        // line.
        const QString exec = text.section(QStringLiteral("Exec="), 1).trimmed();
        QCOMPARE(parseExec(exec), QCoreApplication::applicationFilePath());
        file.close();

        // A hidden entry is not ours to count as on.
        QVERIFY(file.open(QIODevice::Append));
        file.write("Hidden=true\n");
        file.close();
        QCOMPARE(item->status(), platform::LoginItem::Status::notRegistered);

        QCOMPARE(item->setEnabled(false), QString());
        QVERIFY(!QFile::exists(path));
        // Switching off with no entry present is no error.
        QCOMPARE(item->setEnabled(false), QString());
    }

    // No room for the entry: an error, and no empty entry that would count as on.
    void aFullDiskLeavesNoEntry()
    {
        const QString folder = config.path() + QStringLiteral("/autostart");
        QVERIFY(QDir().mkpath(folder));
        // The small disk is mounted on the autostart folder itself, which is why that folder is
        // made first. Only the entry meets the lack of room.
        SmallDisk disk(256 * 1024, folder);
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("no small file system to fill: ") + disk.error()));
        disk.fill();
        auto item = platform::LoginItem::createDefault();
        QCOMPARE(item->setEnabled(true), QStringLiteral("No space left on device"));
        QCOMPARE(item->status(), platform::LoginItem::Status::notRegistered);
        QVERIFY(!QFileInfo::exists(platform::AutostartEntry::path()));
    }

    void folderInTheWayIsLogged()
    {
        platform::resetService<platform::LoginItem>();
        const QString path = platform::AutostartEntry::path();
        // A folder at the entry's own path makes it impossible to write a file there.
        QVERIFY(QDir().mkpath(path));
        // Drops what was logged before, so that the count below covers the toggle alone.
        takeLog();
        DeckCommands::setLaunchAtLogin(true);
        const QStringList log = takeLog();
        QCOMPARE(log.size(), 1);
        QVERIFY(log.at(0).startsWith(QStringLiteral("Pallavoro: launch-at-login toggle failed: ")));
        // The failed toggle must leave the folder in place. The test then removes it itself.
        QVERIFY(QFileInfo(path).isDir());
        QDir(path).removeRecursively();
    }
};

QTEST_MAIN(LoginItemTest)
#include "tst_loginitem.moc"

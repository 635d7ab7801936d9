// What keeps the platform's answers without asking again: desktop entries read once per version
// of their file, and the long-lived tools that announce changes (their lines, their restarts with
// a back-off).
#include "platform/Applications.h"
#include "platform/DesktopEntry.h"
#include "platform/Services.h"
#include "platform/fake/FakeWindowSystem.h"
#include "platform/linux/DarkModeState.h"
#include "platform/linux/MonitorProcess.h"
#include "platform/linux/SoundState.h"

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Replaces the whole content. A short write counts as a failure too, so the caller's QVERIFY stops
// the test before a half-written entry can be read.
bool write(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// Only the name and the window class vary between versions: the name shows which version was read,
// and the class decides which windows the entry matches.
QByteArray entry(const QByteArray& name, const QByteArray& wmClass)
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/nonexistent/tool\nStartupWMClass=" + wmClass
           + "\n";
}

// Moves the file's modification time, as an edit a while later does.
bool touch(const QString& path, int seconds)
{
    // ReadWrite keeps the content, where WriteOnly alone would empty the file, and setFileTime
    // needs the file to be open. This has to come after write(), because writing sets the time
    // back to the present.
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
           && file.setFileTime(QDateTime::currentDateTime().addSecs(seconds), QFileDevice::FileModificationTime);
}

}  // namespace

// The folder lives as long as the test object, so a file left by one test is still there for the
// next. Each test that needs an entry therefore uses a file name of its own.
class FollowersTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // The name shows that the answer is current, and reads() shows whether the file was opened for
    // it or the answer was remembered.
    void entryIsReadOncePerVersion()
    {
        const QString path = dir_.filePath("app.desktop");
        QVERIFY(write(path, entry("First", "One")));
        platform::DesktopEntryCache cache;
        for (int i = 0; i < 3; ++i)
            QCOMPARE(cache.entry(path)->name, QStringLiteral("First"));
        QCOMPARE(cache.reads(), 1);

        // Edited on disk: read again, once.
        QVERIFY(write(path, entry("Second name", "One")));
        // Two quick writes can get the same time from a coarse file system clock, so the new
        // version is moved 2 s ahead to make its time differ.
        QVERIFY(touch(path, 2));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(cache.entry(path)->name, QStringLiteral("Second name"));
        QCOMPARE(cache.reads(), 2);

        // Same size, later time.
        QVERIFY(write(path, entry("Third name", "One")));
        // 4 s ahead, which is past the 2 s already given to the version before.
        QVERIFY(touch(path, 4));
        QCOMPARE(cache.entry(path)->name, QStringLiteral("Third name"));
        QCOMPARE(cache.reads(), 3);

        // Gone, then back.
        QVERIFY(QFile::remove(path));
        QCOMPARE(cache.entry(path), std::nullopt);
        // The third version was remembered, yet a missing file gives no entry, and finding it
        // missing does not count as a read.
        QCOMPARE(cache.reads(), 3);
        QVERIFY(write(path, entry("Back", "One")));
        QCOMPARE(cache.entry(path)->name, QStringLiteral("Back"));
        QCOMPARE(cache.reads(), 4);
    }

    // A running application is matched by what its entry says now, not what it said first.
    void editedEntryChangesWhichWindowsMatch()
    {
        auto windows = std::make_unique<platform::FakeWindowSystem>();
        platform::WindowInfo window;
        window.id = 7;
        window.pid = 700;
        window.wmClass = QStringLiteral("Two");
        // The windows are set before the fake is moved into the registry, since the local pointer
        // is empty afterwards.
        windows->setWindows({window});
        platform::installService<platform::WindowSystem>(std::move(windows));

        const QString path = dir_.filePath("edited.desktop");
        QVERIFY(write(path, entry("Edited", "One")));
        const auto apps = platform::Applications::createDefault();
        // The window's class is Two while the entry still says One, so nothing matches. The call
        // also makes the object look at the first version, which gives the second call an older
        // answer to get past.
        QCOMPARE(apps->runningAmong({path}), QSet<QString>());
        QVERIFY(write(path, entry("Edited", "Two")));
        QVERIFY(touch(path, 2));
        // The same Applications object is asked again, without being told of the edit, and has to
        // notice it by itself.
        QCOMPARE(apps->runningAmong({path}), QSet<QString>{path});
        QCOMPARE(apps->runningInstance(path)->pid, qint64(700));
        // Takes the fake out again, so that the tests after this one do not find its window.
        platform::resetService<platform::WindowSystem>();
    }

    // Times are in milliseconds: the wait before the last start (0 if there was none), how long
    // the tool then ran, and the wait expected next. Short runs double the wait, starting from
    // 1000.
    void backOff_data()
    {
        QTest::addColumn<int>("previous");
        QTest::addColumn<qint64>("ranFor");
        QTest::addColumn<int>("next");
        QTest::newRow("first end") << 0 << qint64(5) << 1000;
        QTest::newRow("ends again at once") << 1000 << qint64(5) << 2000;
        QTest::newRow("keeps ending") << 64000 << qint64(100) << 128000;
        // Doubling 256000 would give 512000, so the limit of 300000 applies.
        QTest::newRow("capped") << 256000 << qint64(100) << 300000;
        QTest::newRow("stays capped") << 300000 << qint64(100) << 300000;
        // A run of 30000 ms is long enough to forget even the longest wait.
        QTest::newRow("a healthy run starts over") << 300000 << qint64(30000) << 1000;
    }
    void backOff()
    {
        QFETCH(int, previous);
        QFETCH(qint64, ranFor);
        QFETCH(int, next);
        QCOMPARE(platform::MonitorProcess::nextDelayMs(previous, ranFor), next);
    }

    // Lines come whole in the C locale, however the tool's output is split; a tool that ends is
    // started again, and one that cannot start is tried again too.
    void monitorReadsLinesAndRestarts_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("ends after two lines")
            << "/bin/sh" << QStringList{"locale C", "split line"};
        QTest::newRow("cannot start") << "/nonexistent/monitor" << QStringList{};
    }
    void monitorReadsLinesAndRestarts()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, lines);
        // The first line shows the locale the tool was given. The second arrives in two pieces 0.2
        // s apart and has to be joined to "split line" before it is announced. The program that
        // cannot start gets the same arguments and never uses them.
        platform::MonitorProcess monitor(program, {"-c", "echo locale $LC_ALL; printf 'split'; sleep 0.2; printf ' line\\n\\n'"});
        // The third start comes after two waits, 1000 and 2000 ms by the back-off table. At a
        // hundredth of that they take about 30 ms.
        monitor.setDelayScale(0.01);
        // Both spies have to exist before start(), or signals of the first run could be missed.
        QSignalSpy read(&monitor, &platform::MonitorProcess::lineRead);
        QSignalSpy started(&monitor, &platform::MonitorProcess::started);
        monitor.start();
        QTRY_VERIFY_WITH_TIMEOUT(monitor.starts() >= 3, 20000);
        // This holds for the program that cannot start as well, so an attempt that fails is
        // counted and announced like any other.
        QCOMPARE(started.count(), monitor.starts());
        if (!lines.isEmpty()) {
            QTRY_VERIFY(read.count() >= 2);
            QCOMPARE(read.at(0).at(0).toString(), lines.at(0));
            QCOMPARE(read.at(1).at(0).toString(), lines.at(1));
        } else {
            QCOMPARE(read.count(), 0);
        }
    }

    void soundEventsThatMatter_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("matters");
        QTest::newRow("sink changed") << "Event 'change' on sink #1" << true;
        QTest::newRow("new sink") << "Event 'new' on sink #4" << true;
        QTest::newRow("sink removed") << "Event 'remove' on sink #4" << true;
        QTest::newRow("server") << "Event 'change' on server #-1" << true;
        // A stream playing to a sink is named "sink-input", so looking for the text "sink" alone
        // would wrongly accept this line.
        QTest::newRow("sink input") << "Event 'change' on sink-input #12" << false;
        QTest::newRow("source") << "Event 'change' on source #2" << false;
        QTest::newRow("client") << "Event 'new' on client #30" << false;
        QTest::newRow("not an event") << "Connection failure: Connection refused" << false;
    }
    void soundEventsThatMatter()
    {
        QFETCH(QString, line);
        QFETCH(bool, matters);
        QCOMPARE(platform::SoundState::concernsDefaultSink(line), matters);
    }

    void colourSchemeLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<std::optional<QString>>("scheme");
        QTest::newRow("dark") << "color-scheme: 'prefer-dark'" << std::optional<QString>("prefer-dark");
        QTest::newRow("default") << "color-scheme: 'default'" << std::optional<QString>("default");
        // The value ends in "dark", but it belongs to another key, so it gives no scheme at all.
        QTest::newRow("other key") << "gtk-theme: 'Adwaita-dark'" << std::optional<QString>();
        // Without quotes the line is not taken as a value, even though the key is right.
        QTest::newRow("unquoted") << "color-scheme: prefer-dark" << std::optional<QString>();
    }
    void colourSchemeLines()
    {
        QFETCH(QString, line);
        QFETCH(std::optional<QString>, scheme);
        QCOMPARE(platform::DarkModeState::schemeOf(line), scheme);
    }
};

QTEST_GUILESS_MAIN(FollowersTest)
#include "tst_followers.moc"

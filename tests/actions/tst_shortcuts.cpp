// The shortcuts bridge: the tool's argument lists and output parsing, delivery of the listing on
// the main thread, and the folder of executables that stands in for shortcuts here.
#include "support/LogCapture.h"
#include "actions/ShortcutsBridge.h"
#include "platform/ToolShortcuts.h"
#include "platform/Services.h"
#include "platform/fake/FakeProcessRunner.h"
#include "platform/fake/FakeShortcuts.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>

namespace {

// Returns void because QVERIFY leaves the function with a plain return on failure.
void writeExecutable(const QString& path, const QByteArray& body, bool executable = true)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(body);
    // Closing flushes the content, and Linux refuses to execute a file that is still open for
    // writing.
    file.close();
    auto permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    QVERIFY(file.setPermissions(permissions));
}

}  // namespace

// Services are global, so each test installs the ones it needs and cleanup resets them. Log
// capture spans the whole run, and init empties it before each test so that log checks see only
// that test's lines.
class ShortcutsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installLogCapture(); }
    void cleanupTestCase() { removeLogCapture(); }
    void init() { takeLog(); }
    void cleanup()
    {
        // Background runs and fetches use the pool, so it drains before the services they rely on
        // are reset.
        QThreadPool::globalInstance()->waitForDone();
        platform::resetService<platform::ProcessRunner>();
        platform::resetService<platform::Shortcuts>();
    }

    void arguments_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<QUrl>>("inputs");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no inputs") << "Morning" << QList<QUrl>{} << QStringList{"run", "Morning"};
        // Quotes, backslash and non-ASCII letters must arrive as one unescaped list element, since
        // no shell parses the arguments.
        QTest::newRow("name kept whole")
            << "Say \"hi\" to 'Zoë'\\now" << QList<QUrl>{} << QStringList{"run", "Say \"hi\" to 'Zoë'\\now"};
        // Each file gets its own --input-path flag, in the given order and not sorted, and the
        // space in the first path doesn't split it.
        QTest::newRow("two files in order")
            << "Resize" << QList<QUrl>{QUrl::fromLocalFile("/tmp/b picture.png"), QUrl::fromLocalFile("/tmp/a.png")}
            << QStringList{"run", "Resize", "--input-path", "/tmp/b picture.png", "--input-path", "/tmp/a.png"};
    }
    void arguments()
    {
        QFETCH(QString, name);
        QFETCH(QList<QUrl>, inputs);
        QFETCH(QStringList, expected);
        QCOMPARE(ShortcutsBridge::arguments(name, inputs), expected);
    }

    void parseList_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("nothing") << "" << QStringList{};
        QTest::newRow("only blank lines") << "\n \n\t\n" << QStringList{};
        // The first line loses its trailing blanks, the empty line is dropped, and the tabs around
        // "Work Mode" go while its inner space stays.
        QTest::newRow("blank lines and trailing blanks")
            << "Morning  \n\n\t Work Mode\t\nZ\n" << QStringList{"Morning", "Work Mode", "Z"};
        // The last line has no newline and still counts.
        QTest::newRow("order and duplicates kept") << "b\na\nb" << QStringList{"b", "a", "b"};
        QTest::newRow("inner blanks kept") << "  Do  Not Disturb  " << QStringList{"Do  Not Disturb"};
    }
    void parseList()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, names);
        QCOMPARE(ShortcutsBridge::parseList(output), names);
    }

    void toolListsWithTheListCommand()
    {
        auto* runner = platform::FakeProcessRunner::install();
        runner->setOutput("Morning\n  Night  \n\n");
        ToolShortcuts tool;
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(tool.list(), (QStringList{"Morning", "Night"}));
        QCOMPARE(runner->calls().size(), 1);
        QCOMPARE(runner->calls().first().executable, QStringLiteral("/usr/bin/shortcuts"));
        QCOMPARE(runner->calls().first().arguments, QStringList{"list"});
    }

    void toolThatCannotStartListsNothing()
    {
        auto* runner = platform::FakeProcessRunner::install();
        // A result marked as failed gives an empty list, and its error text ends up in the one log
        // line checked below.
        runner->setReply([](const auto&) { return platform::ProcessRunner::Result{false, {}, "No such file"}; });
        ToolShortcuts tool;
        QCOMPARE(tool.list(), QStringList{});
        QCOMPARE(takeLog(), QStringList{"Pallavoro: failed to run /usr/bin/shortcuts: No such file"});
    }

    // Through the bridge, both the waiting and the background run reach the tool unchanged.
    void toolRunsTheShortcut()
    {
        auto* runner = platform::FakeProcessRunner::install();
        platform::installService<platform::Shortcuts>(std::make_unique<ToolShortcuts>());
        const QList<QUrl> inputs{QUrl::fromLocalFile("/home/u/a \"b\".txt")};
        const QStringList expected{"run", "Ünïcode \"name\"", "--input-path", "/home/u/a \"b\".txt"};

        // This call waits for the tool, so it is already recorded on return. The background run
        // below needs the pool to drain first.
        ShortcutsBridge::run("Ünïcode \"name\"", inputs);
        QCOMPARE(runner->calls().size(), 1);
        QCOMPARE(runner->calls().at(0).executable, QStringLiteral("/usr/bin/shortcuts"));
        QCOMPARE(runner->calls().at(0).arguments, expected);

        ShortcutsBridge::runInBackground("Ünïcode \"name\"", inputs);
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(runner->calls().size(), 2);
        QCOMPARE(runner->calls().at(1).arguments, expected);
    }

    void fetchDeliversOnTheMainThread_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("some") << QStringList{"b", "a"};
        QTest::newRow("none") << QStringList{};
    }
    void fetchDeliversOnTheMainThread()
    {
        QFETCH(QStringList, names);
        auto fake = std::make_unique<platform::FakeShortcuts>();
        fake->setNames(names);
        platform::installService<platform::Shortcuts>(std::move(fake));
        bool called = false;
        // A marker value, so that the "none" row can tell a delivered empty list from a list that
        // was never assigned.
        QStringList received{"untouched"};
        QThread* thread = nullptr;
        ShortcutsBridge::fetchShortcuts([&](QStringList list) {
            called = true;
            received = list;
            thread = QThread::currentThread();
        });
        // No race here: delivery needs the main thread's event loop, which has not run since the
        // call. QTRY_VERIFY below spins it.
        QVERIFY(!called);  // returns at once, delivers later
        QTRY_VERIFY(called);
        QCOMPARE(received, names);
        QCOMPARE(thread, QThread::currentThread());
    }

    // The folder of executables.
    void folderListsExecutablesByName()
    {
        TestEnvironment env;
        const auto shortcuts = platform::Shortcuts::createDefault();
        // The same object is asked again once the folder is filled, so the listing has to be read
        // afresh on each call.
        QCOMPARE(shortcuts->list(), QStringList{});  // no folder yet

        const QString folder = env.dataDir() + "/Shortcuts";
        // Directories usually carry the execute bit too, so this one checks that permission alone
        // doesn't make an entry a shortcut.
        QVERIFY(QDir().mkpath(folder + "/a folder"));
        writeExecutable(folder + "/b tool", "#!/bin/sh\n");
        writeExecutable(folder + "/A-tool", "#!/bin/sh\n");
        writeExecutable(folder + "/notes.txt", "not a program", false);
        // Of the four entries, the directory and the non-executable text file drop out. "b tool"
        // was written first but is listed second.
        QCOMPARE(shortcuts->list(), (QStringList{"A-tool", "b tool"}));
    }

    void folderRunsWithInputPathsAsArguments()
    {
        TestEnvironment env;
        // This test needs the default runner rather than a fake, because the script must really
        // run to write its record.
        platform::resetService<platform::ProcessRunner>();
        platform::installService<platform::Shortcuts>(platform::Shortcuts::createDefault());
        const QString folder = env.dataDir() + "/Shortcuts";
        QVERIFY(QDir().mkpath(folder));
        const QString record = env.tempPath() + "/args";
        // The shell's printf repeats its format for each argument, so a bar follows every one. Two
        // inputs must give exactly two bars; a path split at its space would give three.
        writeExecutable(folder + "/Log Args", "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + record.toUtf8() + "\"\n");

        ShortcutsBridge::run("Log Args", {QUrl::fromLocalFile("/tmp/one two"), QUrl::fromLocalFile("/tmp/x\"y")});
        // Readable straight away because run returns only after the script has finished.
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("/tmp/one two|/tmp/x\"y|"));
        QVERIFY(takeLog().isEmpty());
    }

    // Covers the empty name, the two dot entries, and names containing a slash, whether relative,
    // absolute or bare.
    void folderRefusesNamesThatLeaveIt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("parent") << "..";
        QTest::newRow("parent path") << "../evil";
        QTest::newRow("absolute") << "/bin/sh";
        QTest::newRow("subfolder") << "a/b";
        QTest::newRow("slash") << "/";
    }
    void folderRefusesNamesThatLeaveIt()
    {
        QFETCH(QString, name);
        TestEnvironment env;
        // With the fake in place, a name that slipped through would be counted instead of
        // executed.
        auto* runner = platform::FakeProcessRunner::install();
        platform::installService<platform::Shortcuts>(platform::Shortcuts::createDefault());
        QVERIFY(!platform::service<platform::Shortcuts>().invocation(name, {}));
        // A refusal yields no command and logs one line.
        QCOMPARE(takeLog().size(), 1);
        ShortcutsBridge::run(name);
        ShortcutsBridge::runInBackground(name);
        QThreadPool::globalInstance()->waitForDone();
        // Neither the waiting nor the background run may reach the runner with a refused name.
        QCOMPARE(runner->calls().size(), 0);
    }

    void folderInvocationStaysInsideIt()
    {
        TestEnvironment env;
        const auto shortcuts = platform::Shortcuts::createDefault();
        // Leading dots alone are no reason to refuse: "..hidden name" is an ordinary file name,
        // unlike "..". Nothing was created in the folder, so building the command does not require
        // the file to exist.
        const auto command = shortcuts->invocation("..hidden name", {"/tmp/a"});
        QVERIFY(command);
        QCOMPARE(command->executable, env.dataDir() + "/Shortcuts/..hidden name");
        QCOMPARE(command->arguments, QStringList{"/tmp/a"});
    }
};

QTEST_GUILESS_MAIN(ShortcutsTest)
#include "tst_shortcuts.moc"

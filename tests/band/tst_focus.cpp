// Do Not Disturb: the assertions-file reader, the shortcut switch, the engine over a fake
// source, and the setup window's looks.
#include "band/FocusEngine.h"
#include "band/FocusSetupView.h"
#include "band/FocusSetupWindowController.h"
#include "platform/Services.h"
#include "platform/ToolDoNotDisturb.h"
#include "platform/fake/FakeDoNotDisturb.h"
#include "platform/fake/FakeProcessRunner.h"
#include "platform/fake/FakeShortcuts.h"
#include "platform/fake/FakeWorkspace.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using State = platform::DoNotDisturb::State;

namespace {

// assertionsFileState() expects this mode to read as on and the one below as off, although
// parseActive() returns either identifier as it stands.
const QString dnd = QStringLiteral("com.apple.donotdisturb.mode.default");
const QString work = QStringLiteral("com.apple.focus.work");

// The argument goes into the array as raw JSON text, so a caller can pass several records joined
// by commas, malformed ones, or nothing for an empty array.
QByteArray records(const QString& inner)
{
    return QStringLiteral("{\"data\":[{\"storeAssertionRecords\":[%1]}]}").arg(inner).toUtf8();
}
QString record(const QString& mode)
{
    return QStringLiteral("{\"assertionDetails\":{\"assertionDetailsModeIdentifier\":\"%1\"}}").arg(mode);
}

// True means that the whole of data was accepted; a short write gives false. The local QFile
// flushes and closes on return, so the content is there before the caller starts a reader.
bool write(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The service registry takes ownership, so the raw pointer is fetched before the move. Use it
// inside the calling test alone, since cleanup() resets the service.
platform::FakeWorkspace* installWorkspace()
{
    auto workspace = std::make_unique<platform::FakeWorkspace>();
    auto* raw = workspace.get();
    platform::installService<platform::Workspace>(std::move(workspace));
    return raw;
}

}  // namespace

// Qt Test runs the private slots; a slot with a matching _data function runs once per row, and
// cleanup() follows each run. The engines and views that tests build are locals, so they are gone
// before the fakes they use are reset. Engine results arrive through the event loop, which is why
// tests wait with the QTRY macros instead of comparing at once.
class FocusTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Reads still running on the pool use the source being replaced.
        QThreadPool::globalInstance()->waitForDone();
        // Runs after failed rows too, so a fake's counters and prepared state do not leak into the
        // next row.
        platform::resetService<platform::DoNotDisturb>();
        platform::resetService<platform::Shortcuts>();
        platform::resetService<platform::ProcessRunner>();
        platform::resetService<platform::Workspace>();
    }

    void parseActive_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("mode");  // "" for none

        QTest::newRow("do not disturb") << records(record(dnd)) << dnd;
        // Both records are valid, so position decides: the result is the work mode although Do Not
        // Disturb follows it.
        QTest::newRow("first record wins") << records(record(work) + "," + record(dnd)) << work;
        QTest::newRow("record without details skipped")
            << records("{\"other\":1}," + record(dnd)) << dnd;
        // The first record has an array for its details and the second a number for its
        // identifier. Neither ends the search, and the third record supplies the result.
        QTest::newRow("details of another type skipped")
            << records("{\"assertionDetails\":[1]},{\"assertionDetails\":{\"assertionDetailsModeIdentifier\":7}},"
                       + record(work))
            << work;
        QTest::newRow("element without records skipped")
            << QByteArray("{\"data\":[{\"x\":1},{\"storeAssertionRecords\":[") + record(dnd).toUtf8() + "]}]}" << dnd;
        // One non-object spoils its whole array: the valid work record beside the 1 is not used,
        // and the search goes on to the next element of "data".
        QTest::newRow("records not all objects skipped")
            << QByteArray("{\"data\":[{\"storeAssertionRecords\":[1,") + record(work).toUtf8()
                   + "]},{\"storeAssertionRecords\":[" + record(dnd).toUtf8() + "]}]}"
            << dnd;
        QTest::newRow("no records") << records("") << "";
        // The text breaks off inside the array, so parsing fails and no mode comes back, not even
        // a partial one.
        QTest::newRow("invalid json") << QByteArray("{\"data\":[") << "";
        QTest::newRow("empty object") << QByteArray("{}") << "";
        QTest::newRow("data not an array") << QByteArray("{\"data\":{}}") << "";
        QTest::newRow("data holds a non-object") << QByteArray("{\"data\":[1]}") << "";
        QTest::newRow("top level array") << QByteArray("[]") << "";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void parseActive()
    {
        QFETCH(QByteArray, data);
        // Having no active mode is mapped to an empty string, so the "" rows accept either a
        // missing value or an empty one.
        QTEST(FocusEngine::parseActive(data).value_or(QString()), "mode");
    }

    void assertionsFileState_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("state");
        // No branch of the test matches "missing", so nothing is created at the path. An absent
        // file means that no focus is active, not that access is lacking.
        QTest::newRow("missing file: off") << "missing" << int(State::off);
        // A folder exists at the path but cannot be opened as a file. That must be told apart from
        // a missing file, because the engine asks for access on unreadable.
        QTest::newRow("folder in its place: unreadable") << "folder" << int(State::unreadable);
        QTest::newRow("do not disturb") << "dnd" << int(State::on);
        QTest::newRow("another focus") << "work" << int(State::off);
        // Content that can be read but not parsed counts as off; unreadable is kept for a failed
        // open.
        QTest::newRow("not json") << "garbage" << int(State::off);
    }
    void assertionsFileState()
    {
        QFETCH(QString, setup);
        QTemporaryDir dir;
        const QString path = dir.filePath("Assertions.json");
        if (setup == "folder")
            QVERIFY(QDir(dir.path()).mkdir("Assertions.json"));
        else if (setup == "dnd")
            QVERIFY(write(path, records(record(dnd))));
        else if (setup == "work")
            QVERIFY(write(path, records(record(work))));
        else if (setup == "garbage")
            QVERIFY(write(path, "nope"));
        platform::ToolDoNotDisturb tool(path);
        QTEST(int(tool.read()), "state");
    }

    void shortcutSwitch_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("ready");
        // Neither the order of the names nor an unrelated shortcut among them matters.
        QTest::newRow("both") << QStringList{"Other", "Do Not Disturb Off", "Do Not Disturb On"} << true;
        QTest::newRow("only on") << QStringList{"Do Not Disturb On"} << false;
        // Names are compared exactly: neither a difference in letter case nor, in the next row, a
        // trailing space is forgiven.
        QTest::newRow("other letter case") << QStringList{"Do Not Disturb on", "Do Not Disturb Off"} << false;
        QTest::newRow("extra space") << QStringList{"Do Not Disturb On ", "Do Not Disturb Off"} << false;
        QTest::newRow("none") << QStringList{} << false;
    }
    void shortcutSwitch()
    {
        QFETCH(QStringList, names);
        auto shortcuts = std::make_unique<platform::FakeShortcuts>();
        shortcuts->setNames(names);
        platform::installService<platform::Shortcuts>(std::move(shortcuts));
        auto* runner = platform::FakeProcessRunner::install();
        // The assertions path leads nowhere, as neither the readiness check nor the switching
        // depends on that file here.
        platform::ToolDoNotDisturb tool(QStringLiteral("/nonexistent/Assertions.json"));
        QTEST(tool.switchReady(), "ready");
        // set() does not look at readiness: the two commands are expected in the rows that are not
        // ready as well. Holding back a click is left to the engine, as
        // clickWithoutSwitchOpensSetup() checks.
        tool.set(true);
        tool.set(false);
        QCOMPARE(runner->describedCalls(), (QStringList{"/usr/bin/shortcuts|run|Do Not Disturb On",
                                                        "/usr/bin/shortcuts|run|Do Not Disturb Off"}));
    }

    void engineStartsOnceAndFollowsTheSource_data()
    {
        QTest::addColumn<bool>("notifies");
        QTest::newRow("polling source") << false;
        QTest::newRow("notifying source") << true;
    }
    void engineStartsOnceAndFollowsTheSource()
    {
        QFETCH(bool, notifies);
        auto* source = platform::FakeDoNotDisturb::install();
        source->setNotifies(notifies);
        source->setState(State::on);
        source->setReady(true);
        FocusEngine engine;
        QSignalSpy polled(&engine, &FocusEngine::polled);
        engine.start();
        // The second start must change nothing; the counts of one read and one readiness check
        // below would show a doubled start.
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(polled.count(), 1, 10000);
        // Readiness is waited for separately from the state, as polled says nothing about whether
        // the shortcut check has finished.
        QTRY_VERIFY_WITH_TIMEOUT(engine.shortcutReady(), 10000);
        QCOMPARE(source->reads(), 1);
        QCOMPARE(source->readinessChecks(), 1);
        QVERIFY(engine.focusActive());
        // The two ways of following exclude each other: a source that notifies is watched without
        // polling, and one that does not is polled without watching.
        QCOMPARE(engine.isPolling(), !notifies);
        QCOMPARE(source->watching(), notifies);

        if (notifies) {
            source->setState(State::off);
            // The notice carries no state, so the engine has to read again, which gives the second
            // polled signal.
            emit source->changed();
            QTRY_COMPARE_WITH_TIMEOUT(polled.count(), 2, 10000);
            QVERIFY(!engine.focusActive());
        }
        engine.stop();
        QVERIFY(!engine.isRunning());
        QVERIFY(!source->watching());
    }

    // Without access the state keeps its value; access granted later clears the mark.
    void unreadableStateAsksForAccess()
    {
        auto* source = platform::FakeDoNotDisturb::install();
        // Starting from on gives the engine a value that can be told from the default when the
        // unreadable read must keep it.
        source->setState(State::on);
        FocusEngine engine;
        QSignalSpy polled(&engine, &FocusEngine::polled);
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(polled.count(), 1, 10000);
        // Stopping and starting again forces a read at once, so the test need not wait for the
        // next poll.
        engine.stop();
        source->setState(State::unreadable);
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(polled.count(), 2, 10000);
        QVERIFY(engine.needsAccess());
        QVERIFY(engine.focusActive());
        engine.stop();
        source->setState(State::off);
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(polled.count(), 3, 10000);
        // A successful read does both jobs: it clears the access mark and replaces the kept value,
        // here on, with off.
        QVERIFY(!engine.needsAccess());
        QVERIFY(!engine.focusActive());
        engine.stop();
    }

    void clickWithoutSwitchOpensSetup()
    {
        auto* source = platform::FakeDoNotDisturb::install();
        FocusEngine engine;
        int opened = 0;
        engine.setSetupOpener([&opened] { ++opened; });
        engine.refreshShortcuts();
        QTRY_COMPARE_WITH_TIMEOUT(source->readinessChecks(), 1, 10000);
        // The counter rises inside the source, before the answer has reached the engine. The wait
        // runs the event loop so that the click meets a finished check.
        QTest::qWait(50);
        engine.toggleDND();
        QCOMPARE(opened, 1);
        QVERIFY(!engine.focusActive());
        // A switch that must not happen cannot be waited for, so a wrong one gets 100 ms to show
        // up.
        QTest::qWait(100);
        QVERIFY(source->switches().isEmpty());
    }

    // A click while off switches on, shows it at once, and reads the state again twice.
    void clickSwitchesFlipsAndRereads()
    {
        auto* source = platform::FakeDoNotDisturb::install();
        source->setReady(true);
        FocusEngine engine;
        QSignalSpy ready(&engine, &FocusEngine::shortcutReadyChanged);
        QSignalSpy polled(&engine, &FocusEngine::polled);
        // The engine is not started, so readiness has to be fetched here; without it the click
        // would open the setup instead of switching.
        engine.refreshShortcuts();
        QTRY_VERIFY_WITH_TIMEOUT(engine.shortcutReady(), 10000);
        engine.toggleDND();
        // No event loop runs between the click and this check, so the new state must be set inside
        // toggleDND() and not by a later read.
        QVERIFY(engine.focusActive());
        QTRY_COMPARE_WITH_TIMEOUT(source->switches(), QStringList{"on"}, 10000);
        // The source still says off: the re-reads bring the cell back to it.
        QTRY_COMPARE_WITH_TIMEOUT(polled.count(), 1, 10000);
        QVERIFY(!engine.focusActive());
        QTRY_COMPARE_WITH_TIMEOUT(polled.count(), 2, 15000);
        // With the engine not started there is no polling, so both reads come from the click.
        QCOMPARE(source->reads(), 2);
    }

    void bundledShortcuts_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("none") << QStringList{} << QStringList{};
        // Sorting by name would put Off before On; the expected order is therefore fixed by the
        // function and not by the folder listing.
        QTest::newRow("both, On first") << QStringList{"Do Not Disturb Off", "Do Not Disturb On"}
                                        << QStringList{"Do Not Disturb On", "Do Not Disturb Off"};
        QTest::newRow("only off") << QStringList{"Do Not Disturb Off"} << QStringList{"Do Not Disturb Off"};
        // On a file system that ignores letter case, merely asking whether the expected file
        // exists would succeed here, so the match has to use the real name of the entry.
        QTest::newRow("other case ignored") << QStringList{"do not disturb on"} << QStringList{};
    }
    void bundledShortcuts()
    {
        QFETCH(QStringList, present);
        QFETCH(QStringList, found);
        QTemporaryDir dir;
        for (const QString& name : present)
            QVERIFY(write(dir.filePath(name + ".shortcut"), "x"));
        QStringList names;
        for (const QUrl& url : FocusSetupView::bundledShortcuts(dir.path()))
            names.append(QFileInfo(url.toLocalFile()).completeBaseName());
        QCOMPARE(names, found);
    }

    void setupLooks_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("instructions");
        QTest::addColumn<QString>("button");
        QTest::newRow("ready") << true << 2 << false << "Open Shortcuts Folder";
        QTest::newRow("missing, with files") << false << 2 << false << "Add Do Not Disturb Shortcuts";
        // With nothing to add, the view shows written instructions and its button falls back to
        // opening the folder.
        QTest::newRow("missing, no files") << false << 0 << true << "Open Shortcuts Folder";
    }
    void setupLooks()
    {
        QFETCH(bool, ready);
        QFETCH(int, files);
        auto* source = platform::FakeDoNotDisturb::install();
        source->setReady(ready);
        QTemporaryDir dir;
        const QStringList names{"Do Not Disturb On", "Do Not Disturb Off"};
        // Files are made in the order of names, so the count may run from 0 to 2.
        for (int i = 0; i < files; ++i)
            QVERIFY(write(dir.filePath(names.at(i) + ".shortcut"), "x"));
        FocusEngine engine;
        // The view refers to the engine and is declared after it, so it is destroyed first. It is
        // also built before the refresh, so it must follow a change in readiness by itself.
        FocusSetupView view(engine, dir.path());
        engine.refreshShortcuts();
        // The rows that are not ready need no wait, since the view looks the same before and after
        // that answer.
        if (ready)
            QTRY_VERIFY_WITH_TIMEOUT(engine.shortcutReady(), 10000);
        QCOMPARE(view.size(), QSize(440, 260));
        QCOMPARE(view.statusText(),
                 ready ? QStringLiteral("You're set — the moon button turns Do Not Disturb on and off.")
                       : QStringLiteral("This desktop doesn't let Pallavoro switch Do Not Disturb."));
        QTEST(view.showsInstructions(), "instructions");
        QTEST(view.leadingButton()->text(), "button");
        // The button takes the Return key just when it would add files; opening the folder is not
        // a default action.
        QCOMPARE(view.leadingButton()->isDefault(), !ready && files > 0);
    }

    // One window for the run: shown again after a close, placed only the first time.
    void setupWindowIsMadeOnce()
    {
        auto* source = platform::FakeDoNotDisturb::install();
        // The controller's window outlives a single test, so this holds only while no earlier test
        // has shown it.
        QVERIFY(!FocusSetupWindowController::window());
        FocusSetupWindowController::show();
        QWidget* window = FocusSetupWindowController::window();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Do Not Disturb Setup"));
        QVERIFY(window->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(source->readinessChecks(), 1, 10000);
        // The offset makes a second placement visible: a window put back in its first position
        // would fail the comparison with moved.
        window->move(window->pos() + QPoint(40, 30));
        const QPoint moved = window->pos();
        window->close();
        QVERIFY(!window->isVisible());
        FocusSetupWindowController::show();
        QCOMPARE(FocusSetupWindowController::window(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->pos(), moved);
        // Showing the window again also checks the shortcuts again, as they may have been added
        // while it was closed.
        QTRY_COMPARE_WITH_TIMEOUT(source->readinessChecks(), 2, 10000);
        window->close();
    }

    // Return presses "Add": the On file opens at once, the Off file later, then a re-check.
    void addingOpensFilesInTurn()
    {
        auto* source = platform::FakeDoNotDisturb::install();
        auto* workspace = installWorkspace();
        QTemporaryDir dir;
        QVERIFY(write(dir.filePath("Do Not Disturb On.shortcut"), "x"));
        QVERIFY(write(dir.filePath("Do Not Disturb Off.shortcut"), "x"));
        FocusEngine engine;
        FocusSetupView view(engine, dir.path());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The key goes to the view and not to the button, so this works through the default button
        // and needs the window exposed first.
        QTest::keyClick(&view, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(workspace->openedCount(), 1, 5000);
        QVERIFY(workspace->opened().first().toLocalFile().endsWith("/Do Not Disturb On.shortcut"));
        QTRY_COMPARE_WITH_TIMEOUT(workspace->openedCount(), 2, 5000);
        QVERIFY(workspace->opened().last().toLocalFile().endsWith("/Do Not Disturb Off.shortcut"));
        // The test itself requests no refresh, so the readiness awaited next can come only from
        // the check that the view schedules after the second file.
        source->setReady(true);
        QTRY_VERIFY_WITH_TIMEOUT(engine.shortcutReady(), 15000);
        QCOMPARE(view.leadingButton()->text(), QStringLiteral("Open Shortcuts Folder"));

        // The same button now has its other task: it asks the source to open the setup place and
        // opens no more files.
        view.leadingButton()->click();
        QCOMPARE(source->setupOpened(), 1);
    }
};

// The view and the window are widgets and need a full application object, unlike the meeting
// tests, which do without one.
QTEST_MAIN(FocusTest)
#include "tst_focus.moc"

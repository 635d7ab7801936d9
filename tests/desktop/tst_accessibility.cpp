// The deck as a screen reader meets it: its tree read over the accessibility bus by another
// process, through the page flips, an open folder, edit mode and the full-screen browser,
// and a tile run by its press action.
#include "app/DesktopPanelController.h"
#include "deck/DockBadges.h"
#include "deck/EditModeState.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeLauncherBadges.h"
#include "styles/FullScreenController.h"
#include "styles/StyleCoordinator.h"
#include "styles/SurfacePanel.h"
#include "support/DeckFixtures.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

// Before the application exists: its accessibility bridge then serves clients from the start.
const bool alwaysOn = qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");

// An absolute path, because initTestCase checks it with QFile::exists, which does not search PATH.
const QString python = QStringLiteral("/usr/bin/python3");

}  // namespace

// One deck serves all the tests here. Qt Test runs the slots in the order they are declared, and
// each test hands the deck on as the next one needs it: first page showing, folder closed, editing
// off, grid style. A test added in the middle has to leave the same state behind.
class TestDesktopAccessibility : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    QString probe_;
    // Made by the "Touch" tile's script, so its existence shows that the tile really ran.
    QString ranFile_;

    static FullScreenController& fs() { return FullScreenController::shared(); }

    // Runs the probe while this process keeps answering the bus; its output lines.
    QStringList probe(const QStringList& arguments, int* status = nullptr)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(python, QStringList{probe_} + arguments);
        // `status` stays untouched on this path, which is why press() starts its own at -1.
        if (!process.waitForStarted(5000))
            return {};
        QDeadlineTimer deadline(30000);
        // The probe reads this very process over the bus. A blocking waitForFinished() would stop
        // the event loop that answers it, and both sides would wait until the deadline; qWait()
        // keeps events flowing between the checks.
        while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(20);
        // Past the 30 s deadline the probe is killed. What it printed until then is still
        // returned, and the status becomes -1 because a killed process does not count as a normal
        // exit.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
        if (status)
            *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    // "role|name" of every element, depth first.
    QStringList tree()
    {
        QStringList out;
        // The probe's lines are tab-separated; the first field is dropped and the next two are
        // joined, so a line ending in "push button", tab, "Mail" becomes "push button|Mail". Lines
        // with fewer than three fields are skipped.
        for (const QString& line : probe({QStringLiteral("tree"), QString::number(QCoreApplication::applicationPid())})) {
            const QStringList fields = line.split(u'\t');
            if (fields.size() >= 3)
                out.append(fields[1] + u'|' + fields[2]);
        }
        return out;
    }
    // Has the probe press the element called `name` in this process. Success needs both exit code
    // 0 and an output line that is exactly "pressed".
    bool press(const QString& name)
    {
        int status = -1;
        const QStringList out =
            probe({QStringLiteral("press"), QString::number(QCoreApplication::applicationPid()), name}, &status);
        QTest::qWait(400);  // the press runs after the client's answer; then the views settle
        return status == 0 && out.contains(QStringLiteral("pressed"));
    }
    // Whether `wanted` appear in `lines` in this order (others may come between).
    static bool inOrder(const QStringList& lines, const QStringList& wanted)
    {
        // `at` is the index of the next wanted line. For the lines A, C, B and wanted A, B it goes
        // 1, 1, 2 and the result is true; for B, A it stops at 1 and the result is false. Taking
        // the earliest match leaves the most lines for the rest, so one pass is enough. An empty
        // `wanted` gives true.
        qsizetype at = 0;
        for (const QString& line : lines) {
            if (at < wanted.size() && line == wanted[at])
                ++at;
        }
        return at == wanted.size();
    }
    static bool named(const QStringList& lines, const QString& name)
    {
        for (const QString& line : lines) {
            // Compares the part after the first '|', so the role does not matter: "push
            // button|Mail" and "label|Mail" both count as "Mail". The whole name has to match.
            if (line.section(u'|', 1) == name)
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(alwaysOn);
        if (!QFile::exists(python) || QProcess::execute(python, {"-c", "import pyatspi"}) != 0)
            QSKIP("python3-pyatspi is not installed (scripts/bootstrap installs it)");
        if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")))
            QSKIP("no accessibility bus in this session (at-spi2-core; tests/desktop/session starts it)");
        // The macro has to be a string literal from the build, as it is joined to the file name at
        // compile time.
        probe_ = QStringLiteral(PALLAVORO_DESKTOP_TESTS_DIR "/atspi_probe.py");
        QVERIFY(QFile::exists(probe_));

        env_ = std::make_unique<TestEnvironment>();
        ranFile_ = env_->tempPath() + QStringLiteral("/ran");
        auto launcher = std::make_unique<platform::FakeLauncherBadges>();
        // Taken before the move: the service then owns the fake, and this pointer is how the test
        // still reaches it to set the badge.
        platform::FakeLauncherBadges* badges = launcher.get();
        platform::installService<platform::LauncherBadges>(std::move(launcher));
        DeckSettings& settings = DeckSettings::shared();
        // Nine slots a page, more than the tiles set below, so edit mode has empty slots to show.
        settings.setGridColumns(3);
        settings.setGridRows(3);
        settings.setShowUnreadBadges(true);
        settings.setShowBand(false);
        DockBadges::shared().start();
        // The count behind the "7 unread" label that followsTheDeck expects just before the Mail
        // tile.
        badges->setEntry(QStringLiteral("Mail.desktop"), platform::LauncherEntry{7, true});

        Tile touch(QStringLiteral("Touch"), TileIcon::automatic(),
                   TileAction::runScript(QStringLiteral("touch '%1'").arg(ranFile_), false));
        TileStore::shared().setPageNames({std::nullopt, std::nullopt});
        // The empty Tile() sits between Mail and Work on purpose of order: the edit mode row looks
        // for an "Empty slot" between those two. "Notes" lies inside the folder and "Second" on
        // page 2, so neither belongs in the first tree.
        TileStore::shared().setPages({page({touch, app("Mail"), Tile(), folderOfApps("Work", {"Notes"})}),
                                      page({app("Second")})});
        TileStore::shared().setCurrentPage(0);
        StyleCoordinator::shared().register_(&fs(), DeckStyle::fullScreen);
        DesktopPanelController::shared().showPanel();
        QVERIFY(QTest::qWaitForWindowExposed(DesktopPanelController::shared().window()));
        QTest::qWait(500);
    }
    void cleanupTestCase()
    {
        // Editing is still on if a row failed before the one that turns it off.
        EditModeState::shared().setIsEditing(false);
        fs().hide();
        fs().uninstall();
        // `env_` goes away with the test object, after this slot, so the save is written while the
        // temporary environment still exists.
        TileStore::shared().flushPendingSave();
    }

    // Each row acts first (a press through the bus, or a change of the deck) and then reads
    // the tree; the rows run in order on one deck.
    void followsTheDeck_data()
    {
        QTest::addColumn<QString>("press");     // element pressed over the bus; empty: none
        QTest::addColumn<QString>("edit");      // "on"/"off": edit mode; empty: unchanged
        QTest::addColumn<QStringList>("shown");  // "role|name", in this order
        QTest::addColumn<QStringList>("absent"); // names not in the tree

        QTest::newRow("first page's tiles in slot order")
            << QString() << QString()
            << QStringList{"push button|Touch", "push button|Mail", "push button|Work", "page tab|Page 1",
                           "page tab|Page 2"}
            << QStringList{"Second", "Empty slot", "Notes"};
        QTest::newRow("an unread badge, read before its tile")
            << QString() << QString() << QStringList{"push button|Touch", "label|7 unread", "push button|Mail"}
            << QStringList{};
        // Leaves the deck on page 2; the next row depends on that to have a page to go back to.
        QTest::newRow("page 2 only once the page flips")
            << "Next page" << QString() << QStringList{"push button|Second"} << QStringList{"Touch", "Mail", "Work"};
        QTest::newRow("back to page 1") << "Previous page" << QString() << QStringList{"push button|Touch"}
                                        << QStringList{"Second"};
        QTest::newRow("an open folder hides the pages")
            << "Work" << QString() << QStringList{"push button|Notes", "push button|Back from Work"}
            << QStringList{"Touch", "Mail", "Second"};
        QTest::newRow("the back chip closes it") << "Back from Work" << QString() << QStringList{"push button|Work"}
                                                 << QStringList{"Back from Work", "Notes"};
        QTest::newRow("empty slots while editing")
            << QString() << "on" << QStringList{"push button|Mail", "push button|Empty slot", "push button|Work"}
            << QStringList{};
        QTest::newRow("and not after") << QString() << "off" << QStringList{"push button|Work"}
                                       << QStringList{"Empty slot"};
    }
    void followsTheDeck()
    {
        QFETCH(QString, press);
        QFETCH(QString, edit);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        // `this->` is needed: QFETCH has just declared a local string `press` that hides the
        // method.
        if (!press.isEmpty())
            QVERIFY2(this->press(press), qPrintable(press));
        if (!edit.isEmpty()) {
            EditModeState::shared().setIsEditing(edit == QLatin1String("on"));
            QTest::qWait(300);
        }
        // Read once, so the order check and the absence checks judge the same moment.
        const QStringList lines = tree();
        QVERIFY2(inOrder(lines, shown), qPrintable(lines.join(u'\n')));
        for (const QString& name : absent)
            QVERIFY2(!named(lines, name), qPrintable(name + QStringLiteral(" is in:\n") + lines.join(u'\n')));
    }

    void pressRunsAScriptTile()
    {
        // A file left by an earlier run of the script would satisfy the check below without a
        // press.
        QFile::remove(ranFile_);
        QVERIFY(press(QStringLiteral("Touch")));
        // A successful press says that the action was accepted, not that the script has finished,
        // so the file is polled for.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ranFile_), 10000);
    }

    void fullScreenClearSearch()
    {
        StyleCoordinator::shared().apply(DeckStyle::fullScreen);
        fs().show();
        QTRY_VERIFY_WITH_TIMEOUT(fs().isOpen(), 5000);
        QTest::qWait(400);
        // With no query there is nothing to clear, so the button must be missing. This also shows
        // that its later appearance comes from the query.
        QVERIFY(!named(tree(), QStringLiteral("Clear search")));
        fs().model().setQuery(QStringLiteral("Ma"));
        QTest::qWait(300);
        const QStringList lines = tree();
        QVERIFY2(inOrder(lines, {"push button|Mail", "text|Search tiles", "push button|Clear search"}),
                 qPrintable(lines.join(u'\n')));
        QVERIFY(press(QStringLiteral("Clear search")));
        // QString() equals an empty string in Qt, so a null and an empty query both pass.
        QTRY_COMPARE_WITH_TIMEOUT(fs().model().query(), QString(), 5000);
        fs().hide();
        StyleCoordinator::shared().apply(DeckStyle::grid);
    }

    void fullScreenKeyboardSelectionTakesTheFocus()
    {
        StyleCoordinator::shared().apply(DeckStyle::fullScreen);
        fs().show();
        QTRY_VERIFY_WITH_TIMEOUT(fs().isOpen(), 5000);
        QTest::qWait(400);
        // Started directly and not through probe(), which returns after its process has ended:
        // here the output is needed while the listener runs, between the moves.
        QProcess listener;
        listener.start(python, {probe_, QStringLiteral("focus"), QString::number(QCoreApplication::applicationPid()),
                                QStringLiteral("8")});
        QVERIFY(listener.waitForStarted(5000));
        // Each read hands over new output once, and the QTRY macros evaluate their condition
        // repeatedly. Appending to `heard` keeps earlier chunks, so a line split over two reads is
        // still found.
        QString heard;
        QTRY_VERIFY_WITH_TIMEOUT((heard += QString::fromUtf8(listener.readAllStandardOutput())).contains("listening"),
                                 10000);
        QTest::qWait(500);  // the listener's registration reaches this process
        fs().move(FullScreenNav::Move::down);  // the first arrow selects the first slot
        QTRY_VERIFY_WITH_TIMEOUT((heard += QString::fromUtf8(listener.readAllStandardOutput())).contains("focus\tTouch"),
                                 5000);
        // From "Touch" in the first slot to "Mail" in the second.
        fs().move(FullScreenNav::Move::right);
        QTRY_VERIFY_WITH_TIMEOUT((heard += QString::fromUtf8(listener.readAllStandardOutput())).contains("focus\tMail"),
                                 5000);
        // Ended here, since a QProcess destroyed while its program runs prints a warning and kills
        // it.
        listener.kill();
        listener.waitForFinished(3000);
        fs().hide();
        StyleCoordinator::shared().apply(DeckStyle::grid);
    }
};

QTEST_MAIN(TestDesktopAccessibility)
#include "tst_accessibility.moc"

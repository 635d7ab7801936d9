// The application as a new user meets it: the first start builds the starter page from the
// desktop's favourite applications, the hot keys summon the deck and run its first tile, the
// tray icon's menu works, a second start brings the deck forward and ends, an edit survives
// SIGTERM, and "Restart Pallavoro" comes back with the same deck.
#include "DeckEnvironment.h"
#include "model/DeckFormat.h"
#include "platform/Services.h"
#include "platform/WindowSystem.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xlib.h>
#include <csignal>

namespace {

// The window manager keeps this list on the root window, ordered from the bottom window to the top
// one. The read covers up to 1024 entries, and the result is empty when the property is absent or
// has another format.
QList<unsigned long> stacking(Display* display)
{
    const Atom atom = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QList<unsigned long> out;
    if (XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, 1024, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success && data && format == 32) {
        // Xlib hands out items of format 32 as an array of unsigned long, which has 8 bytes each
        // on 64-bit Linux, so the data must not be read as 32-bit integers.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            out.append(items[i]);
    }
    // Freed outside the check, so data of an unexpected format is released as well.
    if (data)
        XFree(data);
    return out;
}

// Blocking is fine here, as the windows that receive the input belong to other processes and not
// to this one.
void xdotool(const QStringList& arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// True only when the program started, ended by itself within 20 seconds and returned 0.
bool run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Declares just the one key that holds the favourites, a string list that is empty by default.
// With it compiled into a folder of the test's own, the key can be set even where the desktop
// shell is not installed.
const char* shellSchema = R"(<schemalist>
  <schema id="org.gnome.shell" path="/org/gnome/shell/">
    <key name="favorite-apps" type="as"><default>[]</default></key>
  </schema>
</schemalist>
)";

}  // namespace

// The tests run in the order they are declared and build on each other: the first one starts the
// deck the next ones use, the SIGTERM test adds the page and ends that process, and the last one
// starts it again on the same files. Moving or running one alone changes what it finds.
class StartupDesktopTest : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    // The environment for each deck started here, so that they all share the files in home_.
    QProcessEnvironment env_;
    QProcess deck_;
    QProcess other_;
    // A connection of the test's own to the X server, used to read the stacking order.
    Display* display_ = nullptr;
    // The process that "Restart Pallavoro" brings up is not a child of deck_, so its pid is kept
    // for the cleanup. Zero means there is none.
    qint64 restartedPid_ = 0;
    int shot_ = 0;

    QString path(const QString& name) const { return home_.filePath(name); }
    QString tilesFile() const { return path(QStringLiteral("data/Pallavoro/tiles.json")); }
    QString settingsFile() const { return path(QStringLiteral("config/Pallavoro/Pallavoro.json")); }
    static platform::WindowSystem& windows() { return platform::service<platform::WindowSystem>(); }

    std::optional<platform::WindowInfo> find(const QString& title)
    {
        for (const platform::WindowInfo& window : windows().windows()) {
            if (window.title == title)
                return window;
        }
        return std::nullopt;
    }
    // Looks up to 400 times with 50 ms between, about 20 seconds in all. A window of the process
    // notPid is passed over, which tells a restarted deck from the one still closing; the default
    // of -1 excludes nobody.
    std::optional<platform::WindowInfo> waitFor(const QString& title, qint64 notPid = -1)
    {
        for (int i = 0; i < 400; ++i) {
            if (auto found = find(title); found && found->pid != notPid)
                return found;
            QTest::qWait(50);
        }
        return std::nullopt;
    }
    // An empty rectangle when the panel is not there or its frame is not known.
    QRect panelFrame()
    {
        const auto panel = find(QStringLiteral("Pallavoro"));
        return panel ? windows().frameGeometry(panel->id).value_or(QRect()) : QRect();
    }
    // A higher index is nearer to the top, and -1 means the window is not in the list.
    int stackIndex(quint64 window) { return int(stacking(display_).indexOf(window)); }
    // With the list [other, panel] the indexes are 0 and 1, so the panel is above; with [panel,
    // other] it is not. A panel that is not found counts as not above.
    bool panelAbove(quint64 other)
    {
        const auto panel = find(QStringLiteral("Pallavoro"));
        return panel && stackIndex(panel->id) > stackIndex(other);
    }
    // Gives no pages while the file is missing or cannot be parsed, so a test can poll this until
    // the deck has saved.
    Pages savedPages()
    {
        QFile file(tilesFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const auto contents = DeckFormat::readTilesFile(file.readAll());
        return contents ? contents->pages : Pages{};
    }
    // An empty object when the file cannot be opened; looking up a switch in it then reads as
    // false.
    QJsonObject settings()
    {
        QFile file(settingsFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    // Saved for looking at: /tmp/pallavoro-startup-N-what.png.
    void shot(const QString& what)
    {
        QTest::qWait(300);
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QStringLiteral("/tmp/pallavoro-startup-%1-%2.png").arg(++shot_).arg(what));
    }
    // deck_ is used for more than one start, and QProcess does not start again while its process
    // is running, so the earlier deck has to have ended before this is called.
    void startDeck()
    {
        deck_.setProcessEnvironment(env_);
        deck_.setProcessChannelMode(QProcess::ForwardedChannels);
        deck_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../pallavoro"), {});
        QVERIFY(deck_.waitForStarted(10000));
        QVERIFY(waitFor(QStringLiteral("Pallavoro")));
        QTest::qWait(1500);
    }
    // The tray host sits at the top right; ours is its only icon.
    void openTrayMenu()
    {
        // right() is the last column: on a screen 1920 wide it is 1919, which puts the pointer at
        // x = 1908.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        xdotool({QStringLiteral("mousemove"), QString::number(screen.right() - 11), QStringLiteral("12")});
        QTest::qWait(200);
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QTest::qWait(800);
    }
    // Zero when the window is not found.
    quint64 otherWindow() { return find(QStringLiteral("Other window")).value_or(platform::WindowInfo{}).id; }

private slots:
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        display_ = XOpenDisplay(nullptr);
        QVERIFY(display_);
        env_ = deckEnvironment(home_.path());

        // The favourites source: the desktop's list of favourite applications, with two entries.
        const QString schemas = path(QStringLiteral("schemas"));
        QDir().mkpath(schemas);
        QFile schema(schemas + QStringLiteral("/org.gnome.shell.gschema.xml"));
        QVERIFY(schema.open(QIODevice::WriteOnly));
        schema.write(shellSchema);
        // Closed before the compiler runs, since another process reads the file and has to find it
        // complete.
        schema.close();
        // The folder named by GSETTINGS_SCHEMA_DIR has to hold compiled schemas, so this comes
        // before anything that looks the key up.
        QVERIFY(run(QStringLiteral("glib-compile-schemas"), {schemas}, env_));
        env_.insert(QStringLiteral("GSETTINGS_SCHEMA_DIR"), schemas);
        // The favourites are written with the session's own environment plus the schema folder,
        // not with env_, so they land in the database that the link below leads to.
        QProcessEnvironment session = QProcessEnvironment::systemEnvironment();
        session.insert(QStringLiteral("GSETTINGS_SCHEMA_DIR"), schemas);
        QVERIFY(run(QStringLiteral("gsettings"),
                    {"set", "org.gnome.shell", "favorite-apps", "['pallavoro-alpha.desktop', 'pallavoro-beta.desktop']"},
                    session));
        // The settings service writes its database under the session's configuration folder;
        // the deck, with a folder of its own, reads it through this link.
        const QString sessionConfig = session.value(QStringLiteral("XDG_CONFIG_HOME"), QDir::homePath() + QStringLiteral("/.config"));
        QDir().mkpath(path(QStringLiteral("config")));
        QVERIFY(QFile::link(sessionConfig + QStringLiteral("/dconf"), path(QStringLiteral("config/dconf"))));
        const QString apps = path(QStringLiteral("data/applications"));
        QDir().mkpath(apps);
        // Each application only creates a marker file: alpha is listed as "Alpha" and touches
        // ran-alpha. The marker later proves which tile was run. The entry is closed at the end of
        // each round, so both files are complete before the deck starts.
        for (const QString& name : {QStringLiteral("alpha"), QStringLiteral("beta")}) {
            QFile entry(apps + QStringLiteral("/pallavoro-%1.desktop").arg(name));
            QVERIFY(entry.open(QIODevice::WriteOnly));
            entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=/usr/bin/touch %2\n")
                            .arg(name.at(0).toUpper() + name.mid(1), path(QStringLiteral("ran-") + name))
                            .toUtf8());
        }

        // A plain window to compare the deck with: whether the deck was summoned is read from
        // which of the two is higher in the stack.
        other_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/test_window"), {QStringLiteral("Other window")});
        QVERIFY(other_.waitForStarted(5000));
        QVERIFY(waitFor(QStringLiteral("Other window")));
    }
    void cleanupTestCase()
    {
        if (deck_.state() != QProcess::NotRunning) {
            deck_.terminate();
            deck_.waitForFinished(10000);
        }
        // Only a signal to the pid can end this process, as no QProcess stands for it.
        if (restartedPid_ > 0)
            ::kill(pid_t(restartedPid_), SIGTERM);
        other_.terminate();
        other_.waitForFinished(5000);
        if (display_)
            XCloseDisplay(display_);
    }

    void firstStartShowsTheStarterPage()
    {
        startDeck();
        // The starter page is saved some time after the window appears, so the file is polled
        // before its contents are examined.
        QTRY_VERIFY_WITH_TIMEOUT(!savedPages().isEmpty(), 5000);
        const Pages pages = savedPages();
        // The tiles follow the order of the favourites list, alpha before beta, and with two
        // favourites the third tile stays empty.
        QVERIFY(pages[0][0].action && pages[0][0].action->path.endsWith(QLatin1String("/pallavoro-alpha.desktop")));
        QVERIFY(pages[0][1].action && pages[0][1].action->path.endsWith(QLatin1String("/pallavoro-beta.desktop")));
        QVERIFY(!pages[0][2].action);
        QCOMPARE(settings().value(QStringLiteral("starterHintPending")).toBool(), true);
        shot(QStringLiteral("starter"));
    }

    void hotKeysSummonAndRun()
    {
        const quint64 other = otherWindow();
        QVERIFY(other);
        // Brings the other window to the front first, so that the rise of the panel can only come
        // from the hot key. The same key pressed again has to put it back down.
        xdotool({QStringLiteral("windowactivate"), QString::number(other)});
        QTRY_VERIFY_WITH_TIMEOUT(!panelAbove(other), 5000);
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
        QTRY_VERIFY_WITH_TIMEOUT(panelAbove(other), 5000);
        shot(QStringLiteral("summoned"));
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
        QTRY_VERIFY_WITH_TIMEOUT(!panelAbove(other), 5000);

        // The hot key with 1 stands for the first tile, which is alpha. The missing marker for
        // beta then shows that no second tile ran along with it.
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+1")});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path(QStringLiteral("ran-alpha"))), 10000);
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("ran-beta"))));
    }

    void trayMenuShowsItsItems()
    {
        openTrayMenu();
        shot(QStringLiteral("tray-menu"));
        // Summon Deck, Style, Share, Run Tile, Edit Layout, Pin Position.
        for (int i = 0; i < 6; ++i)
            xdotool({QStringLiteral("key"), QStringLiteral("Down")});
        // Six presses of Down reach the sixth entry, and Return switches it. The result is read
        // from the settings file, so this also covers that the change is saved.
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_COMPARE_WITH_TIMEOUT(settings().value(QStringLiteral("isPinned")).toBool(), true, 5000);
        // The menu is opened afresh and the same entry chosen again, which leaves the deck
        // unpinned for the tests that follow.
        openTrayMenu();
        shot(QStringLiteral("tray-menu-pinned"));
        for (int i = 0; i < 6; ++i)
            xdotool({QStringLiteral("key"), QStringLiteral("Down")});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_COMPARE_WITH_TIMEOUT(settings().value(QStringLiteral("isPinned")).toBool(), false, 5000);
    }

    // Starts the program again with the same environment while deck_ is running. The new process
    // has to end by itself with 0, the panel has to rise above the other window, and the first
    // process has to stay.
    void aSecondStartRaisesTheDeckAndEnds()
    {
        const quint64 other = otherWindow();
        xdotool({QStringLiteral("windowactivate"), QString::number(other)});
        QTRY_VERIFY_WITH_TIMEOUT(!panelAbove(other), 5000);
        QProcess second;
        second.setProcessEnvironment(env_);
        second.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../pallavoro"), {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(panelAbove(other), 5000);
        shot(QStringLiteral("reopened"));
        QCOMPARE(deck_.state(), QProcess::Running);
        // Back down for the next steps.
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
        QTRY_VERIFY_WITH_TIMEOUT(!panelAbove(other), 5000);
    }

    void anEditRightBeforeSigtermIsKept()
    {
        // The starting point for the count below: one page now, two after the edit.
        QCOMPARE(savedPages().size(), 1);
        const QRect frame = panelFrame();
        // The deck's own background: the padding left of the tiles (the band has its own menu).
        const QPoint strip(frame.left() + 6, frame.top() + frame.height() / 2);
        xdotool({QStringLiteral("mousemove"), QString::number(strip.x()), QString::number(strip.y())});
        QTest::qWait(200);
        // Button 3 is the right one, which opens the deck's menu.
        xdotool({QStringLiteral("click"), QStringLiteral("3")});
        QTest::qWait(700);
        shot(QStringLiteral("deck-menu"));
        // Edit Layout, Add Page.
        xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
        // Well inside the auto-save's delay.
        QTest::qWait(100);
        deck_.terminate();
        QVERIFY(deck_.waitForFinished(10000));
        // An exit code of 0 shows that the deck handled SIGTERM and left in order.
        QCOMPARE(deck_.exitCode(), 0);
        QCOMPARE(savedPages().size(), 2);
    }

    // Relies on the test before it, which left two pages in the file and no deck running.
    void restartComesBackWithTheSameDeck()
    {
        startDeck();
        // The old window is remembered for its pid, as the new one will have the same title.
        const auto first = find(QStringLiteral("Pallavoro"));
        QVERIFY(first);
        // Kept as raw bytes, so that even a rewrite with the same meaning but another layout would
        // be noticed after the restart.
        const QByteArray before = [&] {
            QFile file(tilesFile());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QCOMPARE(savedPages().size(), 2);
        // From a freshly opened menu, Up goes round to the last entry, so the second press lands
        // on the one above it.
        openTrayMenu();
        // Quit Pallavoro, Restart Pallavoro.
        xdotool({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Return")});
        // The old process has to end in order by itself; the deck that follows is found through
        // its window, not through deck_.
        QVERIFY(deck_.waitForFinished(10000));
        QCOMPARE(deck_.exitCode(), 0);
        const auto again = waitFor(QStringLiteral("Pallavoro"), first->pid);
        QVERIFY(again);
        restartedPid_ = again->pid;
        QVERIFY(restartedPid_ > 0);
        QTest::qWait(1500);
        shot(QStringLiteral("restarted"));
        QFile file(tilesFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(savedPages().size(), 2);
    }
};

QTEST_MAIN(StartupDesktopTest)
#include "tst_startup.moc"

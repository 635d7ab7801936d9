// The desktop deck as a new user meets it: the application starts with a two-page deck, its
// panel sits in the bottom-right corner below other windows, the hot key brings it forward
// without taking the focus, the wheel turns the page, a drag in edit mode swaps two tiles in
// the tiles file, compact mode folds it to the chip, and a moved panel comes back in its place.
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

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Starts the built application as a separate process on a temporary home and judges it from
// outside: by X window properties, screen grabs and the tiles file, with xdotool supplying the
// input. The test slots depend on their order. The first one starts the deck and the next three go
// on using that process; the wheel test leaves the panel in front, where the edit test needs it,
// and the edit test sends it back and stops the deck. The last two restart it to see what the
// saved files bring back.
Tile app(const QString& label)
{
    return Tile(label, TileIcon::automatic(), TileAction::openURL(QStringLiteral("https://example.org/%1").arg(label)));
}

// Fills a page up to nine slots with empty tiles, so three apps are followed by six blanks; a
// longer list is left as it is.
Page pageOf(QList<Tile> tiles)
{
    while (tiles.size() < 9)
        tiles.append(Tile());
    return tiles;
}

// Reads a list of windows from a property of the root window. A missing property, or one that is
// not in 32-bit format, gives an empty list.
QList<unsigned long> windowList(Display* display, const char* property)
{
    const Atom atom = XInternAtom(display, property, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QList<unsigned long> out;
    if (XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success && data && format == 32) {
        // Xlib returns 32-bit items as an array of long, which is eight bytes each on 64-bit
        // Linux. Reading them as 32-bit integers would split every item in two.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            out.append(items[i]);
    }
    // Freed outside the condition above, so data that came back in another format is released as
    // well.
    if (data)
        XFree(data);
    return out;
}

// The state names are shortened for the checks: _NET_WM_STATE_BELOW is returned as BELOW. A window
// without the property gives an empty list.
QStringList windowStates(Display* display, unsigned long window)
{
    const Atom atom = XInternAtom(display, "_NET_WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QStringList states;
    if (XGetWindowProperty(display, Window(window), atom, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success && data) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            // The name is allocated by Xlib and has to be released with XFree once it is copied
            // into the QString.
            char* name = XGetAtomName(display, atoms[i]);
            states.append(QString::fromLatin1(name).remove(QStringLiteral("_NET_WM_STATE_")));
            XFree(name);
        }
    }
    if (data)
        XFree(data);
    return states;
}

// Reads a single number from a window. The result is 0 when the property is missing, so 0 does not
// tell that case from a stored zero.
unsigned long windowCardinal(Display* display, unsigned long window, const char* property)
{
    const Atom atom = XInternAtom(display, property, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    // The mask keeps the low 32 bits, so a stored 0xFFFFFFFF compares equal whatever the upper
    // half of a 64-bit long holds.
    if (XGetWindowProperty(display, Window(window), atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success && data && count == 1)
        value = *reinterpret_cast<const unsigned long*>(data) & 0xFFFFFFFFul;
    if (data)
        XFree(data);
    return value;
}

// Blocks until xdotool has exited, so consecutive calls reach the X server in the order they are
// written.
void xdotool(const QStringList& arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

}  // namespace

class DeckPanelTest : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    // Declared after home_, so the processes are destroyed before the directory they work in is
    // removed.
    QProcess deck_;
    QProcess other_;
    Display* display_ = nullptr;

    // This path and the next must agree with the XDG variables in startDeck: "data" is the data
    // home and "config" the configuration home, both inside home_.
    QString tilesFile() const { return home_.filePath(QStringLiteral("data/Pallavoro/tiles.json")); }
    QString settingsFile() const { return home_.filePath(QStringLiteral("config/Pallavoro/Pallavoro.json")); }
    static platform::WindowSystem& windows() { return platform::service<platform::WindowSystem>(); }

    // The title has to match exactly, and the first match wins.
    std::optional<platform::WindowInfo> find(const QString& title)
    {
        for (const platform::WindowInfo& window : windows().windows()) {
            if (window.title == title)
                return window;
        }
        return std::nullopt;
    }
    // Tries 200 times with 50 ms between, about ten seconds in all, and gives nullopt if the
    // window never appears. qWait keeps this process's events running meanwhile.
    std::optional<platform::WindowInfo> waitFor(const QString& title)
    {
        for (int i = 0; i < 200; ++i) {
            if (auto found = find(title))
                return found;
            QTest::qWait(50);
        }
        return std::nullopt;
    }
    // An absent panel gives a null rectangle, so the polling checks can call this while the panel
    // is still on its way.
    QRect panelFrame()
    {
        const auto panel = find(QStringLiteral("Pallavoro"));
        return panel ? windows().frameGeometry(panel->id).value_or(QRect()) : QRect();
    }
    // Looked up again on each call, because every restart of the deck creates a new window; 0
    // means there is no panel.
    quint64 panelId()
    {
        const auto panel = find(QStringLiteral("Pallavoro"));
        return panel ? panel->id : 0;
    }
    // Stacking position, bottom first.
    int stackIndex(quint64 window) { return int(windowList(display_, "_NET_CLIENT_LIST_STACKING").indexOf(window)); }

    void startDeck()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both homes point into the temporary directory, so the deck reads the files prepared here
        // and leaves the user's own deck alone.
        env.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
        // The checks go through Xlib and xdotool, so the deck must be an X client even in a
        // Wayland session.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        deck_.setProcessEnvironment(env);
        deck_.setProcessChannelMode(QProcess::ForwardedChannels);
        deck_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../pallavoro"), {});
        QVERIFY(deck_.waitForStarted(10000));
        // A started process has no window yet; the title appearing is the first sign that the
        // panel exists.
        QVERIFY(waitFor(QStringLiteral("Pallavoro")));
        // The deal and the window manager settle.
        QTest::qWait(1500);
    }
    // Does nothing when the deck is not running, so tests and the final cleanup can call it at any
    // time. The deck gets ten seconds to end by itself before it is killed.
    void stopDeck()
    {
        if (deck_.state() == QProcess::NotRunning)
            return;
        deck_.terminate();
        if (!deck_.waitForFinished(10000))
            deck_.kill();
        deck_.waitForFinished(3000);
    }
    // Replaces the whole file. A caller that wants to keep the other settings has to read them
    // first and pass them back in, as the compact test does.
    void writeSettings(const QJsonObject& settings)
    {
        QDir().mkpath(QFileInfo(settingsFile()).path());
        QFile file(settingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(settings).toJson());
    }
    // Window 0 means the screen as it is shown, so whatever covers the area is in the picture; the
    // panel has to be in front for a grab to show it.
    QImage grab(const QRect& area)
    {
        return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    }
    // A missing or unreadable file gives no pages, so callers check isEmpty before they index.
    Pages savedPages()
    {
        QFile file(tilesFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const auto contents = DeckFormat::readTilesFile(file.readAll());
        return contents ? contents->pages : Pages{};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        display_ = XOpenDisplay(nullptr);
        QVERIFY(display_);
        QDir().mkpath(QFileInfo(tilesFile()).path());
        QFile file(tilesFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written before the deck first starts. The second page gives the wheel somewhere to turn
        // to, and "one" and "two" are the neighbours that the edit test swaps.
        file.write(DeckFormat::tilesFileData({pageOf({app("one"), app("two"), app("three")}), pageOf({app("four")})},
                                             {std::nullopt, std::nullopt}));
        file.close();
        writeSettings({});

        other_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/test_window"), {QStringLiteral("Other window")});
        QVERIFY(other_.waitForStarted(5000));
        const auto other = waitFor(QStringLiteral("Other window"));
        QVERIFY(other);
        // Over the whole work area, so the panel is under it.
        windows().setFrameGeometry(other->id, QGuiApplication::primaryScreen()->availableGeometry());
        windows().raise(other->id);
        QTest::qWait(500);
    }
    void cleanupTestCase()
    {
        stopDeck();
        other_.kill();
        other_.waitForFinished(3000);
        if (display_)
            XCloseDisplay(display_);
    }

    void panelRestsInTheCornerBelowOtherWindows()
    {
        startDeck();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame = panelFrame();
        QVERIFY(frame.isValid());
        // QRect::right() is the last pixel inside, hence the +1 on both sides. On a work area 1920
        // wide starting at 0, the frame's right edge must be at 1920 - 32 = 1888.
        QCOMPARE(frame.right() + 1, available.right() + 1 - 32);
        QCOMPARE(frame.bottom() + 1, available.bottom() + 1 - 32);
        const QStringList states = windowStates(display_, panelId());
        // On every desktop: the manager keeps it as the desktop number "all".
        QCOMPARE(windowCardinal(display_, panelId(), "_NET_WM_DESKTOP"), 0xFFFFFFFFul);
        for (const char* state : {"BELOW", "SKIP_TASKBAR", "SKIP_PAGER"})
            QVERIFY2(states.contains(QLatin1String(state)), qPrintable(states.join(u' ')));
        QVERIFY(!states.contains(QLatin1String("ABOVE")));
        const quint64 other = find(QStringLiteral("Other window"))->id;
        QVERIFY(stackIndex(panelId()) < stackIndex(other));
    }

    void hotKeyBringsItForwardWithoutTheFocusAndSendsItBack()
    {
        const quint64 other = find(QStringLiteral("Other window"))->id;
        windows().raise(other);
        // The other window must really hold the focus first, or the later checks that it kept the
        // focus would prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(windows().activeWindow().value_or(platform::WindowInfo{}).id, other, 5000);

        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
        QTRY_VERIFY_WITH_TIMEOUT(windowStates(display_, panelId()).contains(QLatin1String("ABOVE")), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(stackIndex(panelId()) > stackIndex(other), 5000);
        // Time for an unwanted focus change to happen; checked at once, the next line could pass
        // too early.
        QTest::qWait(300);
        QCOMPARE(windows().activeWindow().value_or(platform::WindowInfo{}).id, other);

        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
        QTRY_VERIFY_WITH_TIMEOUT(windowStates(display_, panelId()).contains(QLatin1String("BELOW")), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(stackIndex(panelId()) < stackIndex(other), 5000);
        QCOMPARE(windows().activeWindow().value_or(platform::WindowInfo{}).id, other);
    }

    void wheelTurnsThePage()
    {
        // Brought forward so the screen shows it.
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
        QTRY_VERIFY_WITH_TIMEOUT(windowStates(display_, panelId()).contains(QLatin1String("ABOVE")), 5000);
        QTest::qWait(800);
        const QRect frame = panelFrame();
        // Cuts out the page alone: 14 pixels in from the left, top and right, and 332 high, since
        // the bottom is moved up by the height less 14 and 332. Changes in the strip below do not
        // count.
        const QRect page = frame.adjusted(14, 14, -14, -(frame.height() - 14 - 332));
        // Over the strip's empty left end: nothing there reacts to the pointer.
        const QPoint strip(frame.left() + 30, frame.top() + 14 + 332 + 10 + 12);
        // The pointer is in place before the reference picture is taken, so hover effects cannot
        // make the pictures differ.
        xdotool({QStringLiteral("mousemove"), QString::number(strip.x()), QString::number(strip.y())});
        QTest::qWait(500);
        const QImage before = grab(page);
        QTest::qWait(300);
        // X reports the wheel as buttons: 5 is one notch down and 4 one notch up.
        xdotool({QStringLiteral("click"), QStringLiteral("5")});
        QTRY_VERIFY_WITH_TIMEOUT(grab(page) != before, 5000);
        // The wait above ends at the first differing frame, which may be in the middle of the
        // turn; the page must settle before it is turned back.
        QTest::qWait(800);
        // And back.
        xdotool({QStringLiteral("click"), QStringLiteral("4")});
        QTest::qWait(1000);
        QCOMPARE(grab(page), before);
    }

    void editLayoutDragSwapsTwoTilesInTheFile()
    {
        const QRect frame = panelFrame();
        const QPoint strip(frame.left() + 30, frame.top() + 14 + 332 + 10 + 12);
        xdotool({QStringLiteral("mousemove"), QString::number(strip.x()), QString::number(strip.y())});
        QTest::qWait(200);
        // Button 3 opens the menu, and Down with Return takes an entry from the keyboard, so its
        // position on the screen need not be known.
        xdotool({QStringLiteral("click"), QStringLiteral("3")});
        QTest::qWait(700);
        xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
        QTest::qWait(700);

        // The centre of the first tile: 14 pixels of margin and half of a 104 pixel tile. With a
        // 10 pixel gap the next centre is 114 further on, and three tiles with two gaps make the
        // 332 of the page.
        const QPoint first(frame.left() + 14 + 52, frame.top() + 14 + 52);
        const QPoint second(first.x() + 114, first.y());
        xdotool({QStringLiteral("mousemove"), QString::number(first.x()), QString::number(first.y())});
        QTest::qWait(200);
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        // The pointer travels in ten small moves, as a hand would, instead of one jump. Integer
        // division gives offsets of 11, 22, 34 and so on, and the last one is exactly 114.
        for (int step = 1; step <= 10; ++step) {
            QTest::qWait(40);
            xdotool({QStringLiteral("mousemove"), QString::number(first.x() + step * 114 / 10), QString::number(first.y())});
        }
        QTest::qWait(200);
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        // The file is written some time after the drop, so it is read again until "two" comes
        // first; the isEmpty check guards the indexing while no pages can be read.
        QTRY_VERIFY_WITH_TIMEOUT(!savedPages().isEmpty() && savedPages()[0][0].label == QLatin1String("two"), 5000);
        QCOMPARE(savedPages()[0][1].label, QStringLiteral("one"));
        Q_UNUSED(second);

        // "Done Editing" from the same menu.
        xdotool({QStringLiteral("mousemove"), QString::number(strip.x()), QString::number(strip.y())});
        xdotool({QStringLiteral("click"), QStringLiteral("3")});
        QTest::qWait(700);
        xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
        QTest::qWait(500);
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
        QTRY_VERIFY_WITH_TIMEOUT(windowStates(display_, panelId()).contains(QLatin1String("BELOW")), 5000);
        // The next test begins from what this process has saved.
        stopDeck();
    }

    void movedPanelComesBackInItsPlace()
    {
        stopDeck();
        startDeck();
        const quint64 other = find(QStringLiteral("Other window"))->id;
        // The other window covered the whole work area and the panel rests below it; shrunk into
        // the top-left corner, it lets the pointer reach the panel.
        windows().setFrameGeometry(other, QRect(0, 0, 200, 150));
        QTest::qWait(500);
        const QRect frame = panelFrame();
        // The strip's empty left end is background (the corners may be cut away without a
        // compositor).
        const QPoint grip(frame.left() + 30, frame.top() + 14 + 332 + 10 + 12);
        xdotool({QStringLiteral("mousemove"), QString::number(grip.x()), QString::number(grip.y())});
        QTest::qWait(200);
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int step = 1; step <= 10; ++step) {
            QTest::qWait(40);
            // Each move is measured from the starting grip, so the whole drag is 300 pixels left
            // and 200 up.
            xdotool({QStringLiteral("mousemove"), QString::number(grip.x() - step * 30), QString::number(grip.y() - step * 20)});
        }
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(panelFrame().topLeft() != frame.topLeft(), 5000);
        // The wait above ends at the first movement; the panel needs to come to rest before its
        // place is recorded.
        QTest::qWait(500);
        const QRect moved = panelFrame();
        // Four pixels of slack for the drag; the comparison after the restart has none, because a
        // saved place must come back exactly.
        QVERIFY(qAbs(moved.left() - (frame.left() - 300)) <= 4);
        stopDeck();

        startDeck();
        QCOMPARE(panelFrame(), moved);
        stopDeck();
    }

    void compactFoldsToTheChipAndOpensOnEnter()
    {
        // The settings already in the file are read and written back with isCompact added, so what
        // the earlier tests left there survives.
        QJsonObject settings;
        QFile file(settingsFile());
        if (file.open(QIODevice::ReadOnly))
            settings = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        settings.insert(QStringLiteral("isCompact"), true);
        writeSettings(settings);
        // The pointer is parked in the screen's corner, since a pointer over the chip would open
        // it before its folded size is checked.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("5")});
        stopDeck();
        startDeck();
        QTRY_COMPARE_WITH_TIMEOUT(panelFrame().size(), QSize(106, 106), 5000);
        const QRect chip = panelFrame();
        xdotool({QStringLiteral("mousemove"), QString::number(chip.center().x()), QString::number(chip.center().y())});
        QTRY_VERIFY_WITH_TIMEOUT(panelFrame().width() > 300, 5000);
        // The chip opens from its own top-left corner, so only the size may change.
        QCOMPARE(panelFrame().topLeft(), chip.topLeft());
        // Leaving the panel has to fold it again to the same 106 by 106.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("5")});
        QTRY_COMPARE_WITH_TIMEOUT(panelFrame().size(), QSize(106, 106), 5000);
        stopDeck();
    }
};

QTEST_MAIN(DeckPanelTest)
#include "tst_deckpanel.moc"

// What the application costs while nobody uses it, and how fast a hot key answers meanwhile.
//
// Needs the X11 desktop: run it inside tests/desktop/session with QT_QPA_PLATFORM=xcb, e.g.
//     QT_QPA_PLATFORM=xcb tests/desktop/session build/release/tests/bench idle
// Idle: the real `pallavoro` runs on a deck of launch tiles for desktop entries while other
// windows are open; its CPU time (its reaped children included) and context switches are
// counted over PALLAVORO_BENCH_IDLE_SECONDS (default 10; 30 for the full figure).
// Hot key: in this process, the tile lights run on a deck of 200 applications with 200 windows
// open while a grabbed key combination is pressed 500 times through the XTEST extension.
#include "Bench.h"

#include "actions/TileStateProvider.h"
#include "model/KeyCombo.h"
#include "model/TileStore.h"
#include "platform/HotKeys.h"
#include "platform/Services.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <algorithm>
#include <dlfcn.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// The limits the figures are judged by. Reaching one already counts as over: idleFigure compares
// with >=, so exactly 0.2 % of a core is marked OVER TARGET, and a hot key latency of exactly
// kFrameMs counts as over a frame.
constexpr double kIdleTargetPercent = 0.2;
constexpr double kWakeupTarget = 20;
constexpr double kFrameMs = 16.7;
constexpr int kPresses = 500;

// An unset, non-numeric, zero or negative value falls back to 10, so the divisions by the seconds
// in idleFigure never meet a zero.
int idleSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("PALLAVORO_BENCH_IDLE_SECONDS");
    return seconds > 0 ? seconds : 10;
}

QString binDir() { return QCoreApplication::applicationDirPath(); }

// Waits by running an event loop, not by sleeping, so timers, process notifications and hot key
// signals in this process are still handled meanwhile. The loop is the timer's context object, so
// the timer cannot fire into a dead loop.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Desktop entries bench-app-N.desktop whose windows carry the class BenchAppN.
QStringList writeEntries(const QString& folder, int count)
{
    QDir().mkpath(folder);
    QStringList paths;
    for (int n = 0; n < count; ++n) {
        // One arg() call fills every %1 of the text written below, so for n = 7 the name, the Exec
        // line and the window class all carry 7.
        const QString path = folder + QStringLiteral("/bench-app-%1.desktop").arg(n);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Bench App %1\n"
                                      "Exec=bench-app-%1 --flag\nStartupWMClass=BenchApp%1\n")
                           .arg(n)
                           .toUtf8());
        paths.append(path);
    }
    return paths;
}

// At least five pages of twelve: a launch tile per entry, then the other lit tiles.
Pages deckOf(const QStringList& entries)
{
    QList<Tile> tiles;
    for (const QString& path : entries)
        tiles.append(Tile({}, TileIcon::automatic(), TileAction::launchApp(path)));
    tiles.append(Tile({}, TileIcon::automatic(), TileAction::systemAction(SystemAction::muteToggle)));
    tiles.append(Tile({}, TileIcon::automatic(), TileAction::systemAction(SystemAction::darkModeToggle)));
    tiles.append(Tile({}, TileIcon::automatic(), TileAction::audioOutput("pallavoro_sink_a", "A")));
    tiles.append(Tile({}, TileIcon::automatic(), TileAction::audioOutput("pallavoro_sink_b", "B")));
    const int perPage = 12;
    // Rounds the page count up: 40 entries and 4 other tiles make 44, which needs 4 pages and is
    // raised to 5; 200 entries make 204, which needs 17.
    const int pages = std::max<int>(5, int((tiles.size() + perPage - 1) / perPage));
    Pages deck;
    for (int p = 0; p < pages; ++p) {
        // mid() gives a short or empty list past the end, and the loop below fills the page with
        // blank tiles. With 44 tiles, page 3 gets 8 tiles and 4 blanks, page 4 twelve blanks.
        Page page = tiles.mid(p * perPage, perPage);
        while (page.size() < perPage)
            page.append(Tile());
        deck.append(page);
    }
    return deck;
}

// Names are set first, one empty entry per page, so that their count matches the deck. The flush
// then puts the deck on disk at once, because the pallavoro process started by idleFigure can only
// learn of it from there.
void storeDeck(const Pages& deck)
{
    TileStore& store = TileStore::shared();
    store.setPageNames(PageNames(deck.size(), std::nullopt));
    store.setPages(deck);
    store.flushPendingSave();
}

// One process holding `count` windows of classes BenchApp0...
std::unique_ptr<QProcess> openWindows(int count)
{
    auto helper = std::make_unique<QProcess>();
    // No windows wanted is not a failure: the caller gets a process that was never started, which
    // closeWindows passes over, while nullptr stands for a helper that did not come up.
    if (count == 0)
        return helper;
    helper->start(binDir() + QStringLiteral("/test_xwindows"), {QString::number(count), QStringLiteral("BenchApp")});
    // The helper's first output is taken as the sign that it is ready. On a timeout the QProcess
    // is destroyed on return, which also kills a helper that did start.
    if (!helper->waitForStarted(5000) || !helper->waitForReadyRead(20000))
        return nullptr;
    pause(1000);  // the window manager frames them
    return helper;
}

// Accepts null and a process that never ran or has already ended. Otherwise it asks the helper to
// quit and kills it if it is still there after 5 seconds.
void closeWindows(QProcess* helper)
{
    if (!helper || helper->state() == QProcess::NotRunning)
        return;
    helper->write("quit\n");
    if (!helper->waitForFinished(5000))
        helper->kill();
}

struct Usage {
    double cpuSeconds = 0;
    // Keyed by id because names repeat: only the id pairs a thread's later sample with its own
    // earlier one.
    QHash<QString, qint64> switches;                    // by thread id
    // Threads that share a name are summed here; this serves only the breakdown printed when a
    // target is missed.
    QHash<QString, std::pair<double, qint64>> threads;  // by name: CPU seconds, switches
};

// The context switches from `before` to `after`. Threads come and go: a thread's switches count
// from its first sample (a thread that ended meanwhile is missed).
qint64 switchesBetween(const Usage& before, const Usage& after)
{
    // For example, before {11: 100} and after {11: 130, 12: 7} give 30 + 7 = 37: thread 12 is new
    // and counts from zero.
    qint64 total = 0;
    for (auto it = after.switches.constBegin(); it != after.switches.constEnd(); ++it)
        total += *it - before.switches.value(it.key(), 0);
    return total;
}

// Takes one sample of a process from /proc; the counters are running totals, so only the
// difference of two samples means anything. If the process is gone the files do not open and the
// sample stays at zero, which is why idleFigure checks separately that the application is still
// alive.
Usage usageOf(qint64 pid)
{
    Usage usage;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // Fields after the command name (which may hold spaces) start at state, field 3.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        const double tick = double(sysconf(_SC_CLK_TCK));
        // With state at index 0, indexes 11 and 12 are the process's own user and system time, 13
        // and 14 those of the children it has waited for. They are in clock ticks: at 100 ticks a
        // second, 250 ticks are 2.5 s.
        if (fields.size() > 14)
            usage.cpuSeconds = (fields[11].toLongLong() + fields[12].toLongLong() + fields[13].toLongLong()
                                + fields[14].toLongLong())
                               / tick;
    }
    const QStringList tasks = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile status(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(task));
        QFile taskStat(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(task));
        // A thread may end between the listing and this read; it is then left out of the sample.
        if (!status.open(QIODevice::ReadOnly) || !taskStat.open(QIODevice::ReadOnly))
            continue;
        QString name;
        qint64 switches = 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                name = QString::fromUtf8(line.mid(5).trimmed());
            // Both prefixes are needed, since startsWith("voluntary") does not match the
            // nonvoluntary line; their sum is the thread's switches.
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
        usage.switches.insert(task, switches);
        const QByteArray text = taskStat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // Only the thread's own time, without reaped children, so the breakdown by name can come
        // to less than the process figure.
        const double cpu = fields.size() > 12 ? (fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK)) : 0;
        auto& entry = usage.threads[name];
        entry.first += cpu;
        entry.second += switches;
    }
    return usage;
}

QString idleFigure(const QString& what, int windows, int entries)
{
    QTemporaryDir dir;
    const QStringList paths = writeEntries(dir.filePath(QStringLiteral("applications")), entries);
    // Set before the deck is stored, and the child gets the same folder below, so that the deck
    // written here is the one the application looks for.
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    storeDeck(deckOf(paths));

    auto helper = openWindows(windows);
    if (!helper)
        return what + QStringLiteral(": the window helper did not start");
    QProcess app;
    // The child runs with data and config folders inside the temporary directory, so the user's
    // own deck and settings neither affect the figure nor get changed.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(binDir() + QStringLiteral("/../pallavoro"), {});
    if (!app.waitForStarted(5000)) {
        closeWindows(helper.get());
        return what + QStringLiteral(": pallavoro did not start");
    }
    pause(6000);  // its start and first readings
    const int seconds = idleSeconds();
    // Both samples are taken after the settling pause, so the cost of starting up cancels out in
    // the difference.
    const Usage before = usageOf(app.processId());
    pause(seconds * 1000);
    const Usage after = usageOf(app.processId());
    // Read before terminate(), after which the process would be stopped in either case. An early
    // end would otherwise show up as a very low, false figure.
    const bool alive = app.state() == QProcess::Running;
    app.terminate();
    if (!app.waitForFinished(5000)) {
        app.kill();
        app.waitForFinished(5000);
    }
    closeWindows(helper.get());
    if (!alive)
        return what + QStringLiteral(": pallavoro ended early");

    // For example, 0.03 s of CPU over 10 s is 0.3 % and over the target; 150 switches over 10 s
    // are 15 a second and within it.
    const double percent = 100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds;
    const double perSecond = double(switchesBetween(before, after)) / seconds;
    QString where;
    if (percent >= kIdleTargetPercent || perSecond >= kWakeupTarget) {
        // Where it goes, by thread name.
        for (auto it = after.threads.constBegin(); it != after.threads.constEnd(); ++it) {
            // A name absent from the first sample yields zeros, so a thread started during the
            // measurement counts in full.
            const auto was = before.threads.value(it.key());
            const double cpu = 100.0 * (it->first - was.first) / seconds;
            const double switches = double(it->second - was.second) / seconds;
            if (cpu > 0 || switches >= 1)
                where += QStringLiteral("; %1 %2 % %3/s").arg(it.key()).arg(cpu, 0, 'f', 1).arg(switches, 0, 'f', 0);
        }
    }
    // The breakdown is joined on after all the arg() calls, so a percent sign in a thread name
    // cannot be taken for a place marker.
    return QStringLiteral("%1, idle over %2 s: %3 % of a core (target < %4 %)%5, %6 context switches/s (target < %7)%8")
        .arg(what)
        .arg(seconds)
        .arg(percent, 0, 'f', 2)
        .arg(kIdleTargetPercent)
        .arg(percent >= kIdleTargetPercent ? QStringLiteral(" OVER TARGET") : QString())
        .arg(perSecond, 0, 'f', 1)
        .arg(kWakeupTarget)
        .arg(perSecond >= kWakeupTarget ? QStringLiteral(" OVER TARGET") : QString())
        + where;
}

using FakeKeyEvent = int (*)(Display*, unsigned int, int, unsigned long);

// Measures the time from a synthetic key press to the pressed signal of the HotKeys service, with
// the tile lights running. Every early return after the display is opened closes it, and closes
// the helper's windows once they exist.
QStringList hotKeyFigures()
{
    // Loaded at run time, so the benchmark builds and its other parts run without the XTEST
    // library; only this figure is skipped.
    void* xtest = dlopen("libXtst.so.6", RTLD_NOW);
    const auto fakeKey = xtest ? reinterpret_cast<FakeKeyEvent>(dlsym(xtest, "XTestFakeKeyEvent")) : nullptr;
    if (!fakeKey)
        return {QStringLiteral("hot key: skipped, no XTEST library")};
    // A connection of its own, used to send the keys; the grab and its signal go through the
    // HotKeys service.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {QStringLiteral("hot key: skipped, no X display")};

    QTemporaryDir dir;
    const QStringList paths = writeEntries(dir.filePath(QStringLiteral("applications")), 200);
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    storeDeck(deckOf(paths));
    auto helper = openWindows(200);
    if (!helper) {
        XCloseDisplay(display);
        return {QStringLiteral("hot key: the window helper did not start")};
    }
    TileStateProvider::shared().start();

    constexpr quint32 id = 4242;
    auto& keys = platform::service<platform::HotKeys>();
    // Control-Alt-Shift-9: no key of the deck's own.
    const quint32 modifiers = 0x1000 | 0x800 | 0x200;
    // The key grabbed here must be the one pressed below as XK_9, with the same three modifiers,
    // or no press would ever match.
    if (keys.grab(id, KeyCombo::tileDigitKeyCodes().at(8), modifiers) != platform::HotKeys::Grab::grabbed) {
        closeWindows(helper.get());
        XCloseDisplay(display);
        return {QStringLiteral("hot key: skipped, the combination could not be grabbed")};
    }
    QElapsedTimer clock;
    qint64 pressedAt = -1;
    // Declared after the clock and pressedAt, which the handler captures by reference: the loop is
    // destroyed first and, as the connection's context, takes the handler with it.
    QEventLoop loop;
    QObject::connect(&keys, &platform::HotKeys::pressed, &loop, [&](quint32 which) {
        if (which == id) {
            pressedAt = clock.nsecsElapsed();
            loop.quit();
        }
    });
    const unsigned int codes[] = {XKeysymToKeycode(display, XK_Control_L), XKeysymToKeycode(display, XK_Alt_L),
                                  XKeysymToKeycode(display, XK_Shift_L)};
    const unsigned int nine = XKeysymToKeycode(display, XK_9);
    pause(2000);  // the first readings

    std::vector<double> latencies;
    int missed = 0;
    // Bounds the wait for a press that never arrives: after 2 seconds it quits the loop, pressedAt
    // is still -1 and the press counts as missed.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    giveUp.setInterval(2000);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (int i = 0; i < kPresses; ++i) {
        // The desktop does not stand still: now and then a window goes or comes back.
        // (The window manager holds the keyboard for a moment while it maps a window: the press
        // waits until it is done, so that a press the server gives to the window manager is not
        // counted as ours.)
        if (i % 25 == 0) {
            helper->write(QStringLiteral("%1 %2\n").arg((i / 25) % 2 ? "map" : "withdraw").arg(i % 200).toUtf8());
            pause(100);
        }
        // The modifiers go down before the clock starts, so the latency is that of the final key
        // alone.
        for (unsigned int code : codes)
            fakeKey(display, code, True, 0);
        // Cleared just before the key is sent, so a late arrival handled during the pauses is not
        // taken for this press.
        pressedAt = -1;
        clock.start();
        fakeKey(display, nine, True, 0);
        fakeKey(display, nine, False, 0);
        for (unsigned int code : codes)
            fakeKey(display, code, False, 0);
        // Xlib buffers requests; without the flush the key events could stay on this side while
        // the loop waits for them.
        XFlush(display);
        // quit() has no effect on a loop that is not yet running, so the loop is entered only
        // while the press is outstanding. The timer is stopped afterwards so that it cannot cut
        // short the next wait.
        if (pressedAt < 0) {
            giveUp.start();
            loop.exec();
            giveUp.stop();
        }
        if (pressedAt < 0)
            ++missed;
        else
            latencies.push_back(double(pressedAt) / 1e6);
        // 5 to 24 ms, so the presses do not keep a fixed rhythm against periodic work in the
        // process.
        pause(5 + int(QRandomGenerator::global()->bounded(20)));
    }
    keys.release(id);
    closeWindows(helper.get());
    XCloseDisplay(display);
    // The percentiles and back() below need at least one sample.
    if (latencies.empty())
        return {QStringLiteral("hot key: no press arrived")};
    std::sort(latencies.begin(), latencies.end());
    // Takes the sample at rank q of the sorted list: with 500 samples, 0.5 gives index 250 and
    // 0.99 index 495. The min keeps the index inside the list. Lost presses are not among the
    // samples and are reported separately.
    const auto at = [&](double q) { return latencies[std::min(latencies.size() - 1, size_t(q * double(latencies.size())))]; };
    const auto overFrame = std::count_if(latencies.begin(), latencies.end(), [](double ms) { return ms >= kFrameMs; });
    return {
        QStringLiteral("hot key with 200 applications, %1 presses: p50 %2 ms, p99 %3 (max %4 ms), %5 % over a frame%6")
            .arg(kPresses)
            .arg(at(0.5), 0, 'f', 2)
            .arg(bench::againstTarget(at(0.99), kFrameMs))
            .arg(latencies.back(), 0, 'f', 1)
            .arg(100.0 * double(overFrame) / double(latencies.size()), 0, 'f', 1)
            .arg(missed ? QStringLiteral(", %1 lost").arg(missed) : QString()),
    };
}

// The hot key part comes last because it starts the tile lights in this process and nothing here
// stops them; the idle figures are taken before that.
QStringList idleFigures()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return {QStringLiteral("skipped: needs the X11 desktop (QT_QPA_PLATFORM=xcb tests/desktop/session ...)")};
    QStringList figures;
    figures << idleFigure(QStringLiteral("no windows, 40 entries"), 0, 40);
    figures << idleFigure(QStringLiteral("10 windows, 40 entries"), 10, 40);
    figures << idleFigure(QStringLiteral("200 windows, 200 entries"), 200, 200);
    figures << hotKeyFigures();
    return figures;
}

const bench::Registrar registrar("idle", idleFigures);

}  // namespace

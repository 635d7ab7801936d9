// Cold start of the real `pallavoro` to its first painted deck, seen from the X server: from
// starting the process to the first drawing into its deck window (the first damage report on
// the first large window of that process), for a one-page and a 100-page deck.
//
// Needs the X11 desktop: QT_QPA_PLATFORM=xcb tests/desktop/session build/release/tests/bench startdesktop
#include "Bench.h"

#include "model/DeckFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <dlfcn.h>
#include <optional>
#include <poll.h>
#include <set>
#include <vector>

namespace {

// For each deck size, startFigures has startOnce seed a temporary data folder, launch the
// application on it and follow the X events until a window of that process is drawn into. It uses
// an X connection of its own, so these events do not mix with Qt's. Damage must be loaded first,
// because its eventBase is what tells damage events apart in the loop. Runs that give no time are
// left out of the median, and the number of runs that did is printed.
constexpr double kTargetMs[] = {100, 130};  // 1 page, 100 pages
constexpr int kRuns = 5;
// The deck window, not the tray icon nor a helper window.
constexpr int kDeckMinimumSide = 100;

// The few calls of the damage extension, found at run time (the library has no headers here).
struct Damage {
    using QueryExtension = Bool (*)(Display*, int*, int*);
    using Create = unsigned long (*)(Display*, Drawable, int);
    using Destroy = void (*)(Display*, unsigned long);
    QueryExtension query = nullptr;
    Create create = nullptr;
    Destroy destroy = nullptr;
    // Filled in by query: the server assigns extension event numbers at run time, so a damage
    // event is recognised as eventBase + notify.
    int eventBase = 0;
    static constexpr int notify = 0;        // XDamageNotify
    static constexpr int reportNonEmpty = 3;  // XDamageReportNonEmpty

    // False means that the library, one of its three functions or the server's extension is
    // missing. The && order matters: query is called only once all three pointers are known to be
    // set. The library stays open because the pointers lead into it.
    bool load(Display* display)
    {
        void* library = dlopen("libXdamage.so.1", RTLD_NOW);
        if (!library)
            return false;
        query = reinterpret_cast<QueryExtension>(dlsym(library, "XDamageQueryExtension"));
        create = reinterpret_cast<Create>(dlsym(library, "XDamageCreate"));
        destroy = reinterpret_cast<Destroy>(dlsym(library, "XDamageDestroy"));
        int errorBase = 0;
        return query && create && destroy && query(display, &eventBase, &errorBase);
    }
};

// The prefix of XDamageNotifyEvent that this needs.
struct DamageNotifyEvent {
    // An XEvent is read through this struct, so the order and types of the fields must match the
    // library's own event.
    int type;
    unsigned long serial;
    Bool sendEvent;
    Display* display;
    Drawable drawable;
};

// Gives nothing when the window has no such property, has it in another form, or is already gone.
// Callers compare the result with a pid, and an empty optional equals no pid.
std::optional<long> windowPid(Display* display, Window window)
{
    static const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            != Success
        || !data)
        return std::nullopt;
    std::optional<long> pid;
    // Xlib hands out format 32 items as C longs, even where a long has 64 bits, hence the cast to
    // unsigned long rather than to a 32-bit type.
    if (type == XA_CARDINAL && format == 32 && count == 1)
        pid = long(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
    return pid;
}

// Xlib's default handler ends the program on such an error. With this one the failed call simply
// returns its failure, which the callers test.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;  // windows of other clients may go while they are looked at
}

// Writes nine link tiles per page, so 100 pages hold 900 tiles. names gets one empty entry per
// page to stay as long as deck. The flush brings a failed write to light before the application is
// started on the file.
bool seedDeck(const QString& data, int pages)
{
    QDir().mkpath(data);
    Pages deck;
    PageNames names;
    for (int p = 0; p < pages; ++p) {
        Page page;
        for (int i = 0; i < 9; ++i)
            page.append(Tile(QStringLiteral("Tile %1.%2").arg(p).arg(i), TileIcon::automatic(),
                             TileAction::openURL(QStringLiteral("https://example.org/%1/%2").arg(p).arg(i))));
        deck.append(page);
        names.append(std::nullopt);
    }
    QFile tiles(data + QStringLiteral("/tiles.json"));
    if (!tiles.open(QIODevice::WriteOnly))
        return false;
    tiles.write(DeckFormat::tilesFileData(deck, names));
    return tiles.flush();
}

// Milliseconds from the process start to the first drawing into its deck window.
std::optional<double> startOnce(Display* display, Damage& damage, int pages)
{
    QTemporaryDir home;
    if (!seedDeck(home.filePath(QStringLiteral("data/Pallavoro")), pages))
        return std::nullopt;
    const Window root = DefaultRootWindow(display);
    // Asks for the creation events of the root's direct children, which is how new top-level
    // windows are noticed. It has to precede the start of the process.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);  // drop what came before

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    // The path is relative to the bench's own folder: a bench in build/release/tests starts
    // build/release/pallavoro.
    app.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../pallavoro"), {});
    if (!app.waitForStarted(5000))
        return std::nullopt;
    const long pid = long(app.processId());

    std::vector<unsigned long> damages;
    std::set<Window> others;
    std::optional<double> painted;
    while (!painted && timer.elapsed() < 10000) {
        // XPending also sends the queued requests, among them the damage.create calls, when no
        // event is waiting. The poll then sleeps for at most 5 ms, so the 10 s limit is still
        // checked when the server is silent.
        if (!XPending(display)) {
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            poll(&fd, 1, 5);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
            // Watched from its making on, so that no drawing is missed.
            damages.push_back(damage.create(display, event.xcreatewindow.window, Damage::reportNonEmpty));
        } else if (event.type == damage.eventBase + Damage::notify) {
            const Window window = reinterpret_cast<DamageNotifyEvent*>(&event)->drawable;
            if (others.count(window))
                continue;
            XWindowAttributes attributes;
            // Three things must hold: the window belongs to the started process, is viewable, and
            // measures at least 100 by 100. Foreign windows go into others, which saves asking the
            // server about them again; the process's own windows that fail the other tests stay
            // out of it and are examined anew on a further report.
            if (windowPid(display, window) == pid && XGetWindowAttributes(display, window, &attributes)
                && attributes.map_state == IsViewable && attributes.width >= kDeckMinimumSide
                && attributes.height >= kDeckMinimumSide)
                painted = double(timer.nsecsElapsed()) / 1e6;
            else if (windowPid(display, window) != pid)
                others.insert(window);
        }
    }
    // The watches are removed while the application is still running, and the final XSync discards
    // what is left in the queue, so the next run does not start with this run's events.
    for (unsigned long made : damages)
        damage.destroy(display, made);
    XSelectInput(display, root, NoEventMask);
    XSync(display, True);
    app.terminate();
    if (!app.waitForFinished(5000)) {
        app.kill();
        app.waitForFinished(5000);
    }
    return painted;
}

QStringList startFigures()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return {QStringLiteral("skipped: needs the X11 desktop (QT_QPA_PLATFORM=xcb tests/desktop/session ...)")};
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {QStringLiteral("skipped: no X display")};
    Damage damage;
    if (!damage.load(display)) {
        XCloseDisplay(display);
        return {QStringLiteral("skipped: no damage extension")};
    }
    // The handler is global to the process and so also covers Qt's connection; the previous one is
    // put back before returning.
    XErrorHandler previous = XSetErrorHandler(ignoreErrors);
    QStringList lines;
    for (const int pages : {1, 100}) {
        std::vector<double> times;
        for (int run = 0; run < kRuns; ++run) {
            if (const auto ms = startOnce(display, damage, pages))
                times.push_back(*ms);
            QThread::msleep(300);
        }
        if (times.empty()) {
            lines.append(QStringLiteral("%1-page deck: no painted deck window seen").arg(pages));
            continue;
        }
        std::sort(times.begin(), times.end());
        lines.append(QStringLiteral("cold start of pallavoro to its first drawn deck window (X server), %1-page deck, %2 runs: "
                                    "median %3, worst %4 ms")
                         .arg(pages)
                         .arg(times.size())
                         .arg(bench::againstTarget(times[times.size() / 2], kTargetMs[pages == 1 ? 0 : 1]))
                         .arg(times.back(), 0, 'f', 1));
    }
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return lines;
}

const bench::Registrar registrar("startdesktop", startFigures);

}  // namespace

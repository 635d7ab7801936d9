// Other applications' windows through the window manager's EWMH properties and client messages.
//
// A watcher thread of the service's own keeps a cache of the managed windows over an Xlib
// connection of its own: every window is described once when it appears, and after that only the
// property that a notice names is read again. Listing windows and asking for the active one read
// that cache, so they cost no X traffic and never wait for a thread that talks to the server. On
// the main thread the cache moves on together with the notices, one turn of the event loop each.
// Frames are read and written over a second connection, used only by those calls.
#include "platform/WindowSystem.h"
#include "platform/linux/XConnection.h"
#include "platform/linux/XErrorTrap.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QScreen>
#include <QSet>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <functional>
#include <vector>

namespace platform {
namespace {

enum : long { sourcePager = 2, stateRemove = 0, gravityNorthWest = 1 };

struct Atoms {
    Atom clientList = None, clientListStacking = None, activeWindow = None, wmPid = None,
         wmName = None, utf8String = None, wmState = None, stateHidden = None,
         maximisedVert = None, maximisedHorz = None, moveResize = None, frameExtents = None,
         icccmState = None;

    explicit Atoms(Display* display)
    {
        const char* names[] = {"_NET_CLIENT_LIST",       "_NET_CLIENT_LIST_STACKING",
                               "_NET_ACTIVE_WINDOW",     "_NET_WM_PID",
                               "_NET_WM_NAME",           "UTF8_STRING",
                               "_NET_WM_STATE",          "_NET_WM_STATE_HIDDEN",
                               "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
                               "_NET_MOVERESIZE_WINDOW", "_NET_FRAME_EXTENTS",
                               "WM_STATE"};
        Atom atoms[std::size(names)];
        XInternAtoms(display, const_cast<char**>(names), int(std::size(names)), False, atoms);
        Atom* fields[] = {&clientList, &clientListStacking, &activeWindow, &wmPid, &wmName,
                          &utf8String, &wmState, &stateHidden, &maximisedVert, &maximisedHorz,
                          &moveResize, &frameExtents, &icccmState};
        for (size_t i = 0; i < std::size(fields); ++i)
            *fields[i] = atoms[i];
    }
};

// Reads a property of 32-bit items (windows, cardinals, atoms).
std::vector<unsigned long> longs(Display* display, Window window, Atom property)
{
    std::vector<unsigned long> values;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, AnyPropertyType, &type,
                           &format, &count, &after, &data)
            == Success
        && data && format == 32) {
        // Xlib hands 32-bit items back as longs.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return values;
}

std::vector<Window> windowList(Display* display, Window window, Atom property)
{
    const std::vector<unsigned long> values = longs(display, window, property);
    return {values.begin(), values.end()};
}

QByteArray bytes(Display* display, Window window, Atom property, Atom wantedType)
{
    QByteArray value;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, wantedType, &type,
                           &format, &count, &after, &data)
            == Success
        && data && format == 8)
        value = QByteArray(reinterpret_cast<const char*>(data), qsizetype(count));
    if (data)
        XFree(data);
    return value;
}

// The requests sent over a connection so far.
quint64 sentRequests(Display* display)
{
    return quint64(NextRequest(display)) - 1;
}

// What the watcher hands over after each batch of notices.
struct Snapshot {
    QList<WindowInfo> frontFirst;
    quint64 active = 0;
};

// Owns the watching connection; lives on the watcher thread.
class Watcher : public QObject {
public:
    enum Change { listChanged = 1, detailsChanged = 2, activeChanged = 4 };

    Watcher(Display* display, const Atoms& atoms, std::function<void(const Snapshot&, int)> publish)
        : display_(display), root_(DefaultRootWindow(display)), atoms_(atoms),
          publish_(std::move(publish)), trap_(display), hostName_(QSysInfo::machineHostName())
    {
    }
    ~Watcher() override { XCloseDisplay(display_); }

    void fill()
    {
        XSelectInput(display_, root_, PropertyChangeMask);
        readList();
        readStacking();
        readActive();
        requests.store(sentRequests(display_));
        // Whoever asked before this first look saw no windows.
        const Snapshot first = snapshot();
        activeNoted_ = activeIdentity(first);
        publish_(first, listChanged | detailsChanged | activeChanged);
    }

    // On the watcher thread.
    void start()
    {
        auto* notifier = new QSocketNotifier(ConnectionNumber(display_), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] { drain(); });
        drain();
    }

    void activate(Window window)
    {
        x11::sendToRoot(display_, window, atoms_.activeWindow, {sourcePager, CurrentTime, 0, 0, 0});
        XFlush(display_);
        requests.store(sentRequests(display_));
        if (XQLength(display_) > 0)
            drain();
    }

    std::atomic<quint64> requests{0};

private:
    struct Dirty {
        bool list = false, stacking = false, active = false;
        QSet<Window> pid, wmClass, state, title;
    };

    void drain()
    {
        // The reads below wait for replies, and Xlib queues the notices that come meanwhile where
        // the socket notifier cannot see them: they are taken in the next round.
        do
            drainOnce();
        while (XQLength(display_) > 0);
    }

    void drainOnce()
    {
        Dirty dirty;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != PropertyNotify)
                continue;
            const Window window = event.xproperty.window;
            const Atom atom = event.xproperty.atom;
            if (window == root_) {
                dirty.list = dirty.list || atom == atoms_.clientList;
                dirty.stacking = dirty.stacking || atom == atoms_.clientListStacking;
                dirty.active = dirty.active || atom == atoms_.activeWindow;
            } else if (known_.contains(window)) {
                if (atom == atoms_.wmPid || atom == XA_WM_CLIENT_MACHINE)
                    dirty.pid.insert(window);
                else if (atom == XA_WM_CLASS)
                    dirty.wmClass.insert(window);
                else if (atom == atoms_.wmState || atom == atoms_.icccmState)
                    dirty.state.insert(window);
                else if (atom == atoms_.wmName || atom == XA_WM_NAME)
                    dirty.title.insert(window);
            }
        }
        int changes = 0;
        if (dirty.list && readList())
            changes |= listChanged;
        for (Window window : std::as_const(dirty.pid)) {
            if (auto it = known_.find(window); it != known_.end()) {
                const WindowInfo before = *it;
                readProcess(window, *it);
                if (it->pid != before.pid || it->executable != before.executable)
                    changes |= detailsChanged;
            }
        }
        for (Window window : std::as_const(dirty.wmClass)) {
            if (auto it = known_.find(window); it != known_.end()) {
                const WindowInfo before = *it;
                readClass(window, *it);
                if (it->wmClass != before.wmClass || it->wmInstance != before.wmInstance)
                    changes |= detailsChanged;
            }
        }
        for (Window window : std::as_const(dirty.state)) {
            if (auto it = known_.find(window); it != known_.end()) {
                const bool before = it->minimised;
                readState(window, *it);
                if (it->minimised != before)
                    changes |= detailsChanged;
            }
        }
        for (Window window : std::as_const(dirty.title)) {
            if (auto it = known_.find(window); it != known_.end())
                readTitle(window, *it);
        }
        if (dirty.stacking || dirty.list)
            readStacking();
        if (dirty.active)
            readActive();
        const bool anything = dirty.list || dirty.stacking || dirty.active || !dirty.pid.isEmpty()
                              || !dirty.wmClass.isEmpty() || !dirty.state.isEmpty() || !dirty.title.isEmpty();
        requests.store(sentRequests(display_));
        if (!anything)
            return;
        const Snapshot now = snapshot();
        // The active window changes for its listeners also when the window manager named it
        // before it listed it: only then does it have a process and a class.
        const ActiveIdentity active = activeIdentity(now);
        if (!(active == activeNoted_)) {
            activeNoted_ = active;
            changes |= activeChanged;
        }
        publish_(now, changes);
    }

    struct ActiveIdentity {
        quint64 id = 0;
        qint64 pid = 0;
        QString executable, wmInstance, wmClass;
        bool operator==(const ActiveIdentity&) const = default;
    };

    ActiveIdentity activeIdentity(const Snapshot& state) const
    {
        ActiveIdentity identity;
        identity.id = state.active;
        if (auto it = known_.constFind(Window(state.active)); it != known_.constEnd())
            identity = {state.active, it->pid, it->executable, it->wmInstance, it->wmClass};
        return identity;
    }

    // Whether a window came or went.
    bool readList()
    {
        const std::vector<Window> list = windowList(display_, root_, atoms_.clientList);
        const QSet<Window> now(list.begin(), list.end());
        bool changed = false;
        for (auto it = known_.begin(); it != known_.end();) {
            if (now.contains(it.key())) {
                ++it;
                continue;
            }
            // It may live on unmanaged: its notices are no longer ours to read.
            XSelectInput(display_, it.key(), NoEventMask);
            it = known_.erase(it);
            changed = true;
        }
        for (Window window : list) {
            if (window == None || known_.contains(window))
                continue;
            // Notices first, then the reads: nothing that changes in between is missed.
            XSelectInput(display_, window, PropertyChangeMask);
            known_.insert(window, describe(window));
            changed = true;
        }
        clientOrder_ = list;
        return changed;
    }

    void readStacking()
    {
        stacking_ = windowList(display_, root_, atoms_.clientListStacking);
    }

    void readActive()
    {
        const std::vector<Window> active = windowList(display_, root_, atoms_.activeWindow);
        active_ = active.empty() ? 0 : quint64(active.front());
    }

    WindowInfo describe(Window window)
    {
        WindowInfo info;
        info.id = window;
        readProcess(window, info);
        readClass(window, info);
        readTitle(window, info);
        readState(window, info);
        return info;
    }

    void readProcess(Window window, WindowInfo& info)
    {
        info.pid = 0;
        info.executable.clear();
        const std::vector<unsigned long> pid = longs(display_, window, atoms_.wmPid);
        if (pid.empty() || !sameHost(window))
            return;
        info.pid = qint64(pid.front());
        QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(info.pid)).symLinkTarget();
        if (exe.endsWith(QLatin1String(" (deleted)")))
            exe.chop(10);
        info.executable = exe;
    }

    void readClass(Window window, WindowInfo& info)
    {
        info.wmInstance.clear();
        info.wmClass.clear();
        XClassHint hint{nullptr, nullptr};
        if (XGetClassHint(display_, window, &hint)) {
            info.wmInstance = QString::fromLocal8Bit(hint.res_name);
            info.wmClass = QString::fromLocal8Bit(hint.res_class);
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
    }

    void readTitle(Window window, WindowInfo& info)
    {
        info.title = QString::fromUtf8(bytes(display_, window, atoms_.wmName, atoms_.utf8String));
        if (info.title.isEmpty())
            info.title = QString::fromLocal8Bit(bytes(display_, window, XA_WM_NAME, XA_STRING));
    }

    void readState(Window window, WindowInfo& info)
    {
        info.minimised = false;
        const std::vector<unsigned long> states = longs(display_, window, atoms_.wmState);
        for (unsigned long state : states)
            info.minimised = info.minimised || Atom(state) == atoms_.stateHidden;
        if (!info.minimised) {
            const std::vector<unsigned long> icccm = longs(display_, window, atoms_.icccmState);
            info.minimised = !icccm.empty() && icccm.front() == IconicState;
        }
    }

    // A process id means something only on the machine that runs the client.
    bool sameHost(Window window)
    {
        XTextProperty text{};
        if (!XGetWMClientMachine(display_, window, &text) || !text.value)
            return true;
        const QString machine =
            QString::fromLocal8Bit(reinterpret_cast<const char*>(text.value), int(text.nitems));
        XFree(text.value);
        return machine.isEmpty() || machine == hostName_;
    }

    Snapshot snapshot() const
    {
        Snapshot result;
        result.active = active_;
        // Stacking order is bottom to top; windows it does not hold yet go behind.
        const std::vector<Window>& order = stacking_.empty() ? clientOrder_ : stacking_;
        QSet<Window> placed;
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            if (auto found = known_.constFind(*it); found != known_.constEnd() && !placed.contains(*it)) {
                result.frontFirst.append(*found);
                placed.insert(*it);
            }
        }
        for (auto it = clientOrder_.rbegin(); it != clientOrder_.rend(); ++it) {
            if (auto found = known_.constFind(*it); found != known_.constEnd() && !placed.contains(*it)) {
                result.frontFirst.append(*found);
                placed.insert(*it);
            }
        }
        return result;
    }

    Display* display_;
    Window root_;
    Atoms atoms_;
    std::function<void(const Snapshot&, int)> publish_;
    // Windows vanish between a notice and the reads it asks for: every error of this
    // connection is expected, for as long as it lives.
    x11::ErrorTrap trap_;
    QString hostName_;
    QHash<Window, WindowInfo> known_;
    std::vector<Window> clientOrder_;
    std::vector<Window> stacking_;
    quint64 active_ = 0;
    ActiveIdentity activeNoted_;  // as its listeners last heard of it
};

class LinuxWindowSystem final : public WindowSystem {
public:
    // Both connections or neither.
    LinuxWindowSystem(Display* watching, Display* commands) : display_(commands)
    {
        if (!watching || !commands) {
            if (watching)
                XCloseDisplay(watching);
            if (commands)
                XCloseDisplay(commands);
            display_ = nullptr;
            return;
        }
        root_ = DefaultRootWindow(display_);
        atoms_ = std::make_unique<Atoms>(display_);
        // The notices are delivered from the watcher thread; the receivers live on the main one.
        QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() != app->thread())
            moveToThread(app->thread());
        watcher_ = new Watcher(watching, *atoms_, [this](const Snapshot& snapshot, int changes) {
            {
                QMutexLocker lock(&stateMutex_);
                state_ = snapshot;
            }
            // The main thread sees each change together with its notice: a handler reads the
            // windows as the notice found them, not as a later one left them.
            QMetaObject::invokeMethod(this, [this, snapshot, changes] {
                mainState_ = snapshot;
                if (changes & Watcher::listChanged)
                    emit windowListChanged();
                if (changes & Watcher::detailsChanged)
                    emit windowDetailsChanged();
                if (changes & Watcher::activeChanged)
                    emit activeWindowChanged();
            }, Qt::QueuedConnection);
        });
        thread_.setObjectName(QStringLiteral("window watcher"));
        watcher_->moveToThread(&thread_);
        thread_.start();
        // The first look (a few requests per window) is the watcher's too: the thread that made
        // the service goes on at once.
        QMetaObject::invokeMethod(watcher_, [this] {
            watcher_->fill();
            watcher_->start();
        }, Qt::QueuedConnection);
    }

    ~LinuxWindowSystem() override
    {
        if (!display_)
            return;
        QMetaObject::invokeMethod(watcher_, [this] { delete watcher_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
        XCloseDisplay(display_);
    }

    bool isAvailable() override { return display_ != nullptr; }
    // X11 lets any client manage other clients' windows.
    bool isAccessTrusted() override { return true; }
    void requestAccess() override {}

    QList<WindowInfo> windows() override
    {
        if (onMainThread())
            return mainState_.frontFirst;
        QMutexLocker lock(&stateMutex_);
        return state_.frontFirst;
    }

    std::optional<WindowInfo> activeWindow() override
    {
        if (onMainThread())
            return activeIn(mainState_);
        QMutexLocker lock(&stateMutex_);
        return activeIn(state_);
    }

    void unminimise(quint64 window) override { activate(window); }
    void raise(quint64 window) override { activate(window); }

    quint64 requestCount() override
    {
        if (!display_)
            return 0;
        return watcher_->requests.load() + commandRequests_.load();
    }

    std::optional<QRect> frameGeometry(quint64 window) override
    {
        if (!display_ || !window)
            return std::nullopt;
        QMutexLocker lock(&commandMutex_);
        const Guard guard(this);
        Window rootReturn = None, child = None;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        if (!XGetGeometry(display_, Window(window), &rootReturn, &x, &y, &width, &height, &border, &depth)
            || !XTranslateCoordinates(display_, Window(window), root_, 0, 0, &x, &y, &child) || guard.failed())
            return std::nullopt;
        const Extents e = extents(Window(window));
        return toLogical(QRect(x - e.left, y - e.top, int(width) + e.left + e.right,
                               int(height) + e.top + e.bottom));
    }

    void setFrameGeometry(quint64 window, const QRect& logicalFrame) override
    {
        if (!display_ || !window)
            return;
        const QRect frame = toNative(logicalFrame);
        QMutexLocker lock(&commandMutex_);
        const Guard guard(this);
        if (isMaximised(Window(window))) {
            x11::sendToRoot(display_, Window(window), atoms_->wmState,
                       {stateRemove, long(atoms_->maximisedVert), long(atoms_->maximisedHorz), sourcePager, 0});
            // The frame extents change with the state: wait (briefly) for the window manager.
            for (int i = 0; i < 50 && isMaximised(Window(window)); ++i) {
                XSync(display_, False);
                QThread::msleep(10);
            }
        }
        const Extents e = extents(Window(window));
        const long flags = gravityNorthWest | (0xFL << 8) | (sourcePager << 12);
        x11::sendToRoot(display_, Window(window), atoms_->moveResize,
                   {flags, frame.x(), frame.y(), qMax(1, frame.width() - e.left - e.right),
                    qMax(1, frame.height() - e.top - e.bottom)});
    }

private:
    struct Extents {
        int left = 0, right = 0, top = 0, bottom = 0;
    };

    // Swallows the errors of the frame requests (windows vanish between two requests) and
    // counts what they sent. Hold the command mutex.
    class Guard {
    public:
        explicit Guard(LinuxWindowSystem* owner) : owner_(owner), trap_(owner->display_) {}
        ~Guard()
        {
            XSync(owner_->display_, False);
            owner_->commandRequests_.store(sentRequests(owner_->display_));
        }
        // Whether a request failed so far (waits for the server's answers).
        bool failed() const
        {
            XSync(owner_->display_, False);
            return trap_.count() > 0;
        }

    private:
        LinuxWindowSystem* owner_;
        x11::ErrorTrap trap_;
    };

    bool onMainThread() const { return QThread::currentThread() == thread(); }

    static std::optional<WindowInfo> activeIn(const Snapshot& state)
    {
        if (!state.active)
            return std::nullopt;
        for (const WindowInfo& window : state.frontFirst) {
            if (window.id == state.active)
                return window;
        }
        // Active but not managed (a desktop or panel window): what the server says of it is
        // not cached; its id is all there is.
        WindowInfo window;
        window.id = state.active;
        return window;
    }

    void activate(quint64 window)
    {
        if (!display_ || !window)
            return;
        QMetaObject::invokeMethod(watcher_, [this, window] { watcher_->activate(Window(window)); },
                                  Qt::QueuedConnection);
    }

    bool isMaximised(Window window)
    {
        const std::vector<unsigned long> states = longs(display_, window, atoms_->wmState);
        for (unsigned long state : states) {
            if (Atom(state) == atoms_->maximisedVert || Atom(state) == atoms_->maximisedHorz)
                return true;
        }
        return false;
    }

    Extents extents(Window window)
    {
        const std::vector<unsigned long> values = longs(display_, window, atoms_->frameExtents);
        if (values.size() < 4)
            return {};
        return {int(values[0]), int(values[1]), int(values[2]), int(values[3])};
    }

    // X11 counts device pixels; Qt's global coordinates keep each screen's origin and divide the
    // rest by the screen's pixel ratio.
    static QRect toLogical(const QRect& native)
    {
        const QScreen* screen = screenAtNative(native.center());
        if (!screen || screen->devicePixelRatio() == 1.0)
            return native;
        const qreal ratio = screen->devicePixelRatio();
        const QPoint origin = screen->geometry().topLeft();
        const QPointF topLeft = origin + QPointF(native.topLeft() - origin) / ratio;
        return QRectF(topLeft, QSizeF(native.size()) / ratio).toRect();
    }

    static QRect toNative(const QRect& logical)
    {
        const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::screenAt(logical.center()) : nullptr;
        if (!screen || screen->devicePixelRatio() == 1.0)
            return logical;
        const qreal ratio = screen->devicePixelRatio();
        const QPoint origin = screen->geometry().topLeft();
        const QPointF topLeft = origin + QPointF(logical.topLeft() - origin) * ratio;
        return QRectF(topLeft, QSizeF(logical.size()) * ratio).toRect();
    }

    static const QScreen* screenAtNative(const QPoint& point)
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return nullptr;
        const QList<QScreen*> screens = QGuiApplication::screens();
        for (const QScreen* screen : screens) {
            const QRect logical = screen->geometry();
            const QRect native(logical.topLeft(), logical.size() * screen->devicePixelRatio());
            if (native.contains(point))
                return screen;
        }
        return nullptr;
    }

    // The frame calls' connection.
    Display* display_ = nullptr;
    Window root_ = None;
    std::unique_ptr<Atoms> atoms_;
    QMutex commandMutex_;
    std::atomic<quint64> commandRequests_{0};

    Watcher* watcher_ = nullptr;
    QThread thread_;
    QMutex stateMutex_;  // held only to copy the snapshot in or out
    Snapshot state_;      // the latest, for other threads
    Snapshot mainState_;  // as of the last notice delivered, for the main thread
};

}  // namespace

std::unique_ptr<WindowSystem> WindowSystem::createDefault()
{
    // Only a Qt application on X11 has a window system to speak to; the offscreen platform
    // (and a plain core application) has none.
    Display* watching = nullptr;
    Display* commands = nullptr;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::platformName() == QLatin1String("xcb")) {
        watching = XOpenDisplay(nullptr);
        commands = XOpenDisplay(nullptr);
    }
    return std::make_unique<LinuxWindowSystem>(watching, commands);
}

bool WindowSystem::displayReachable()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}

}  // namespace platform

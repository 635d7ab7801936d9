// Other applications' windows through the window manager's EWMH properties and client messages.
// The service keeps an Xlib connection of its own so that it can be used from any thread
// (every use holds the mutex) without sharing Qt's connection.
#include "platform/WindowSystem.h"
#include "platform/linux/XErrorTrap.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QScreen>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>
#include <vector>

namespace platform {
namespace {

// Swallows the errors of our own requests (windows vanish between two requests).
class ErrorGuard {
public:
    // `done` runs after the last answers have come in.
    ErrorGuard(Display* display, std::function<void()> done)
        : display_(display), done_(std::move(done)), trap_(display)
    {
    }
    ~ErrorGuard()
    {
        XSync(display_, False);
        done_();
    }
    // Whether a request failed so far (waits for the server's answers).
    bool failed()
    {
        XSync(display_, False);
        return trap_.count() > 0;
    }

private:
    Display* display_;
    std::function<void()> done_;
    x11::ErrorTrap trap_;
};

enum : long { sourcePager = 2, stateRemove = 0, gravityNorthWest = 1 };

class LinuxWindowSystem final : public WindowSystem {
public:
    explicit LinuxWindowSystem(Display* display) : display_(display)
    {
        if (!display_)
            return;
        root_ = DefaultRootWindow(display_);
        const char* names[] = {"_NET_CLIENT_LIST",       "_NET_CLIENT_LIST_STACKING",
                               "_NET_ACTIVE_WINDOW",     "_NET_WM_PID",
                               "_NET_WM_NAME",           "UTF8_STRING",
                               "_NET_WM_STATE",          "_NET_WM_STATE_HIDDEN",
                               "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
                               "_NET_MOVERESIZE_WINDOW", "_NET_FRAME_EXTENTS",
                               "WM_STATE"};
        Atom atoms[std::size(names)];
        XInternAtoms(display_, const_cast<char**>(names), int(std::size(names)), False, atoms);
        clientList_ = atoms[0];
        clientListStacking_ = atoms[1];
        activeWindow_ = atoms[2];
        wmPid_ = atoms[3];
        wmName_ = atoms[4];
        utf8String_ = atoms[5];
        wmState_ = atoms[6];
        stateHidden_ = atoms[7];
        maximisedVert_ = atoms[8];
        maximisedHorz_ = atoms[9];
        moveResize_ = atoms[10];
        frameExtents_ = atoms[11];
        icccmState_ = atoms[12];
        hostName_ = QSysInfo::machineHostName();

        XSelectInput(display_, root_, PropertyChangeMask);
        XFlush(display_);
        // The notifier must live on the main thread; the first use may come from a worker.
        QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() != app->thread())
            moveToThread(app->thread());
        QMetaObject::invokeMethod(this, [this] { watch(); }, Qt::QueuedConnection);
    }

    ~LinuxWindowSystem() override
    {
        if (display_)
            XCloseDisplay(display_);
    }

    bool isAvailable() override { return display_ != nullptr; }
    // X11 lets any client manage other clients' windows.
    bool isAccessTrusted() override { return true; }
    void requestAccess() override {}

    QList<WindowInfo> windows() override
    {
        QList<WindowInfo> result;
        if (!display_)
            return result;
        QMutexLocker lock(&mutex_);
        ErrorGuard guard(display_, [this] { afterUse(); });
        std::vector<Window> list = windowList(root_, clientListStacking_);
        if (list.empty())
            list = windowList(root_, clientList_);
        // Stacking order is bottom to top.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            result.append(describe(*it));
        return result;
    }

    std::optional<WindowInfo> activeWindow() override
    {
        if (!display_)
            return std::nullopt;
        QMutexLocker lock(&mutex_);
        ErrorGuard guard(display_, [this] { afterUse(); });
        const std::vector<Window> active = windowList(root_, activeWindow_);
        std::optional<WindowInfo> result;
        if (!active.empty() && active.front() != None)
            result = describe(active.front());
        return result;
    }

    void unminimise(quint64 window) override { activate(window); }
    void raise(quint64 window) override { activate(window); }

    std::optional<QRect> frameGeometry(quint64 window) override
    {
        if (!display_ || !window)
            return std::nullopt;
        QMutexLocker lock(&mutex_);
        ErrorGuard guard(display_, [this] { afterUse(); });
        std::optional<QRect> result;
        Window rootReturn = None, child = None;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        if (XGetGeometry(display_, Window(window), &rootReturn, &x, &y, &width, &height, &border,
                         &depth)
            && XTranslateCoordinates(display_, Window(window), root_, 0, 0, &x, &y, &child)
            && !guard.failed()) {
            const Extents e = extents(Window(window));
            result = toLogical(QRect(x - e.left, y - e.top, int(width) + e.left + e.right,
                                     int(height) + e.top + e.bottom));
        }
        return result;
    }

    void setFrameGeometry(quint64 window, const QRect& logicalFrame) override
    {
        if (!display_ || !window)
            return;
        const QRect frame = toNative(logicalFrame);
        QMutexLocker lock(&mutex_);
        ErrorGuard guard(display_, [this] { afterUse(); });
        if (isMaximised(Window(window))) {
            sendToRoot(Window(window), wmState_,
                       {stateRemove, long(maximisedVert_), long(maximisedHorz_), sourcePager, 0});
            // The frame extents change with the state: wait (briefly) for the window manager.
            for (int i = 0; i < 50 && isMaximised(Window(window)); ++i) {
                XSync(display_, False);
                QThread::msleep(10);
            }
        }
        const Extents e = extents(Window(window));
        const long flags = gravityNorthWest | (0xFL << 8) | (sourcePager << 12);
        sendToRoot(Window(window), moveResize_,
                   {flags, frame.x(), frame.y(), qMax(1, frame.width() - e.left - e.right),
                    qMax(1, frame.height() - e.top - e.bottom)});
    }

private:
    struct Extents {
        int left = 0, right = 0, top = 0, bottom = 0;
    };

    // Reads a property of 32-bit items (windows, cardinals, atoms). Call with the mutex held.
    std::vector<unsigned long> longs(Window window, Atom property)
    {
        std::vector<unsigned long> values;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, window, property, 0, 1 << 16, False, AnyPropertyType, &type,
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

    std::vector<Window> windowList(Window window, Atom property)
    {
        const std::vector<unsigned long> values = longs(window, property);
        return {values.begin(), values.end()};
    }

    QByteArray bytes(Window window, Atom property, Atom wantedType)
    {
        QByteArray value;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, window, property, 0, 1 << 16, False, wantedType, &type,
                               &format, &count, &after, &data)
                == Success
            && data && format == 8)
            value = QByteArray(reinterpret_cast<const char*>(data), qsizetype(count));
        if (data)
            XFree(data);
        return value;
    }

    WindowInfo describe(Window window)
    {
        WindowInfo info;
        info.id = window;
        const std::vector<unsigned long> pid = longs(window, wmPid_);
        if (!pid.empty() && sameHost(window)) {
            info.pid = qint64(pid.front());
            QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(info.pid)).symLinkTarget();
            if (exe.endsWith(QLatin1String(" (deleted)")))
                exe.chop(10);
            info.executable = exe;
        }
        XClassHint hint{nullptr, nullptr};
        if (XGetClassHint(display_, window, &hint)) {
            info.wmInstance = QString::fromLocal8Bit(hint.res_name);
            info.wmClass = QString::fromLocal8Bit(hint.res_class);
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        info.title = QString::fromUtf8(bytes(window, wmName_, utf8String_));
        if (info.title.isEmpty())
            info.title = QString::fromLocal8Bit(bytes(window, XA_WM_NAME, XA_STRING));
        const std::vector<unsigned long> states = longs(window, wmState_);
        for (unsigned long state : states)
            info.minimised = info.minimised || Atom(state) == stateHidden_;
        if (!info.minimised) {
            const std::vector<unsigned long> icccm = longs(window, icccmState_);
            info.minimised = !icccm.empty() && icccm.front() == IconicState;
        }
        return info;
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

    bool isMaximised(Window window)
    {
        const std::vector<unsigned long> states = longs(window, wmState_);
        for (unsigned long state : states) {
            if (Atom(state) == maximisedVert_ || Atom(state) == maximisedHorz_)
                return true;
        }
        return false;
    }

    Extents extents(Window window)
    {
        const std::vector<unsigned long> values = longs(window, frameExtents_);
        if (values.size() < 4)
            return {};
        return {int(values[0]), int(values[1]), int(values[2]), int(values[3])};
    }

    void sendToRoot(Window window, Atom type, std::initializer_list<long> data)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        int i = 0;
        for (long value : data)
            event.xclient.data.l[i++] = value;
        XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    }

    void activate(quint64 window)
    {
        if (!display_ || !window)
            return;
        QMutexLocker lock(&mutex_);
        ErrorGuard guard(display_, [this] { afterUse(); });
        sendToRoot(Window(window), activeWindow_, {sourcePager, CurrentTime, 0, 0, 0});
    }

    // Requests of other threads may have pulled our root events into Xlib's queue, where the
    // socket notifier cannot see them.
    void afterUse()
    {
        if (XEventsQueued(display_, QueuedAlready) > 0)
            QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
    }

    void watch()
    {
        notifier_ = new QSocketNotifier(ConnectionNumber(display_), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
        drain();
    }

    void drain()
    {
        bool changed = false;
        bool listChanged = false;
        {
            QMutexLocker lock(&mutex_);
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == PropertyNotify && event.xproperty.atom == activeWindow_)
                    changed = true;
                if (event.type == PropertyNotify && event.xproperty.atom == clientList_)
                    listChanged = true;
            }
        }
        if (changed)
            emit activeWindowChanged();
        if (listChanged)
            emit windowListChanged();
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

    Display* display_ = nullptr;
    Window root_ = None;
    QMutex mutex_;
    QSocketNotifier* notifier_ = nullptr;
    QString hostName_;
    Atom clientList_ = None, clientListStacking_ = None, activeWindow_ = None, wmPid_ = None,
         wmName_ = None, utf8String_ = None, wmState_ = None, stateHidden_ = None,
         maximisedVert_ = None, maximisedHorz_ = None, moveResize_ = None, frameExtents_ = None,
         icccmState_ = None;
};

}  // namespace

std::unique_ptr<WindowSystem> WindowSystem::createDefault()
{
    // Only a Qt application on X11 has a window system to speak to; the offscreen platform
    // (and a plain core application) has none.
    Display* display = nullptr;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::platformName() == QLatin1String("xcb"))
        display = XOpenDisplay(nullptr);
    return std::make_unique<LinuxWindowSystem>(display);
}

}  // namespace platform

/*
 * Owns one X connection and pumps its events from Qt's event loop into a callback. A socket
 * notifier starts the reading, but Xlib can also pull events into its own queue while it waits for
 * the server, so checked has readEventsSoon queue a read for those. The display may be used only
 * while the XConnection lives, since the destructor closes it.
 */
#include "platform/linux/XConnection.h"
#include "platform/linux/XErrorTrap.h"

#include <QSocketNotifier>
#include <X11/Xlib.h>

namespace platform::x11 {

void sendToRoot(Display* display, unsigned long window, unsigned long type, std::initializer_list<long> data)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    int i = 0;
    for (long value : data) {
        if (i == 5)
            break;
        event.xclient.data.l[i++] = value;
    }
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}
std::unique_ptr<XConnection> XConnection::open(std::function<void(XEvent&)> onEvent)
{
    const QByteArray name = qgetenv("DISPLAY");
    if (name.isEmpty())
        return nullptr;
    Display* display = XOpenDisplay(name.constData());
    if (!display)
        return nullptr;
    return std::unique_ptr<XConnection>(new XConnection(display, std::move(onEvent)));
}

XConnection::XConnection(Display* display, std::function<void(XEvent&)> onEvent)
    : display_(display), root_(DefaultRootWindow(display)), onEvent_(std::move(onEvent))
{
    notifier_ = new QSocketNotifier(ConnectionNumber(display_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &XConnection::readEvents);
}

XConnection::~XConnection()
{
    // The notifier watches the connection's socket, so it has to go before XCloseDisplay closes
    // that socket.
    delete notifier_;
    XCloseDisplay(display_);
}

int XConnection::checked(const std::function<void()>& requests)
{
    // Errors of requests made earlier come in here, before the trap exists, so they are not
    // counted against `requests`.
    XSync(display_, False);
    int error = 0;
    {
        const ErrorTrap trap(display_);
        requests();
        XSync(display_, False);
        error = trap.firstError();
    }
    // XSync may have queued events without the socket becoming readable again.
    readEventsSoon();
    return error;
}

void XConnection::readEventsSoon()
{
    if (readPending_ || XQLength(display_) == 0)
        return;
    readPending_ = true;
    QMetaObject::invokeMethod(this, [this] { readEvents(); }, Qt::QueuedConnection);
}

void XConnection::readEvents()
{
    // Cleared before the callbacks run, so that a callback which uses checked can queue another
    // read.
    readPending_ = false;
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        onEvent_(event);
    }
}

}  // namespace platform::x11

/*
 * Reports left and right mouse presses that land outside the application's own top-level windows.
 * Switching the watch on opens an X connection if none has been tried yet and selects raw button
 * presses on the root window. Events from that connection arrive in handle(), which decodes the
 * button, checks the windows under the pointer and emits the signal.
 */
#include "platform/OutsidePresses.h"
#include "platform/linux/XConnection.h"

#include <QGuiApplication>
#include <QSet>
#include <QWindow>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace platform {
namespace {

// Raw button events of the X input extension on the root window tell every press, whoever
// gets it; the window under the pointer tells whether it went to one of ours.
class LinuxOutsidePresses final : public OutsidePresses {
public:
    // Switching off before anything was selected succeeds without opening a connection.
    bool watch(bool on) override
    {
        if (!on) {
            if (selected_)
                select(false);
            return true;
        }
        if (!connect())
            return false;
        return select(true);
    }

    void prepare() override { connect(); }

private:
    // One attempt for the object's lifetime: a failure leaves x_ null, and later calls return
    // false without trying again.
    bool connect()
    {
        if (!tried_) {
            tried_ = true;
            x_ = x11::XConnection::open([this](XEvent& event) { handle(event); });
            // 2.0 is the extension version announced to the server, which has to happen before
            // events are selected.
            int event = 0, error = 0, major = 2, minor = 0;
            if (x_ && (!XQueryExtension(x_->display(), "XInputExtension", &opcode_, &event, &error)
                       || XIQueryVersion(x_->display(), &major, &minor) != Success))
                x_.reset();
        }
        return x_ != nullptr;
    }

    // An empty mask cancels the selection, so both directions share one request.
    bool select(bool on)
    {
        if (!x_)
            return false;
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        if (on)
            XISetMask(bits, XI_RawButtonPress);
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
        const int error = x_->checked([&] { XISelectEvents(x_->display(), x_->root(), &mask, 1); });
        selected_ = on && error == 0;
        return error == 0;
    }

    // Whether the innermost window under the pointer is, or lies inside, one of ours.
    bool pointerOverOwnWindow()
    {
        QSet<unsigned long> own;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            // Calling winId() on a window without a platform handle would create one.
            if (window->handle())
                own.insert(window->winId());
        }
        Display* d = x_->display();
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        Window current = x_->root();
        QList<Window> path;
        // Goes down one level per round until no child holds the pointer. The whole path is kept
        // because a window manager's frame may lie between the root and our window.
        while (XQueryPointer(d, current, &root, &child, &rx, &ry, &wx, &wy, &mask) && child != None) {
            path.append(child);
            current = child;
        }
        for (Window w : path) {
            if (own.contains(w))
                return true;
        }
        return false;
    }

    void handle(XEvent& event)
    {
        if (event.type != GenericEvent || event.xcookie.extension != opcode_)
            return;
        if (!XGetEventData(x_->display(), &event.xcookie))
            return;
        int button = -1;
        if (event.xcookie.evtype == XI_RawButtonPress) {
            const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
            // X numbers the left button 1 and the right 3.
            if (raw->detail == 1)
                button = 0;
            else if (raw->detail == 3)
                button = 1;
        }
        XFreeEventData(x_->display(), &event.xcookie);
        // Events still queued when the watch was switched off are dropped by selected_.
        if (button >= 0 && selected_ && !pointerOverOwnWindow())
            emit pressed(button);
    }

    bool tried_ = false;
    std::unique_ptr<x11::XConnection> x_;
    int opcode_ = 0;
    bool selected_ = false;
};

}  // namespace

std::unique_ptr<OutsidePresses> OutsidePresses::createDefault()
{
    return std::make_unique<LinuxOutsidePresses>();
}

}  // namespace platform

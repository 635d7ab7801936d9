/*
 * Keeps windows above or below others, makes them sticky or full screen, activates them and tells
 * whether a compositing manager runs, all over one X connection of its own. Each request first
 * asks isManaged() and then either sends a client message to the root window or edits the window's
 * property with merge(); activation knows only the message. The compositor's presence is cached
 * and moves with XFixes notices that reach onEvent() through the connection's callback. Without a
 * connection the setters do nothing and the queries answer false.
 */
#include "platform/WindowLevels.h"
#include "platform/linux/XConnection.h"

#include <QList>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace platform {
namespace {

// These numbers go into the client messages as they are, so they have to stay those of the EWMH
// protocol.
enum : long { stateRemove = 0, stateAdd = 1, sourceApplication = 1, sourceUser = 2 };

// Window states through the window manager (EWMH): a managed window is asked with client
// messages; one not managed yet gets the property itself, which the manager reads when it
// takes the window on (and which Qt merges with its own hints when it maps the window).
class LinuxWindowLevels final : public WindowLevels {
public:
    LinuxWindowLevels() : x_(x11::XConnection::open([this](XEvent& event) { onEvent(event); }))
    {
        if (!x_)
            return;
        // The order has to match the indexes read below: a new name goes at the end, with its own
        // assignment.
        const char* names[] = {"_NET_WM_STATE",          "_NET_WM_STATE_ABOVE",
                               "_NET_WM_STATE_BELOW",    "_NET_WM_STATE_STICKY",
                               "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                               "WM_STATE",               "_NET_WM_DESKTOP",
                               "_NET_WM_STATE_FULLSCREEN", "_NET_ACTIVE_WINDOW",
                               "_PALLAVORO_SERVER_TIME"};
        Atom atoms[std::size(names)];
        XInternAtoms(x_->display(), const_cast<char**>(names), int(std::size(names)), False, atoms);
        wmState_ = atoms[0];
        above_ = atoms[1];
        below_ = atoms[2];
        sticky_ = atoms[3];
        skipTaskbar_ = atoms[4];
        skipPager_ = atoms[5];
        icccmState_ = atoms[6];
        desktop_ = atoms[7];
        fullScreen_ = atoms[8];
        activeWindow_ = atoms[9];
        timeProbe_ = atoms[10];
        // The compositing manager's selection is named per screen: screen 0 gives _NET_WM_CM_S0.
        // The buffer holds the prefix and any int.
        char name[32];
        std::snprintf(name, sizeof name, "_NET_WM_CM_S%d", DefaultScreen(x_->display()));
        compositorSelection_ = XInternAtom(x_->display(), name, False);
        // Comes last because it needs the selection's atom.
        watchCompositor();
    }

    void setDeskAccessory(quint64 window, Level level) override
    {
        if (!x_ || !window)
            return;
        x_->checked([&] {
            const Window w = Window(window);
            if (isManaged(w)) {
                // One message carries at most two states, so the three take two messages.
                send(w, stateAdd, sticky_, skipTaskbar_);
                send(w, stateAdd, skipPager_, 0);
                // On every desktop, also under managers that keep the desktop apart from STICKY.
                sendDesktop(w);
            } else {
                merge(w, {sticky_, skipTaskbar_, skipPager_}, {});
                // All 32 bits set means every desktop. Xlib takes items of format 32 as longs,
                // hence the type.
                const long all = 0xFFFFFFFF;
                XChangeProperty(x_->display(), w, desktop_, XA_CARDINAL, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&all), 1);
            }
        });
        setLevel(window, level);
    }

    // Above and below exclude each other, so setting one takes the other away; any level but
    // floating means below.
    void setLevel(quint64 window, Level level) override
    {
        if (!x_ || !window)
            return;
        const Atom on = level == Level::floating ? above_ : below_;
        const Atom off = level == Level::floating ? below_ : above_;
        x_->checked([&] {
            const Window w = Window(window);
            if (isManaged(w)) {
                send(w, stateRemove, off, 0);
                send(w, stateAdd, on, 0);
            } else {
                merge(w, {on}, {off});
            }
        });
    }

    void setFullScreen(quint64 window) override
    {
        if (!x_ || !window)
            return;
        x_->checked([&] {
            const Window w = Window(window);
            if (isManaged(w))
                send(w, stateAdd, fullScreen_, 0);
            else
                merge(w, {fullScreen_}, {});
        });
    }

    // True means that the request was sent, not that the window manager followed it. A window not
    // managed yet gets false, as there is no property that could hold the request for later.
    bool activate(quint64 window) override
    {
        if (!x_ || !window)
            return false;
        bool sent = false;
        x_->checked([&] {
            const Window w = Window(window);
            if (!isManaged(w))
                return;
            // The request stands for the user's own action (a hot key, a menu command): source
            // "user" with the server's time now, so that focus-stealing prevention, which
            // compares it with the focused window's last input, lets it through.
            x11::sendToRoot(x_->display(), w, activeWindow_, {sourceUser, long(serverTime()), 0});
            sent = true;
        });
        return sent;
    }

    bool hasCompositor() override
    {
        if (!x_)
            return false;
        // While notices are watched the cached answer costs no request; without XFixes each call
        // asks the server.
        if (watching_)
            return compositor_;
        return XGetSelectionOwner(x_->display(), compositorSelection_) != None;
    }

private:
    // The server tells us when the compositing manager's selection changes hands, or its owner
    // goes away; the owner is asked for again only then.
    void watchCompositor()
    {
        int errorBase = 0;
        int major = 1, minor = 0;
        // Selection notices need XFixes 1 or later, and the protocol wants the version negotiated
        // before other XFixes requests. Leaving here keeps watching_ false, so that
        // hasCompositor() asks directly.
        if (!XFixesQueryExtension(x_->display(), &fixesEventBase_, &errorBase)
            || !XFixesQueryVersion(x_->display(), &major, &minor) || major < 1)
            return;
        x_->checked([&] {
            XFixesSelectSelectionInput(x_->display(), x_->root(), compositorSelection_,
                                       XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask
                                           | XFixesSelectionClientCloseNotifyMask);
        });
        // Asked only after the notices were selected: a change between the two steps still arrives
        // as an event.
        compositor_ = XGetSelectionOwner(x_->display(), compositorSelection_) != None;
        watching_ = true;
    }

    void onEvent(XEvent& event)
    {
        // The server assigns extension event numbers at run time, so the type is compared relative
        // to the base from the query.
        if (!watching_ || event.type != fixesEventBase_ + XFixesSelectionNotify)
            return;
        const auto& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
        if (notice.selection != compositorSelection_)
            return;
        // The present owner counts, not the one in the notice, which may be outdated by now. A
        // handover that leaves some owner in place changes nothing and emits nothing.
        const bool present = XGetSelectionOwner(x_->display(), compositorSelection_) != None;
        if (present == compositor_)
            return;
        compositor_ = present;
        emit compositorChanged(present);
    }

    // The server's clock: the time stamp of a property change on a window of our own.
    Time serverTime()
    {
        Display* d = x_->display();
        // The probe window is made at the first call and then reused; it is input-only and not
        // mapped, so it never shows.
        if (!probe_) {
            XSetWindowAttributes attributes{};
            attributes.event_mask = PropertyChangeMask;
            probe_ = XCreateWindow(d, x_->root(), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                   CWEventMask, &attributes);
        }
        // Appending nothing leaves the property as it is but still raises a PropertyNotify with
        // the server's time.
        XChangeProperty(d, probe_, timeProbe_, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent event{};
        // Blocks until the probe's notice arrives and leaves other windows' events in the queue.
        XWindowEvent(d, probe_, PropertyChangeMask, &event);
        return event.xproperty.time;
    }

    // The window manager puts WM_STATE on the windows it manages. If the property is missing the
    // call still succeeds, with type None, so the type and count are tested too.
    bool isManaged(Window w)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(x_->display(), w, icccmState_, 0, 2, False,
                                              icccmState_, &type, &format, &count, &after, &data);
        if (data)
            XFree(data);
        return status == Success && type == icccmState_ && count > 0;
    }

    // Pass 0 as second when only one state changes.
    void send(Window w, long action, Atom first, Atom second)
    {
        x11::sendToRoot(x_->display(), w, wmState_, {action, long(first), long(second), sourceApplication});
    }

    void sendDesktop(Window w)
    {
        x11::sendToRoot(x_->display(), w, desktop_, {0xFFFFFFFF, sourceApplication});
    }

    // Edits the state list and keeps the entries it isn't asked about: BELOW and STICKY, with
    // ABOVE to add and BELOW to remove, become STICKY and ABOVE.
    void merge(Window w, const QList<Atom>& add, const QList<Atom>& remove)
    {
        QList<Atom> states;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x_->display(), w, wmState_, 0, 64, False, XA_ATOM, &type, &format,
                               &count, &after, &data) == Success
            && type == XA_ATOM && format == 32) {
            // Xlib returns 32-bit items as longs, the size of an Atom, so the data can be read as
            // an Atom array.
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count; ++i)
                states.append(atoms[i]);
        }
        if (data)
            XFree(data);
        // Removal goes first, so an atom in both lists ends up set.
        for (Atom atom : remove)
            states.removeAll(atom);
        for (Atom atom : add) {
            if (!states.contains(atom))
                states.append(atom);
        }
        XChangeProperty(x_->display(), w, wmState_, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(states.constData()),
                        int(states.size()));
    }

    // Null if no connection could be opened; the public methods test it before any X call.
    std::unique_ptr<x11::XConnection> x_;
    Atom wmState_ = None, above_ = None, below_ = None, sticky_ = None, skipTaskbar_ = None,
         skipPager_ = None, icccmState_ = None, desktop_ = None, compositorSelection_ = None,
         fullScreen_ = None, activeWindow_ = None, timeProbe_ = None;
    Window probe_ = None;
    int fixesEventBase_ = 0;
    bool watching_ = false;
    // Meaningful only while watching_ is true.
    bool compositor_ = false;
};

}  // namespace

std::unique_ptr<WindowLevels> WindowLevels::createDefault()
{
    return std::make_unique<LinuxWindowLevels>();
}

}  // namespace platform

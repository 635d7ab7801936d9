#include "platform/ScreenGrab.h"
#include "platform/linux/XConnection.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <atomic>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>

namespace platform {
namespace {

// A segment shared with the X server. The pictures made over it hold a reference, so that it
// goes only when the last of them and the keeper have let go, whichever thread that is on.
struct Segment {
    int id = -1;
    void* address = nullptr;
    QSize size;
    int stride = 0;
    bool attached = false;
    XShmSegmentInfo shared{};  // as attached: it carries the server's name for the segment
    std::atomic<int> users{1};
};

void unref(void* data)
{
    auto* segment = static_cast<Segment*>(data);
    if (segment->users.fetch_sub(1) == 1) {
        shmdt(segment->address);
        delete segment;
    }
}

struct Grabber {
    bool tried = false;
    bool usable = false;
    std::unique_ptr<x11::XConnection> x;
    Segment* kept = nullptr;  // attached and ready, owned by the keeper
};

Grabber& grabber()
{
    // Never torn down: its connection would otherwise close after the event loop has gone.
    static Grabber* g = new Grabber;
    return *g;
}

// Shared memory names a segment by number, in the server's own table: it is only meant when
// the server runs on this machine, which a local socket shows (a forwarded display says it has
// the extension too, and would attach whatever segment of its machine has that number).
bool localServer(Display* display)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return getsockname(ConnectionNumber(display), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
           address.ss_family == AF_UNIX;
}

bool connect()
{
    Grabber& g = grabber();
    if (!g.tried) {
        g.tried = true;
        g.x = x11::XConnection::open([](XEvent&) {});
        g.usable = g.x && localServer(g.x->display()) && XShmQueryExtension(g.x->display());
    }
    return g.usable;
}

// Only the usual 24-bit true-colour desktop maps straight onto a picture.
bool plainDesktop(Display* display)
{
    const int screen = DefaultScreen(display);
    const Visual* visual = DefaultVisual(display, screen);
    return DefaultDepth(display, screen) == 24 && visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 &&
           visual->blue_mask == 0xff;
}

void detach(Segment* segment)
{
    Grabber& g = grabber();
    if (segment->attached && g.x) {
        g.x->checked([&] { XShmDetach(g.x->display(), &segment->shared); });
        segment->attached = false;
    }
    unref(segment);
}

Segment* makeSegment(const QSize& size)
{
    Grabber& g = grabber();
    const int stride = size.width() * 4;
    auto* segment = new Segment;
    segment->size = size;
    segment->stride = stride;
    segment->id = shmget(IPC_PRIVATE, size_t(stride) * size_t(size.height()), IPC_CREAT | 0600);
    if (segment->id < 0) {
        delete segment;
        return nullptr;
    }
    segment->address = shmat(segment->id, nullptr, 0);
    // Marked for removal at once: it goes when both sides have let go, also if we end first.
    shmctl(segment->id, IPC_RMID, nullptr);
    if (segment->address == reinterpret_cast<void*>(-1)) {
        delete segment;
        return nullptr;
    }
    segment->shared.shmid = segment->id;
    segment->shared.shmaddr = static_cast<char*>(segment->address);
    segment->shared.readOnly = False;
    const int error = g.x->checked([&] { XShmAttach(g.x->display(), &segment->shared); });
    segment->attached = error == 0;
    if (!segment->attached) {
        // The server cannot reach our memory (another machine or namespace): not tried again.
        g.usable = false;
        unref(segment);
        return nullptr;
    }
    return segment;
}

bool copyScreen(Segment* segment, const QRect& area)
{
    Grabber& g = grabber();
    Display* display = g.x->display();
    const int screen = DefaultScreen(display);
    XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, segment->shared.shmaddr,
                                    &segment->shared,
                                    unsigned(area.width()), unsigned(area.height()));
    if (!image)
        return false;
    bool taken = false;
    if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->bytes_per_line == segment->stride) {
        const int error = g.x->checked([&] {
            taken = XShmGetImage(display, g.x->root(), image, area.x(), area.y(), AllPlanes);
        });
        taken = taken && error == 0;
    }
    image->data = nullptr;  // the segment is not the image's to free
    XDestroyImage(image);
    return taken;
}

// Whether grabScreen() takes `screen` through shared memory: it grabs in the desktop's own
// pixels, which are the screen's points only at a scale of 1.
bool sharedGrabFits(const QScreen* screen)
{
    return screen && screen->devicePixelRatio() == 1.0 && QGuiApplication::platformName() == QLatin1String("xcb");
}

}  // namespace

QImage grabScreen(QScreen* screen)
{
    if (!screen)
        return {};
    if (sharedGrabFits(screen)) {
        QImage shared = grabScreenArea(screen->geometry());
        if (!shared.isNull())
            return shared;
    }
    // 0: the root window.
    return screen->grabWindow(0).toImage();
}

void prepareScreenGrab(QScreen* screen)
{
    if (sharedGrabFits(screen))
        prepareScreenGrab(screen->geometry());
}

void prepareScreenGrab(const QRect& area)
{
    if (area.isEmpty() || !connect() || !plainDesktop(grabber().x->display()))
        return;
    Grabber& g = grabber();
    if (g.kept && g.kept->size == area.size())
        return;
    if (g.kept)
        detach(g.kept);
    g.kept = makeSegment(area.size());
    if (!g.kept)
        return;
    // One copy into it at idle: the window system sets up its side of the memory on the first
    // one, which takes several times as long as later ones.
    copyScreen(g.kept, area);
}

void releaseScreenGrab()
{
    Grabber& g = grabber();
    if (g.kept)
        detach(g.kept);
    g.kept = nullptr;
}

QImage grabScreenArea(const QRect& area)
{
    if (area.isEmpty() || !connect() || !plainDesktop(grabber().x->display()))
        return {};
    Grabber& g = grabber();
    // A kept segment of another size (the screen changed) is made anew once no picture uses it.
    if (g.kept && g.kept->size != area.size() && g.kept->users.load() == 1) {
        detach(g.kept);
        g.kept = makeSegment(area.size());
    }
    // The kept segment serves when no earlier picture still uses it (a blur still at work).
    Segment* segment = nullptr;
    bool kept = false;
    if (g.kept && g.kept->size == area.size() && g.kept->users.load() == 1) {
        segment = g.kept;
        kept = true;
    } else {
        segment = makeSegment(area.size());
    }
    if (!segment)
        return {};
    if (!copyScreen(segment, area)) {
        if (!kept)
            detach(segment);
        return {};
    }
    if (!kept) {
        // A one-off: the server lets go now; the picture keeps our side.
        g.x->checked([&] { XShmDetach(g.x->display(), &segment->shared); });
        segment->attached = false;
    } else {
        ++segment->users;
    }
    // The fourth byte of a pixel is padding to the window system, whatever it holds; the
    // picture's format promises it opaque.
    auto* pixel = static_cast<quint32*>(segment->address);
    const size_t count = size_t(segment->stride / 4) * size_t(area.height());
    for (size_t i = 0; i < count; ++i)
        pixel[i] |= 0xff000000u;
    return QImage(static_cast<uchar*>(segment->address), area.width(), area.height(), segment->stride,
                  QImage::Format_RGB32, unref, segment);
}

}  // namespace platform

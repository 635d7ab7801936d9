#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>

namespace platform {

// A top-level window that the window manager manages.
struct WindowInfo {
    quint64 id = 0;
    qint64 pid = 0;          // 0 when the window does not say
    QString executable;      // the process's executable, canonical; empty when unknown
    QString wmInstance;      // first part of the window's class hint
    QString wmClass;         // second part of the window's class hint
    QString title;
    bool minimised = false;
};

// Other applications' windows: listing, restoring, activating, reading and setting their frames.
// Every call may come from any thread. Without a window system every call answers "not
// available": no windows, nothing active, no frame, writes do nothing.
//
// The list and the active window are kept up to date from the window system's own notices, so
// reading them costs no traffic; raising and un-minimising are handed on and return at once.
//
// Geometry is the window's outer frame (decorations included) in Qt's global coordinates
// (device-independent pixels, origin top-left, y downwards).
class WindowSystem : public QObject {
    Q_OBJECT

public:
    ~WindowSystem() override = default;

    virtual bool isAvailable() = 0;

    // Whether this process may restore, raise and move other applications' windows.
    virtual bool isAccessTrusted() = 0;
    // Asks the desktop to offer the user to grant that access (its own prompt, where it has one).
    virtual void requestAccess() = 0;

    // Every managed window, frontmost first (minimised ones included).
    virtual QList<WindowInfo> windows() = 0;
    // The windows of one process, frontmost first.
    QList<WindowInfo> windows(qint64 pid);
    virtual std::optional<WindowInfo> activeWindow() = 0;
    // The window of the process that has, or last had, the focus: the active window when it
    // belongs to the process, else its frontmost window that is not minimised.
    std::optional<WindowInfo> focusedWindow(qint64 pid);

    // Un-minimises the window (it comes forward and takes the focus).
    virtual void unminimise(quint64 window) = 0;
    // Brings the window to the front and gives it the focus.
    virtual void raise(quint64 window) = 0;

    virtual std::optional<QRect> frameGeometry(quint64 window) = 0;
    // Leaves the maximised state first, then moves and resizes the window so that its outer frame
    // becomes `frame`.
    virtual void setFrameGeometry(quint64 window, const QRect& frame) = 0;

    // The requests this service has sent to the window system so far: a measure of its traffic.
    virtual quint64 requestCount() { return 0; }

    static std::unique_ptr<WindowSystem> createDefault();
    // Whether a window system can be reached at all (checked before the toolkit starts).
    static bool displayReachable();

signals:
    // The active window changed (delivered on the main thread).
    void activeWindowChanged();
    // A managed window came or went (delivered on the main thread).
    void windowListChanged();
    // A managed window's class hint, process or minimised state changed (delivered on the main
    // thread).
    void windowDetailsChanged();
};

}  // namespace platform

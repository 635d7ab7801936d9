#pragma once

#include <QObject>
#include <memory>

namespace platform {

// Where this process's own deck panel sits among the desktop's windows. Changing Qt's window
// flags would re-create the native window, so the level is asked of the window manager instead.
// Main thread. Without a window system every call does nothing and there is no compositor.
class WindowLevels : public QObject {
    Q_OBJECT

public:
    enum class Level {
        desktop,   // kept below normal windows
        floating,  // kept above normal windows
    };

    virtual ~WindowLevels() = default;

    // The window shows on every desktop, stays off the taskbar and the pager, and sits at
    // `level`. Works before and after the window is shown.
    virtual void setDeskAccessory(quint64 window, Level level) = 0;
    virtual void setLevel(quint64 window, Level level) = 0;
    // The window covers its whole screen, menus and panels included. Works before and after the
    // window is shown.
    virtual void setFullScreen(quint64 window) = 0;
    // Raises the window and gives it the keyboard, as the user asked for it at this moment.
    // False while the window manager has not taken the shown window on yet: ask again later.
    virtual bool activate(quint64 window) = 0;
    // A compositing manager blends translucent windows with what lies under them. Followed as
    // it starts and stops: `compositorChanged` tells the windows to switch their form.
    virtual bool hasCompositor() = 0;

    static std::unique_ptr<WindowLevels> createDefault();

signals:
    void compositorChanged(bool present);
};

}  // namespace platform

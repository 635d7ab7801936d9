/*
 * Derives per-process answers from the full window list and the active window that subclasses
 * supply.
 */
#include "platform/WindowSystem.h"

namespace platform {

QList<WindowInfo> WindowSystem::windows(qint64 pid)
{
    QList<WindowInfo> own;
    // A pid of 0 marks windows with an unknown process, so matching it would group unrelated
    // windows.
    if (pid <= 0)
        return own;
    const QList<WindowInfo> all = windows();
    for (const WindowInfo& window : all) {
        if (window.pid == pid)
            own.append(window);
    }
    return own;
}

std::optional<WindowInfo> WindowSystem::focusedWindow(qint64 pid)
{
    if (pid <= 0)
        return std::nullopt;
    if (const auto active = activeWindow(); active && active->pid == pid)
        return active;
    const QList<WindowInfo> own = windows(pid);
    // The list is frontmost first, so the first window not minimised is the frontmost one.
    for (const WindowInfo& window : own) {
        if (!window.minimised)
            return window;
    }
    return std::nullopt;
}

}  // namespace platform

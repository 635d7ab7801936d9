/*
 * Fallback behaviour built on the window system: windows become applications identified by process
 * id, and activation goes back from a process id to a window. Lookup by path finds nothing here,
 * and opening returns an error.
 */
#include "platform/Applications.h"

#include "platform/Services.h"
#include "platform/WindowSystem.h"

#include <QFileInfo>

namespace platform {
namespace {

RunningApplication applicationOf(const WindowInfo& window)
{
    RunningApplication app;
    app.pid = window.pid;
    app.executable = window.executable;
    app.wmClass = window.wmClass;
    // Without a class hint the file name stands in: /usr/bin/foo shows as "foo".
    app.name = !window.wmClass.isEmpty() ? window.wmClass : QFileInfo(window.executable).fileName();
    return app;
}

}  // namespace

Applications::OpenResult Applications::open(const QString&)
{
    return {std::nullopt, QStringLiteral("opening applications is not available")};
}

std::optional<RunningApplication> Applications::runningInstance(const QString&)
{
    return std::nullopt;
}

QSet<QString> Applications::runningAmong(const QStringList& paths)
{
    QSet<QString> running;
    for (const QString& path : paths) {
        // A virtual call, so a subclass that overrides only runningInstance() changes this result
        // too.
        if (runningInstance(path))
            running.insert(path);
    }
    return running;
}

QList<RunningApplication> Applications::runningApplications()
{
    QList<RunningApplication> apps;
    QList<qint64> seen;
    const QList<WindowInfo> windows = service<WindowSystem>().windows();
    for (const WindowInfo& window : windows) {
        // The first window of a process decides its entry and place: pids 7, 0, 9, 7 give 7, then
        // 9.
        if (window.pid <= 0 || seen.contains(window.pid))
            continue;
        seen.append(window.pid);
        apps.append(applicationOf(window));
    }
    return apps;
}

std::optional<RunningApplication> Applications::frontmostApplication()
{
    const auto active = service<WindowSystem>().activeWindow();
    if (!active || active->pid <= 0)
        return std::nullopt;
    return applicationOf(*active);
}

void Applications::activate(const RunningApplication& application)
{
    auto& windows = service<WindowSystem>();
    // Only the pid is used; when it has no focused window, nothing is raised.
    if (const auto focused = windows.focusedWindow(application.pid))
        windows.raise(focused->id);
}

}  // namespace platform

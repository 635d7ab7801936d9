/*
 * Opens an application tile's target, then brings its windows back into view. launch opens the
 * path and passes the resulting application to restoreWindows, which works through the windows on
 * a pool thread and comes back to the main thread only to activate. Without window access the path
 * leads to maybeNudge instead, which notes in the user defaults that it has asked before it shows
 * the alert.
 */
#include "actions/AppActivator.h"

#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/UserDefaults.h"
#include "platform/WindowSystem.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QThreadPool>
#include <QUrl>

namespace AppActivator {
namespace {

// Queues the work even when the caller is already on the main thread, so launch returns before an
// alert or an activation begins.
void onMainThread(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

}  // namespace

void launch(const QString& path)
{
    auto& applications = platform::service<platform::Applications>();
    // Has to be read before open: afterwards an application started by this very call could count
    // as already running and bring up the nudge.
    const bool wasRunning = applications.runningInstance(path).has_value();
    const auto result = applications.open(path);
    if (!result.application) {
        logLine(QStringLiteral("couldn't open %1: %2").arg(path, result.error));
        return;
    }
    restoreWindows(*result.application, wasRunning);
}

void restoreWindows(const platform::RunningApplication& application, bool wasRunning)
{
    if (!platform::service<platform::WindowSystem>().isAccessTrusted()) {
        // A freshly started application has no minimised windows to restore.
        if (wasRunning)
            onMainThread([] { maybeNudge(); });
        return;
    }
    QThreadPool::globalInstance()->start([application] {
        auto& windowSystem = platform::service<platform::WindowSystem>();
        const QList<platform::WindowInfo> windows = windowSystem.windows(application.pid);
        // An application without windows has nothing to raise, and first() below needs a non-empty
        // list.
        if (windows.isEmpty())
            return;
        bool restored = false;
        for (const platform::WindowInfo& window : windows) {
            if (window.minimised) {
                windowSystem.unminimise(window.id);
                restored = true;
            }
        }
        // The first window in the list is raised whether or not it was minimised: with A open and
        // B minimised, B is restored and A is raised.
        windowSystem.raise(windows.first().id);
        if (restored) {
            onMainThread([application] {
                platform::service<platform::Applications>().activate(application);
            });
        }
    });
}

void maybeNudge()
{
    auto& defaults = platform::userDefaults();
    if (defaults.value(QLatin1String(shownAccessibilityNudgeKey)).toBool())
        return;
    // Stored before the alert opens: exec runs a nested event loop, and a second queued nudge
    // arriving there finds the key set and returns.
    defaults.setValue(QLatin1String(shownAccessibilityNudgeKey), true);
    promptForAccess();
}

// In the original platform's words: only asked while window access is not granted, which never
// happens under X11.
void promptForAccess()
{
    QMessageBox alert;
    alert.setObjectName(QStringLiteral("accessibilityAlert"));
    alert.setIcon(QMessageBox::Information);
    alert.setText(QStringLiteral("Let Pallavoro bring minimized apps forward"));
    alert.setInformativeText(QStringLiteral(
        "macOS won't let an app un-minimize another app's windows unless it has Accessibility "
        "access. Grant Pallavoro access and your app tiles will restore minimized apps just like "
        "clicking their Dock icon.\n"
        "\n"
        "System Settings \u25B8 Privacy & Security \u25B8 Accessibility \u25B8 turn on Pallavoro, "
        "then relaunch Pallavoro."));
    QPushButton* openSettings =
        alert.addButton(QStringLiteral("Open Settings"), QMessageBox::AcceptRole);
    alert.addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    alert.setDefaultButton(openSettings);
    alert.setWindowModality(Qt::ApplicationModal);
    alert.show();
    alert.raise();
    alert.activateWindow();
    alert.exec();
    // Not Now and closing the alert both end here, so access is requested only after Open
    // Settings.
    if (alert.clickedButton() != openSettings)
        return;
    platform::service<platform::WindowSystem>().requestAccess();
    QDesktopServices::openUrl(QUrl(QLatin1String(accessibilitySettingsURL)));
}

}  // namespace AppActivator

#include "platform/Workspace.h"
#include "platform/linux/DesktopOpen.h"

#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/Sounds.h"
#include "platform/linux/Spawn.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/wait.h>

namespace platform {

QString urlForLog(const QUrl& url)
{
    if (url.isLocalFile())
        return url.toLocalFile();
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

bool openOnDesktop(const QUrl& url)
{
    const QString shown = urlForLog(url);
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        // Qt knows a few browsers and mail programs of its own to try.
        if (QDesktopServices::openUrl(url))
            return true;
        logLine(QStringLiteral("could not open %1: xdg-open is not installed (package xdg-utils)").arg(shown));
        return false;
    }
    SpawnOptions options;
    options.quiet = true;
    options.onExit = [shown](int status) {
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return;
        const QString how = WIFEXITED(status) ? QStringLiteral("xdg-open ended with status %1").arg(WEXITSTATUS(status))
                                              : QStringLiteral("xdg-open was stopped by signal %1").arg(WTERMSIG(status));
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(app, [shown, how] {
            logLine(QStringLiteral("could not open %1: %2").arg(shown, how));
            service<Sounds>().beep();
        }, Qt::QueuedConnection);
    };
    // A file as an absolute path and anything else in its encoded form: the one argument can
    // never read as an option of the opener.
    const QString argument = url.isLocalFile() ? QFileInfo(url.toLocalFile()).absoluteFilePath()
                                               : url.toString(QUrl::FullyEncoded);
    if (argument.isEmpty() || argument.startsWith(QLatin1Char('-'))) {
        logLine(QStringLiteral("could not open %1: it is not a URL").arg(shown));
        return false;
    }
    const Spawned spawned = spawnDetached(opener, {argument}, options);
    if (!spawned.pid) {
        logLine(QStringLiteral("could not open %1: %2").arg(shown, spawned.error));
        return false;
    }
    return true;
}

namespace {

class LinuxWorkspace final : public Workspace {
public:
    bool open(const QUrl& url) override
    {
        if (openOnDesktop(url))
            return true;
        service<Sounds>().beep();
        return false;
    }
};

}  // namespace

std::unique_ptr<Workspace> Workspace::createDefault()
{
    return std::make_unique<LinuxWorkspace>();
}

}  // namespace platform

#include "platform/Workspace.h"
#include "platform/linux/DesktopOpen.h"

#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/Sounds.h"
#include "platform/linux/Spawn.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <QStandardPaths>

#include <sys/wait.h>

namespace platform {

QString urlForLog(const QUrl& url)
{
    if (url.isLocalFile())
        return url.toLocalFile();
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

namespace {

// Exits are seen on a reaper thread, which must not touch the application while the main
// thread tears it down: reports go to a receiver that takes none from aboutToQuit on.
QMutex receiverMutex;
QObject* receiver = nullptr;
bool reportsStopped = false;

void stopReports()
{
    QMutexLocker lock(&receiverMutex);
    receiver = nullptr;
    reportsStopped = true;
}

// Before a child that reports is started.
void openReports()
{
    QCoreApplication* app = QCoreApplication::instance();
    QMutexLocker lock(&receiverMutex);
    if (receiver || reportsStopped || !app || app->thread() != QThread::currentThread())
        return;
    receiver = new QObject(app);
    QObject::connect(app, &QCoreApplication::aboutToQuit, receiver, &stopReports);
    // Without an event loop there is no aboutToQuit.
    qAddPostRoutine(&stopReports);
}

void reportOnMain(std::function<void()> report)
{
    QMutexLocker lock(&receiverMutex);
    if (receiver)
        QMetaObject::invokeMethod(receiver, std::move(report), Qt::QueuedConnection);
}

}  // namespace

bool openOnDesktop(const QUrl& url)
{
    openReports();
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
        reportOnMain([shown, how] {
            logLine(QStringLiteral("could not open %1: %2").arg(shown, how));
            service<Sounds>().beep();
        });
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

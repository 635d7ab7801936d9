/*
 * Turns file URLs into local paths and has the platform's shortcuts service build the command that
 * runs a shortcut. The two run functions differ just in the ProcessUtil call that takes this
 * command, one waiting and one not. Listing happens on the global thread pool, and its result
 * returns through the application object's event queue.
 */
#include "actions/ShortcutsBridge.h"

#include "platform/ProcessUtil.h"
#include "platform/Services.h"
#include "platform/Shortcuts.h"
#include "platform/ToolShortcuts.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace ShortcutsBridge {

namespace {

QStringList paths(const QList<QUrl>& inputs)
{
    QStringList result;
    result.reserve(inputs.size());
    // A URL that isn't a local file gives an empty string, which is kept, so the result has one
    // entry per input.
    for (const QUrl& url : inputs)
        result.append(url.toLocalFile());
    return result;
}

}  // namespace

void fetchShortcuts(std::function<void(QStringList)> completion)
{
    QThreadPool::globalInstance()->start([completion = std::move(completion)] {
        QStringList names = platform::service<platform::Shortcuts>().list();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [completion, names] { completion(names); }, Qt::QueuedConnection);
    });
}

QStringList arguments(const QString& name, const QList<QUrl>& inputs)
{
    return ToolShortcuts::arguments(name, paths(inputs));
}

QStringList parseList(const QString& output)
{
    return ToolShortcuts::parseList(output);
}

void run(const QString& name, const QList<QUrl>& inputs)
{
    const auto command = platform::service<platform::Shortcuts>().invocation(name, paths(inputs));
    // When the service offers no command, nothing is started and the caller gets no sign of it.
    if (command)
        ProcessUtil::capture(command->executable, command->arguments);
}

void runInBackground(const QString& name, const QList<QUrl>& inputs)
{
    const auto command = platform::service<platform::Shortcuts>().invocation(name, paths(inputs));
    if (command)
        ProcessUtil::fireAndForget(command->executable, command->arguments);
}

}  // namespace ShortcutsBridge

#include "actions/ShortcutsBridge.h"

#include "platform/ProcessUtil.h"
#include "platform/Services.h"
#include "platform/Shortcuts.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace ShortcutsBridge {

namespace {

QStringList paths(const QList<QUrl>& inputs)
{
    QStringList result;
    result.reserve(inputs.size());
    for (const QUrl& url : inputs)
        result.append(url.toLocalFile());
    return result;
}

bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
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
    QStringList result{QStringLiteral("run"), name};
    for (const QString& path : paths(inputs))
        result << QStringLiteral("--input-path") << path;
    return result;
}

QStringList parseList(const QString& output)
{
    QStringList names;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        qsizetype begin = 0, end = line.size();
        while (begin < end && isHorizontalSpace(line.at(begin)))
            ++begin;
        while (end > begin && isHorizontalSpace(line.at(end - 1)))
            --end;
        if (end > begin)
            names.append(line.mid(begin, end - begin));
    }
    return names;
}

void run(const QString& name, const QList<QUrl>& inputs)
{
    const auto command = platform::service<platform::Shortcuts>().invocation(name, paths(inputs));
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

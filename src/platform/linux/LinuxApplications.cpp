#include "platform/Applications.h"
#include "platform/DesktopEntry.h"
#include "platform/Services.h"
#include "platform/WindowSystem.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>

namespace platform {
namespace {

bool isDesktopEntry(const QString& path)
{
    return path.endsWith(QLatin1String(".desktop"));
}

// The executable a command names: as given when it holds a slash, else found on PATH.
QString resolveProgram(const QString& program)
{
    if (program.contains(QLatin1Char('/')))
        return program;
    return QStandardPaths::findExecutable(program);
}

// What identifies the windows of the application at a path.
struct Identity {
    QString executable;  // canonical
    QString wmClass;     // StartupWMClass: compared exactly
    QString programName; // the command's file name: compared with the class hint, any case
};

std::optional<Identity> identityOf(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(path));
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    if (!isDesktopEntry(canonical)) {
        if (!info.isFile() || !info.isExecutable())
            return std::nullopt;
        return Identity{canonical, {}, {}};
    }
    const auto entry = DesktopEntry::read(canonical);
    if (!entry)
        return std::nullopt;
    Identity identity;
    identity.wmClass = entry->startupWMClass;
    if (const auto command = entry->commandLine(canonical)) {
        const QString program = resolveProgram(command->first());
        if (!program.isEmpty())
            identity.executable = QFileInfo(program).canonicalFilePath();
        identity.programName = QFileInfo(command->first()).fileName();
    }
    return identity;
}

bool matches(const Identity& identity, const WindowInfo& window)
{
    if (window.pid <= 0)
        return false;
    if (!identity.executable.isEmpty() && window.executable == identity.executable)
        return true;
    if (!identity.wmClass.isEmpty())
        return window.wmClass == identity.wmClass || window.wmInstance == identity.wmClass;
    if (!identity.programName.isEmpty())
        return window.wmClass.compare(identity.programName, Qt::CaseInsensitive) == 0
               || window.wmInstance.compare(identity.programName, Qt::CaseInsensitive) == 0;
    return false;
}

class LinuxApplications final : public Applications {
public:
    QString displayName(const QString& path) override
    {
        if (!isDesktopEntry(path))
            return {};
        const QFileInfo info(path);
        const qint64 stamp = info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
        QMutexLocker lock(&mutex_);
        auto it = names_.constFind(path);
        if (it != names_.constEnd() && it->stamp == stamp)
            return it->name;
        lock.unlock();
        const auto entry = DesktopEntry::read(path);
        const QString name = entry ? entry->name : QString();
        lock.relock();
        names_.insert(path, {stamp, name});
        return name;
    }

    std::optional<RunningApplication> runningInstance(const QString& path) override
    {
        const auto identity = identityOf(path);
        if (!identity)
            return std::nullopt;
        const QList<RunningApplication> apps = runningApplications();
        const QList<WindowInfo> windows = service<WindowSystem>().windows();
        for (const WindowInfo& window : windows) {
            if (!matches(*identity, window))
                continue;
            for (const RunningApplication& app : apps) {
                if (app.pid == window.pid)
                    return app;
            }
        }
        return std::nullopt;
    }

    OpenResult open(const QString& path) override
    {
        if (const auto running = runningInstance(path)) {
            activate(*running);
            return {running, {}};
        }
        const QFileInfo info(QDir::cleanPath(path));
        const QString canonical = info.canonicalFilePath();
        if (canonical.isEmpty())
            return {std::nullopt, QStringLiteral("%1 does not exist").arg(path)};

        QString program;
        QStringList arguments;
        QString workingFolder;
        QString name;
        if (isDesktopEntry(canonical)) {
            const auto entry = DesktopEntry::read(canonical);
            if (!entry)
                return {std::nullopt, QStringLiteral("%1 is not a desktop entry").arg(path)};
            if (!entry->type.isEmpty() && entry->type != QLatin1String("Application"))
                return {std::nullopt, QStringLiteral("%1 is not an application").arg(path)};
            const auto command = entry->commandLine(canonical);
            if (!command)
                return {std::nullopt, QStringLiteral("%1 has no usable Exec line").arg(path)};
            program = resolveProgram(command->first());
            if (program.isEmpty())
                return {std::nullopt, QStringLiteral("%1 is not installed").arg(command->first())};
            arguments = command->mid(1);
            workingFolder = entry->path;
            name = entry->name;
        } else {
            if (!info.isFile() || !info.isExecutable())
                return {std::nullopt, QStringLiteral("%1 is not an application").arg(path)};
            program = canonical;
        }

        qint64 pid = 0;
        if (!QProcess::startDetached(program, arguments, workingFolder, &pid))
            return {std::nullopt, QStringLiteral("%1 could not be started").arg(program)};
        RunningApplication app;
        app.pid = pid;
        app.executable = QFileInfo(program).canonicalFilePath();
        app.name = name.isEmpty() ? QFileInfo(program).fileName() : name;
        return {app, {}};
    }

private:
    struct Cached {
        qint64 stamp;
        QString name;
    };
    QMutex mutex_;
    QHash<QString, Cached> names_;
};

}  // namespace

std::unique_ptr<Applications> Applications::createDefault()
{
    return std::make_unique<LinuxApplications>();
}

}  // namespace platform

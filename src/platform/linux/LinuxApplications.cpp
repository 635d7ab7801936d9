/*
 * Finds, activates and starts applications given the path of an executable or a desktop entry. A
 * path is first turned into an Identity, which is cached against the file's stamp, and is then
 * matched with the open windows through a WindowIndex built anew for each query. Opening takes the
 * same route first, so a program that already has a matching window is activated and a process is
 * spawned only when none is found. The window list must arrive front to back, because a position
 * in it doubles as the rank of the window.
 */
#include "platform/Applications.h"
#include "platform/DesktopEntry.h"
#include "platform/Services.h"
#include "platform/WindowSystem.h"
#include "platform/linux/Spawn.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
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

// Gives nullopt when the path does not exist, is neither a desktop entry nor an executable file,
// or names an entry that cannot be read. The suffix is tested on the canonical path, so a link is
// judged by the file it leads to.
std::optional<Identity> identityOf(const QString& path, DesktopEntryCache& entries)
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
    const auto entry = entries.entry(canonical);
    if (!entry)
        return std::nullopt;
    Identity identity;
    identity.wmClass = entry->startupWMClass;
    // A command that is not found on PATH leaves the executable empty, yet the entry can still
    // match by class or program name. The program name is taken before links are resolved: if
    // /usr/bin/foo links to /opt/foo/foo-bin, the executable is the latter and the program name
    // stays "foo".
    if (const auto command = entry->commandLine(canonical)) {
        const QString program = resolveProgram(command->first());
        if (!program.isEmpty())
            identity.executable = QFileInfo(program).canonicalFilePath();
        identity.programName = QFileInfo(command->first()).fileName();
    }
    return identity;
}

RunningApplication applicationOf(const WindowInfo& window)
{
    RunningApplication app;
    app.pid = window.pid;
    app.executable = window.executable;
    app.wmClass = window.wmClass;
    app.name = !window.wmClass.isEmpty() ? window.wmClass : QFileInfo(window.executable).fileName();
    return app;
}

// The windows that have a process, found by what an identity names. Each key holds its
// frontmost window.
class WindowIndex {
public:
    // Builds the lookups in one pass, so that runningAmong can test many paths without walking the
    // windows for each. Class and instance share an index, since an identity may match either of
    // them.
    explicit WindowIndex(const QList<WindowInfo>& frontFirst) : windows_(frontFirst)
    {
        for (qsizetype i = 0; i < windows_.size(); ++i) {
            const WindowInfo& window = windows_.at(i);
            if (window.pid <= 0)
                continue;
            add(byExecutable_, window.executable, i);
            add(byClass_, window.wmClass, i);
            add(byClass_, window.wmInstance, i);
            add(byFoldedClass_, window.wmClass.toCaseFolded(), i);
            add(byFoldedClass_, window.wmInstance.toCaseFolded(), i);
        }
    }

    // The frontmost window of the application, as the identity's rules match it: its executable,
    // else its StartupWMClass exactly, else (without one) its program name in any case.
    std::optional<WindowInfo> find(const Identity& identity) const
    {
        // The lowest position among the matching keys wins. If the executable is found at position
        // 3 and the class at position 1, the window at 1 is returned. Empty keys are skipped, and
        // -1 means nothing has matched yet.
        qsizetype best = -1;
        const auto consider = [&best](const QHash<QString, qsizetype>& index, const QString& key) {
            if (key.isEmpty())
                return;
            if (auto it = index.constFind(key); it != index.constEnd() && (best < 0 || *it < best))
                best = *it;
        };
        consider(byExecutable_, identity.executable);
        // An entry that declares its class is held to that exact spelling; the looser match by
        // program name is left for entries that declare none.
        if (!identity.wmClass.isEmpty())
            consider(byClass_, identity.wmClass);
        else
            consider(byFoldedClass_, identity.programName.toCaseFolded());
        if (best < 0)
            return std::nullopt;
        return windows_.at(best);
    }

private:
    static void add(QHash<QString, qsizetype>& index, const QString& key, qsizetype position)
    {
        // The windows are added front to back, so keeping the first position for a key keeps its
        // frontmost window. Overwriting it would select the rearmost.
        if (!key.isEmpty() && !index.contains(key))
            index.insert(key, position);
    }

    QList<WindowInfo> windows_;
    QHash<QString, qsizetype> byExecutable_;
    QHash<QString, qsizetype> byClass_;
    QHash<QString, qsizetype> byFoldedClass_;
};

class LinuxApplications final : public Applications {
public:
    QString displayName(const QString& path) override
    {
        if (!isDesktopEntry(path))
            return {};
        const auto entry = entries_.entry(path);
        return entry ? entry->name : QString();
    }

    // Only applications with a matching window are found; a process without one gives nullopt.
    std::optional<RunningApplication> runningInstance(const QString& path) override
    {
        const auto identity = cachedIdentity(path);
        if (!identity)
            return std::nullopt;
        const WindowIndex index(service<WindowSystem>().windows());
        if (const auto window = index.find(*identity))
            return applicationOf(*window);
        return std::nullopt;
    }

    // One window list serves all the paths, so the answers describe the same moment. The set holds
    // the paths as the caller spelled them.
    QSet<QString> runningAmong(const QStringList& paths) override
    {
        QSet<QString> running;
        const WindowIndex index(service<WindowSystem>().windows());
        for (const QString& path : paths) {
            const auto identity = cachedIdentity(path);
            if (identity && index.find(*identity))
                running.insert(path);
        }
        return running;
    }

    // The result holds either an application and an empty error, or nullopt and a message that
    // names what failed.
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
            const auto entry = entries_.entry(canonical);
            if (!entry)
                return {std::nullopt, QStringLiteral("%1 is not a desktop entry").arg(path)};
            // An entry without a type is let through; one that states another type, such as a
            // link, is refused before its command is looked at.
            if (!entry->type.isEmpty() && entry->type != QLatin1String("Application"))
                return {std::nullopt, QStringLiteral("%1 is not an application").arg(path)};
            const auto command = entry->commandLine(canonical);
            if (!command)
                return {std::nullopt, QStringLiteral("%1 has no usable Exec line").arg(path)};
            program = resolveProgram(command->first());
            if (program.isEmpty())
                return {std::nullopt, QStringLiteral("%1 is not installed").arg(command->first())};
            // The first word of the command is the program, already resolved above, so only the
            // rest is passed as arguments.
            arguments = command->mid(1);
            workingFolder = entry->path;
            name = entry->name;
        } else {
            if (!info.isFile() || !info.isExecutable())
                return {std::nullopt, QStringLiteral("%1 is not an application").arg(path)};
            program = canonical;
        }

        SpawnOptions options;
        options.workingFolder = workingFolder;
        const Spawned spawned = spawnDetached(program, arguments, options);
        if (!spawned.pid)
            return {std::nullopt, QStringLiteral("%1 could not be started: %2").arg(program, spawned.error)};
        const qint64 pid = spawned.pid;
        // The new process has no known window yet, so wmClass stays empty and the name comes from
        // the entry or, failing that, from the program's file name.
        RunningApplication app;
        app.pid = pid;
        app.executable = QFileInfo(program).canonicalFilePath();
        app.name = name.isEmpty() ? QFileInfo(program).fileName() : name;
        return {app, {}};
    }

private:
    // What identifies the application at `path`, worked out again only when the file changed
    // (resolving the command searches the PATH).
    std::optional<Identity> cachedIdentity(const QString& path)
    {
        // The stamp is taken before the identity is worked out. If the file changes in between,
        // the older stamp is stored with the result, and the next call sees a mismatch and works
        // it out again.
        const FileStamp stamp = FileStamp::of(QDir::cleanPath(path));
        {
            QMutexLocker lock(&mutex_);
            if (auto it = identities_.constFind(path); it != identities_.constEnd() && it->stamp == stamp)
                return it->identity;
        }
        // The mutex is not held here, so a slow PATH search does not block other callers. Two
        // threads may work out the same path at once; the later insert replaces the earlier. A
        // nullopt is cached as well.
        std::optional<Identity> identity = identityOf(path, entries_);
        QMutexLocker lock(&mutex_);
        identities_.insert(path, {stamp, identity});
        return identity;
    }

    struct KnownIdentity {
        FileStamp stamp;
        std::optional<Identity> identity;
    };
    DesktopEntryCache entries_;
    QMutex mutex_;
    QHash<QString, KnownIdentity> identities_;
};

}  // namespace

std::unique_ptr<Applications> Applications::createDefault()
{
    return std::make_unique<LinuxApplications>();
}

}  // namespace platform

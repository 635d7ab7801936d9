#include "platform/linux/Spawn.h"

#include "platform/QuitSignals.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QtGlobal>

#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform {
namespace {

// Owns the POSIX spawn objects for one call.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

struct Reaping {
    pid_t pid;
    std::function<void(int)> onExit;
};

void* reap(void* argument)
{
    Reaping* reaping = static_cast<Reaping*>(argument);
    int status = 0;
    pid_t got = 0;
    do {
        got = ::waitpid(reaping->pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    if (got == reaping->pid && reaping->onExit)
        reaping->onExit(status);
    delete reaping;
    return nullptr;
}

// A small detached thread per child: waitpid for one pid never takes another owner's child
// (QProcess reaps its own), and a child that runs for days costs one idle thread.
bool startReaper(pid_t pid, std::function<void(int)> onExit)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    // Signals are for the threads that handle them, not for the reaper.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    auto* reaping = new Reaping{pid, std::move(onExit)};
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, &reap, reaping) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    pthread_attr_destroy(&attributes);
    if (!started)
        delete reaping;
    return started;
}

}  // namespace

Spawned spawnDetached(const QString& program, const QStringList& arguments, const SpawnOptions& options)
{
    if (program.isEmpty())
        return {0, QStringLiteral("No program given")};
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> encoded;
    encoded.reserve(size_t(arguments.size()) + 1);
    encoded.push_back(path);
    for (const QString& argument : arguments)
        encoded.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    argv.reserve(encoded.size() + 1);
    for (QByteArray& bytes : encoded)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    if (options.quiet) {
        posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
    }
    const QByteArray folder = QFile::encodeName(options.workingFolder);
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, folder.constData());

    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    // Its own session: the terminal's hang-up or a signal to our group does not reach it.
    flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&setup.attributes, flags);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    // Whatever this process ignores or catches (a broken pipe, say) is the default again there.
    sigset_t every;
    sigfillset(&every);
    sigdelset(&every, SIGKILL);
    sigdelset(&every, SIGSTOP);
    posix_spawnattr_setsigdefault(&setup.attributes, &every);

    pid_t pid = 0;
    const bool search = !program.contains(QLatin1Char('/'));
    const int error = search ? posix_spawnp(&pid, path.constData(), &setup.actions, &setup.attributes, argv.data(), environ)
                             : posix_spawn(&pid, path.constData(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (error != 0)
        return {0, qt_error_string(error)};
    // Without a thread to wait with (the system is out of them) the child is left to be reaped
    // when we end: blocking here for a program that may run for days would be worse.
    startReaper(pid, options.onExit);
    return {qint64(pid), {}};
}

void endWithThisProcess(QProcess& process)
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        // Until exec our own handler would catch the death signal, and the child would go on.
        restoreTerminationSignalsInChild();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // We may have ended between the fork and the line above.
        if (::getppid() != parent)
            ::_exit(127);
    });
}

}  // namespace platform

#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QProcess;

namespace platform {

// Starts a program that runs on its own, in a session of its own, with this process's
// environment: one vfork-style spawn, no copy of the application's memory. The child is
// reaped on a small thread of its own, so it never lingers as a zombie. Any thread.
struct SpawnOptions {
    // Empty: this process's current folder.
    QString workingFolder;
    // Standard input, output and error on /dev/null; otherwise they are this process's.
    bool quiet = false;
    // Runs on the reaping thread with the child's wait status once it has ended.
    std::function<void(int waitStatus)> onExit;
};

struct Spawned {
    // 0 when the program could not be started.
    qint64 pid = 0;
    // Why it could not be started.
    QString error;
};

// A program without a slash is looked up in PATH.
Spawned spawnDetached(const QString& program, const QStringList& arguments, const SpawnOptions& options = {});

// Makes the child of `process` end (SIGTERM) when this process ends, however it ends, a crash
// or SIGKILL included. The signal follows the thread that starts the child: start it on a
// thread that lives as long as the child should. Call before starting.
void endWithThisProcess(QProcess& process);

}  // namespace platform

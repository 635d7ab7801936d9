#include "platform/ProcessRunner.h"
#include "platform/linux/Spawn.h"

#include <QProcess>

namespace platform {
namespace {

class LinuxProcessRunner final : public ProcessRunner {
public:
    Result run(const QString& executable, const QStringList& arguments) override
    {
        QProcess process;
        process.setProgram(executable);
        process.setArguments(arguments);
        // Standard error goes nowhere: a tool that floods it must not fill a pipe that nobody
        // reads while we wait for its standard output.
        process.setStandardErrorFile(QProcess::nullDevice());
        process.setInputChannelMode(QProcess::ForwardedInputChannel);
        process.start(QIODevice::ReadOnly);
        if (!process.waitForStarted(-1))
            return {false, {}, process.errorString()};
        // waitForFinished keeps reading standard output into QProcess's buffer, so a tool that
        // prints more than a pipe holds never blocks.
        process.waitForFinished(-1);
        return {true, process.readAllStandardOutput(), {}};
    }

    Result startDetached(const QString& executable, const QStringList& arguments) override
    {
        SpawnOptions options;
        options.quiet = true;
        const Spawned spawned = spawnDetached(executable, arguments, options);
        if (!spawned.pid)
            return {false, {}, spawned.error};
        return {true, {}, {}};
    }
};

}  // namespace

std::unique_ptr<ProcessRunner> ProcessRunner::createDefault()
{
    return std::make_unique<LinuxProcessRunner>();
}

}  // namespace platform

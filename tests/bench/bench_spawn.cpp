// Starting a detached tool, as a launch tile or a script tile does: the time until the start
// call returns, from a process holding as much touched memory as the running deck (54 MB), with
// the vfork-style spawn the deck uses and, for comparison, QProcess::startDetached.
#include "Bench.h"

#include "platform/linux/Spawn.h"

#include <QProcess>

#include <cstring>
#include <memory>

namespace {

constexpr int kRuns = 40;
constexpr size_t kDeckBytes = 54u << 20;
constexpr double kTargetMs = 1.0;

QStringList spawnFigures()
{
    // Memory the deck would hold: a fork has to copy its page tables, a vfork does not.
    std::unique_ptr<char[]> ballast(new char[kDeckBytes]);
    std::memset(ballast.get(), 1, kDeckBytes);
    platform::SpawnOptions options;
    options.quiet = true;
    const double spawnMs = bench::medianMs(kRuns, [&] { platform::spawnDetached(QStringLiteral("/bin/true"), {}, options); });
    const double qprocessMs = bench::medianMs(kRuns, [] {
        QProcess process;
        process.setProgram(QStringLiteral("/bin/true"));
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.startDetached();
    });
    volatile char keep = ballast[kDeckBytes - 1];
    (void)keep;
    return {
        QStringLiteral("start of /bin/true from a process with 54 MB touched; median of %1 runs").arg(kRuns),
        QStringLiteral("spawnDetached %1").arg(bench::againstTarget(spawnMs, kTargetMs)),
        QStringLiteral("QProcess::startDetached %1 ms (for comparison)").arg(qprocessMs, 0, 'f', 2),
    };
}

const bench::Registrar registrar("spawn", spawnFigures);

}  // namespace

// The cost of one vitals sample on this machine: the reads on the worker, and the arithmetic
// and publishing that the main thread does with them.
#include "Bench.h"

#include "band/VitalsFastEngine.h"
#include "band/VitalsSlowEngine.h"
#include "platform/linux/LinuxHostStats.h"

namespace {

constexpr int kRuns = 200;

QStringList vitalsFigures()
{
    const auto stats = platform::createLinuxHostStats();
    VitalsFastEngine::Reading reading;
    const double fastRead = bench::medianMs(kRuns, [&] { reading = VitalsFastEngine::read(*stats); });
    VitalsFastEngine::State state;
    // A thousand at a time: one is below the timer's resolution.
    const double fastApply = bench::medianMs(kRuns, [&] {
        for (int i = 0; i < 1000; ++i)
            VitalsFastEngine::apply(state, reading);
    }) / 1000.0;
    // Without the network manager: its answer is a bus round trip, not a read of the machine.
    const auto local = platform::createLinuxHostStats(QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("none"));
    const double slowRead = bench::medianMs(kRuns / 4, [&] { VitalsSlowEngine::read(*local, true); });
    return {
        QStringLiteral("fast sample, reads on the worker: %1").arg(bench::againstTarget(fastRead, 2.0)),
        QStringLiteral("fast sample, main-thread arithmetic: %1 µs (target < 50 µs)").arg(fastApply * 1000.0, 0, 'f', 3),
        QStringLiteral("slow sample, reads on the worker: %1").arg(bench::againstTarget(slowRead, 5.0)),
    };
}

const bench::Registrar registrar("vitals", vitalsFigures);

}  // namespace

// The tiles' lights as the tile views ask for them: the light of every tile of a 100-page deck,
// as one redraw of every page would.
#include "Bench.h"

#include "actions/TileStateProvider.h"

namespace {

// Builds one list of mixed actions before the clock starts, then times whole passes over it
// against the shared TileStateProvider, so that making the strings stays out of the figure. What
// is reported is the median of the passes next to the target, with the number of actions that got
// a light. The registrar enters the figures under the name tilestate.
constexpr int kTiles = 100 * 12;
constexpr int kRuns = 25;
constexpr double kTargetMs = 1.0;

QList<std::optional<TileAction>> actions()
{
    QList<std::optional<TileAction>> all;
    for (int n = 0; n < kTiles; ++n) {
        const QString k = QString::number(n);
        switch (n % 6) {
        case 0: all.append(TileAction::launchApp("/usr/share/applications/./org.example.App" + k + ".desktop")); break;
        case 1: all.append(TileAction::connectBluetooth("AA:BB:CC:DD:EE:" + k.right(2), "Device " + k)); break;
        case 2: all.append(TileAction::audioOutput("alsa_output." + k, "Speakers " + k)); break;
        // Of the 200 system actions half are muteToggle (n = 3, 15, 27) and half volumeUp (n = 9,
        // 21, 33).
        case 3: all.append(TileAction::systemAction(n % 12 == 3 ? SystemAction::muteToggle : SystemAction::volumeUp)); break;
        case 4: all.append(TileAction::openURL("https://example.com/" + k)); break;
        default: all.append(std::nullopt);
        }
    }
    return all;
}

QStringList tileStateFigures()
{
    const auto all = actions();
    const TileStateProvider& provider = TileStateProvider::shared();
    int lights = 0;
    const double ms = bench::medianMs(kRuns, [&] {
        // Starts again at zero in each run; otherwise the reported count would be the sum over 25
        // passes.
        lights = 0;
        for (const auto& action : all)
            lights += provider.isActive(action).has_value() ? 1 : 0;
    });
    return {
        QStringLiteral("%1 tiles, %2 with a light; median of %3 runs").arg(kTiles).arg(lights).arg(kRuns),
        QStringLiteral("every tile's light %1").arg(bench::againstTarget(ms, kTargetMs)),
    };
}

const bench::Registrar registrar("tilestate", tileStateFigures);

}  // namespace

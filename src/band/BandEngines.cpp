/*
 * Turns the list of modules on screen into start and stop calls on the shared engines that feed
 * them. sync works from the whole list and not from a change to it, so the call that starts one
 * engine also stops another whose module has gone. stopAll is the full shutdown, and hooks wraps
 * both for the style coordinator.
 */
#include "band/BandEngines.h"

#include "band/AccessoryBandView.h"
#include "band/BandClock.h"
#include "band/FocusEngine.h"
#include "band/KeepAwakeEngine.h"
#include "band/MeetingEngine.h"
#include "band/MessagesEngine.h"
#include "band/MicMuteEngine.h"
#include "band/PublicIPEngine.h"
#include "band/VitalsFastEngine.h"
#include "band/VitalsSlowEngine.h"
#include "band/WeatherEngine.h"

namespace BandEngines {
namespace {

bool containsAny(const QList<BandModule>& shown, std::initializer_list<BandModule> modules)
{
    for (BandModule module : modules) {
        if (shown.contains(module))
            return true;
    }
    return false;
}

template <class Engine>
void runIf(Engine& engine, bool run)
{
    // A repeated sync with the same modules calls start or stop again on an engine already in that
    // state, so both have to bear repeated calls.
    if (run)
        engine.start();
    else
        engine.stop();
}

}  // namespace

void sync(const QList<BandModule>& shown)
{
    runIf(MessagesEngine::shared(), shown.contains(BandModule::messages));
    runIf(MeetingEngine::shared(), shown.contains(BandModule::nextMeeting));
    runIf(FocusEngine::shared(), shown.contains(BandModule::focus));

    runIf(VitalsFastEngine::shared(), containsAny(shown, {BandModule::cpuLoad, BandModule::memory, BandModule::network}));

    VitalsSlowEngine& slow = VitalsSlowEngine::shared();
    // Set before the engine is started, so that start already runs with the right flag.
    slow.setCountsTrash(shown.contains(BandModule::trash));
    runIf(slow, containsAny(shown, {BandModule::battery, BandModule::driveSpace, BandModule::trash, BandModule::localIP,
                                    BandModule::wifi}));

    runIf(PublicIPEngine::shared(), shown.contains(BandModule::publicIP));

    runIf(WeatherEngine::shared(), shown.contains(BandModule::weather));

    // One-way: showing the module takes no lock here, its absence gives one back.
    if (!shown.contains(BandModule::keepAwake))
        KeepAwakeEngine::shared().releaseIfOn();
}

void stopAll()
{
    // sync has no call that starts the clock again after this.
    BandClock::shared().stop();
    MessagesEngine::shared().stop();
    MeetingEngine::shared().stop();
    FocusEngine::shared().stop();
    VitalsFastEngine::shared().stop();
    VitalsSlowEngine::shared().stop();
    PublicIPEngine::shared().stop();
    WeatherEngine::shared().stop();
    KeepAwakeEngine::shared().releaseIfOn();
}

BandHooks hooks()
{
    // The lambdas capture nothing and look the engines up when they are called.
    BandHooks hooks;
    hooks.refreshMicMute = [] { MicMuteEngine::shared().refresh(); };
    hooks.sync = [](const QList<BandModule>& shown) { sync(shown); };
    hooks.stopAll = [] { stopAll(); };
    hooks.compactShown = [](const QList<BandModule>& modules, int maxButtons, bool showBand) {
        return BandModules::compactShown(modules, maxButtons, showBand);
    };
    hooks.stripVisible = [] { return AccessoryBandView::liveVisibleModules(); };
    return hooks;
}

}  // namespace BandEngines

#include "actions/SystemActionRunner.h"

#include "actions/WindowSnap.h"
#include "platform/Services.h"
#include "platform/SystemControls.h"

#include <QThreadPool>

namespace SystemActions {

namespace {

void inBackground(void (*command)(platform::SystemControls&))
{
    platform::SystemControls* controls = &platform::service<platform::SystemControls>();
    QThreadPool::globalInstance()->start([controls, command] { command(*controls); });
}

}  // namespace

void run(SystemAction action)
{
    switch (action) {
    case SystemAction::volumeUp:
        inBackground([](platform::SystemControls& c) { c.outputVolumeUp(); });
        break;
    case SystemAction::volumeDown:
        inBackground([](platform::SystemControls& c) { c.outputVolumeDown(); });
        break;
    case SystemAction::muteToggle:
        inBackground([](platform::SystemControls& c) { c.toggleOutputMute(); });
        break;
    case SystemAction::darkModeToggle:
        inBackground([](platform::SystemControls& c) { c.toggleDarkMode(); });
        break;
    case SystemAction::lockScreen:
        inBackground([](platform::SystemControls& c) { c.lockScreen(); });
        break;
    case SystemAction::sleep:
        inBackground([](platform::SystemControls& c) { c.sleep(); });
        break;
    case SystemAction::snapLeft:
        WindowSnap::snap(WindowSnap::Position::left);
        break;
    case SystemAction::snapRight:
        WindowSnap::snap(WindowSnap::Position::right);
        break;
    case SystemAction::snapFull:
        WindowSnap::snap(WindowSnap::Position::full);
        break;
    case SystemAction::snapCentre:
        WindowSnap::snap(WindowSnap::Position::centre);
        break;
    }
}

}  // namespace SystemActions

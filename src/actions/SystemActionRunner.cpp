#include "actions/SystemActionRunner.h"

#include "actions/WindowSnap.h"
#include "platform/Services.h"
#include "platform/SystemControls.h"

#include <QMutex>
#include <QThreadPool>

#include <deque>
#include <functional>

namespace SystemActions {

namespace {

// Commands reach the system in the order they were pressed: two quick volume steps or mute
// toggles on separate pool threads could land the other way round, or read the same state and
// undo each other. One drain task at a time runs them on the shared pool, so waiting for the
// pool still waits for every command.
class InOrder {
public:
    void post(std::function<void()> command)
    {
        {
            QMutexLocker lock(&mutex_);
            queue_.push_back(std::move(command));
            if (draining_)
                return;
            draining_ = true;
        }
        QThreadPool::globalInstance()->start([this] { drain(); });
    }

private:
    void drain()
    {
        for (;;) {
            std::function<void()> command;
            {
                QMutexLocker lock(&mutex_);
                if (queue_.empty()) {
                    draining_ = false;
                    return;
                }
                command = std::move(queue_.front());
                queue_.pop_front();
            }
            command();
        }
    }

    QMutex mutex_;
    std::deque<std::function<void()>> queue_;
    bool draining_ = false;
};

// Lives for the whole run: a drain still running as statics go must not find it gone.
InOrder& commands()
{
    static InOrder* queue = new InOrder;
    return *queue;
}

void inBackground(void (*command)(platform::SystemControls&))
{
    platform::SystemControls* controls = &platform::service<platform::SystemControls>();
    commands().post([controls, command] { command(*controls); });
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

/*
 * Keeps one set of mouse button bindings and runs the matching action on a press. configure stops
 * the previous listening, stores the new bindings, then tries to swallow the buttons and falls
 * back to observing them. The resulting mode decides whether pressed queues an action or calls it
 * directly. A change of access leads back through DeckHotKeys, which configures everything again
 * from the settings.
 */
#include "actions/MouseTrigger.h"

#include "actions/DeckHotKeys.h"
#include "platform/MouseButtons.h"
#include "platform/Services.h"

#include <QTimer>

namespace {
platform::MouseButtons& buttons()
{
    return platform::service<platform::MouseButtons>();
}
}  // namespace

MouseTrigger& MouseTrigger::shared()
{
    static MouseTrigger trigger;
    return trigger;
}

void MouseTrigger::configure(const QHash<qint64, Action>& actions)
{
    stop();
    actions_.clear();
    for (auto it = actions.cbegin(); it != actions.cend(); ++it) {
        if (it.key() > 1)
            actions_.insert(it.key(), it.value());
    }
    if (actions_.isEmpty())
        return;
    // startTap can fail even where swallowing is supported; the same bindings are then only
    // observed.
    if (buttons().canSwallow() && startTap()) {
        mode_ = Mode::tap;
    } else {
        startMonitor();
        mode_ = Mode::monitor;
    }
    watchTrust();
}

void MouseTrigger::stop()
{
    if (mode_ != Mode::off)
        buttons().stop();
    mode_ = Mode::off;
}

bool MouseTrigger::startTap()
{
    listen();
    return buttons().swallow({actions_.keyBegin(), actions_.keyEnd()});
}

void MouseTrigger::startMonitor()
{
    listen();
    // Watching that cannot be set up is skipped: the buttons then simply do nothing.
    buttons().observe({actions_.keyBegin(), actions_.keyEnd()});
}

void MouseTrigger::listen()
{
    auto* service = &buttons();
    // A second connection to the same service would run an action twice per press.
    if (listening_ == service)
        return;
    listening_ = service;
    connect(service, &platform::MouseButtons::pressed, this, &MouseTrigger::pressed);
}

void MouseTrigger::watchTrust()
{
    auto* service = &buttons();
    if (trustWatched_ == service)
        return;
    trustWatched_ = service;
    // Waits 500 ms, then rebuilds the bindings from the settings, so bindings passed to configure
    // from elsewhere are replaced.
    connect(service, &platform::MouseButtons::accessChanged, this,
            [] { QTimer::singleShot(500, [] { DeckHotKeys::applyMouseButtons(); }); });
}

void MouseTrigger::pressed(qint64 button)
{
    const auto it = actions_.constFind(button);
    if (it == actions_.constEnd() || !*it)
        return;
    // Copied because the action may call configure, which clears the map holding the original
    // while it runs.
    const Action action = *it;
    if (mode_ == Mode::tap)
        // Never inside the event delivery.
        QMetaObject::invokeMethod(this, action, Qt::QueuedConnection);
    else if (mode_ == Mode::monitor)
        action();
}

void MouseTrigger::openAccessibilitySettings()
{
    buttons().openAccessSettings();
}

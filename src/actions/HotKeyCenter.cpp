#include "actions/HotKeyCenter.h"

#include "platform/HotKeys.h"
#include "platform/Services.h"

HotKeyCenter& HotKeyCenter::shared()
{
    static HotKeyCenter center;
    return center;
}

void HotKeyCenter::installHandlerIfNeeded()
{
    auto* keys = &platform::service<platform::HotKeys>();
    if (listening_ == keys)
        return;
    listening_ = keys;
    connect(keys, &platform::HotKeys::pressed, this, &HotKeyCenter::pressed);
}

bool HotKeyCenter::register_(quint32 id, quint32 keyCode, quint32 modifiers, Handler handler)
{
    installHandlerIfNeeded();
    const auto result = platform::service<platform::HotKeys>().grab(id, keyCode, modifiers);
    if (result != platform::HotKeys::Grab::grabbed)
        return false;
    handlers_.insert(id, std::move(handler));
    return true;
}

void HotKeyCenter::unregister(quint32 id)
{
    if (!handlers_.contains(id))
        return;
    platform::service<platform::HotKeys>().release(id);
    handlers_.remove(id);
}

bool HotKeyCenter::isAvailable()
{
    return platform::service<platform::HotKeys>().isAvailable();
}

void HotKeyCenter::pressed(quint32 id)
{
    // The action runs on a later turn of the event loop, and only if the id still has a
    // handler then: a key unregistered in between does nothing.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            const auto it = handlers_.constFind(id);
            if (it == handlers_.constEnd() || !*it)
                return;
            const Handler handler = *it;  // the handler may unregister itself
            handler();
        },
        Qt::QueuedConnection);
}

#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

namespace platform {
class HotKeys;
}

// The one registry of the application's global hot keys, each under a numeric id.
class HotKeyCenter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    static HotKeyCenter& shared();

    // Grabs the key (portable key code and modifier bits) under `id`. On success the handler
    // replaces whatever the id had; on failure (another program holds the key, or there is no
    // desktop to grab keys on) nothing is stored. Main thread.
    bool register_(quint32 id, quint32 keyCode, quint32 modifiers, Handler handler);
    // Gives the key of `id` back and forgets its handler. Unknown ids are ignored.
    void unregister(quint32 id);

    bool isRegistered(quint32 id) const { return handlers_.contains(id); }
    // False without a desktop that has global keys: every registration then fails.
    bool isAvailable();

private:
    HotKeyCenter() = default;
    void installHandlerIfNeeded();
    void pressed(quint32 id);

    QHash<quint32, Handler> handlers_;
    // The service the handler listens to; a replaced service (tests) is listened to afresh.
    QPointer<platform::HotKeys> listening_;
};

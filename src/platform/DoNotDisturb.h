#pragma once

#include <QObject>
#include <memory>

namespace platform {

// The system's Do Not Disturb switch. The blocking calls may run on any thread; watching and
// opening belong to the main thread.
class DoNotDisturb : public QObject {
    Q_OBJECT

public:
    enum class State { off, on, unreadable };

    ~DoNotDisturb() override = default;

    // Blocking. `unreadable` only when the state exists but cannot be read.
    virtual State read() = 0;
    // Blocking: whether `set` can switch it (what it needs is installed).
    virtual bool switchReady() = 0;
    // Blocking; the outcome is not reported (a later read shows it).
    virtual void set(bool on) = 0;
    // Whether `changed` tells every change while watching, so that no poll is needed.
    virtual bool notifiesChanges() const { return false; }
    virtual void setWatching(bool) {}
    // Opens where the user installs what the switch needs; false when there is no such place.
    virtual bool openSetup() = 0;

    static std::unique_ptr<DoNotDisturb> createDefault();

signals:
    void changed();
};

}  // namespace platform

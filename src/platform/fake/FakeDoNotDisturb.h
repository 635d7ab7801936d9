/*
 * Plays the Do Not Disturb service from values a test sets, and keeps a record of how it is used.
 * install() registers the instance and returns a pointer through which the test scripts it and
 * reads the record. Requests to switch go into a list and do not feed back into the state that
 * read() reports. One mutex guards all fields, and getters return copies.
 */
#pragma once

#include "platform/DoNotDisturb.h"
#include "platform/Services.h"

#include <QMutex>
#include <QStringList>

namespace platform {

// A scripted state and readiness; records reads and switches. Thread-safe.
class FakeDoNotDisturb final : public DoNotDisturb {
public:
    static FakeDoNotDisturb* install()
    {
        auto fake = std::make_unique<FakeDoNotDisturb>();
        auto* raw = fake.get();
        installService<DoNotDisturb>(std::move(fake));
        return raw;
    }

    State read() override
    {
        QMutexLocker lock(&mutex_);
        ++reads_;
        return state_;
    }
    bool switchReady() override
    {
        QMutexLocker lock(&mutex_);
        ++readinessChecks_;
        return ready_;
    }
    void set(bool on) override
    {
        QMutexLocker lock(&mutex_);
        // Only the request is noted, in call order; state_ stays as it is, so a test that wants
        // the switch to take effect must call setState() itself.
        switches_.append(on ? QStringLiteral("on") : QStringLiteral("off"));
    }
    bool notifiesChanges() const override
    {
        QMutexLocker lock(&mutex_);
        return notifies_;
    }
    void setWatching(bool on) override
    {
        QMutexLocker lock(&mutex_);
        watching_ = on;
    }
    bool openSetup() override
    {
        QMutexLocker lock(&mutex_);
        ++setupOpened_;
        return true;
    }

    void setState(State state)
    {
        // Changes what the next read() returns and emits no signal.
        QMutexLocker lock(&mutex_);
        state_ = state;
    }
    void setReady(bool ready)
    {
        QMutexLocker lock(&mutex_);
        ready_ = ready;
    }
    void setNotifies(bool notifies)
    {
        QMutexLocker lock(&mutex_);
        notifies_ = notifies;
    }
    int reads() const
    {
        QMutexLocker lock(&mutex_);
        return reads_;
    }
    int readinessChecks() const
    {
        QMutexLocker lock(&mutex_);
        return readinessChecks_;
    }
    QStringList switches() const
    {
        QMutexLocker lock(&mutex_);
        // A copy, so the caller's list does not grow with later switches.
        return switches_;
    }
    bool watching() const
    {
        QMutexLocker lock(&mutex_);
        return watching_;
    }
    int setupOpened() const
    {
        QMutexLocker lock(&mutex_);
        return setupOpened_;
    }

private:
    mutable QMutex mutex_;
    State state_ = State::off;
    // Not ready until the test says so, so switchReady() answers false by default.
    bool ready_ = false;
    bool notifies_ = false;
    bool watching_ = false;
    int reads_ = 0;
    int readinessChecks_ = 0;
    int setupOpened_ = 0;
    QStringList switches_;
};

}  // namespace platform

/*
 * Simulates locks that keep the machine awake, as plain numbers in a list. acquire() issues a new
 * number unless the test has set it to refuse, and release() takes that number off the list again.
 * Calls are counted whatever their outcome.
 */
#pragma once

#include "platform/KeepAwake.h"
#include "platform/Services.h"

#include <QList>
#include <QMutex>

namespace platform {

// Hands out numbered locks (or refuses them) and records which are held. Thread-safe.
class FakeKeepAwake final : public KeepAwake {
public:
    static FakeKeepAwake* install()
    {
        auto fake = std::make_unique<FakeKeepAwake>();
        auto* raw = fake.get();
        installService<KeepAwake>(std::move(fake));
        return raw;
    }

    quint32 acquire(const QString& reason) override
    {
        QMutexLocker lock(&mutex_);
        ++acquires_;
        lastReason_ = reason;
        // Zero marks a refusal. The attempt is already counted and its reason stored, but no
        // number is used up.
        if (refuse_)
            return 0;
        // Incremented before use, so the first lock is 1 and never clashes with the refusal value:
        // granted, refused, granted gives 1, 0, 2.
        held_.append(++next_);
        return next_;
    }
    void release(quint32 id) override
    {
        QMutexLocker lock(&mutex_);
        ++releases_;
        // An unknown or already released id removes nothing, yet still counts as a release.
        held_.removeAll(id);
    }

    void setRefuse(bool refuse)
    {
        QMutexLocker lock(&mutex_);
        refuse_ = refuse;
    }
    QList<quint32> held() const
    {
        QMutexLocker lock(&mutex_);
        return held_;
    }
    int acquires() const
    {
        QMutexLocker lock(&mutex_);
        return acquires_;
    }
    int releases() const
    {
        QMutexLocker lock(&mutex_);
        return releases_;
    }
    QString lastReason() const
    {
        QMutexLocker lock(&mutex_);
        return lastReason_;
    }

private:
    mutable QMutex mutex_;
    QList<quint32> held_;
    quint32 next_ = 0;
    int acquires_ = 0;
    int releases_ = 0;
    bool refuse_ = false;
    QString lastReason_;
};

}  // namespace platform

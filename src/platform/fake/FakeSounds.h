/*
 * Plays nothing and instead keeps the click volumes in call order and a count of beeps, with one
 * mutex guarding both so that sounds may come from several threads.
 */
#pragma once

#include "platform/Sounds.h"

#include <QList>
#include <QMutex>

namespace platform {

// Records every click (its volume) and every beep. Thread-safe.
class FakeSounds final : public Sounds {
public:
    void playClick(double volume) override
    {
        QMutexLocker lock(&mutex_);
        clicks_.append(volume);
    }
    void beep() override
    {
        QMutexLocker lock(&mutex_);
        ++beeps_;
    }

    QList<double> clicks() const
    {
        QMutexLocker lock(&mutex_);
        return clicks_;
    }
    int beeps() const
    {
        QMutexLocker lock(&mutex_);
        return beeps_;
    }
    // Resets both records under one lock, so no sound can land between the two resets.
    void clear()
    {
        QMutexLocker lock(&mutex_);
        clicks_.clear();
        beeps_ = 0;
    }

private:
    mutable QMutex mutex_;
    QList<double> clicks_;
    int beeps_ = 0;
};

}  // namespace platform

/*
 * Holds one shared current time that a one-second timer refreshes and announces; start creates
 * that timer and stop destroys it.
 */
#include "band/BandClock.h"

BandClock& BandClock::shared()
{
    static auto* instance = new BandClock;
    return *instance;
}

BandClock::BandClock(QObject* parent) : QObject(parent), now_(QDateTime::currentDateTime()) {}

void BandClock::start()
{
    if (timer_)
        return;
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(1000);
    // Coarse timers of the band share their wake-ups.
    timer_->setTimerType(Qt::CoarseTimer);
    connect(timer_.get(), &QTimer::timeout, this, &BandClock::tick);
    timer_->start();
}

void BandClock::stop()
{
    // Without a timer isRunning reads false, and a later start builds a new one.
    timer_.reset();
}

void BandClock::tick()
{
    now_ = QDateTime::currentDateTime();
    emit nowChanged();
}

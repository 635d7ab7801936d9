#include "band/PomodoroEngine.h"

#include "platform/Services.h"
#include "platform/Sounds.h"

PomodoroEngine& PomodoroEngine::shared()
{
    static auto* instance = new PomodoroEngine;
    return *instance;
}

PomodoroEngine::PomodoroEngine(QObject* parent) : QObject(parent) {}

void PomodoroEngine::setPhase(Phase phase)
{
    phase_ = phase;
    emit phaseChanged();
}

void PomodoroEngine::setRemaining(int seconds)
{
    remaining_ = seconds;
    emit remainingChanged();
}

void PomodoroEngine::tap()
{
    if (phase_ == Phase::running)
        pause();
    else
        run();
}

void PomodoroEngine::run()
{
    setPhase(Phase::running);
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(1000);
    connect(timer_.get(), &QTimer::timeout, this, &PomodoroEngine::tick);
    timer_->start();
}

void PomodoroEngine::pause()
{
    setPhase(Phase::paused);
    timer_.reset();
}

void PomodoroEngine::reset()
{
    timer_.reset();
    setRemaining(duration_);
    setPhase(Phase::idle);
}

void PomodoroEngine::setDuration(int minutes)
{
    duration_ = minutes * 60;
    if (phase_ == Phase::running)
        return;
    setRemaining(duration_);
    setPhase(Phase::idle);
}

void PomodoroEngine::tick()
{
    if (remaining_ > 1) {
        setRemaining(remaining_ - 1);
        return;
    }
    timer_.reset();
    setRemaining(duration_);
    setPhase(Phase::idle);
    platform::service<platform::Sounds>().beep();
}

QString PomodoroEngine::format(int seconds)
{
    const int s = std::max(0, seconds);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

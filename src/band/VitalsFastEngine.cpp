#include "band/VitalsFastEngine.h"

#include "platform/Services.h"

#include <QMetaObject>
#include <algorithm>

VitalsFastEngine& VitalsFastEngine::shared()
{
    // Kept past the end of main(): a worker may still hand back a reading.
    static auto* instance = new VitalsFastEngine;
    return *instance;
}

VitalsFastEngine::VitalsFastEngine(QObject* parent) : QObject(parent)
{
    worker_.setMaxThreadCount(1);
}

VitalsFastEngine::~VitalsFastEngine()
{
    worker_.waitForDone();
}

void VitalsFastEngine::start()
{
    if (timer_)
        return;
    sample();
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(intervalMs);
    timer_->setTimerType(Qt::CoarseTimer);
    connect(timer_.get(), &QTimer::timeout, this, &VitalsFastEngine::sample);
    timer_->start();
}

void VitalsFastEngine::stop()
{
    timer_.reset();
    state_.prevCPU.reset();
    state_.prevNet.reset();
    ++generation_;
}

void VitalsFastEngine::sample()
{
    const quint64 generation = generation_;
    worker_.start([this, generation] {
        const Reading reading = read(platform::service<platform::HostStats>());
        QMetaObject::invokeMethod(this, [this, generation, reading] {
            if (generation != generation_)
                return;
            apply(state_, reading);
            emit valuesChanged();
            emit sampled();
        }, Qt::QueuedConnection);
    });
}

VitalsFastEngine::Reading VitalsFastEngine::read(platform::HostStats& stats)
{
    Reading reading;
    reading.cpu = stats.cpuTimes();
    reading.memory = stats.memory();
    const auto counters = stats.interfaceCounters();
    const auto time = stats.uptimeSeconds();
    if (counters && time) {
        Reading::Net net;
        for (const auto& interface : *counters) {
            if (!interface.up || interface.name.startsWith(QLatin1String("lo")))
                continue;
            net.rx += interface.rxBytes;
            net.tx += interface.txBytes;
        }
        net.time = *time;
        reading.net = net;
    }
    return reading;
}

void VitalsFastEngine::apply(State& state, const Reading& reading)
{
    if (reading.cpu) {
        const State::Cpu now{reading.cpu->busy, reading.cpu->busy + reading.cpu->idle};
        if (state.prevCPU) {
            const double dTotal = now.total - state.prevCPU->total;
            if (dTotal > 0)
                state.cpu = std::clamp((now.busy - state.prevCPU->busy) / dTotal, 0.0, 1.0);
        }
        state.prevCPU = now;
    }

    state.memory = 0;
    if (reading.memory && reading.memory->totalBytes > 0)
        state.memory = std::clamp(double(reading.memory->usedBytes) / double(reading.memory->totalBytes), 0.0, 1.0);

    if (!reading.net)
        return;
    const Reading::Net& now = *reading.net;
    if (state.prevNet && now.rx >= state.prevNet->rx && now.tx >= state.prevNet->tx) {
        const double dt = std::max(now.time - state.prevNet->time, 0.001);
        state.netDown = double(now.rx - state.prevNet->rx) / dt;
        state.netUp = double(now.tx - state.prevNet->tx) / dt;
    }
    state.prevNet = now;
}

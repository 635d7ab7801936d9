#pragma once

#include "platform/HostStats.h"

#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <memory>
#include <optional>

// The quickly changing vitals: processor load, memory in use and network throughput, every 2 s
// while a module shows them. The system is read on a worker; the arithmetic and publishing run
// on the main thread.
class VitalsFastEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(double cpu READ cpu NOTIFY valuesChanged)
    Q_PROPERTY(double memory READ memory NOTIFY valuesChanged)
    Q_PROPERTY(double netDown READ netDown NOTIFY valuesChanged)
    Q_PROPERTY(double netUp READ netUp NOTIFY valuesChanged)

public:
    // What one sample reads of the system.
    struct Reading {
        std::optional<platform::HostStats::CpuTimes> cpu;
        std::optional<platform::HostStats::Memory> memory;
        // Bytes over every counted interface, and the time of the reading in seconds.
        struct Net {
            quint64 rx = 0;
            quint64 tx = 0;
            double time = 0;
        };
        std::optional<Net> net;
    };
    // The published values and the references of the previous sample.
    struct State {
        double cpu = 0;
        double memory = 0;
        double netDown = 0;
        double netUp = 0;
        struct Cpu {
            double busy = 0;
            double total = 0;
        };
        std::optional<Cpu> prevCPU;
        std::optional<Reading::Net> prevNet;
    };

    static constexpr int intervalMs = 2000;

    static VitalsFastEngine& shared();
    explicit VitalsFastEngine(QObject* parent = nullptr);
    ~VitalsFastEngine() override;

    double cpu() const { return state_.cpu; }
    double memory() const { return state_.memory; }
    double netDown() const { return state_.netDown; }
    double netUp() const { return state_.netUp; }
    bool isRunning() const { return timer_ != nullptr; }

    // Samples at once, then every 2 s; nothing while running.
    void start();
    // Stops sampling and forgets the references, so rates resume one interval after the next
    // start; the values stay. A reading still on its way is dropped.
    void stop();

    // One sample's reads. Counted interfaces: up, and not named "lo…".
    static Reading read(platform::HostStats& stats);
    // One sample's arithmetic over the previous state.
    static void apply(State& state, const Reading& reading);

signals:
    void valuesChanged();
    // After each sample has been published.
    void sampled();

private:
    void sample();

    State state_;
    std::unique_ptr<QTimer> timer_;
    // Bumped on stop(): readings of an earlier run are dropped.
    quint64 generation_ = 0;
    QThreadPool worker_;
};

/*
 * Serves system readings from one struct that the test fills in, in place of measuring the
 * machine. The test replaces the whole struct with set() or edits part of it with change();
 * overrides then return copies of single fields under the mutex. Each override first goes through
 * note(), which remembers whether any of them ran on the application's main thread. Only CPU and
 * power reads are counted.
 */
#pragma once

#include "platform/HostStats.h"
#include "platform/Services.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <atomic>

namespace platform {

// Answers with the readings a test sets; counts the reads and notes a read on the main thread.
// Thread-safe.
class FakeHostStats final : public HostStats {
public:
    // Optional fields start without a value, so a reading the test has not set comes back as
    // std::nullopt; the lists start empty.
    struct Readings {
        std::optional<CpuTimes> cpu;
        std::optional<Memory> memory;
        std::optional<QList<InterfaceCounters>> counters;
        std::optional<double> uptime;
        QList<PowerSource> power;
        std::optional<qint64> freeBytes;
        std::optional<QList<InterfaceAddress>> addresses;
        std::optional<Wifi> wifi;
        TrashFolders trash;
    };

    static FakeHostStats* install()
    {
        auto stats = std::make_unique<FakeHostStats>();
        auto* raw = stats.get();
        installService<HostStats>(std::move(stats));
        return raw;
    }

    void set(const Readings& readings)
    {
        QMutexLocker lock(&mutex_);
        readings_ = readings;
    }
    // Edits the readings in place, leaving untouched fields as they were. The function runs with
    // the mutex held, so it must not call this object's locking methods or it would deadlock.
    template <class F>
    void change(F&& f)
    {
        QMutexLocker lock(&mutex_);
        f(readings_);
    }
    int cpuReads() const
    {
        QMutexLocker lock(&mutex_);
        return cpuReads_;
    }
    int powerReads() const
    {
        QMutexLocker lock(&mutex_);
        return powerReads_;
    }

    // Once true it stays true, as nothing resets the flag.
    bool calledOnMainThread() const { return mainThreadCall_; }

    std::optional<CpuTimes> cpuTimes() override
    {
        note();
        QMutexLocker lock(&mutex_);
        ++cpuReads_;
        return readings_.cpu;
    }
    std::optional<Memory> memory() override { return get(&Readings::memory); }
    std::optional<QList<InterfaceCounters>> interfaceCounters() override { return get(&Readings::counters); }
    std::optional<double> uptimeSeconds() override { return get(&Readings::uptime); }
    QList<PowerSource> powerSources() override
    {
        note();
        QMutexLocker lock(&mutex_);
        ++powerReads_;
        return readings_.power;
    }
    std::optional<qint64> rootFreeBytes() override { return get(&Readings::freeBytes); }
    std::optional<QList<InterfaceAddress>> ipv4Addresses() override { return get(&Readings::addresses); }
    std::optional<Wifi> wifi() override { return get(&Readings::wifi); }
    TrashFolders trashFolders() override { return get(&Readings::trash); }

private:
    void note() const
    {
        const QCoreApplication* app = QCoreApplication::instance();
        // Without an application object there is no main thread to compare with, and nothing is
        // noted.
        if (app && QThread::currentThread() == app->thread())
            mainThreadCall_ = true;
    }
    // The member pointer picks the field and fixes the return type: &Readings::uptime gives
    // std::optional<double>.
    template <class T>
    T get(T Readings::*member) const
    {
        note();
        QMutexLocker lock(&mutex_);
        return readings_.*member;
    }

    mutable QMutex mutex_;
    Readings readings_;
    int cpuReads_ = 0;
    int powerReads_ = 0;
    // Atomic because note() writes it before the mutex is taken; mutable because note() is const.
    mutable std::atomic<bool> mainThreadCall_{false};
};

}  // namespace platform

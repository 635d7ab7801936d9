#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <type_traits>

// The one place that hands out the active implementation of each platform service.
//
// A service interface T declares `static std::unique_ptr<T> createDefault();`, defined by its
// Linux implementation. The first `service<T>()` makes that default; tests put a fake in first
// with `installService<T>(...)`. Instances live for the run on purpose: services may own
// D-Bus connections or X resources that must not be torn down after QApplication is gone.
namespace platform {

namespace detail {
template <class T>
struct ServiceSlot {
    static inline std::atomic<T*> instance = nullptr;
    static inline std::mutex mutex;
};
}  // namespace detail

template <class T>
T& service()
{
    auto& slot = detail::ServiceSlot<T>::instance;
    if (T* current = slot.load(std::memory_order_acquire))
        return *current;
    std::lock_guard lock(detail::ServiceSlot<T>::mutex);
    if (!slot.load(std::memory_order_relaxed)) {
        T* made = T::createDefault().release();
        // A service first asked for on a worker still lives on the main thread: its signals,
        // timers and child objects need the main event loop, which a pool thread does not run.
        if constexpr (std::is_base_of_v<QObject, T>) {
            if (QCoreApplication* app = QCoreApplication::instance(); made && app && made->thread() != app->thread())
                made->moveToThread(app->thread());
        }
        slot.store(made, std::memory_order_release);
    }
    return *slot.load(std::memory_order_relaxed);
}

// Replaces the active implementation (tests). The previous one is deleted.
template <class T>
void installService(std::unique_ptr<T> impl)
{
    std::lock_guard lock(detail::ServiceSlot<T>::mutex);
    delete detail::ServiceSlot<T>::instance.exchange(impl.release(), std::memory_order_acq_rel);
}

// Drops the active implementation so that the next use makes the default again.
template <class T>
void resetService()
{
    installService<T>(nullptr);
}

}  // namespace platform

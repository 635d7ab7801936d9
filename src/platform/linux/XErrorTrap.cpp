/*
 * Routes X errors by connection through one process-wide handler. A map points to the innermost
 * trap of a connection, and a nested trap remembers the one it covers, so traps on one connection
 * must end in the reverse order of their making. One mutex guards the map and the traps' counters.
 */
#include "platform/linux/XErrorTrap.h"

#include <X11/Xlib.h>
#include <map>
#include <mutex>

namespace platform::x11 {

struct ErrorTrapAccess {
    static std::mutex mutex;
    static std::map<Display*, ErrorTrap*> traps;  // the innermost trap of each connection
    static XErrorHandler previous;
    static bool installed;

    static int handle(Display* display, XErrorEvent* error)
    {
        XErrorHandler next = nullptr;
        {
            std::lock_guard lock(mutex);
            const auto it = traps.find(display);
            if (it != traps.end()) {
                ErrorTrap* trap = it->second;
                // Only the first error sets the code: after errors 10 and 3, count gives 2 and
                // firstError gives 10.
                if (trap->count_++ == 0)
                    trap->firstError_ = error->error_code;
                return 0;
            }
            next = previous;
        }
        // Called with the mutex released, so the earlier handler can itself use a trap without a
        // deadlock.
        return next ? next(display, error) : 0;
    }
};

std::mutex ErrorTrapAccess::mutex;
std::map<Display*, ErrorTrap*> ErrorTrapAccess::traps;
XErrorHandler ErrorTrapAccess::previous = nullptr;
bool ErrorTrapAccess::installed = false;

ErrorTrap::ErrorTrap(Display* display) : display_(display), outer_(nullptr)
{
    std::lock_guard lock(ErrorTrapAccess::mutex);
    if (!ErrorTrapAccess::installed) {
        ErrorTrapAccess::installed = true;
        // The lock held here makes a handler call on another thread wait until `previous` is set.
        ErrorTrapAccess::previous = XSetErrorHandler(&ErrorTrapAccess::handle);
    }
    auto& slot = ErrorTrapAccess::traps[display];
    outer_ = slot;
    slot = this;
}

ErrorTrap::~ErrorTrap()
{
    std::lock_guard lock(ErrorTrapAccess::mutex);
    if (outer_)
        ErrorTrapAccess::traps[display_] = outer_;
    else
        ErrorTrapAccess::traps.erase(display_);
}

int ErrorTrap::count() const
{
    std::lock_guard lock(ErrorTrapAccess::mutex);
    return count_;
}

int ErrorTrap::firstError() const
{
    std::lock_guard lock(ErrorTrapAccess::mutex);
    return firstError_;
}

}  // namespace platform::x11

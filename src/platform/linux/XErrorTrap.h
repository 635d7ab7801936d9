#pragma once

typedef struct _XDisplay Display;

namespace platform::x11 {

// Xlib has one error handler per process, and our connections are used on several threads. So
// one handler of ours is installed once and never swapped back and forth (two threads that
// swap handlers undo each other's, or chain them into each other). While a trap lives, the
// errors of its connection are counted here; those of any other connection go on to the
// handler that was in place before ours.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // The errors so far: the server's answers count only once they are in (XSync first).
    int count() const;
    // The code of the first error, 0 when there was none.
    int firstError() const;

private:
    friend struct ErrorTrapAccess;
    Display* display_;
    ErrorTrap* outer_;
    int count_ = 0;
    int firstError_ = 0;
};

}  // namespace platform::x11

#pragma once

#include <QObject>
#include <functional>
#include <initializer_list>
#include <memory>

class QSocketNotifier;
typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace platform::x11 {

// A client message about `window` to the window manager, as the window-manager conventions ask:
// sent to the root window with up to five 32-bit values.
void sendToRoot(Display* display, unsigned long window, unsigned long type, std::initializer_list<long> data);

// A connection of our own to the X server, made and read on the main thread: its events are handed to
// `onEvent` from the event loop. Separate from the toolkit's connection so that grabs and event
// selections on the root window belong to this service alone.
class XConnection : public QObject {
public:
    // Null without an X server (no DISPLAY, or it cannot be opened).
    static std::unique_ptr<XConnection> open(std::function<void(XEvent&)> onEvent);
    ~XConnection() override;

    Display* display() const { return display_; }
    unsigned long root() const { return root_; }

    // Runs `requests`, waits for the server to have handled them, and returns the first X error
    // code they caused (0 when none): a refused grab shows up here as BadAccess.
    int checked(const std::function<void()>& requests);

private:
    XConnection(Display* display, std::function<void(XEvent&)> onEvent);
    void readEvents();
    void readEventsSoon();

    Display* display_ = nullptr;
    unsigned long root_ = 0;
    std::function<void(XEvent&)> onEvent_;
    QSocketNotifier* notifier_ = nullptr;
    bool readPending_ = false;
};

}  // namespace platform::x11

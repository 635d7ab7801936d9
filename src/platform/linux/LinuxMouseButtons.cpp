#include "platform/MouseButtons.h"
#include "platform/linux/X11InputMap.h"
#include "platform/linux/XConnection.h"

#include <QList>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace platform {
namespace {

// Raw button events of the X input extension on the root window tell every press, whoever
// gets the click; a button grab on the root window keeps the click itself from the
// application under the pointer. X has no access to grant: swallowing is always allowed.
class LinuxMouseButtons final : public MouseButtons {
public:
    bool canSwallow() override { return true; }

    bool swallow(const QSet<qint64>& buttons) override
    {
        stop();
        if (!selectRawEvents(true))
            return false;
        auto* x = connection_.get();
        QList<unsigned> xButtons;
        for (qint64 button : buttons) {
            if (const auto xButton = x11::buttonFor(button))
                xButtons.append(*xButton);
        }
        const int error = x->checked([&] {
            for (unsigned xButton : xButtons)
                XGrabButton(x->display(), xButton, AnyModifier, x->root(), False,
                            ButtonPressMask | ButtonReleaseMask, GrabModeAsync, GrabModeAsync,
                            None, None);
        });
        grabbed_ = xButtons;
        if (error != 0) {
            stop();
            return false;
        }
        buttons_ = buttons;
        return true;
    }

    bool observe(const QSet<qint64>& buttons) override
    {
        stop();
        if (!selectRawEvents(true))
            return false;
        buttons_ = buttons;
        return true;
    }

    void stop() override
    {
        buttons_.clear();
        if (!connection_)
            return;
        connection_->checked([&] {
            for (unsigned xButton : std::as_const(grabbed_))
                XUngrabButton(connection_->display(), xButton, AnyModifier, connection_->root());
        });
        grabbed_.clear();
        if (selected_)
            selectRawEvents(false);
    }

    // X has no access to ask for (canSwallow() is always true, so no caller gets here for a
    // refusal), and no settings page of one: opening the other desktop's settings address
    // would only fail in the user's URL handler. Deliberately nothing.
    void openAccessSettings() override {}

private:
    bool ensureConnection()
    {
        if (!triedToConnect_) {
            triedToConnect_ = true;
            connection_ = x11::XConnection::open([this](XEvent& event) { handle(event); });
            if (connection_) {
                int event = 0;
                int error = 0;
                int major = 2;
                int minor = 2;
                if (!XQueryExtension(connection_->display(), "XInputExtension", &opcode_, &event, &error)
                    || XIQueryVersion(connection_->display(), &major, &minor) != Success)
                    connection_.reset();
            }
        }
        return connection_ != nullptr;
    }

    bool selectRawEvents(bool on)
    {
        if (!ensureConnection())
            return false;
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        if (on) {
            XISetMask(bits, XI_RawButtonPress);
            XISetMask(bits, XI_RawButtonRelease);
        }
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
        const int error = connection_->checked(
            [&] { XISelectEvents(connection_->display(), connection_->root(), &mask, 1); });
        selected_ = on && error == 0;
        return error == 0;
    }

    void handle(XEvent& event)
    {
        if (event.type != GenericEvent || event.xcookie.extension != opcode_)
            return;
        if (!XGetEventData(connection_->display(), &event.xcookie))
            return;
        if (event.xcookie.evtype == XI_RawButtonPress) {
            const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
            if (const auto button = x11::buttonNumberFor(unsigned(raw->detail));
                button && buttons_.contains(*button))
                emit pressed(*button);
        }
        XFreeEventData(connection_->display(), &event.xcookie);
    }

    bool triedToConnect_ = false;
    std::unique_ptr<x11::XConnection> connection_;
    int opcode_ = 0;
    bool selected_ = false;
    QSet<qint64> buttons_;
    QList<unsigned> grabbed_;
};

}  // namespace

std::unique_ptr<MouseButtons> MouseButtons::createDefault()
{
    return std::make_unique<LinuxMouseButtons>();
}

}  // namespace platform

/*
 * Turns key combinations into a signal that reaches the program whichever window has the focus.
 * The X connection opens on first use and then serves grabbing, ungrabbing and events alike. Its
 * callback leads to handle(), which looks a press up in the table of held combinations and emits
 * the matching id. grab() and release() keep that table in step with the server's grabs.
 */
#include "platform/HotKeys.h"
#include "platform/linux/X11InputMap.h"
#include "platform/linux/XConnection.h"

#include <QHash>
#include <QSet>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace platform {
namespace {

// Key grabs on the root window. A grab only matches the exact modifier state, so every
// combination is grabbed four times: alone, with Caps Lock, with Num Lock and with both.
class LinuxHotKeys final : public HotKeys {
public:
    bool isAvailable() override { return connection() != nullptr; }

    Grab grab(quint32 id, quint32 keyCode, quint32 modifiers) override
    {
        auto* x = connection();
        if (!x)
            return Grab::notAvailable;
        const auto keycode = x11::keycodeFor(keyCode);
        if (!keycode)
            return Grab::notAvailable;
        const Combo combo{*keycode, x11::modifierMaskFor(modifiers)};
        // X accepts a second grab of the same key by the same client without an error, so a clash
        // between two of our own ids has to be found here. Asking again for a combination the id
        // already holds succeeds without touching the server.
        for (auto it = grabs_.cbegin(); it != grabs_.cend(); ++it) {
            if (it.value() == combo)
                return it.key() == id ? Grab::grabbed : Grab::alreadyUsed;
        }
        Display* display = x->display();
        const Window root = x->root();
        const int error = x->checked([&] {
            for (unsigned variant : lockVariants())
                XGrabKey(display, int(combo.keycode), combo.mask | variant, root, False,
                         GrabModeAsync, GrabModeAsync);
        });
        if (error != 0) {
            // Only our own grabs are undone: the other client's stays as it was.
            ungrab(combo);
            return error == BadAccess ? Grab::alreadyUsed : Grab::notAvailable;
        }
        // The old combination is given up only once the new one is held, so a failed change leaves
        // the id with its former grab.
        if (const auto old = grabs_.constFind(id); old != grabs_.constEnd())
            ungrab(*old);
        grabs_.insert(id, combo);
        return Grab::grabbed;
    }

    void release(quint32 id) override
    {
        const auto it = grabs_.constFind(id);
        if (it == grabs_.constEnd())
            return;
        ungrab(*it);
        grabs_.erase(it);
    }

private:
    struct Combo {
        unsigned keycode = 0;
        unsigned mask = 0;
        friend bool operator==(const Combo&, const Combo&) = default;
    };

    x11::XConnection* connection()
    {
        if (!triedToConnect_) {
            // Set before the attempt, so a failed open is not repeated: later calls return null at
            // once.
            triedToConnect_ = true;
            connection_ = x11::XConnection::open([this](XEvent& event) { handle(event); });
            if (connection_) {
                Display* display = connection_->display();
                // Held keys then repeat as presses without releases in between, which lets a
                // held combination fire once.
                Bool supported = False;
                XkbSetDetectableAutoRepeat(display, True, &supported);
                numLockMask_ = findNumLockMask(display);
            }
        }
        return connection_.get();
    }

    static unsigned findNumLockMask(Display* display)
    {
        unsigned mask = 0;
        const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
        XModifierKeymap* map = XGetModifierMapping(display);
        if (!map)
            return Mod2Mask;
        // The map holds eight rows of max_keypermod keycodes, and the row number is the modifier's
        // bit: a match in row 4 gives 1 << 4 = 16, which is Mod2Mask. Unused slots hold 0, so a
        // keyboard without a Num Lock key (numLock of 0) must not be searched for.
        for (int modifier = 0; modifier < 8 && numLock != 0; ++modifier) {
            for (int k = 0; k < map->max_keypermod; ++k) {
                if (map->modifiermap[modifier * map->max_keypermod + k] == numLock)
                    mask = 1u << modifier;
            }
        }
        XFreeModifiermap(map);
        return mask ? mask : Mod2Mask;
    }

    QList<unsigned> lockVariants() const
    {
        // With Num Lock on Mod2 these are 0, 2, 16 and 18.
        return {0u, unsigned(LockMask), numLockMask_, unsigned(LockMask) | numLockMask_};
    }

    void ungrab(const Combo& combo)
    {
        Display* display = connection_->display();
        // Checked like the grab, so that no stray error reaches the process-wide handler.
        connection_->checked([&] {
            for (unsigned variant : lockVariants())
                XUngrabKey(display, int(combo.keycode), combo.mask | variant, connection_->root());
        });
        // An entry left behind would make handle() ignore the next press of this keycode.
        down_.remove(combo.keycode);
    }

    void handle(XEvent& event)
    {
        if (event.type == KeyRelease) {
            down_.remove(event.xkey.keycode);
            return;
        }
        if (event.type != KeyPress)
            return;
        const unsigned keycode = event.xkey.keycode;
        if (down_.contains(keycode))
            return;
        down_.insert(keycode);
        // The table stores combinations without the lock variants, so the event's state is reduced
        // before the comparison.
        const Combo pressedCombo{keycode, event.xkey.state & x11::relevantModifierMask()};
        for (auto it = grabs_.cbegin(); it != grabs_.cend(); ++it) {
            if (it.value() == pressedCombo) {
                emit pressed(it.key());
                return;
            }
        }
    }

    bool triedToConnect_ = false;
    std::unique_ptr<x11::XConnection> connection_;
    unsigned numLockMask_ = Mod2Mask;
    QHash<quint32, Combo> grabs_;
    // Keycodes pressed and not yet released; repeats of a held key are dropped against it.
    QSet<unsigned> down_;
};

}  // namespace

std::unique_ptr<HotKeys> HotKeys::createDefault()
{
    return std::make_unique<LinuxHotKeys>();
}

}  // namespace platform

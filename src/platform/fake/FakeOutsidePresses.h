#pragma once

#include "platform/OutsidePresses.h"

namespace platform {

// Presses in other applications on request, reported only while watched.
class FakeOutsidePresses final : public OutsidePresses {
public:
    bool watch(bool on) override
    {
        if (!available)
            return false;
        watching = on;
        return true;
    }
    void press(int button)
    {
        if (watching)
            emit pressed(button);
    }

    bool available = true;
    bool watching = false;
};

}  // namespace platform

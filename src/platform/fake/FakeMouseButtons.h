#pragma once

#include "platform/MouseButtons.h"

namespace platform {

// Mouse buttons without a desktop: records what is watched and presses buttons on request.
class FakeMouseButtons final : public MouseButtons {
public:
    enum class State { off, swallowing, observing };

    bool canSwallow() override { return canSwallow_; }
    bool swallow(const QSet<qint64>& buttons) override
    {
        ++starts_;
        stop();
        if (!canSwallow_ || refuseSwallow_)
            return false;
        state_ = State::swallowing;
        buttons_ = buttons;
        return true;
    }
    bool observe(const QSet<qint64>& buttons) override
    {
        ++starts_;
        stop();
        if (!canObserve_)
            return false;
        state_ = State::observing;
        buttons_ = buttons;
        return true;
    }
    void stop() override
    {
        state_ = State::off;
        buttons_.clear();
    }
    void openAccessSettings() override { ++accessRequests_; }

    // Scripting.
    void setCanSwallow(bool can) { canSwallow_ = can; }
    // Access is there, but the desktop refuses this time (another program holds a button).
    void setRefuseSwallow(bool refuse) { refuseSwallow_ = refuse; }
    void setCanObserve(bool can) { canObserve_ = can; }
    void grantAccess(bool granted)
    {
        canSwallow_ = granted;
        emit accessChanged();
    }
    // Presses a button: reported when it is watched. Returns whether the application under the
    // pointer would receive the click.
    bool press(qint64 button)
    {
        if (state_ != State::off && buttons_.contains(button)) {
            emit pressed(button);
            return state_ != State::swallowing;
        }
        return true;
    }

    // Inspection.
    State state() const { return state_; }
    const QSet<qint64>& buttons() const { return buttons_; }
    int starts() const { return starts_; }
    int accessRequests() const { return accessRequests_; }

private:
    bool canSwallow_ = true;
    bool refuseSwallow_ = false;
    bool canObserve_ = true;
    State state_ = State::off;
    QSet<qint64> buttons_;
    int starts_ = 0;
    int accessRequests_ = 0;
};

}  // namespace platform

/*
 * Holds a reduce-motion setting that the test flips, and signals only real changes, after storing
 * the value so that slots read the new one.
 */
#pragma once

#include "platform/Motion.h"

namespace platform {

// Reduce Motion set by the test.
class FakeMotion final : public Motion {
public:
    explicit FakeMotion(bool reduce = false) : reduce_(reduce) {}
    bool reduceMotion() const override { return reduce_; }
    void setReduceMotion(bool reduce)
    {
        if (reduce_ == reduce)
            return;
        reduce_ = reduce;
        emit reduceMotionChanged(reduce);
    }

private:
    bool reduce_ = false;
};

}  // namespace platform

/*
 * Keeps a table of ids and the key combinations they hold, and simulates both rival programs and
 * key presses. grab() fills the table, release() empties it, and press() looks a combination up
 * and emits the signal for its holder. Each call is also logged for the test, whether or not it
 * succeeds. There is no lock, so calls from several threads need outside ordering.
 */
#pragma once

#include "platform/HotKeys.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <utility>

namespace platform {

// Hot keys without a desktop: records grabs, refuses the combinations "another program" holds,
// and presses keys on request.
class FakeHotKeys final : public HotKeys {
public:
    struct Combo {
        quint32 keyCode = 0;
        quint32 modifiers = 0;
        friend bool operator==(const Combo&, const Combo&) = default;
        // QSet and the equality above need matching rules: both use the same two fields, so equal
        // combinations hash alike.
        friend size_t qHash(const Combo& c, size_t seed = 0) { return ::qHash(std::pair(c.keyCode, c.modifiers), seed); }
    };

    bool isAvailable() override { return available_; }

    Grab grab(quint32 id, quint32 keyCode, quint32 modifiers) override
    {
        const Combo combo{keyCode, modifiers};
        grabCalls_.append(id);
        if (!available_)
            return Grab::notAvailable;
        // Checked before the table, so a combination taken elsewhere is refused even to an id that
        // already holds it; the table entry stays.
        if (takenElsewhere_.contains(combo))
            return Grab::alreadyUsed;
        // Keeps each combination with at most one id. Grabbing again with the same id succeeds
        // without a change, while another id gets alreadyUsed.
        for (auto it = held_.cbegin(); it != held_.cend(); ++it) {
            if (it.value() == combo)
                return it.key() == id ? Grab::grabbed : Grab::alreadyUsed;
        }
        // An id holds one combination: if id 1 held A and now grabs B, the insert replaces A,
        // which becomes free.
        held_.insert(id, combo);
        return Grab::grabbed;
    }

    void release(quint32 id) override
    {
        releaseCalls_.append(id);
        held_.remove(id);
    }

    // Scripting.
    void setAvailable(bool available) { available_ = available; }
    void takeElsewhere(quint32 keyCode, quint32 modifiers) { takenElsewhere_.insert({keyCode, modifiers}); }
    void freeElsewhere(quint32 keyCode, quint32 modifiers) { takenElsewhere_.remove({keyCode, modifiers}); }
    // Presses a combination: reports the id holding it; false when none does (the press would
    // reach the frontmost application).
    bool press(quint32 keyCode, quint32 modifiers)
    {
        for (auto it = held_.cbegin(); it != held_.cend(); ++it) {
            if (it.value() == Combo{keyCode, modifiers}) {
                emit pressed(it.key());
                // Returning at once matters: a slot may have changed held_ during the signal, so
                // the iterator must not be used again.
                return true;
            }
        }
        return false;
    }
    // Emits without looking at held_, so even an id that holds nothing can be reported.
    void pressId(quint32 id) { emit pressed(id); }

    // Inspection.
    const QHash<quint32, Combo>& held() const { return held_; }
    bool holds(quint32 id) const { return held_.contains(id); }
    const QList<quint32>& grabCalls() const { return grabCalls_; }
    const QList<quint32>& releaseCalls() const { return releaseCalls_; }
    void clearCalls()
    {
        grabCalls_.clear();
        releaseCalls_.clear();
    }

private:
    bool available_ = true;
    QSet<Combo> takenElsewhere_;
    QHash<quint32, Combo> held_;
    QList<quint32> grabCalls_;
    QList<quint32> releaseCalls_;
};

}  // namespace platform

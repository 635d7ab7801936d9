#pragma once

#include <QObject>
#include <memory>

namespace platform {

// System-wide hot keys. Key codes and modifier bits are the portable ones every stored combo
// keeps (ANSI key positions; command 0x100, shift 0x200, option 0x800, control 0x1000); the
// implementation maps them to the desktop's own keys by physical position.
class HotKeys : public QObject {
    Q_OBJECT
public:
    enum class Grab {
        grabbed,
        // Another program holds the combination, or another id of ours does.
        alreadyUsed,
        // No desktop to grab keys on, or a key the desktop has no counterpart for.
        notAvailable,
    };

    ~HotKeys() override = default;

    // Whether global keys can be grabbed at all.
    virtual bool isAvailable() = 0;
    // Takes the combination under `id`. On success it replaces what the id held before; on
    // failure the id keeps its earlier combination, if any. Main thread.
    virtual Grab grab(quint32 id, quint32 keyCode, quint32 modifiers) = 0;
    // Gives the id's combination back to the desktop. Unknown ids are ignored. Main thread.
    virtual void release(quint32 id) = 0;

    static std::unique_ptr<HotKeys> createDefault();

signals:
    // A grabbed combination went down (once per press: held keys do not repeat). Main thread.
    void pressed(quint32 id);
};

}  // namespace platform

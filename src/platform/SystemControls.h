#pragma once

#include <QObject>
#include <memory>

namespace platform {

// Volume, mute, appearance, screen lock and sleep. Every call blocks until the system has been
// told (call off the main thread) and fails silently; the caller never learns the outcome.
class SystemControls : public QObject {
    Q_OBJECT

public:
    virtual ~SystemControls() = default;
    // The output volume raised or lowered by 10 on a 0...100 scale, clamped to the scale.
    virtual void outputVolumeUp() = 0;
    virtual void outputVolumeDown() = 0;
    virtual void toggleOutputMute() = 0;
    virtual void toggleDarkMode() = 0;
    virtual void lockScreen() = 0;
    virtual void sleep() = 0;

    // Whether the default output is muted; false when that cannot be read.
    virtual bool isOutputMuted() { return false; }
    // Whether the desktop's appearance is dark; false when that cannot be read.
    virtual bool isDarkMode() { return false; }
    // Once someone listens for the matching change below, the Linux reads answer from what the
    // system last announced, without asking it again.

    static std::unique_ptr<SystemControls> createDefault();

signals:
    // The default output's mute changed, or the default output did and its mute differs
    // (delivered on the main thread).
    void outputMuteChanged(bool isMuted);
    // The desktop's appearance turned dark or light (delivered on the main thread).
    void darkModeChanged(bool isDark);
    // Both are announced only while someone listens: the first listener starts the following.
};

}  // namespace platform

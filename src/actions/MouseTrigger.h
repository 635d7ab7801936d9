#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

namespace platform {
class MouseButtons;
}

// Runs the action bound to an extra mouse button (middle, back, forward) when it is pressed
// anywhere on the desktop. Where the desktop allows it the button's clicks are kept from every
// other application ("tap"); otherwise they are only watched and still reach the application
// under the pointer ("monitor").
class MouseTrigger : public QObject {
    Q_OBJECT
public:
    enum class Mode { off, tap, monitor };
    Q_ENUM(Mode)
    using Action = std::function<void()>;

    static MouseTrigger& shared();

    // Replaces every binding. Button numbers: 2 middle, 3 back, 4 forward; the left and right
    // buttons (0, 1) are never bound. Main thread.
    void configure(const QHash<qint64, Action>& actions);
    Mode mode() const { return mode_; }

    // Asks for the access that keeping clicks from other applications needs.
    static void openAccessibilitySettings();

private:
    MouseTrigger() = default;
    void stop();
    bool startTap();
    void startMonitor();
    void watchTrust();
    void listen();
    void pressed(qint64 button);

    Mode mode_ = Mode::off;
    QHash<qint64, Action> actions_;
    QPointer<platform::MouseButtons> listening_;
    QPointer<platform::MouseButtons> trustWatched_;
};

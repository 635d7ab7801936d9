#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QTimer;

// Whether Do Not Disturb is on, and the switch that turns it on and off.
class FocusEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool focusActive READ focusActive NOTIFY focusActiveChanged)
    Q_PROPERTY(bool needsAccess READ needsAccess NOTIFY needsAccessChanged)
    Q_PROPERTY(bool shortcutReady READ shortcutReady NOTIFY shortcutReadyChanged)

public:
    static constexpr int pollIntervalMs = 5000;
    static constexpr int firstRecheckMs = 1500;
    static constexpr int secondRecheckMs = 4000;

    FocusEngine() = default;
    static FocusEngine& shared();

    // Main thread. Reads the state and the switch's readiness at once, then follows the state
    // (by the system's change notice where it gives one, else every 5 s); does nothing while
    // running.
    void start();
    // Main thread. The published values stay.
    void stop();
    bool isRunning() const { return timer_ != nullptr || watching_; }
    // Whether the running engine polls on its 5 s timer (false: it follows change notices).
    bool isPolling() const { return timer_ != nullptr; }

    // Re-reads whether the switch can be used.
    void refreshShortcuts();
    // The click on the Do Not Disturb cell.
    void toggleDND();

    bool focusActive() const { return focusActive_; }
    bool needsAccess() const { return needsAccess_; }
    bool shortcutReady() const { return shortcutReady_; }

    // The first Focus mode identifier named in an assertions file, or none.
    static std::optional<QString> parseActive(const QByteArray& data);

    // What a click does while the switch is not ready (tests); by default the setup window.
    void setSetupOpener(std::function<void()> opener) { setupOpener_ = std::move(opener); }

signals:
    void focusActiveChanged();
    void needsAccessChanged();
    void shortcutReadyChanged();
    // After each applied read of the state.
    void polled();

private:
    void poll();
    void setFocusActive(bool on);

    bool focusActive_ = false;
    bool needsAccess_ = false;
    bool shortcutReady_ = false;
    QTimer* timer_ = nullptr;
    bool watching_ = false;
    QMetaObject::Connection changeNotice_;
    std::function<void()> setupOpener_;
};

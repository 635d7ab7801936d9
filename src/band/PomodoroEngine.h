#pragma once

#include <QObject>
#include <QTimer>
#include <memory>

// The band's focus timer: counts down the chosen length once started, pauses and resumes on
// taps, and on running out beeps and comes back to its full length. Nothing of it is stored.
class PomodoroEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(int remaining READ remaining NOTIFY remainingChanged)

public:
    enum class Phase { idle, running, paused };
    Q_ENUM(Phase)

    static PomodoroEngine& shared();
    explicit PomodoroEngine(QObject* parent = nullptr);

    Phase phase() const { return phase_; }
    // Seconds left.
    int remaining() const { return remaining_; }
    // The chosen length in seconds.
    int duration() const { return duration_; }
    bool hasTimer() const { return timer_ != nullptr; }

    // A tap on the cell: pauses a running timer, else runs from the time left.
    void tap();
    void reset();
    // While running only the stored length changes; otherwise the timer returns to idle at it.
    void setDuration(int minutes);
    // One second of the running timer (called by its timer).
    void tick();

    // "25:00": whole minutes and the leftover seconds; below 1 shows as 0.
    static QString format(int seconds);

signals:
    void phaseChanged();
    void remainingChanged();

private:
    void run();
    void pause();
    void setPhase(Phase phase);
    void setRemaining(int seconds);

    Phase phase_ = Phase::idle;
    int remaining_ = 1500;
    int duration_ = 1500;
    std::unique_ptr<QTimer> timer_;
};

#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <memory>

// The one heartbeat of the band's time modules: the current time, once a second while running.
class BandClock : public QObject {
    Q_OBJECT
    Q_PROPERTY(QDateTime now READ now NOTIFY nowChanged)

public:
    static BandClock& shared();
    explicit BandClock(QObject* parent = nullptr);

    QDateTime now() const { return now_; }
    bool isRunning() const { return timer_ != nullptr; }
    // Starts the ticks (the first one second from now); nothing while running.
    void start();
    // Stops the ticks; `now` keeps its last value.
    void stop();

signals:
    void nowChanged();

private:
    void tick();

    QDateTime now_;
    std::unique_ptr<QTimer> timer_;
};

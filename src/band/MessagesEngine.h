#pragma once

#include "band/MessagesReader.h"

#include <QObject>
#include <QPointer>

class QTimer;

// The unread count of the band's messages module, read every 30 s while started.
class MessagesEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(int unread READ unread NOTIFY unreadChanged)
    Q_PROPERTY(bool needsAccess READ needsAccess NOTIFY needsAccessChanged)

public:
    static constexpr int pollIntervalMs = 30000;

    MessagesEngine() = default;
    static MessagesEngine& shared();

    // Main thread. Reads at once and then every 30 s; does nothing while running.
    void start();
    // Main thread. Ends the polling; the published values stay.
    void stop();
    bool isRunning() const { return timer_ != nullptr; }

    int unread() const { return unread_; }
    bool needsAccess() const { return needsAccess_; }

    // Applies one read as a poll does (main thread).
    void apply(const MessagesReader::Outcome& outcome);

    // Brings up the messages application, when the system has one.
    static void openMessages();

signals:
    void unreadChanged();
    void needsAccessChanged();
    // After each applied read (tests and diagnostics).
    void polled();

private:
    void poll();

    int unread_ = 0;
    bool needsAccess_ = false;
    QTimer* timer_ = nullptr;
};

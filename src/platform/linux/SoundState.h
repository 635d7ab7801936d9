#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <optional>

namespace platform {

class MonitorProcess;
class SerialReader;

// The sound server's default sink and its mute (pactl), read when asked, and followed through one
// long-lived `pactl subscribe` once someone listens: read again only when the server reports a
// change of a sink or of itself. The reads block (call them off the main thread); the rest is
// thread-safe, and the signals come on the main thread.
class SoundState : public QObject {
    Q_OBJECT

public:
    static SoundState& shared();

    // Starts following the server (later calls do nothing). Any thread.
    void listen();

    // What the server last reported; nothing until the first reading came in.
    std::optional<std::optional<QString>> knownDefaultSink() const;
    std::optional<bool> knownMute() const;

    // Direct reads, one tool run each.
    static std::optional<QString> readDefaultSink();
    static bool readMute();

    // Whether a line of `pactl subscribe` reports something that may move the default sink or
    // its mute.
    static bool concernsDefaultSink(const QString& line);

signals:
    void defaultSinkChanged();
    void muteChanged(bool isMuted);

private:
    SoundState();
    void startListening();

    mutable QMutex mutex_;
    bool known_ = false;
    std::optional<QString> defaultSink_;
    bool muted_ = false;
    bool listening_ = false;
    MonitorProcess* monitor_ = nullptr;
    SerialReader* reader_ = nullptr;
};

}  // namespace platform

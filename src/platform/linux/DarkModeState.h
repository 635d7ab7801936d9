#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <optional>

namespace platform {

class MonitorProcess;
class SerialReader;

// The desktop's colour scheme (gsettings org.gnome.desktop.interface color-scheme), read when
// asked, and followed through one long-lived `gsettings monitor` once someone listens. The reads
// block (call them off the main thread); the rest is thread-safe, and the signal comes on the
// main thread.
class DarkModeState : public QObject {
    Q_OBJECT

public:
    static DarkModeState& shared();

    // Starts following the setting (later calls do nothing). Any thread.
    void listen();
    // What the desktop last announced; nothing until the first reading came in.
    std::optional<bool> knownDark() const;

    // The scheme as gsettings prints it ('prefer-dark'), unquoted; nothing when it cannot be read.
    static std::optional<QString> readScheme();
    static bool isDark(const QString& scheme) { return scheme.contains(QLatin1String("dark")); }
    // The scheme a line of `gsettings monitor` announces ("color-scheme: 'prefer-dark'").
    static std::optional<QString> schemeOf(const QString& line);

signals:
    void darkChanged(bool isDark);

private:
    DarkModeState();
    void startListening();
    void store(bool dark);

    mutable QMutex mutex_;
    bool known_ = false;
    bool dark_ = false;
    bool listening_ = false;
    MonitorProcess* monitor_ = nullptr;
    SerialReader* reader_ = nullptr;
};

}  // namespace platform

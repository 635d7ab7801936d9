#pragma once

#include "model/Tile.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <optional>

class QTimer;

// The live facts behind the tiles' small lights: running applications, connected Bluetooth
// devices, the default output and its mute, dark mode, music playback.
//
// The readings may block (bus calls, file checks), so they are made one after another on a worker
// thread of the provider's own and published on the main thread; a value is published only when
// it changed (music playback excepted). The services announce their changes, and each
// announcement is read at once; the 5 s poll only looks again at what they hold. Main thread
// only.
class TileStateProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(QSet<QString> runningApps READ runningApps NOTIFY runningAppsChanged)
    Q_PROPERTY(QSet<QString> connectedBluetooth READ connectedBluetooth NOTIFY connectedBluetoothChanged)
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY isMutedChanged)
    Q_PROPERTY(std::optional<QString> defaultOutputUID READ defaultOutputUID NOTIFY defaultOutputUIDChanged)
    Q_PROPERTY(bool isDarkMode READ isDarkMode NOTIFY isDarkModeChanged)
    Q_PROPERTY(bool isMusicPlaying READ isMusicPlaying NOTIFY isMusicPlayingChanged)

public:
    static constexpr int pollIntervalMs = 5000;
    static constexpr int refreshDelayMs = 600;

    static TileStateProvider& shared();

    // Reads everything at once, then every 5 s, and follows the running applications and the
    // music playback. Later calls do nothing.
    void start();
    bool isStarted() const { return timer_ != nullptr; }
    // One more reading 0.6 s from now; every call schedules its own.
    void refreshSoon();

    // The light of a tile with `action`: none (no light), on or off. Reads only the published
    // values.
    std::optional<bool> isActive(const std::optional<TileAction>& action) const;

    // Standardised paths of the launch tiles' applications that run.
    QSet<QString> runningApps() const { return runningApps_; }
    // Lower-cased addresses of the paired Bluetooth devices that are connected.
    QSet<QString> connectedBluetooth() const { return connectedBluetooth_; }
    bool isMuted() const { return isMuted_; }
    std::optional<QString> defaultOutputUID() const { return defaultOutputUID_; }
    bool isDarkMode() const { return isDarkMode_; }
    bool isMusicPlaying() const { return isMusicPlaying_; }

    // A path as the running-application set holds it: "." and ".." resolved, no trailing slash.
    static QString standardizedPath(const QString& path);
    // How often the launch tiles' paths were gathered from the deck (once per change of it).
    int launchPathBuilds() const { return launchPathBuilds_; }

signals:
    void runningAppsChanged();
    void connectedBluetoothChanged();
    void isMutedChanged();
    void defaultOutputUIDChanged();
    void isDarkModeChanged();
    void isMusicPlayingChanged();
    // After the results of one reading were applied on the main thread (whether or not any
    // value changed).
    void readingApplied();

private:
    TileStateProvider();
    ~TileStateProvider() override;

    struct Readings {
        QSet<QString> connectedBluetooth;
        bool isMuted = false;
        std::optional<QString> defaultOutputUID;
        bool isDarkMode = false;
    };

    void poll();
    void refreshRunningApps();
    const QStringList& launchPaths();
    static Readings read();
    static QSet<QString> readRunningApps(const QStringList& paths);
    void apply(const Readings& readings);
    void applyRunningApps(const QSet<QString>& running);
    void setIsMusicPlaying(bool playing);

    QSet<QString> runningApps_;
    QSet<QString> connectedBluetooth_;
    bool isMuted_ = false;
    std::optional<QString> defaultOutputUID_;
    bool isDarkMode_ = false;
    bool isMusicPlaying_ = false;

    // The launch tiles' paths, gathered again only after the deck changed: window changes come
    // in bursts and must not walk every tile.
    QStringList launchPaths_;
    bool launchPathsStale_ = true;
    int launchPathBuilds_ = 0;

    QTimer* timer_ = nullptr;
    QTimer* runningAppsSoon_ = nullptr;
    // One worker: readings are made one at a time and published in the order they were asked.
    QThreadPool worker_;
};

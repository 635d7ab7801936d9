#pragma once

#include "platform/HostStats.h"

#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <QVariant>
#include <QTimer>
#include <memory>
#include <optional>

// The slowly changing vitals: battery, free space, items in the trash, the local address and
// Wi-Fi, every 15 s while a module shows them. Everything is read on a worker and published on
// the main thread.
class VitalsSlowEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant batteryPercent READ batteryPercentValue NOTIFY valuesChanged)
    Q_PROPERTY(bool batteryCharging READ batteryCharging NOTIFY valuesChanged)
    Q_PROPERTY(qint64 driveFree READ driveFree NOTIFY valuesChanged)
    Q_PROPERTY(int trashCount READ trashCount NOTIFY valuesChanged)
    Q_PROPERTY(QString localIP READ localIPText NOTIFY valuesChanged)
    Q_PROPERTY(QString wifiSSID READ wifiSSIDText NOTIFY valuesChanged)
    Q_PROPERTY(bool wifiConnected READ wifiConnected NOTIFY valuesChanged)

public:
    struct Battery {
        int percent = 0;
        bool charging = false;
    };
    struct Reading {
        std::optional<Battery> battery;
        std::optional<platform::HostStats::Wifi> wifi;
        qint64 driveFree = 0;
        int trashCount = 0;
        std::optional<QString> localIP;
    };
    struct TrashLocations {
        QStringList folders;
        bool skipped = false;
    };

    static constexpr int intervalMs = 15000;

    static VitalsSlowEngine& shared();
    explicit VitalsSlowEngine(QObject* parent = nullptr);
    ~VitalsSlowEngine() override;

    std::optional<int> batteryPercent() const { return batteryPercent_; }
    bool batteryCharging() const { return batteryCharging_; }
    qint64 driveFree() const { return driveFree_; }
    int trashCount() const { return trashCount_; }
    std::optional<QString> localIP() const { return localIP_; }
    std::optional<QString> wifiSSID() const { return wifiSSID_; }
    bool wifiConnected() const { return wifiConnected_; }
    bool isRunning() const { return timer_ != nullptr; }

    // Whether samples count the trash (the band's scheduler sets it); 0 is published otherwise.
    bool countsTrash() const { return countsTrash_; }
    void setCountsTrash(bool counts) { countsTrash_ = counts; }

    // Samples at once, then every 15 s; nothing while running.
    void start();
    // Stops sampling; the values stay. A reading still on its way is dropped.
    void stop();

    // One sample's reads; the trash is counted only when `withTrash`. Blocking.
    static Reading read(platform::HostStats& stats, bool withTrash);
    // The first source that reports a maximum of at least 1 decides; nothing without one.
    static std::optional<Battery> battery(const QList<platform::HostStats::PowerSource>& sources);
    // The first up, non-loopback, ethernet-class interface's IPv4 address.
    static std::optional<QString> localIP(const QList<platform::HostStats::InterfaceAddress>& addresses);
    // The user's trash folders, each once (the trash cell empties the same ones).
    static TrashLocations trashLocations();
    // Visible entries (names not beginning with ".") directly inside each folder.
    static int countTrash(const QStringList& folders);

signals:
    void valuesChanged();
    void sampled();

private:
    void sample();
    void publish(const Reading& reading);
    QVariant batteryPercentValue() const { return batteryPercent_ ? QVariant(*batteryPercent_) : QVariant(); }
    QString localIPText() const { return localIP_.value_or(QString()); }
    QString wifiSSIDText() const { return wifiSSID_.value_or(QString()); }

    std::optional<int> batteryPercent_;
    bool batteryCharging_ = false;
    qint64 driveFree_ = 0;
    int trashCount_ = 0;
    std::optional<QString> localIP_;
    std::optional<QString> wifiSSID_;
    bool wifiConnected_ = false;
    bool countsTrash_ = false;

    std::unique_ptr<QTimer> timer_;
    quint64 generation_ = 0;
    // The newest sample started and the newest applied: an older one never overwrites it.
    quint64 started_ = 0;
    quint64 applied_ = 0;
    QThreadPool worker_;
};

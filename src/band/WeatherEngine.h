#pragma once

#include "platform/Location.h"

#include <QObject>
#include <QString>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// The current temperature and a condition symbol for where the computer is, read every
// 30 minutes while the weather module is shown.
class WeatherEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool needsLocation READ needsLocation NOTIFY needsLocationChanged)
    Q_PROPERTY(QString symbolName READ symbolName NOTIFY symbolNameChanged)

public:
    static constexpr int refreshIntervalMs = 1800 * 1000;
    static constexpr int requestTimeoutMs = 15000;
    // A forecast is a few hundred bytes; anything past this is not one.
    static constexpr int maxAnswerBytes = 1 << 20;
    // The largest temperature, either side of zero, that is taken as a reading.
    static constexpr double maxCelsius = 1000.0;

    WeatherEngine();
    ~WeatherEngine() override;
    static WeatherEngine& shared();

    // Main thread. Refreshes at once, then every 30 minutes; does nothing while running.
    void start();
    // Main thread. The published values stay.
    void stop();
    bool isRunning() const { return timer_ != nullptr; }
    // Checks the permission and asks for one location.
    void refresh();

    std::optional<QString> temperature() const { return temperature_; }
    QString symbolName() const { return symbolName_; }
    bool needsLocation() const { return needsLocation_; }

    // The forecast service's base address (scheme and host); empty: no requests at all.
    void setBaseUrl(const QString& url) { baseUrl_ = url; }
    QString baseUrl() const { return baseUrl_; }

    // Whole degrees in the locale's unit, rounded half away from zero, then "°".
    static QString temperatureText(double celsius, bool fahrenheit);
    // The symbol for a weather code of the forecast service, by day or by night.
    static QString symbolFor(int weatherCode, bool isDay);

    // The desktop's location panel, when it has one (else the menu leaves the item out).
    static bool canOpenLocationSettings();
    static void openLocationSettings();

signals:
    void temperatureChanged();
    void symbolNameChanged();
    void needsLocationChanged();
    // After a reading was published (tests).
    void updated();
    // After a request ended without a reading (tests).
    void requestFailed();

private:
    void connectLocation();
    void onLocations(const QList<platform::Coordinate>& locations);
    void fetch(const platform::Coordinate& location);
    void finish(QNetworkReply* reply);
    void setNeedsLocation(bool needs);

    std::optional<QString> temperature_;
    QString symbolName_ = QStringLiteral("cloud");
    bool needsLocation_ = false;
    QTimer* timer_ = nullptr;
    QNetworkAccessManager* network_ = nullptr;
    QString baseUrl_;
    bool locationConnected_ = false;
};

/*
 * Turns the computer's position into a temperature text and a symbol name through a chain of
 * asynchronous steps. refresh() looks at the location permission and asks for a position,
 * onLocations() passes the position to fetch(), and finish() checks the answer and publishes it.
 * Each step returns at once and the next is driven by a signal, so a round may end early at any of
 * them. A failed round leaves the last published weather in place.
 */
#include "band/WeatherEngine.h"

#include "platform/AnswerBounds.h"
#include "platform/Services.h"
#include "platform/SettingsPanels.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>

#ifndef PALLAVORO_WEATHER_BASE_URL
// A build may define the address itself. With this empty default fetch() reports a failure without
// touching the network, until setBaseUrl() supplies one.
#define PALLAVORO_WEATHER_BASE_URL ""
#endif

namespace {

platform::Location& location()
{
    return platform::service<platform::Location>();
}

}  // namespace

WeatherEngine::WeatherEngine() : baseUrl_(QStringLiteral(PALLAVORO_WEATHER_BASE_URL)) {}

WeatherEngine::~WeatherEngine() = default;

WeatherEngine& WeatherEngine::shared()
{
    static WeatherEngine engine;
    return engine;
}

void WeatherEngine::start()
{
    if (timer_)
        return;
    // The first round need not wait for the interval to pass; it also sets up the location
    // connections.
    refresh();
    timer_ = new QTimer(this);
    timer_->setInterval(refreshIntervalMs);
    connect(timer_, &QTimer::timeout, this, &WeatherEngine::refresh);
    timer_->start();
}

void WeatherEngine::stop()
{
    // Only the repetition ends here. A request already under way runs on, and finish() still
    // publishes its answer. The null pointer is what start() and isRunning() read as stopped.
    delete timer_;
    timer_ = nullptr;
}

void WeatherEngine::connectLocation()
{
    // refresh() comes here on each round, and a second connection would run the slots twice for
    // one signal.
    if (locationConnected_)
        return;
    locationConnected_ = true;
    // A permission answer reaches refresh() even while stopped, as the system's callback does.
    connect(&location(), &platform::Location::authorizationChanged, this, &WeatherEngine::refresh);
    connect(&location(), &platform::Location::locationsUpdated, this, &WeatherEngine::onLocations);
}

void WeatherEngine::refresh()
{
    connectLocation();
    // An undecided permission leaves needsLocation as it was and only asks; the answer returns as
    // authorizationChanged, which runs refresh() again and then takes one of the other two
    // branches.
    switch (location().authorization()) {
    case platform::Location::Authorization::denied:
        setNeedsLocation(true);
        return;
    case platform::Location::Authorization::notDetermined:
        location().requestAuthorization();
        return;
    case platform::Location::Authorization::authorized:
        setNeedsLocation(false);
        location().requestLocation();
        return;
    }
}

void WeatherEngine::onLocations(const QList<platform::Coordinate>& locations)
{
    // An empty list ends the round silently, without requestFailed(). Of several positions only
    // the last is used.
    if (locations.isEmpty())
        return;
    fetch(locations.last());
}

void WeatherEngine::fetch(const platform::Coordinate& at)
{
    if (baseUrl_.isEmpty()) {
        emit requestFailed();
        return;
    }
    QUrl url(baseUrl_ + QStringLiteral("/v1/forecast"));
    // A relative address or another scheme, such as file, is turned away before a request is made.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        emit requestFailed();
        return;
    }
    QUrlQuery query;
    // Two decimals narrow the place to about a kilometre: 48.85837 is sent as 48.86. The 'f'
    // format keeps small values out of exponent notation, and QString::number ignores the locale,
    // so the separator stays a point.
    query.addQueryItem(QStringLiteral("latitude"), QString::number(at.latitude, 'f', 2));
    query.addQueryItem(QStringLiteral("longitude"), QString::number(at.longitude, 'f', 2));
    query.addQueryItem(QStringLiteral("current"), QStringLiteral("temperature_2m,weather_code,is_day"));
    url.setQuery(query);

    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // This timeout restarts whenever bytes move, so a slow trickle would not trip it.
    // boundAnswer() is therefore given the same time along with the size limit.
    request.setTransferTimeout(requestTimeoutMs);
    QNetworkReply* reply = network_->get(request);
    platform::boundAnswer(reply, maxAnswerBytes, requestTimeoutMs);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void WeatherEngine::finish(QNetworkReply* reply)
{
    // Deletion is deferred because the reply is still emitting the signal that led here. Placed
    // first, it covers each return below.
    reply->deleteLater();
    // Without an HTTP answer the attribute is empty and converts to 0, which the range check
    // rejects.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        emit requestFailed();
        return;
    }
    // Malformed JSON needs no branch of its own: it yields an empty document, then an empty
    // object, then undefined values, which fail the isDouble() checks below.
    const QJsonDocument document = QJsonDocument::fromJson(reply->read(maxAnswerBytes));
    const QJsonObject current = document.object().value(QStringLiteral("current")).toObject();
    const QJsonValue temperature = current.value(QStringLiteral("temperature_2m"));
    const QJsonValue code = current.value(QStringLiteral("weather_code"));
    // A reading far past any weather on earth is no reading at all.
    if (!temperature.isDouble() || !code.isDouble() || !(std::abs(temperature.toDouble()) <= maxCelsius)) {
        emit requestFailed();
        return;
    }
    // A missing or non-numeric flag counts as day.
    const bool isDay = current.value(QStringLiteral("is_day")).toInt(1) != 0;
    // Only the US system selects Fahrenheit; the UK imperial system stays with Celsius.
    const bool fahrenheit = QLocale().measurementSystem() == QLocale::ImperialUSSystem;

    // The temperature is announced before the symbol is replaced, so a slot on
    // temperatureChanged() still sees the previous symbol. updated() comes once both are new.
    temperature_ = temperatureText(temperature.toDouble(), fahrenheit);
    emit temperatureChanged();
    // A code that is no whole number names no condition (not the clear sky of code 0).
    symbolName_ = symbolFor(code.toInt(-1), isDay);
    emit symbolNameChanged();
    emit updated();
}

void WeatherEngine::setNeedsLocation(bool needs)
{
    // The signal is sent on each call, even when the value is the same.
    needsLocation_ = needs;
    emit needsLocationChanged();
}

QString WeatherEngine::temperatureText(double celsius, bool fahrenheit)
{
    // Bounded before the conversion to a whole number, which past its range has no result.
    const double bounded = std::clamp(std::isnan(celsius) ? 0.0 : celsius, -maxCelsius, maxCelsius);
    // For example, 21.4 °C becomes 70.52 °F and reads "71°".
    const double value = fahrenheit ? bounded * 9.0 / 5.0 + 32.0 : bounded;
    // An integer has no negative zero: -0.4 reads "0°", as a whole degree should.
    const long long whole = std::llround(value);
    return QString::number(whole) + QStringLiteral("°");
}

QString WeatherEngine::symbolFor(int code, bool isDay)
{
    switch (code) {
    case 0:
        return isDay ? QStringLiteral("sun.max") : QStringLiteral("moon.stars");
    case 1:
    case 2:
        return isDay ? QStringLiteral("cloud.sun") : QStringLiteral("cloud.moon");
    case 3:
        return QStringLiteral("cloud");
    case 45:
    case 48:
        return QStringLiteral("cloud.fog");
    case 51: case 53: case 55: case 56: case 57:
    case 61: case 63: case 65: case 66: case 67:
    case 80: case 81: case 82:
        return QStringLiteral("cloud.rain");
    case 71: case 73: case 75: case 77:
    case 85: case 86:
        return QStringLiteral("cloud.snow");
    case 95: case 96: case 99:
        return QStringLiteral("cloud.bolt");
    // Unlisted codes, including the -1 that finish() passes for an unusable one, fall back to the
    // plain cloud, which is also the symbol before the first reading.
    default:
        return QStringLiteral("cloud");
    }
}

bool WeatherEngine::canOpenLocationSettings()
{
    return platform::service<platform::SettingsPanels>().has(platform::SettingsPanels::Panel::location);
}

void WeatherEngine::openLocationSettings()
{
    platform::service<platform::SettingsPanels>().open(platform::SettingsPanels::Panel::location);
}

// The weather engine against a scripted HTTP server on 127.0.0.1 and a fake location.
#include "band/WeatherEngine.h"
#include "platform/Services.h"
#include "platform/fake/FakeLocation.h"
#include "platform/fake/FakeSettingsPanels.h"
#include "platform/fake/FakeWorkspace.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <limits>

using Authorization = platform::Location::Authorization;

namespace {

// Answers every request with one scripted status and body; records the request lines.
class ScriptedServer : public QObject {
public:
    ScriptedServer()
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    buffer_ += socket->readAll();
                    if (!buffer_.contains("\r\n\r\n"))
                        return;
                    targets_.append(QString::fromLatin1(buffer_.left(buffer_.indexOf("\r\n"))));
                    buffer_.clear();
                    if (endless_) {
                        // An answer that never ends: a body promised far larger than any
                        // forecast, sent a piece at a time for as long as the client reads.
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                      "100000000000\r\n\r\n{\"current\":\"");
                        auto* more = new QTimer(socket);
                        connect(more, &QTimer::timeout, socket, [socket] {
                            if (socket->bytesToWrite() < (1 << 20))
                                socket->write(QByteArray(64 * 1024, 'x'));
                        });
                        more->start(5);
                        return;
                    }
                    socket->write("HTTP/1.1 " + status_ + "\r\nContent-Type: application/json\r\nContent-Length: "
                                  + QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        server_.listen(QHostAddress::LocalHost);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    void reply(const QByteArray& status, const QByteArray& body)
    {
        status_ = status;
        body_ = body;
    }
    QStringList targets() const { return targets_; }
    void answerWithoutEnd() { endless_ = true; }

private:
    bool endless_ = false;
    QTcpServer server_;
    QByteArray buffer_;
    QByteArray status_ = "200 OK";
    QByteArray body_;
    QStringList targets_;
};

QByteArray current(const QString& temperature, double code, int isDay)
{
    return QStringLiteral("{\"latitude\":52.52,\"current\":{\"time\":\"2026-03-10T10:00\",\"temperature_2m\":%1,"
                          "\"weather_code\":%2,\"is_day\":%3}}")
        .arg(temperature)
        .arg(code)
        .arg(isDay)
        .toUtf8();
}

}  // namespace

class WeatherTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        platform::resetService<platform::Location>();
        QLocale::setDefault(QLocale::c());
    }

    void temperatureText_data()
    {
        QTest::addColumn<double>("celsius");
        QTest::addColumn<bool>("fahrenheit");
        QTest::addColumn<QString>("text");
        QTest::newRow("21.5") << 21.5 << false << "22°";
        QTest::newRow("-0.4 never -0") << -0.4 << false << "0°";
        QTest::newRow("-2.5 away from zero") << -2.5 << false << "-3°";
        QTest::newRow("70.5 F") << (70.5 - 32) * 5 / 9 << true << "71°";
        QTest::newRow("-40 both") << -40.0 << true << "-40°";
        QTest::newRow("past a whole number") << 9.3e18 << false << "1000°";
        QTest::newRow("far below") << -1e300 << true << "-1768°";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false << "0°";
    }
    void temperatureText()
    {
        QFETCH(double, celsius);
        QFETCH(bool, fahrenheit);
        QTEST(WeatherEngine::temperatureText(celsius, fahrenheit), "text");
    }

    void symbols_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("day");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("clear day") << 0 << true << "sun.max";
        QTest::newRow("clear night") << 0 << false << "moon.stars";
        QTest::newRow("partly day") << 2 << true << "cloud.sun";
        QTest::newRow("partly night") << 1 << false << "cloud.moon";
        QTest::newRow("overcast") << 3 << false << "cloud";
        QTest::newRow("fog") << 48 << true << "cloud.fog";
        QTest::newRow("drizzle") << 53 << true << "cloud.rain";
        QTest::newRow("showers") << 82 << true << "cloud.rain";
        QTest::newRow("snow") << 75 << true << "cloud.snow";
        QTest::newRow("snow showers") << 86 << true << "cloud.snow";
        QTest::newRow("thunder") << 95 << true << "cloud.bolt";
        QTest::newRow("unknown") << 42 << true << "cloud";
    }
    void symbols()
    {
        QFETCH(int, code);
        QFETCH(bool, day);
        QTEST(WeatherEngine::symbolFor(code, day), "symbol");
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("temperature");  // "" for none
        QTest::addColumn<QString>("symbol");

        QTest::newRow("success") << QByteArray("200 OK") << current("21.5", 2, 1) << "de_DE" << "22°" << "cloud.sun";
        QTest::newRow("us locale") << QByteArray("200 OK") << current("21.4", 0, 0) << "en_US" << "71°" << "moon.stars";
        QTest::newRow("bad json") << QByteArray("200 OK") << QByteArray("{\"current\":") << "de_DE" << "" << "cloud";
        QTest::newRow("no temperature") << QByteArray("200 OK") << QByteArray("{\"current\":{\"weather_code\":1}}")
                                        << "de_DE" << "" << "cloud";
        QTest::newRow("temperature past any weather") << QByteArray("200 OK") << current("-9.3e18", 0, 1) << "de_DE"
                                                      << "" << "cloud";
        QTest::newRow("code past a whole number") << QByteArray("200 OK") << current("21.5", 1e300, 1) << "de_DE"
                                                  << "22°" << "cloud";
        QTest::newRow("text temperature") << QByteArray("200 OK") << current("\"21\"", 0, 1) << "de_DE" << "" << "cloud";
        QTest::newRow("http error") << QByteArray("503 Service Unavailable") << current("21.5", 0, 1) << "de_DE"
                                    << "" << "cloud";
    }
    void reading()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, locale);
        QFETCH(QString, temperature);
        QLocale::setDefault(QLocale(locale));
        ScriptedServer server;
        server.reply(status, body);
        auto* where = platform::FakeLocation::install();

        WeatherEngine engine;
        engine.setBaseUrl(server.base());
        QSignalSpy updated(&engine, &WeatherEngine::updated);
        QSignalSpy failed(&engine, &WeatherEngine::requestFailed);
        engine.start();
        QCOMPARE(where->locationRequests(), 1);
        where->deliver({{10.0, 10.0}, {52.5201, 13.4049}});
        QTRY_COMPARE_WITH_TIMEOUT(updated.count() + failed.count(), 1, 10000);

        QCOMPARE(server.targets(),
                 QStringList{"GET /v1/forecast?latitude=52.52&longitude=13.40&current=temperature_2m,weather_code,is_day"
                             " HTTP/1.1"});
        QCOMPARE(engine.temperature().value_or(QString()), temperature);
        QTEST(engine.symbolName(), "symbol");
        QCOMPARE(engine.needsLocation(), false);
        engine.stop();
    }

    // A failed later reading keeps the values of the earlier one.
    void failureKeepsLastValues()
    {
        ScriptedServer server;
        server.reply("200 OK", current("3.2", 71, 1));
        auto* where = platform::FakeLocation::install();
        WeatherEngine engine;
        engine.setBaseUrl(server.base());
        QSignalSpy updated(&engine, &WeatherEngine::updated);
        QSignalSpy failed(&engine, &WeatherEngine::requestFailed);
        engine.start();
        where->deliver({{1, 2}});
        QTRY_COMPARE_WITH_TIMEOUT(updated.count(), 1, 10000);
        server.reply("500 Internal Server Error", "");
        engine.refresh();
        where->deliver({{1, 2}});
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
        QCOMPARE(engine.temperature(), std::optional<QString>("3°"));
        QCOMPARE(engine.symbolName(), QStringLiteral("cloud.snow"));
        engine.stop();
    }

    // An answer that keeps coming is cut once it is past any forecast's size, long before the
    // request's own time is up.
    void anAnswerWithoutEndIsCut()
    {
        ScriptedServer server;
        server.answerWithoutEnd();
        auto* where = platform::FakeLocation::install();
        WeatherEngine engine;
        engine.setBaseUrl(server.base());
        QSignalSpy updated(&engine, &WeatherEngine::updated);
        QSignalSpy failed(&engine, &WeatherEngine::requestFailed);
        engine.start();
        where->deliver({{1, 2}});
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, WeatherEngine::requestTimeoutMs / 2);
        QCOMPARE(updated.count(), 0);
        engine.stop();
    }

    void permission_data()
    {
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("answer");  // -1: no answer
        QTest::addColumn<bool>("needsLocation");
        QTest::addColumn<int>("locationRequests");
        QTest::newRow("denied") << int(Authorization::denied) << -1 << true << 0;
        QTest::newRow("asked, allowed") << int(Authorization::notDetermined) << int(Authorization::authorized) << false
                                        << 1;
        QTest::newRow("asked, refused") << int(Authorization::notDetermined) << int(Authorization::denied) << true << 0;
        QTest::newRow("asked, no answer yet") << int(Authorization::notDetermined) << -1 << false << 0;
    }
    void permission()
    {
        QFETCH(int, initial);
        QFETCH(int, answer);
        auto* where = platform::FakeLocation::install();
        where->setAuthorization(Authorization(initial));
        WeatherEngine engine;
        engine.start();
        QCOMPARE(where->authorizationRequests(), initial == int(Authorization::notDetermined) ? 1 : 0);
        if (answer >= 0)
            where->answer(Authorization(answer));
        QTEST(engine.needsLocation(), "needsLocation");
        QTEST(where->locationRequests(), "locationRequests");
        QCOMPARE(engine.temperature(), std::nullopt);
        engine.stop();
    }

    // Without a service address nothing is asked of the network; a second start does nothing.
    void noBaseUrlAndSecondStart()
    {
        auto* where = platform::FakeLocation::install();
        WeatherEngine engine;
        engine.setBaseUrl({});
        QSignalSpy failed(&engine, &WeatherEngine::requestFailed);
        engine.start();
        engine.start();
        QVERIFY(engine.isRunning());
        QCOMPARE(where->locationRequests(), 1);
        where->deliver({{1, 2}});
        QCOMPARE(failed.count(), 1);
        QCOMPARE(engine.temperature(), std::nullopt);
        where->deliver({});
        QCOMPARE(failed.count(), 1);
        engine.stop();
        QVERIFY(!engine.isRunning());
    }

    // The desktop's own location panel, or nothing: never another platform's address.
    void openLocationSettings_data()
    {
        QTest::addColumn<bool>("hasPanel");
        QTest::newRow("desktop with a location panel") << true;
        QTest::newRow("desktop without one") << false;
    }
    void openLocationSettings()
    {
        QFETCH(bool, hasPanel);
        using Panel = platform::SettingsPanels::Panel;
        auto* panels = platform::FakeSettingsPanels::install(hasPanel ? QList<Panel>{Panel::location} : QList<Panel>{});
        auto workspace = std::make_unique<platform::FakeWorkspace>();
        auto* urls = workspace.get();
        platform::installService<platform::Workspace>(std::move(workspace));
        QCOMPARE(WeatherEngine::canOpenLocationSettings(), hasPanel);
        WeatherEngine::openLocationSettings();
        QCOMPARE(panels->opened(), hasPanel ? QList<Panel>{Panel::location} : QList<Panel>{});
        QCOMPARE(urls->openedCount(), 0);
        platform::resetService<platform::Workspace>();
        platform::resetService<platform::SettingsPanels>();
    }
};

QTEST_GUILESS_MAIN(WeatherTest)
#include "tst_weather.moc"

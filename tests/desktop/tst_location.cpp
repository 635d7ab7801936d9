// The location service over D-Bus, against a stand-in service on a private bus this test starts.
#include "ToolProcess.h"
#include "platform/linux/GeoClueLocation.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Authorization = platform::Location::Authorization;

// The private bus lives for the whole class and each case decides what answers on it: a service
// that allows, one that refuses, or none.
class LocationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The spy stores the signal's arguments as QVariant, and the list type must be known to
        // the meta-type system for that.
        qRegisterMetaType<QList<platform::Coordinate>>();
        QVERIFY(dir_.isValid());
        address_ = QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("bus"));
        bus_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--nopidfile", "--address=" + address_});
        QVERIFY2(bus_.waitForStarted(), qPrintable(bus_.errorString()));
        // The process counts as started before it listens, so the test waits for the socket file
        // before connecting.
        QTRY_VERIFY(QFile::exists(dir_.filePath(QStringLiteral("bus"))));
    }
    void cleanupTestCase()
    {
        bus_.terminate();
        bus_.waitForFinished();
    }

    // Permission first (one fix), then the location request uses that fix.
    void allowedGivesOneFix()
    {
        ToolProcess service;
        QVERIFY(service.start(QStringLiteral("fake_geoclue"), {address_}));
        QVERIFY(!service.waitForLine(QStringLiteral("ready")).isEmpty());
        const auto location = platform::createGeoClueLocation(address_);
        QCOMPARE(location->authorization(), Authorization::notDetermined);
        // Both spies exist before the first request, so an early answer cannot be missed.
        QSignalSpy changed(location.get(), &platform::Location::authorizationChanged);
        QSignalSpy located(location.get(), &platform::Location::locationsUpdated);
        location->requestAuthorization();
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 15000);
        QCOMPARE(location->authorization(), Authorization::authorized);
        QCOMPARE(service.waitForLine(QStringLiteral("DesktopId")), QStringLiteral("DesktopId pallavoro"));
        QCOMPARE(service.waitForLine(QStringLiteral("Accuracy")), QStringLiteral("Accuracy 5"));
        QCOMPARE(service.waitForLine(QStringLiteral("Stop")), QStringLiteral("Stop"));

        location->requestLocation();
        QTRY_COMPARE_WITH_TIMEOUT(located.count(), 1, 15000);
        // The signal carries a list as its first argument; one request is expected to give one
        // coordinate in it.
        const auto fixes = located.first().first().value<QList<platform::Coordinate>>();
        QCOMPARE(fixes.size(), 1);
        QCOMPARE(fixes.first().latitude, 52.52);
        QCOMPARE(fixes.first().longitude, 13.405);

        // A later request asks the service again.
        location->requestLocation();
        QTRY_COMPARE_WITH_TIMEOUT(located.count(), 2, 15000);
        // Three requests lead to two starts: the permission request makes the first, the first
        // location request reuses that fix, and the second location request makes the other.
        QCOMPARE(service.lines(500).filter(QStringLiteral("Start")).size(), 2);
    }

    void refusedOrMissingIsDenied_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("refused") << true;
        QTest::newRow("no service") << false;
    }
    void refusedOrMissingIsDenied()
    {
        QFETCH(bool, running);
        ToolProcess service;
        // In the "no service" row the bus runs but nobody provides the service, so the failing
        // call itself has to lead to an answer.
        if (running) {
            QVERIFY(service.start(QStringLiteral("fake_geoclue"), {address_, QStringLiteral("deny")}));
            QVERIFY(!service.waitForLine(QStringLiteral("ready")).isEmpty());
        }
        const auto location = platform::createGeoClueLocation(address_);
        QSignalSpy changed(location.get(), &platform::Location::authorizationChanged);
        location->requestAuthorization();
        // Even without a service the client must report a result. A request that stayed undecided
        // would run into this timeout.
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 15000);
        // Refusal and absence end in the same state, so a caller needs no separate case for a
        // missing service.
        QCOMPARE(location->authorization(), Authorization::denied);
    }

private:
    QTemporaryDir dir_;
    QString address_;
    QProcess bus_;
};

QTEST_GUILESS_MAIN(LocationTest)
#include "tst_location.moc"

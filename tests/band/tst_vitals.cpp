/*
 * Tests the two samplers of machine vitals: the fast one for processor, memory and network rates,
 * the slow one for battery, addresses, Wi-Fi, free space and trash. The arithmetic is checked by
 * calling static functions on prepared input, with the fast readings parsed from fixture files
 * laid out like /proc and /sys. The engine tests install a FakeHostStats first, start the engine
 * and wait for its sampled signal, since readings are taken off the main thread. Processor load
 * and rates need two readings, so the fast tests feed pairs and watch what becomes the reference
 * for the next.
 */
#include "band/VitalsFastEngine.h"
#include "band/VitalsSlowEngine.h"
#include "platform/fake/FakeHostStats.h"
#include "platform/linux/LinuxHostStats.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

using platform::FakeHostStats;
using platform::HostStats;

namespace {

// Creates missing parent folders and replaces an existing file. QVERIFY returns only from this
// helper, so after a failed open the test is marked as failed but its caller carries on.
void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A /proc and /sys of a machine with a loopback, one wired interface up and one down.
class FixtureHost {
public:
    FixtureHost()
    {
        // In the interface flags bit 0x1 means up and 0x8 loopback. So 0x9 is a loopback that is
        // up, 0x1003 is up and 0x1002 is down.
        write(sys_.path() + "/class/net/lo/flags", "0x9\n");
        write(sys_.path() + "/class/net/eth0/flags", "0x1003\n");
        write(sys_.path() + "/class/net/eth9/flags", "0x1002\n");
    }
    // Empty texts leave the file out, as an unreadable one.
    VitalsFastEngine::Reading read(const QByteArray& stat, const QByteArray& meminfo, const QByteArray& dev, const QByteArray& uptime)
    {
        const QDir dir(proc_.path());
        // The same host is read twice in a test, so the files of the first sample must go first,
        // or a text left empty in the second would find the old file.
        for (const char* name : {"stat", "meminfo", "net/dev", "uptime"})
            QFile::remove(dir.filePath(QString::fromLatin1(name)));
        // The kernel's table opens with two heading lines, so the fixture has them as well for the
        // parser to pass over.
        const QByteArray header = "Inter-|   Receive   |  Transmit\n face |bytes    packets|bytes    packets\n";
        if (!stat.isEmpty())
            write(dir.filePath("stat"), stat);
        if (!meminfo.isEmpty())
            write(dir.filePath("meminfo"), meminfo);
        if (!dev.isEmpty())
            write(dir.filePath("net/dev"), header + dev);
        if (!uptime.isEmpty())
            write(dir.filePath("uptime"), uptime);
        // A new object is built for each reading, so nothing is carried from one sample to the
        // next except what the caller keeps in its State.
        const auto stats = platform::createLinuxHostStats(proc_.path(), sys_.path(), "none");
        return VitalsFastEngine::read(*stats);
    }

private:
    QTemporaryDir proc_, sys_;
};

// Received bytes are the first of the sixteen columns and sent bytes the ninth. Successive arg()
// calls fill the lowest marker number left, so the values go in as %1 to %4 whatever their place
// in the text. The loopback and the down interface use one value for both directions.
QByteArray dev(quint64 ethRx, quint64 ethTx, quint64 loRx = 100, quint64 downRx = 100)
{
    return QStringLiteral("    lo: %3 1 0 0 0 0 0 0 %3 1 0 0 0 0 0 0\n"
                          "  eth0: %1 1 0 0 0 0 0 0 %2 1 0 0 0 0 0 0\n"
                          "  eth9: %4 1 0 0 0 0 0 0 %4 1 0 0 0 0 0 0\n")
        .arg(ethRx)
        .arg(ethTx)
        .arg(loRx)
        .arg(downRx)
        .toUtf8();
}

// Used memory is total minus available: (4000 - 3000) / 4000 = 0.25.
const QByteArray kMem25 = "MemTotal: 4000 kB\nMemAvailable: 3000 kB\n";

// One sample for the fake with a single interface that is up. Memory is out of 1000, so a used
// value of 200 reads as 0.2, and the sent bytes are half the received ones, rounded down.
FakeHostStats::Readings fastReadings(double busy, double idle, quint64 used, quint64 rx, double time)
{
    FakeHostStats::Readings r;
    r.cpu = HostStats::CpuTimes{busy, idle};
    r.memory = HostStats::Memory{1000, used};
    r.counters = QList<HostStats::InterfaceCounters>{{"eth0", true, rx, rx / 2}};
    r.uptime = time;
    return r;
}

}  // namespace

class VitalsTest : public QObject {
    Q_OBJECT

private slots:
    void fastArithmetic_data()
    {
        QTest::addColumn<QByteArray>("stat1");
        QTest::addColumn<QByteArray>("stat2");
        QTest::addColumn<QByteArray>("dev1");
        QTest::addColumn<QByteArray>("dev2");
        QTest::addColumn<QByteArray>("uptime2");
        QTest::addColumn<QByteArray>("meminfo2");
        QTest::addColumn<double>("cpu");
        QTest::addColumn<double>("memory");
        QTest::addColumn<double>("down");
        QTest::addColumn<double>("up");
        // Before each second sample: cpu 0.3, down 7, up 8 (the values of an earlier run).
        const QByteArray s1 = "cpu  100 0 100 800 0 0 0 0\n";
        // Busy rises by 100 and idle by 100, so the load is 100 / 200 = 0.5. The uptime goes from
        // 100 to 102, so 2000 bytes received and 1000 sent give 1000 and 500 per second.
        QTest::newRow("half busy, rates over 2 s")
            << s1 << QByteArray("cpu  150 0 150 900 0 0 0 0\n") << dev(1000, 500) << dev(3000, 1500) << QByteArray("102.0 1\n")
            << kMem25 << 0.5 << 0.25 << 1000.0 << 500.0;
        // Idle grows by 100 and iowait by 50, steal by 50. Counted as named, that is 50 busy out
        // of 200, or 0.25.
        QTest::newRow("iowait counts idle, steal busy")
            << s1 << QByteArray("cpu  100 0 100 900 50 0 0 50\n") << dev(0, 0) << dev(0, 0) << QByteArray("102\n") << kMem25
            << 0.25 << 0.25 << 0.0 << 0.0;
        // The total has not moved, so there is nothing to divide by and the earlier 0.3 stays.
        QTest::newRow("ticks did not advance") << s1 << s1 << dev(0, 0) << dev(0, 0) << QByteArray("102\n") << kMem25 << 0.3
                                               << 0.25 << 0.0 << 0.0;
        // Busy gains 200 while idle loses 100, so the quotient is 200 / 100 = 2 and is cut to 1.
        // The line also has only four numbers, so the later columns must be optional.
        QTest::newRow("above 100 % clamps") << QByteArray("cpu 100 0 0 900\n") << QByteArray("cpu 300 0 0 800\n") << dev(0, 0)
                                            << dev(0, 0) << QByteArray("102\n") << kMem25 << 1.0 << 0.25 << 0.0 << 0.0;
        // Busy loses 100 while the total gains 200, which gives -0.5 and is raised to 0.
        QTest::newRow("below 0 % clamps") << QByteArray("cpu 300 0 0 100\n") << QByteArray("cpu 200 0 0 400\n") << dev(0, 0)
                                          << dev(0, 0) << QByteArray("102\n") << kMem25 << 0.0 << 0.25 << 0.0 << 0.0;
        QTest::newRow("unreadable stat keeps cpu") << s1 << QByteArray() << dev(0, 0) << dev(0, 0) << QByteArray("102\n")
                                                   << kMem25 << 0.3 << 0.25 << 0.0 << 0.0;
        // No time has passed between the samples, so 0.001 s is used instead of 0: 5 bytes give
        // 5000 and 1 byte gives 1000.
        QTest::newRow("same uptime divides by a millisecond")
            << s1 << s1 << dev(1000, 1000) << dev(1005, 1001) << QByteArray("100.0\n") << kMem25 << 0.3 << 0.25 << 5000.0 << 1000.0;
        // Only the received counter fell, but neither direction is published, and both keep their
        // earlier rates of 7 and 8.
        QTest::newRow("a counter went down: no rates")
            << s1 << s1 << dev(5000, 5000) << dev(4000, 6000) << QByteArray("102\n") << kMem25 << 0.3 << 0.25 << 7.0 << 8.0;
        QTest::newRow("loopback and down interfaces never count")
            << s1 << s1 << dev(0, 0, 100, 100) << dev(0, 0, 90000, 90000) << QByteArray("102\n") << kMem25 << 0.3 << 0.25 << 0.0
            << 0.0;
        // The counter passes 4294967296 between the samples. 4000 bytes over 2 s must still give
        // 2000, which a 32-bit counter would get wrong.
        QTest::newRow("beyond 32 bits") << s1 << s1 << dev(4294967000ull, 0) << dev(4294967000ull + 4000, 0) << QByteArray("102\n")
                                        << kMem25 << 0.3 << 0.25 << 2000.0 << 0.0;
        QTest::newRow("no net reading keeps rates") << s1 << s1 << dev(0, 0) << QByteArray() << QByteArray("102\n") << kMem25
                                                    << 0.3 << 0.25 << 7.0 << 8.0;
        // Memory differs from the other values here: a missing reading publishes 0 and does not
        // keep the earlier 0.25.
        QTest::newRow("no MemAvailable publishes 0") << s1 << s1 << dev(0, 0) << dev(0, 0) << QByteArray("102\n")
                                                     << QByteArray("MemTotal: 4000 kB\n") << 0.3 << 0.0 << 0.0 << 0.0;
    }
    void fastArithmetic()
    {
        QFETCH(QByteArray, stat1);
        QFETCH(QByteArray, stat2);
        QFETCH(QByteArray, dev1);
        QFETCH(QByteArray, dev2);
        QFETCH(QByteArray, uptime2);
        QFETCH(QByteArray, meminfo2);
        FixtureHost host;
        VitalsFastEngine::State state;
        // The first reading only sets the reference. The values planted after it differ from what
        // the rows compute, so a row that expects 0.3, 7 or 8 proves that the field was left
        // alone.
        VitalsFastEngine::apply(state, host.read(stat1, kMem25, dev1, "100.0 5\n"));
        state.cpu = 0.3;
        state.netDown = 7;
        state.netUp = 8;
        const auto second = host.read(stat2, meminfo2, dev2, uptime2);
        VitalsFastEngine::apply(state, second);
        // QTEST compares doubles with a small relative tolerance, so quotients need not match to
        // the last bit.
        QTEST(state.cpu, "cpu");
        QTEST(state.memory, "memory");
        QTEST(state.netDown, "down");
        QTEST(state.netUp, "up");
        // Every reading becomes the next reference, also when it published nothing.
        if (second.cpu)
            QCOMPARE(state.prevCPU->total, second.cpu->busy + second.cpu->idle);
        // The fallen counter is the case that matters: the lower value must replace the old one,
        // or rates would stay frozen until the counter had climbed back.
        if (second.net)
            QCOMPARE(state.prevNet->rx, second.net->rx);
    }

    void fastRestartPublishesMemoryFirst()
    {
        FakeHostStats* stats = FakeHostStats::install();
        stats->set(fastReadings(100, 900, 200, 1000, 10));
        VitalsFastEngine engine;
        QSignalSpy sampled(&engine, &VitalsFastEngine::sampled);
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(sampled.size(), 1, 10000);
        QCOMPARE(engine.memory(), 0.2);
        QCOMPARE(engine.cpu(), 0.0);
        stats->set(fastReadings(200, 1000, 300, 3000, 12));
        // This sample comes from the engine's own timer. Against the first, busy and idle both
        // rise by 100, giving 0.5, and 2000 bytes in 2 s give 1000.
        QTRY_COMPARE_WITH_TIMEOUT(sampled.size(), 2, 10000);
        QCOMPARE(engine.cpu(), 0.5);
        QCOMPARE(engine.netDown(), 1000.0);

        engine.stop();
        QVERIFY(!engine.isRunning());
        stats->set(fastReadings(1000, 1000, 900, 90000, 14));
        // A restart forgets the old reference, so its first sample publishes memory only and the
        // load and rates stay as they were. Measured against the reading before the stop, they
        // would have been 1.0 and 43500.
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(sampled.size(), 3, 10000);
        QCOMPARE(engine.memory(), 0.9);
        QCOMPARE(engine.cpu(), 0.5);
        QCOMPARE(engine.netDown(), 1000.0);
    }

    void fastStartTwiceSamplesOnce()
    {
        FakeHostStats* stats = FakeHostStats::install();
        stats->set(fastReadings(1, 1, 1, 1, 1));
        VitalsFastEngine engine;
        QSignalSpy sampled(&engine, &VitalsFastEngine::sampled);
        engine.start();
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(sampled.size(), 1, 10000);
        // A second start() that sampled as well would have read the processor again by now.
        QTest::qWait(100);
        QCOMPARE(stats->cpuReads(), 1);
        QVERIFY(!stats->calledOnMainThread());
    }

    // The reading is already on its way when stop() is called. It still takes place, as cpuReads()
    // shows, but its result must neither be stored nor announced.
    void fastReadingAfterStopIsDropped()
    {
        FakeHostStats* stats = FakeHostStats::install();
        stats->set(fastReadings(1, 1, 500, 1, 1));
        VitalsFastEngine engine;
        QSignalSpy sampled(&engine, &VitalsFastEngine::sampled);
        engine.start();
        engine.stop();
        QTRY_COMPARE_WITH_TIMEOUT(stats->cpuReads(), 1, 10000);
        // The read has happened by now, so this wait is for its result to reach the main thread,
        // where it has to be dropped.
        QTest::qWait(100);
        QCOMPARE(sampled.size(), 0);
        QCOMPARE(engine.memory(), 0.0);
    }

    // A source holds the current charge, the maximum and the charging flag. A percent of -1 stands
    // for no battery reading, and the flag is then not compared.
    void battery_data()
    {
        using Source = HostStats::PowerSource;
        QTest::addColumn<QList<Source>>("sources");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("charging");
        QTest::newRow("none") << QList<Source>{} << -1 << false;
        QTest::newRow("half, charging") << QList<Source>{{50, 100, true}} << 50 << true;
        // 5200 / 5000 is 104 percent and is published as it is. Only a value below zero or
        // absurdly high, as in the next two rows, makes the reading disappear.
        QTest::newRow("over full is not capped") << QList<Source>{{5200, 5000, false}} << 104 << false;
        QTest::newRow("past any battery is no reading")
            << QList<Source>{{std::numeric_limits<qint64>::max(), 1, false}} << -1 << false;
        QTest::newRow("below empty is no reading") << QList<Source>{{-5, 100, true}} << -1 << false;
        QTest::newRow("two thirds rounds up") << QList<Source>{{2, 3, std::nullopt}} << 67 << false;
        // 1 / 200 is 0.5 percent and becomes 1. An unknown charging state counts as not charging.
        QTest::newRow("a half rounds away from zero") << QList<Source>{{1, 200, std::nullopt}} << 1 << false;
        // A maximum of 0 would mean dividing by zero and a missing one leaves nothing to divide
        // by, so both are skipped. The third source gives 30 / 40 = 75 and also supplies the flag.
        QTest::newRow("first without a maximum is passed over")
            << QList<Source>{{5, 0, true}, {5, std::nullopt, true}, {30, 40, false}} << 75 << false;
    }
    void battery()
    {
        QFETCH(QList<HostStats::PowerSource>, sources);
        QFETCH(int, percent);
        const auto battery = VitalsSlowEngine::battery(sources);
        QCOMPARE(battery.has_value(), percent >= 0);
        if (battery) {
            QCOMPARE(battery->percent, percent);
            QTEST(battery->charging, "charging");
        }
    }

    void localIP_data()
    {
        using Address = HostStats::InterfaceAddress;
        QTest::addColumn<QList<Address>>("addresses");
        QTest::addColumn<QString>("ip");
        QTest::newRow("none") << QList<Address>{} << "";
        // The first address in list order that qualifies wins, so eth0 comes before wlan0. It must
        // belong to an interface that is up and not a loopback, and the fourth field, false here
        // for the tunnel and in the last row for the bridge, must be true.
        QTest::newRow("loopback, tunnel, down, then wired")
            << QList<Address>{{"lo", true, true, false, "127.0.0.1"},
                              {"tun0", true, false, false, "10.8.0.2"},
                              {"eth1", false, false, true, "192.168.9.9"},
                              {"eth0", true, false, true, "192.168.1.20"},
                              {"wlan0", true, false, true, "192.168.1.21"}}
            << "192.168.1.20";
        // An empty text stands for an address that could not be converted, and the search moves on
        // to the next interface.
        QTest::newRow("unconvertible address skipped")
            << QList<Address>{{"eth0", true, false, true, ""}, {"wlan0", true, false, true, "10.0.0.5"}} << "10.0.0.5";
        QTest::newRow("bridge only") << QList<Address>{{"virbr0", true, false, false, "192.168.122.1"}} << "";
    }
    void localIP()
    {
        QFETCH(QList<HostStats::InterfaceAddress>, addresses);
        QTEST(VitalsSlowEngine::localIP(addresses).value_or(QString()), "ip");
    }

    // Connected means a signal other than 0 or a known name; either is enough. The name may be
    // missing on a live connection, so it cannot decide alone.
    void wifi_data()
    {
        QTest::addColumn<std::optional<HostStats::Wifi>>("wifi");
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<bool>("connected");
        QTest::newRow("no adapter") << std::optional<HostStats::Wifi>() << "" << false;
        QTest::newRow("switched off") << std::optional(HostStats::Wifi{0, std::nullopt}) << "" << false;
        QTest::newRow("no signal but a name") << std::optional(HostStats::Wifi{0, QStringLiteral("Home")}) << "Home" << true;
        QTest::newRow("signal without a name") << std::optional(HostStats::Wifi{-61, std::nullopt}) << "" << true;
        QTest::newRow("both") << std::optional(HostStats::Wifi{-40, QStringLiteral("Cafe")}) << "Cafe" << true;
    }
    void wifi()
    {
        QFETCH(std::optional<HostStats::Wifi>, wifi);
        FakeHostStats* stats = FakeHostStats::install();
        FakeHostStats::Readings readings;
        readings.wifi = wifi;
        stats->set(readings);
        VitalsSlowEngine engine;
        QSignalSpy sampled(&engine, &VitalsSlowEngine::sampled);
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(sampled.size(), 1, 10000);
        QTEST(engine.wifiSSID().value_or(QString()), "ssid");
        QTEST(engine.wifiConnected(), "connected");
        engine.stop();
    }

    void slowSamplesCountTrashOnlyWhenAsked()
    {
        QTemporaryDir home, other;
        write(home.path() + "/a.txt", "a");
        write(home.path() + "/.hidden", "h");
        QDir(home.path()).mkdir("folder");
        write(other.path() + "/b.txt", "b");
        FakeHostStats* stats = FakeHostStats::install();
        FakeHostStats::Readings readings;
        // The last folder does not exist and has to add nothing to the count instead of spoiling
        // it.
        readings.trash.folders = QStringList{home.path(), other.path(), home.path() + "/missing"};
        readings.freeBytes = 12345;
        readings.power = {{80, 100, true}};
        stats->set(readings);

        VitalsSlowEngine engine;
        QSignalSpy sampled(&engine, &VitalsSlowEngine::sampled);
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(sampled.size(), 1, 10000);
        // Counting is off by default, so the count stays 0 although the folders have entries.
        QCOMPARE(engine.trashCount(), 0);
        QCOMPARE(engine.driveFree(), 12345);
        QCOMPARE(engine.batteryPercent(), std::optional(80));
        QVERIFY(engine.batteryCharging());

        // The next sample follows the flag as it is when it begins; a lost battery keeps the
        // charging flag it had.
        engine.stop();
        // Set while the engine is stopped, so the sample that start() triggers is certain to see
        // it.
        engine.setCountsTrash(true);
        stats->change([](FakeHostStats::Readings& r) {
            r.power.clear();
            r.freeBytes.reset();
        });
        engine.start();
        QTRY_COMPARE_WITH_TIMEOUT(sampled.size(), 2, 10000);
        // a.txt and the folder in the first place and b.txt in the second make 3. The hidden file
        // is not counted, and the folder counts as one entry.
        QCOMPARE(engine.trashCount(), 3);
        // An unreadable free space is published as 0 and the old 12345 is not kept. The battery
        // percentage is cleared in the same way.
        QCOMPARE(engine.driveFree(), 0);
        QCOMPARE(engine.batteryPercent(), std::nullopt);
        QVERIFY(engine.batteryCharging());
        QVERIFY(!stats->calledOnMainThread());
    }

    void slowReadingAfterStopIsDropped()
    {
        FakeHostStats* stats = FakeHostStats::install();
        FakeHostStats::Readings readings;
        readings.freeBytes = 99;
        stats->set(readings);
        VitalsSlowEngine engine;
        QSignalSpy sampled(&engine, &VitalsSlowEngine::sampled);
        engine.start();
        engine.stop();
        // powerReads() shows that the reading did run after stop(), so an unchanged driveFree()
        // means its result was dropped and not that nothing was read.
        QTRY_COMPARE_WITH_TIMEOUT(stats->powerReads(), 1, 10000);
        QTest::qWait(100);
        QCOMPARE(sampled.size(), 0);
        QCOMPARE(engine.driveFree(), 0);
    }
};

QTEST_GUILESS_MAIN(VitalsTest)
#include "tst_vitals.moc"

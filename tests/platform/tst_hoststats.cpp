/*
 * Checks how Linux's text files about the machine become numbers and lists, and which odd inputs
 * give no answer at all. The parsers in proc are fed literal text. The tests of the whole object
 * build small trees in temporary folders and pass their roots to createLinuxHostStats in place of
 * /proc and /sys, so a tree has to be filled before the object is asked. One last test reads the
 * real /proc and /sys, and checks only what holds on an ordinary machine.
 */
#include "platform/linux/LinuxHostStats.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using platform::HostStats;
namespace proc = platform::proc;

namespace {

// Two heading lines come before the interfaces. The byte count received is the first number after
// the colon and the byte count sent is the ninth.
const QByteArray kNetHeader = "Inter-|   Receive                                                |  Transmit\n"
                              " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n";
const QByteArray kWirelessHeader = "Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
                                   " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n";

// Makes the parent folders as well, so a test can name a deep path directly. QVERIFY returns from
// this helper only: a failed open marks the test as failed, but the caller carries on.
void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// "type=Battery;energy_now=50;..." as the files of one power_supply entry.
void writeSupply(const QString& sys, const QString& name, const QString& files)
{
    // The text before the first "=" becomes the file name and all that follows it the content. A
    // newline is added, as the kernel ends these files with one, so the reader has to strip it.
    for (const QString& pair : files.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        write(sys + "/class/power_supply/" + name + "/" + pair.section('=', 0, 0), pair.section('=', 1).toUtf8() + "\n");
}

}  // namespace

class HostStatsTest : public QObject {
    Q_OBJECT

private slots:
    // The fields are user, nice, system, idle, iowait, irq, softirq and steal, then the guest
    // times.
    void stat_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<double>("busy");
        QTest::addColumn<double>("idle");
        // Busy is 100 + 10 + 50 + 5 + 3 + 2 = 170 and idle is 1000 + 40 = 1040. The guest time of
        // 7 is left out because the kernel has already counted it within user time.
        QTest::newRow("iowait idles, irq and steal are busy")
            << QByteArray("cpu  100 10 50 1000 40 5 3 2 7 0\ncpu0 50 5 25 500 20 2 1 1 0 0\n") << true << 170.0 << 1040.0;
        // Fields that are absent count as zero: busy is 1 + 2 + 3 = 6 and idle is 4.
        QTest::newRow("old kernel, four fields") << QByteArray("cpu 1 2 3 4\n") << true << 6.0 << 4.0;
        QTest::newRow("aggregate line after others") << QByteArray("intr 5\ncpu 1 1 1 1 1 1 1 1\n") << true << 6.0 << 2.0;
        QTest::newRow("too short") << QByteArray("cpu 1 2 3\n") << false << 0.0 << 0.0;
        QTest::newRow("garbage") << QByteArray("cpu a b c d\n") << false << 0.0 << 0.0;
        // "cpu0" is a single processor and must not be taken for the total, although it begins
        // with the same letters.
        QTest::newRow("no cpu line") << QByteArray("cpu0 1 2 3 4\n") << false << 0.0 << 0.0;
    }
    void stat()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, read);
        const auto times = proc::parseStat(text);
        QCOMPARE(times.has_value(), read);
        // Without a result there is nothing to dereference, so the zeros in the failing rows are
        // only fillers.
        if (read) {
            QTEST(times->busy, "busy");
            QTEST(times->idle, "idle");
        }
    }

    void meminfo_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<quint64>("used");
        // Used memory is the total less what is available: 1000 - 250 = 750 kB, given in bytes.
        // MemFree plays no part.
        QTest::newRow("available") << QByteArray("MemTotal:  1000 kB\nMemFree: 100 kB\nMemAvailable:  250 kB\n") << true
                                   << quint64(750 * 1024);
        // MemFree is not used as a substitute, since it leaves out the cache that the kernel can
        // give back.
        QTest::newRow("no MemAvailable") << QByteArray("MemTotal:  1000 kB\nMemFree: 100 kB\n") << false << quint64(0);
        // Subtracting 20 from 10 in an unsigned type would wrap round to a huge number, so there
        // is no answer instead.
        QTest::newRow("more available than total") << QByteArray("MemTotal: 10 kB\nMemAvailable: 20 kB\n") << false << quint64(0);
        QTest::newRow("empty") << QByteArray() << false << quint64(0);
    }
    void meminfo()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, read);
        const auto memory = proc::parseMeminfo(text);
        QCOMPARE(memory.has_value(), read);
        if (read)
            QTEST(memory->usedBytes, "used");
    }

    void netDev_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("parsed");
        // 6000000000 does not fit in 32 bits. In the wlan0 row the first number touches the colon,
        // so splitting at spaces alone would lose it.
        QTest::newRow("three interfaces, 64-bit counters")
            << kNetHeader + "    lo: 500 5 0 0 0 0 0 0 500 5 0 0 0 0 0 0\n"
                            "  eth0: 6000000000 10 0 0 0 0 0 0 7000 9 0 0 0 0 0 0\n"
                            "wlan0:12 1 0 0 0 0 0 0 34 1 0 0 0 0 0 0\n"
            << "lo 500 500, eth0 6000000000 7000, wlan0 12 34";
        QTest::newRow("header only") << kNetHeader << "";
        QTest::newRow("short line skipped") << kNetHeader + "eth0: 1 2 3\n" << "";
    }
    void netDev()
    {
        QFETCH(QByteArray, text);
        const auto list = proc::parseNetDev(text);
        // A table with headings and no usable rows is an empty list. No value is kept for text
        // that is not such a table, as the last check shows.
        QVERIFY(list.has_value());
        QStringList parsed;
        for (const auto& counters : *list)
            parsed.append(QStringLiteral("%1 %2 %3").arg(counters.name).arg(counters.rxBytes).arg(counters.txBytes));
        QTEST(parsed.join(", "), "parsed");
        QCOMPARE(proc::parseNetDev("nonsense"), std::nullopt);
    }

    void wireless_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::optional<int>>("level");
        // No value means there is no adapter, while 0 means there is one whose level is unknown.
        QTest::newRow("no adapter") << kWirelessHeader << std::optional<int>();
        // The level is the second number after the status field, and the dot behind it marks it as
        // updated.
        QTest::newRow("level in dBm") << kWirelessHeader + "wlan0: 0000   49.  -61.  -256        0      0      0      0      0        0\n"
                                      << std::optional<int>(-61);
        // Here -61 has no dot, so it is a stale figure and 0 is given instead.
        QTest::newRow("level never updated") << kWirelessHeader + "wlan0: 0000   0  -61  -256        0\n" << std::optional<int>(0);
        // -256 stands for no reading even though its dot says it was updated.
        QTest::newRow("no level") << kWirelessHeader + "wlan0: 0000   0.  -256.  -256.\n" << std::optional<int>(0);
    }
    void wireless()
    {
        QFETCH(QByteArray, text);
        QTEST(proc::parseWirelessLevel(text), "level");
    }

    void uptime()
    {
        QCOMPARE(proc::parseUptime("12345.67 54321.00\n"), std::optional(12345.67));
        QCOMPARE(proc::parseUptime(""), std::nullopt);
        // This and the next two texts can all be read as floating-point numbers, so a successful
        // conversion is not enough: the value has to be finite and plausible.
        QCOMPARE(proc::parseUptime("1e32 0\n"), std::nullopt);
        QCOMPARE(proc::parseUptime("inf 0\n"), std::nullopt);
        QCOMPARE(proc::parseUptime("nan 0\n"), std::nullopt);
    }

    void interfacesAreUpByTheirFlags()
    {
        QTemporaryDir proc, sys;
        write(proc.path() + "/net/dev", kNetHeader + "eth0: 1 0 0 0 0 0 0 0 2 0 0 0 0 0 0 0\n"
                                                     "eth1: 3 0 0 0 0 0 0 0 4 0 0 0 0 0 0 0\n"
                                                     "eth2: 5 0 0 0 0 0 0 0 6 0 0 0 0 0 0 0\n");
        // The lowest bit of the flags means up: 0x1003 has it and 0x1002 does not. No flags file
        // is written for eth2, which stays in the list and counts as down.
        write(sys.path() + "/class/net/eth0/flags", "0x1003\n");
        write(sys.path() + "/class/net/eth1/flags", "0x1002\n");
        const auto stats = platform::createLinuxHostStats(proc.path(), sys.path(), "none");
        const auto list = stats->interfaceCounters();
        QVERIFY(list);
        QCOMPARE(list->size(), 3);
        QVERIFY(list->at(0).up);
        QVERIFY(!list->at(1).up);
        QVERIFY(!list->at(2).up);
        QCOMPARE(platform::createLinuxHostStats(proc.path() + "/missing", sys.path(), "none")->interfaceCounters(), std::nullopt);
    }

    // Each supply is written as its name, a colon and its files. The expected text gives current
    // and full charge, then the charging state.
    void powerSupplies_data()
    {
        QTest::addColumn<QStringList>("supplies");
        QTest::addColumn<QString>("sources");
        QTest::newRow("none") << QStringList{} << "";
        QTest::newRow("energy, charging") << QStringList{"BAT0:type=Battery;energy_now=50;energy_full=100;status=Charging"}
                                          << "50/100 charging";
        // The reading is passed on as it is, above 100 percent, and not cut down to the full
        // charge.
        QTest::newRow("charge over full") << QStringList{"BAT0:type=Battery;charge_now=5200;charge_full=5000;status=Full"}
                                          << "5200/5000 not charging";
        // With no energy or charge files, the percentage is used against a full value of 100.
        QTest::newRow("capacity only") << QStringList{"BAT1:type=Battery;capacity=77;status=Discharging"} << "77/100 not charging";
        // scope=Device marks the battery of an attached device, and type=Mains is no battery, so
        // both are passed over.
        QTest::newRow("mouse and mains are not ours")
            << QStringList{"AC:type=Mains;online=1", "hidpp_battery_0:type=Battery;scope=Device;capacity=40"} << "";
        QTest::newRow("no status") << QStringList{"BAT0:type=Battery;capacity=10"} << "10/100 unknown";
    }
    void powerSupplies()
    {
        QFETCH(QStringList, supplies);
        QTemporaryDir sys;
        // Made even when there are no supplies, so the first row tests an empty folder and not a
        // missing one.
        QDir().mkpath(sys.path() + "/class/power_supply");
        for (const QString& supply : supplies)
            writeSupply(sys.path(), supply.section(':', 0, 0), supply.section(':', 1));
        QStringList sources;
        for (const auto& source : platform::createLinuxHostStats(sys.path(), sys.path(), "none")->powerSources()) {
            // The state has three values: an empty optional means the status is not known, which
            // differs from a known false.
            const QString charging = !source.charging ? "unknown" : *source.charging ? "charging" : "not charging";
            sources.append(QStringLiteral("%1/%2 %3")
                               .arg(source.currentCapacity.value_or(-1))
                               .arg(source.maxCapacity.value_or(-1))
                               .arg(charging));
        }
        QTEST(sources.join(", "), "sources");
    }

    void mountinfo()
    {
        // The number of fields such as "shared:9" varies from line to line, so the type and source
        // have to be counted from the lone "-". A space in a path is written as octal \040 and has
        // to be turned back. The malformed third line is dropped without spoiling the other two.
        const auto mounts = proc::parseMountinfo(
            "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
            "40 22 8:17 / /media/a\\040disk rw,nosuid shared:9 master:3 - vfat /dev/sdb1 rw\n"
            "bad line\n");
        QVERIFY(mounts);
        QCOMPARE(mounts->size(), 2);
        QCOMPARE(mounts->at(1).device, QStringLiteral("8:17"));
        QCOMPARE(mounts->at(1).mountPoint, QStringLiteral("/media/a disk"));
        QCOMPARE(mounts->at(1).fsType, QStringLiteral("vfat"));
        QCOMPARE(mounts->at(1).source, QStringLiteral("/dev/sdb1"));
        QCOMPARE(proc::parseMountinfo(""), std::nullopt);
    }

    // In the rows "%1" stands for the temporary folder and "UID" for the user's number, both known
    // only when the test runs. The flag is true if a disk was left out for being remote or
    // removable.
    void trashFolders_data()
    {
        QTest::addColumn<QStringList>("mounts");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<bool>("skipped");
        const QString root = "22 1 8:1 / / rw - ext4 /dev/sda1 rw";
        const QString a = "40 22 8:17 / %1/a rw - ext4 /dev/sdb1 rw";
        QTest::newRow("home only") << QStringList{root} << QStringList{"data/Trash/files"} << false;
        // The linked disk is refused because its .Trash is a symbolic link. The tmpfs is ignored
        // although it has a trash folder, and does not set the flag.
        QTest::newRow("own and shared trashes of local disks")
            << QStringList{root, a, "41 22 8:18 / %1/shared rw - ext4 /dev/sdb2 rw",
                           "42 22 8:19 / %1/linked rw - ext4 /dev/sdb3 rw", "43 22 0:40 / %1/tmp rw - tmpfs tmpfs rw"}
            << QStringList{"data/Trash/files", "a/.Trash-UID/files", "shared/.Trash/UID/files"} << false;
        // Both lines carry device 8:17, and counting it twice would double the size of its trash.
        QTest::newRow("one disk at two places counts once")
            << QStringList{a, "44 22 8:17 / %1/a rw - ext4 /dev/sdb1 rw"} << QStringList{"data/Trash/files", "a/.Trash-UID/files"}
            << false;
        QTest::newRow("network and removable disks are passed over")
            << QStringList{"45 22 0:50 / %1/a rw - nfs4 server:/export rw", "46 22 8:33 / %1/shared rw - vfat /dev/sdc1 rw"}
            << QStringList{"data/Trash/files"} << true;
    }
    void trashFolders()
    {
        QFETCH(QStringList, mounts);
        QFETCH(QStringList, folders);
        QTemporaryDir dir, proc, sys;
        const QString base = dir.path();
        const QString uid = QString::number(::getuid());
        // All the folders exist in every row, so one missing from the result was left out by
        // choice and not because it was not there.
        for (const QString& folder : QStringList{"data/Trash/files", "a/.Trash-" + uid + "/files", "shared/.Trash/" + uid + "/files",
                                      "elsewhere/" + uid + "/files", "tmp/.Trash-" + uid + "/files"})
            QVERIFY(QDir().mkpath(base + "/" + folder));
        // A shared .Trash has to have the sticky bit, which mkpath does not set, so the mode is
        // given afterwards.
        QVERIFY(::chmod(QFile::encodeName(base + "/shared/.Trash").constData(), 01777) == 0);
        QDir().mkpath(base + "/linked");
        // The link leads to a folder that does hold the user's number, so only the check for a
        // link can refuse it.
        QVERIFY(QFile::link(base + "/elsewhere", base + "/linked/.Trash"));
        // sdc1 is a partition of the removable sdc.
        write(sys.path() + "/devices/sdc/removable", "1\n");
        // The removable file belongs to the whole disk, so the reader has to follow 8:33 to sdc1
        // and then look in the folder above.
        QDir().mkpath(sys.path() + "/devices/sdc/sdc1");
        QDir().mkpath(sys.path() + "/dev/block");
        QVERIFY(QFile::link("../../devices/sdc/sdc1", sys.path() + "/dev/block/8:33"));
        write(proc.path() + "/self/mountinfo", mounts.join("\n").replace("%1", base).toUtf8() + "\n");

        const auto trash = platform::createLinuxHostStats(proc.path(), sys.path(), "none", base + "/data")->trashFolders();
        QStringList expected;
        for (const QString& folder : folders)
            expected.append(base + "/" + QString(folder).replace("UID", uid));
        // The order counts too: the home trash comes first, then the disks in the order of the
        // mount table.
        QCOMPARE(trash.folders, expected);
        QTEST(trash.skipped, "skipped");
    }

    void theRealMachineAnswers()
    {
        const auto stats = platform::createLinuxHostStats(QStringLiteral("/proc"), QStringLiteral("/sys"), "none");
        QVERIFY(stats->cpuTimes());
        QVERIFY(stats->memory());
        QVERIFY(stats->uptimeSeconds());
        // A missing answer becomes -1 and fails, while a completely full disk gives 0 and passes.
        QVERIFY(stats->rootFreeBytes().value_or(-1) >= 0);
        const auto addresses = stats->ipv4Addresses();
        QVERIFY(addresses);
        bool loopback = false;
        for (const auto& address : *addresses)
            loopback = loopback || (address.loopback && address.ipv4 == QLatin1String("127.0.0.1"));
        QVERIFY(loopback);
    }
};

QTEST_GUILESS_MAIN(HostStatsTest)
#include "tst_hoststats.moc"

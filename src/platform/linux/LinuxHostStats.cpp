/*
 * Gathers processor, memory, network, power, disk and trash figures from kernel text files, system
 * calls and, for the Wi-Fi name, NetworkManager over D-Bus. The parsers take text and open no
 * file; the class reads the files under its proc and sys roots and passes the text on. A figure
 * that can't be had is mostly left out as nullopt or an unset field. No reading is kept between
 * calls, and processor times and byte counters are running totals, so a rate takes two readings
 * and their difference.
 */
#include "platform/linux/LinuxHostStats.h"
#include "platform/linux/BusServices.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace proc {

// Returns busy time, then idle time, in clock ticks since boot. "cpu 100 0 50 800 40 5 5 0" gives
// 100+0+50+5+5+0 = 160 busy and 800+40 = 840 idle, as waiting for a disk counts as idle.
std::optional<HostStats::CpuTimes> parseStat(const QByteArray& text)
{
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // The exact match takes the line summed over all processors and skips "cpu0", "cpu1" and
        // so on.
        if (fields.value(0) != "cpu")
            continue;
        // user nice system idle iowait irq softirq steal (guest time is inside user already).
        double v[8] = {};
        int read = 0;
        // Columns absent from a shorter line stay zero, but a column that is present and not a
        // number spoils the whole reading.
        for (int i = 0; i < 8 && i + 1 < fields.size(); ++i) {
            bool ok = false;
            v[i] = fields[i + 1].toULongLong(&ok);
            if (!ok)
                return std::nullopt;
            ++read;
        }
        // The first four columns are the least that gives both a busy and an idle figure.
        if (read < 4)
            return std::nullopt;
        return HostStats::CpuTimes{v[0] + v[1] + v[2] + v[5] + v[6] + v[7], v[3] + v[4]};
    }
    return std::nullopt;
}

// Returns total and used bytes, where used is what could not be made available to programs. The
// file counts in units of 1024 bytes: 8000 total and 3000 available give 8192000 and 5120000.
// Available above total is turned down, since the unsigned subtraction would wrap to a huge
// number.
std::optional<HostStats::Memory> parseMeminfo(const QByteArray& text)
{
    std::optional<quint64> total, available;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        bool ok = false;
        const quint64 kib = fields[1].toULongLong(&ok);
        if (!ok)
            continue;
        if (fields[0] == "MemTotal:")
            total = kib * 1024;
        else if (fields[0] == "MemAvailable:")
            available = kib * 1024;
    }
    // Without MemAvailable (kernels before 3.14) free memory has no honest figure.
    if (!total || !available || *available > *total)
        return std::nullopt;
    return HostStats::Memory{*total, *total - *available};
}

// Takes received and sent bytes per interface and leaves the up flag to interfaceCounters. A table
// with its header but no usable row is an empty list, while text without either is nullopt, so "no
// interfaces" and "not this file" stay distinct.
std::optional<QList<HostStats::InterfaceCounters>> parseNetDev(const QByteArray& text)
{
    QList<HostStats::InterfaceCounters> list;
    bool sawHeader = false;
    for (const QByteArray& line : text.split('\n')) {
        // The name is cut at the colon and not at a space, because the first counter may follow it
        // directly, as in "eth0:1234".
        const int colon = line.indexOf(':');
        if (colon < 0) {
            sawHeader = sawHeader || line.contains('|');
            continue;
        }
        // "  eth0: rx_bytes rx_packets ... (8 receive fields) tx_bytes ..."
        const QByteArray name = line.left(colon).trimmed();
        const QList<QByteArray> fields = line.mid(colon + 1).simplified().split(' ');
        if (name.isEmpty() || name.contains('|') || fields.size() < 9)
            continue;
        bool rxOk = false, txOk = false;
        HostStats::InterfaceCounters counters;
        counters.name = QString::fromUtf8(name);
        counters.rxBytes = fields[0].toULongLong(&rxOk);
        // Eight receive columns come first, so index 8 is the first transmit column.
        counters.txBytes = fields[8].toULongLong(&txOk);
        if (rxOk && txOk)
            list.append(counters);
    }
    if (!sawHeader && list.isEmpty())
        return std::nullopt;
    return list;
}

// Takes the first number, so "12345.67 54321.00" gives 12345.67. The range test is phrased as a
// negated acceptance because NaN fails every comparison and is thus turned away too.
std::optional<double> parseUptime(const QByteArray& text)
{
    bool ok = false;
    const double seconds = text.simplified().split(' ').value(0).toDouble(&ok);
    // Some 30,000 years at most: more is no clock, and would not fit a count of seconds.
    if (!ok || !(seconds >= 0 && seconds <= 1e12))
        return std::nullopt;
    return seconds;
}

// Judges only the first interface row. Nullopt means that there is no such row; 0 means that there
// is an interface but no usable level. A field of "-56." gives -56.
std::optional<int> parseWirelessLevel(const QByteArray& text)
{
    for (const QByteArray& line : text.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0 || line.contains('|'))
            continue;
        // "wlan0: 0000   54.  -56.  -256 ..." — status, link quality, level, noise. A level
        // without its "." was not updated by the driver; -256 means no level at all.
        const QList<QByteArray> fields = line.mid(colon + 1).simplified().split(' ');
        const QByteArray level = fields.value(2);
        if (!level.endsWith('.'))
            return 0;
        bool ok = false;
        const int dbm = level.chopped(1).toInt(&ok);
        return ok && dbm != -256 ? dbm : 0;
    }
    return std::nullopt;
}

namespace {

// Mount points write a space, tab, newline and backslash as three octal digits.
QString unescapeMountField(const QByteArray& field)
{
    // Bytes are collected first and decoded as UTF-8 at the end, so a character of several bytes
    // stays whole. "/mnt/My\040Disk" becomes "/mnt/My Disk"; a backslash without three octal
    // digits after it is kept as it is.
    QByteArray out;
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

}  // namespace

// Returns device number, mount point, file system type and source for each usable line; malformed
// lines are skipped, and none left means nullopt.
std::optional<QList<Mount>> parseMountinfo(const QByteArray& text)
{
    QList<Mount> mounts;
    for (const QByteArray& line : text.split('\n')) {
        // "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw,errors=continue"
        const QList<QByteArray> fields = line.split(' ');
        // The number of optional fields before the lone "-" varies, so type and source are found
        // relative to it. In the example above it has index 7, which puts the type at 8 and the
        // source at 9. With no optional fields it has index 6, the lowest accepted.
        const int dash = int(fields.indexOf("-"));
        if (fields.size() < 10 || dash < 6 || dash + 2 >= fields.size())
            continue;
        mounts.append({QString::fromLatin1(fields[2]), unescapeMountField(fields[4]), QString::fromUtf8(fields[dash + 1]),
                       unescapeMountField(fields[dash + 2])});
    }
    if (mounts.isEmpty())
        return std::nullopt;
    return mounts;
}

}  // namespace proc

namespace {

// Nullopt means that the file could not be opened; an empty file gives empty bytes.
std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// A missing file and an empty one look the same here, so this suits only tests for a particular
// content.
QByteArray readTrimmed(const QString& path)
{
    return readFile(path).value_or(QByteArray()).trimmed();
}

// Trims first because these files end in a newline. A missing, empty or non-numeric file gives
// nullopt, never 0.
std::optional<qint64> readNumber(const QString& path)
{
    const auto text = readFile(path);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Blocks the calling thread for at most 500 ms. The answer may be an error message, which
// replyValue sorts out.
QDBusMessage busGet(QDBusConnection& bus, const QString& path, const QString& interface, const QString& property)
{
    QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.NetworkManager"), path,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << interface << property;
    return bus.call(get, QDBus::Block, 500);
}

// Get wraps the property in a variant, which is taken off here. An error or timeout gives an
// invalid QVariant, which converts to 0, an empty path or empty bytes, so networkName needs no
// error check of its own after each property.
QVariant replyValue(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

class LinuxHostStats final : public HostStats {
public:
    LinuxHostStats(QString procRoot, QString sysRoot, QString busAddress, QString dataHome)
        : proc_(std::move(procRoot)), sys_(std::move(sysRoot)), bus_(std::move(busAddress)), dataHome_(std::move(dataHome))
    {
    }

    std::optional<CpuTimes> cpuTimes() override
    {
        const auto text = readFile(proc_ + QStringLiteral("/stat"));
        return text ? proc::parseStat(*text) : std::nullopt;
    }

    std::optional<Memory> memory() override
    {
        const auto text = readFile(proc_ + QStringLiteral("/meminfo"));
        return text ? proc::parseMeminfo(*text) : std::nullopt;
    }

    std::optional<QList<InterfaceCounters>> interfaceCounters() override
    {
        const auto text = readFile(proc_ + QStringLiteral("/net/dev"));
        if (!text)
            return std::nullopt;
        auto list = proc::parseNetDev(*text);
        if (!list)
            return std::nullopt;
        // The table doesn't say whether an interface is up, so that comes from sysfs. The flags
        // are hexadecimal with a prefix: "0x1003" has the up bit set, "0x1002" does not. An
        // unreadable flags file counts as down.
        for (InterfaceCounters& counters : *list) {
            bool ok = false;
            const uint flags = readTrimmed(netFolder(counters.name) + QStringLiteral("/flags")).toUInt(&ok, 16);
            counters.up = ok && (flags & IFF_UP);
        }
        return list;
    }

    std::optional<double> uptimeSeconds() override
    {
        const auto text = readFile(proc_ + QStringLiteral("/uptime"));
        return text ? proc::parseUptime(*text) : std::nullopt;
    }

    QList<PowerSource> powerSources() override
    {
        QList<PowerSource> sources;
        const QString root = sys_ + QStringLiteral("/class/power_supply");
        // The entries are symbolic links to folders, which this filter lists as well; excluding
        // links would hide them. Sorting by name keeps the order steady between calls.
        const QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names) {
            const QString dir = root + QLatin1Char('/') + name + QLatin1Char('/');
            // Only the machine's own batteries: a mouse or headset reports scope "Device".
            if (readTrimmed(dir + QStringLiteral("type")) != "Battery" || readTrimmed(dir + QStringLiteral("scope")) == "Device")
                continue;
            PowerSource source;
            // Batteries report either energy or charge. Both numbers must come from the same pair,
            // since the units differ and only their ratio is a fill level: 30000000 of 60000000 is
            // half.
            for (const auto& [now, full] : {std::pair{"energy_now", "energy_full"}, std::pair{"charge_now", "charge_full"}}) {
                const auto current = readNumber(dir + QLatin1String(now));
                const auto max = readNumber(dir + QLatin1String(full));
                if (current && max) {
                    source.currentCapacity = current;
                    source.maxCapacity = max;
                    break;
                }
            }
            // The last resort is a ready percentage, so the maximum is 100. If that is missing
            // too, the battery is still listed, without capacities.
            if (!source.currentCapacity) {
                source.currentCapacity = readNumber(dir + QStringLiteral("capacity"));
                if (source.currentCapacity)
                    source.maxCapacity = 100;
            }
            // Anything but "Charging", such as "Full" or "Discharging", counts as not charging;
            // without the file the field keeps its initial value.
            if (const auto status = readFile(dir + QStringLiteral("status")))
                source.charging = status->trimmed() == "Charging";
            sources.append(source);
        }
        return sources;
    }

    std::optional<qint64> rootFreeBytes() override
    {
        struct statvfs fs {};
        if (::statvfs("/", &fs) != 0)
            return std::nullopt;
        // f_bavail leaves out the blocks reserved for the superuser, and it counts in f_frsize
        // units, not f_bsize: 1000000 blocks of 4096 bytes are 4096000000 bytes. Both are cast
        // first so that the product is formed in 64 bits.
        return static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize);
    }

    // Gives one entry per address, so an interface with two IPv4 addresses appears twice. The
    // system's list must be freed once the loop is done; the strings are copied out before that.
    std::optional<QList<InterfaceAddress>> ipv4Addresses() override
    {
        ifaddrs* list = nullptr;
        if (::getifaddrs(&list) != 0)
            return std::nullopt;
        QList<InterfaceAddress> addresses;
        for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
            // An interface without an address has a null ifa_addr, so this is tested before the
            // family is read.
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_name)
                continue;
            InterfaceAddress address;
            address.name = QString::fromUtf8(entry->ifa_name);
            address.up = entry->ifa_flags & IFF_UP;
            address.loopback = entry->ifa_flags & IFF_LOOPBACK;
            const QString dir = netFolder(address.name);
            // Type 1 is Ethernet framing (wired and Wi-Fi alike); only real adapters have a device.
            address.ethernetClass = readTrimmed(dir + QStringLiteral("/type")) == "1" &&
                                    QFileInfo::exists(dir + QStringLiteral("/device"));
            char host[NI_MAXHOST] = {};
            // NI_NUMERICHOST only formats the address and asks no name server. On failure the
            // entry stays in the list with an empty address.
            if (::getnameinfo(entry->ifa_addr, sizeof(sockaddr_in), host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0)
                address.ipv4 = QString::fromLatin1(host);
            addresses.append(address);
        }
        ::freeifaddrs(list);
        return addresses;
    }

    std::optional<Wifi> wifi() override
    {
        const auto text = readFile(proc_ + QStringLiteral("/net/wireless"));
        const auto level = text ? proc::parseWirelessLevel(*text) : std::nullopt;
        // Without a wireless interface the bus is never asked, which spares its waiting time. The
        // name may be missing while the level is known.
        if (!level)
            return std::nullopt;
        return Wifi{*level, networkName()};
    }

    TrashFolders trashFolders() override
    {
        // The freedesktop trash layout: the home trash, then on every local disk the shared
        // "$top/.Trash/$uid" (only when .Trash is a real folder with the sticky bit) and the
        // user's own "$top/.Trash-$uid". Network and removable disks are passed over.
        TrashFolders trash;
        // An empty dataHome_ means the user's standard data folder.
        const QString dataHome =
            dataHome_.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) : dataHome_;
        QStringList candidates{dataHome + QStringLiteral("/Trash/files")};
        const QString uid = QString::number(::getuid());
        const auto mounts = readFile(proc_ + QStringLiteral("/self/mountinfo"));
        // If the mount table can't be read or parsed, the home trash remains the only candidate.
        for (const proc::Mount& mount : mounts ? proc::parseMountinfo(*mounts).value_or(QList<proc::Mount>{}) : QList<proc::Mount>{}) {
            static const QStringList network{"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "fuse.sshfs", "sshfs", "davfs", "fuse.davfs"};
            // Shares are dropped before their trash folders are looked up, as a lookup on an
            // unreachable server can block. The skipped flag tells the caller that the list may
            // not cover everything.
            if (network.contains(mount.fsType)) {
                trash.skipped = true;
                continue;
            }
            // Leaves out file systems without a disk device, such as proc and tmpfs. They don't
            // set the skipped flag.
            if (!mount.source.startsWith(QLatin1String("/dev/")))
                continue;
            if (isRemovable(mount.device)) {
                trash.skipped = true;
                continue;
            }
            // The root becomes an empty prefix to avoid a double slash: "/" leads to
            // "/.Trash-1000/files" and "/mnt/data" to "/mnt/data/.Trash-1000/files" for user 1000.
            const QString top = mount.mountPoint == QLatin1String("/") ? QString() : mount.mountPoint;
            const QString shared = top + QStringLiteral("/.Trash");
            struct stat info {};
            // lstat doesn't follow links, so a symbolic link named .Trash fails the folder test.
            if (::lstat(QFile::encodeName(shared).constData(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX))
                candidates.append(shared + QLatin1Char('/') + uid + QStringLiteral("/files"));
            candidates.append(top + QStringLiteral("/.Trash-") + uid + QStringLiteral("/files"));
        }
        // One folder reached twice (a disk mounted at two places) counts once.
        QSet<QPair<quint64, quint64>> seen;
        for (const QString& folder : candidates) {
            struct stat info {};
            if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
                continue;
            // An inode number is unique only within its device, so the pair identifies a folder.
            // The home trash is the first candidate and therefore the path kept when a mount leads
            // to it again.
            const QPair<quint64, quint64> id{quint64(info.st_dev), quint64(info.st_ino)};
            if (seen.contains(id))
                continue;
            seen.insert(id);
            trash.folders.append(folder);
        }
        return trash;
    }

private:
    // Returns a path without a trailing slash; callers add "/flags", "/type" or "/device".
    QString netFolder(const QString& name) const { return sys_ + QStringLiteral("/class/net/") + name; }

    // The disk's own flag, or its parent's for a partition.
    bool isRemovable(const QString& device) const
    {
        const QString dir = sys_ + QStringLiteral("/dev/block/") + device;
        // The "8:1" entry is a symbolic link into the disk's own folder, and the system follows it
        // before applying "..", which leads from a partition to its disk. Cleaning the path as
        // text first would yield "/dev/block/removable" under the sys root and lose the parent's
        // flag.
        return readTrimmed(dir + QStringLiteral("/removable")) == "1" || readTrimmed(dir + QStringLiteral("/../removable")) == "1";
    }

    // The name of the network the first Wi-Fi device of the network manager is joined to.
    std::optional<QString> networkName() const
    {
        // The address "none" turns the bus lookup off.
        if (bus_ == QLatin1String("none"))
            return std::nullopt;
        QDBusConnection bus = busConnection(bus_);
        if (!bus.isConnected())
            return std::nullopt;
        const QString nm = QStringLiteral("org.freedesktop.NetworkManager");
        // Each call may wait 500 ms and each device takes up to three more, so a bus that doesn't
        // answer can hold the caller for a multiple of that.
        const QDBusMessage devices = bus.call(
            QDBusMessage::createMethodCall(nm, QStringLiteral("/org/freedesktop/NetworkManager"), nm,
                                           QStringLiteral("GetDevices")),
            QDBus::Block, 500);
        if (devices.type() != QDBusMessage::ReplyMessage || devices.arguments().isEmpty())
            return std::nullopt;
        QList<QDBusObjectPath> paths;
        // Qt leaves an array of object paths undecoded as a QDBusArgument, so it is streamed into
        // the list by hand.
        devices.arguments().first().value<QDBusArgument>() >> paths;
        for (const QDBusObjectPath& device : paths) {
            constexpr uint wifiType = 2;
            if (replyValue(busGet(bus, device.path(), nm + QStringLiteral(".Device"), QStringLiteral("DeviceType")))
                    .toUInt() != wifiType)
                continue;
            const QVariant ap =
                replyValue(busGet(bus, device.path(), nm + QStringLiteral(".Device.Wireless"), QStringLiteral("ActiveAccessPoint")));
            const QString apPath = ap.value<QDBusObjectPath>().path();
            // NetworkManager gives "/" for a device without an access point; the search then goes
            // on to the next device.
            if (apPath.isEmpty() || apPath == QLatin1String("/"))
                continue;
            // An SSID is a run of bytes, not text, and is read as UTF-8. An empty one, also the
            // result of a failed call, moves on to the next device.
            const QByteArray ssid =
                replyValue(busGet(bus, apPath, nm + QStringLiteral(".AccessPoint"), QStringLiteral("Ssid"))).toByteArray();
            if (!ssid.isEmpty())
                return QString::fromUtf8(ssid);
        }
        return std::nullopt;
    }

    // Both roots are joined with paths that begin with a slash, so they are given without one at
    // the end.
    QString proc_;
    QString sys_;
    QString bus_;
    QString dataHome_;
};

}  // namespace

std::unique_ptr<HostStats> createLinuxHostStats(const QString& procRoot, const QString& sysRoot,
                                                const QString& systemBusAddress, const QString& dataHome)
{
    return std::make_unique<LinuxHostStats>(procRoot, sysRoot, systemBusAddress, dataHome);
}

std::unique_ptr<HostStats> HostStats::createDefault()
{
    // Relies on the default arguments set where createLinuxHostStats is declared.
    return createLinuxHostStats();
}

}  // namespace platform

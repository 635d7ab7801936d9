/*
 * Gathers the slow vitals in rounds. start() takes one sample at once and lets a timer ask for the
 * others; each sample() call queues a job on a single worker thread, where read() does the
 * blocking work. The finished reading is posted back to this object's thread, where publish()
 * stores it and signals the change. Two counters decide whether a returning reading may still be
 * published, so the stored values are touched by one thread only.
 */
#include "band/VitalsSlowEngine.h"

#include "platform/Services.h"

#include <QDir>
#include <QMetaObject>
#include <cmath>

namespace {
constexpr double maxBatteryPercent = 1000.0;
}

VitalsSlowEngine& VitalsSlowEngine::shared()
{
    // Kept past the end of main(): a worker may still hand back a reading.
    static auto* instance = new VitalsSlowEngine;
    return *instance;
}

VitalsSlowEngine::VitalsSlowEngine(QObject* parent) : QObject(parent)
{
    worker_.setMaxThreadCount(1);
}

VitalsSlowEngine::~VitalsSlowEngine()
{
    // The jobs capture `this`, so the pool must be idle before the members go away. A result
    // already queued for this object is discarded by Qt along with it.
    worker_.waitForDone();
}

void VitalsSlowEngine::start()
{
    if (timer_)
        return;
    sample();
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(intervalMs);
    timer_->setTimerType(Qt::CoarseTimer);
    connect(timer_.get(), &QTimer::timeout, this, &VitalsSlowEngine::sample);
    timer_->start();
}

void VitalsSlowEngine::stop()
{
    timer_.reset();
    // A job that is already running is not interrupted; its result merely fails the comparison in
    // sample().
    ++generation_;
}

void VitalsSlowEngine::sample()
{
    // Copied before the job starts, because the worker must not read members that this thread may
    // change meanwhile.
    const quint64 generation = generation_;
    const quint64 number = ++started_;
    const bool withTrash = countsTrash_;
    worker_.start([this, generation, number, withTrash] {
        const Reading reading = read(platform::service<platform::HostStats>(), withTrash);
        QMetaObject::invokeMethod(this, [this, generation, number, reading] {
            // Checked on arrival, not on the worker, since stop() may run while the result is
            // queued. If sample 5 has been applied, a late sample 4 is dropped.
            if (generation != generation_ || number <= applied_)
                return;
            applied_ = number;
            publish(reading);
        }, Qt::QueuedConnection);
    });
}

void VitalsSlowEngine::publish(const Reading& reading)
{
    if (reading.battery) {
        batteryPercent_ = reading.battery->percent;
        batteryCharging_ = reading.battery->charging;
    } else {
        batteryPercent_.reset();
    }

    // Without an adapter the signal counts as 0 and the name as absent.
    const int signal = reading.wifi ? reading.wifi->signalDbm : 0;
    wifiSSID_ = reading.wifi ? reading.wifi->ssid : std::nullopt;
    // Either sign is enough: a network whose name is withheld still counts through its nonzero
    // signal.
    wifiConnected_ = signal != 0 || wifiSSID_.has_value();

    driveFree_ = reading.driveFree;
    trashCount_ = reading.trashCount;
    localIP_ = reading.localIP;
    emit valuesChanged();
    emit sampled();
}

VitalsSlowEngine::Reading VitalsSlowEngine::read(platform::HostStats& stats, bool withTrash)
{
    Reading reading;
    reading.battery = battery(stats.powerSources());
    reading.wifi = stats.wifi();
    reading.driveFree = stats.rootFreeBytes().value_or(0);
    if (withTrash)
        reading.trashCount = countTrash(stats.trashFolders().folders);
    if (const auto addresses = stats.ipv4Addresses())
        reading.localIP = localIP(*addresses);
    return reading;
}

std::optional<VitalsSlowEngine::Battery> VitalsSlowEngine::battery(const QList<platform::HostStats::PowerSource>& sources)
{
    for (const auto& source : sources) {
        // A source with a missing figure is passed over, and a maximum below 1 never reaches the
        // division.
        if (!source.currentCapacity || !source.maxCapacity || *source.maxCapacity < 1)
            continue;
        // Rounded half away from zero, and not capped: a worn battery may report over 100. A
        // charge below empty or ten times past full is no reading (and would not fit a number).
        const double share = double(*source.currentCapacity) / double(*source.maxCapacity) * 100.0;
        if (!(share >= 0 && share <= maxBatteryPercent))
            continue;
        // A charge of 4150 out of 4000 gives 103.75 and is reported as 104. An unknown charging
        // state counts as not charging.
        return Battery{int(std::lround(share)), source.charging.value_or(false)};
    }
    return std::nullopt;
}

std::optional<QString> VitalsSlowEngine::localIP(const QList<platform::HostStats::InterfaceAddress>& addresses)
{
    for (const auto& address : addresses) {
        if (address.up && !address.loopback && address.ethernetClass && !address.ipv4.isEmpty())
            return address.ipv4;
    }
    return std::nullopt;
}

VitalsSlowEngine::TrashLocations VitalsSlowEngine::trashLocations()
{
    const auto folders = platform::service<platform::HostStats>().trashFolders();
    return {folders.folders, folders.skipped};
}

// Leaving out QDir::Hidden keeps dot files uncounted, while QDir::System lets broken links and
// special files count. Subfolders count as one entry each, and a folder that does not exist adds
// 0.
int VitalsSlowEngine::countTrash(const QStringList& folders)
{
    int count = 0;
    for (const QString& folder : folders)
        count += int(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
    return count;
}

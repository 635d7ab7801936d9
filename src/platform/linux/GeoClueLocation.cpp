/*
 * Gets the position from the GeoClue service with blocking D-Bus calls kept off the calling
 * thread. Both requests go through run(), which sends locate() to the thread pool and queues the
 * answer back to the application's thread, where finish() updates the state and emits the signals.
 * The object's fields have no lock: the worker gets copies and never touches them, so the object
 * belongs on the application's thread. An authorization request obtains a real fix, which the next
 * location request can use up.
 */
#include "platform/linux/GeoClueLocation.h"

#include "platform/linux/BusServices.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <optional>

namespace platform {
namespace {

const QString service = QStringLiteral("org.freedesktop.GeoClue2");
const QString managerPath = QStringLiteral("/org/freedesktop/GeoClue2/Manager");
const QString managerInterface = QStringLiteral("org.freedesktop.GeoClue2.Manager");
const QString clientInterface = QStringLiteral("org.freedesktop.GeoClue2.Client");
const QString locationInterface = QStringLiteral("org.freedesktop.GeoClue2.Location");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString desktopId = QStringLiteral("pallavoro");
// The service's accuracy levels: 4 is a city, 5 a neighbourhood (about a kilometre).
constexpr quint32 neighbourhoodAccuracy = 5;
// Limits each single D-Bus call, whereas fixTimeoutMs adds up only the pauses between polls.
constexpr int callTimeoutMs = 10000;
constexpr int fixTimeoutMs = 30000;
constexpr int fixPollMs = 250;
constexpr qint64 freshFixMs = 60000;
constexpr qint64 deniedHoldMs = 60000;

enum class Outcome { located, denied, failed };

struct Answer {
    // Failure is the default, so a search that runs out of time or finds incomplete coordinates
    // needs no case of its own.
    Outcome outcome = Outcome::failed;
    Coordinate coordinate;
};

// An absent service counts as a refusal as well as denied access. Other errors, timeouts among
// them, are passing failures that leave the authorization as it was.
bool isRefusal(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    return name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied")
           || name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
           || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

QDBusMessage call(QDBusConnection& bus, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, callTimeoutMs);
}

std::optional<QVariant> property(QDBusConnection& bus, const QString& path, const QString& interface,
                                 const QString& name)
{
    const QDBusMessage reply = call(bus, path, properties, QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // Properties.Get wraps its result in a D-Bus variant, which is removed here so that callers
    // see the plain value.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

// One fix, start to stop. Blocking; runs on a worker thread.
Answer locate(const QString& busAddress)
{
    QDBusConnection bus = busConnection(busAddress);
    if (!bus.isConnected())
        return {Outcome::denied, {}};
    const QDBusMessage client = call(bus, managerPath, managerInterface, QStringLiteral("GetClient"));
    if (client.type() != QDBusMessage::ReplyMessage || client.arguments().isEmpty())
        return {isRefusal(client) ? Outcome::denied : Outcome::failed, {}};
    const QString path = client.arguments().constFirst().value<QDBusObjectPath>().path();

    // The client's properties are set before Start, because the service identifies the application
    // by its desktop id when it decides on access.
    call(bus, path, properties, QStringLiteral("Set"),
         {clientInterface, QStringLiteral("DesktopId"), QVariant::fromValue(QDBusVariant(desktopId))});
    // The level stays a quint32 inside the variant, since D-Bus is strict about types and the
    // property is an unsigned 32-bit integer.
    call(bus, path, properties, QStringLiteral("Set"),
         {clientInterface, QStringLiteral("RequestedAccuracyLevel"),
          QVariant::fromValue(QDBusVariant(QVariant::fromValue(neighbourhoodAccuracy)))});
    const QDBusMessage started = call(bus, path, clientInterface, QStringLiteral("Start"));
    if (started.type() != QDBusMessage::ReplyMessage)
        return {isRefusal(started) ? Outcome::denied : Outcome::failed, {}};

    Answer answer;
    // Up to 120 polls, 30000 / 250. The time spent in the calls is not counted, so a slow bus can
    // stretch the wait beyond 30 seconds.
    for (int waited = 0; waited < fixTimeoutMs; waited += fixPollMs) {
        const std::optional<QVariant> location = property(bus, path, clientInterface, QStringLiteral("Location"));
        const QString fix = location ? location->value<QDBusObjectPath>().path() : QString();
        // The path "/" is how the service says that it has no location yet.
        if (!fix.isEmpty() && fix != QLatin1String("/")) {
            const auto latitude = property(bus, fix, locationInterface, QStringLiteral("Latitude"));
            const auto longitude = property(bus, fix, locationInterface, QStringLiteral("Longitude"));
            if (latitude && longitude)
                answer = {Outcome::located, {latitude->toDouble(), longitude->toDouble()}};
            break;
        }
        QThread::msleep(fixPollMs);
    }
    // Reached with or without a fix, so a started client is stopped in both cases.
    call(bus, path, clientInterface, QStringLiteral("Stop"));
    return answer;
}

// The service decides on permission when a client starts, so asking for permission is asking
// for a fix; the fix is kept for a location request that follows.
class GeoClueLocation final : public Location {
public:
    explicit GeoClueLocation(QString busAddress) : busAddress_(std::move(busAddress)) {}

    // A refusal stands for a minute, so that each later refresh asks again (the user may
    // have allowed it meanwhile) without a burst of requests now.
    Authorization authorization() override
    {
        // The refusal lapses only when someone asks, and no signal tells of it. After 59 seconds
        // the answer is still denied, after 61 it is notDetermined.
        if (authorization_ == Authorization::denied && deniedAt_.msecsTo(QDateTime::currentDateTimeUtc()) > deniedHoldMs)
            authorization_ = Authorization::notDetermined;
        return authorization_;
    }

    void requestAuthorization() override { run(true); }

    void requestLocation() override
    {
        // A kept fix serves one request and only while under a minute old; an older one leads to a
        // new search.
        if (lastFix_ && lastFixAt_.msecsTo(QDateTime::currentDateTimeUtc()) < freshFixMs) {
            const Coordinate fix = *lastFix_;
            lastFix_.reset();
            // Queued so that the signal comes after this call has returned, as it does for a fresh
            // search.
            QMetaObject::invokeMethod(
                this, [this, fix] { emit locationsUpdated({fix}); }, Qt::QueuedConnection);
            return;
        }
        run(false);
    }

private:
    void run(bool forAuthorization)
    {
        // A request made during a search is dropped, not queued, and the running search keeps its
        // own purpose.
        if (busy_)
            return;
        busy_ = true;
        QPointer<GeoClueLocation> self(this);
        const QString address = busAddress_;
        QThreadPool::globalInstance()->start([self, address, forAuthorization] {
            const Answer answer = locate(address);
            // The application object is the context because it outlives this object in normal use;
            // self is tested there, on the receiving thread, in case the object was destroyed
            // during the search.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, answer, forAuthorization] {
                    if (self)
                        self->finish(answer, forAuthorization);
                },
                Qt::QueuedConnection);
        });
    }

    void finish(const Answer& answer, bool forAuthorization)
    {
        // Cleared before any signal, so that a slot can start the next request at once.
        busy_ = false;
        switch (answer.outcome) {
        case Outcome::denied:
            authorization_ = Authorization::denied;
            // Each new refusal restarts the one-minute hold and is announced even if the state was
            // already denied.
            deniedAt_ = QDateTime::currentDateTimeUtc();
            emit authorizationChanged();
            return;
        case Outcome::failed:
            emit failed();
            return;
        case Outcome::located:
            break;
        }
        const bool changed = authorization_ != Authorization::authorized;
        authorization_ = Authorization::authorized;
        if (forAuthorization) {
            // Stored before authorizationChanged is emitted, so a slot that answers it with
            // requestLocation() gets this fix without a second search.
            lastFix_ = answer.coordinate;
            lastFixAt_ = QDateTime::currentDateTimeUtc();
        } else {
            emit locationsUpdated({answer.coordinate});
        }
        if (changed)
            emit authorizationChanged();
    }

    QString busAddress_;
    Authorization authorization_ = Authorization::notDetermined;
    std::optional<Coordinate> lastFix_;
    QDateTime lastFixAt_;
    QDateTime deniedAt_;
    bool busy_ = false;
};

}  // namespace

std::unique_ptr<Location> createGeoClueLocation(const QString& busAddress)
{
    return std::make_unique<GeoClueLocation>(busAddress);
}

std::unique_ptr<Location> Location::createDefault()
{
    return createGeoClueLocation();
}

}  // namespace platform

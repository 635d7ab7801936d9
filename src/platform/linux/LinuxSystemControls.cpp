/*
 * Carries out volume, mute, colour scheme, screen lock and suspend requests, and passes on mute
 * and dark mode changes. Sound and colour commands run external tools and wait for them; lock and
 * suspend are calls to the login manager. Questions about the current state are answered from the
 * shared SoundState and DarkModeState when they already know, and by a fresh read otherwise. Those
 * two start listening when somebody connects to the matching signal.
 */
#include "platform/Log.h"
#include "platform/ProcessRunner.h"
#include "platform/Services.h"
#include "platform/linux/BusServices.h"
#include "platform/linux/DarkModeState.h"
#include "platform/linux/SoundState.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QMetaMethod>
#include <QThread>
#include <QRegularExpression>
#include <algorithm>

namespace platform {
namespace {

const QString pactl = QStringLiteral("pactl");
const QString gsettings = QStringLiteral("gsettings");
// Resolved by pactl on each command, so a change of default output is followed without keeping a
// sink name here.
const QString defaultSink = QStringLiteral("@DEFAULT_SINK@");
const QString interfaceSchema = QStringLiteral("org.gnome.desktop.interface");
const QString colorScheme = QStringLiteral("color-scheme");
const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString login1Manager = QStringLiteral("org.freedesktop.login1.Manager");

// Blocks until the program ends. An empty result can mean that it did not start or that it printed
// nothing; the exit status is not passed on.
QString run(const QString& program, const QStringList& arguments, bool logFailure = true)
{
    const auto result = service<ProcessRunner>().run(program, arguments);
    if (!result.started) {
        if (!logFailure)
            return {};
        logLine(QStringLiteral("failed to run ") + program + QStringLiteral(": ") + result.errorDescription);
        return {};
    }
    return QString::fromUtf8(result.standardOutput);
}

// Output volume and mute of the sound server's default sink (pactl), the desktop's colour
// scheme (gsettings), screen lock and suspend through the login manager (logind over D-Bus).
class LinuxSystemControls final : public SystemControls {
public:
    // The object may be created on a worker thread. Moving it to the application's thread makes
    // the two handlers below run there, since they use this object as their context. An object can
    // only be pushed away from its current thread, which holds here in the constructor.
    explicit LinuxSystemControls(QString loginBusAddress) : loginBus_(std::move(loginBusAddress))
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() != app->thread())
            moveToThread(app->thread());
        connect(&SoundState::shared(), &SoundState::muteChanged, this,
                [this](bool muted) { emit outputMuteChanged(muted); });
        connect(&DarkModeState::shared(), &DarkModeState::darkChanged, this,
                [this](bool dark) { emit darkModeChanged(dark); });
    }

    void outputVolumeUp() override { changeVolume(+10); }
    void outputVolumeDown() override { changeVolume(-10); }

    // The sound server flips the state itself, so no earlier reading can be out of date.
    void toggleOutputMute() override
    {
        run(pactl, {QStringLiteral("set-sink-mute"), defaultSink, QStringLiteral("toggle")});
    }

    void toggleDarkMode() override
    {
        const auto current = readColorScheme();
        if (!current) {
            logLine(QStringLiteral("dark mode toggle is not available: the desktop has no colour scheme setting"));
            return;
        }
        // Anything but "prefer-dark", for instance "prefer-light", counts as not dark and leads to
        // "prefer-dark".
        const QString wanted = *current == QLatin1String("prefer-dark") ? QStringLiteral("default")
                                                                        : QStringLiteral("prefer-dark");
        run(gsettings, {QStringLiteral("set"), interfaceSchema, colorScheme, wanted});
        // Without a settings store gsettings accepts the change and forgets it.
        if (readColorScheme() != wanted)
            logLine(QStringLiteral("dark mode toggle is not available: the desktop did not keep the colour scheme"));
    }

    bool isOutputMuted() override
    {
        if (const auto known = SoundState::shared().knownMute())
            return *known;
        return SoundState::readMute();
    }

    // A desktop without a colour scheme setting reads as light.
    bool isDarkMode() override
    {
        if (const auto known = DarkModeState::shared().knownDark())
            return *known;
        const auto scheme = readColorScheme();
        return scheme && DarkModeState::isDark(*scheme);
    }

    void lockScreen() override
    {
        QDBusConnection bus = busConnection(loginBus_);
        const auto session = ownSession(bus);
        if (!session) {
            logLine(QStringLiteral("screen lock is not available: no login session found"));
            return;
        }
        const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
            login1, session->path(), QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock")));
        if (reply.type() == QDBusMessage::ErrorMessage)
            logLine(QStringLiteral("screen lock is not available: ") + reply.errorMessage());
    }

    void sleep() override
    {
        // Suspend takes one boolean argument, which must be appended before the call is sent.
        QDBusMessage call = QDBusMessage::createMethodCall(login1, login1Path, login1Manager, QStringLiteral("Suspend"));
        // Interactive: the login manager may ask the user's authorisation agent.
        call << true;
        const QDBusMessage reply = busConnection(loginBus_).call(call);
        if (reply.type() == QDBusMessage::ErrorMessage)
            logLine(QStringLiteral("sleep is not available: ") + reply.errorMessage());
    }

private:
    // Reads the volume, then writes an absolute percentage, so the result stays within 0 to 100
    // whatever the step.
    void changeVolume(int delta)
    {
        // "Volume: front-left: 62259 /  95% / -1.34 dB,   front-right: ..." — one percentage per
        // channel; the step applies to their mean and sets every channel alike.
        const QString out = run(pactl, {QStringLiteral("get-sink-volume"), defaultSink});
        // The slashes on both sides are part of the match, so the raw value and the decibels are
        // passed over: the sample line yields 95 for its first channel.
        static const QRegularExpression percent(QStringLiteral("/\\s*(\\d+)%\\s*/"));
        int sum = 0, count = 0;
        for (const auto& match : percent.globalMatch(out)) {
            sum += match.captured(1).toInt();
            ++count;
        }
        // No percentage found, for example because pactl did not start: the volume stays as it is.
        if (count == 0)
            return;
        // Adding half the count rounds the mean to nearest: channels at 95 and 98 give (193 + 1) /
        // 2 = 97.
        const int current = (sum + count / 2) / count;
        // From 97 a step up gives 107, cut to 100. A sink amplified to 130 also lands on 100, in
        // either direction.
        const int target = std::clamp(current + delta, 0, 100);
        run(pactl, {QStringLiteral("set-sink-volume"), defaultSink, QString::number(target) + QLatin1Char('%')});
    }

    static std::optional<QString> readColorScheme() { return DarkModeState::readScheme(); }

protected:
    // Qt calls this for every new connection to a signal of this object, so listen() is reached
    // again with each further receiver.
    void connectNotify(const QMetaMethod& signal) override
    {
        if (signal == QMetaMethod::fromSignal(&SystemControls::outputMuteChanged))
            SoundState::shared().listen();
        else if (signal == QMetaMethod::fromSignal(&SystemControls::darkModeChanged))
            DarkModeState::shared().listen();
    }

private:

    // Tries the session this process belongs to first, then the user's display session; nullopt
    // when the login manager knows neither or cannot be reached.
    static std::optional<QDBusObjectPath> ownSession(QDBusConnection& bus)
    {
        QDBusMessage byPid = QDBusMessage::createMethodCall(login1, login1Path, login1Manager,
                                                            QStringLiteral("GetSessionByPID"));
        // The method expects an unsigned 32-bit number. The process id is a 64-bit value in Qt,
        // which would be sent with a different D-Bus type and not match.
        byPid << static_cast<uint>(QCoreApplication::applicationPid());
        QDBusReply<QDBusObjectPath> reply = bus.call(byPid);
        if (reply.isValid())
            return reply.value();
        // Not inside a session of its own (started by the service manager): "auto" names the
        // user's display session.
        QDBusMessage automatic = QDBusMessage::createMethodCall(login1, login1Path, login1Manager,
                                                                QStringLiteral("GetSession"));
        automatic << QStringLiteral("auto");
        reply = bus.call(automatic);
        if (reply.isValid())
            return reply.value();
        return std::nullopt;
    }

    // Handed to busConnection() for each lock or suspend request, so no connection is held here.
    QString loginBus_;
};

}  // namespace

// Lets the caller choose the bus on which the login manager is sought.
std::unique_ptr<SystemControls> createLinuxSystemControls(const QString& loginBusAddress)
{
    return std::make_unique<LinuxSystemControls>(loginBusAddress);
}

std::unique_ptr<SystemControls> SystemControls::createDefault()
{
    return createLinuxSystemControls();
}

}  // namespace platform

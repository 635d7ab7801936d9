/*
 * Follows the desktop's colour scheme and holds the latest reading behind a mutex for callers on
 * any thread. listen() queues startListening() onto the object's thread, which sets up a reader
 * for the present value and a monitor process for later changes. Both paths end in store(), which
 * emits darkChanged only when the value differs from the one held.
 */
#include "platform/linux/DarkModeState.h"

#include "platform/ProcessRunner.h"
#include "platform/Services.h"
#include "platform/linux/MonitorProcess.h"

#include <QCoreApplication>
#include <QThread>

namespace platform {
namespace {

const QString gsettings = QStringLiteral("gsettings");
const QString interfaceSchema = QStringLiteral("org.gnome.desktop.interface");
const QString colorScheme = QStringLiteral("color-scheme");

// gsettings prints the value as a quoted string: 'prefer-dark'.
std::optional<QString> unquoted(const QString& text)
{
    // The size test stops a lone quote, which both starts and ends with one. 'prefer-dark' has 13
    // characters with its quotes and gives the inner 11.
    const QString value = text.trimmed();
    if (value.size() < 2 || !value.startsWith(QLatin1Char('\'')) || !value.endsWith(QLatin1Char('\'')))
        return std::nullopt;
    return value.mid(1, value.size() - 2);
}

}  // namespace

DarkModeState& DarkModeState::shared()
{
    // Never destroyed: its tool must not outlive the application object's teardown.
    static DarkModeState* state = new DarkModeState;
    return *state;
}

// The first caller of shared() may be on a worker thread, so the object moves to the application's
// thread, where its queued calls then run.
DarkModeState::DarkModeState()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        moveToThread(app->thread());
}

void DarkModeState::listen()
{
    {
        QMutexLocker lock(&mutex_);
        if (listening_)
            return;
        listening_ = true;
    }
    // Queued so that the reader and monitor are created on the object's own thread, whoever calls.
    QMetaObject::invokeMethod(this, [this] { startListening(); }, Qt::QueuedConnection);
}

void DarkModeState::startListening()
{
    reader_ = new SerialReader([this]() -> std::function<void()> {
        const auto scheme = readScheme();
        const bool dark = scheme && isDark(*scheme);
        return [this, dark] { store(dark); };
    }, this);
    monitor_ = new MonitorProcess(gsettings, {QStringLiteral("monitor"), interfaceSchema, colorScheme}, this);
    // The monitor tells changes only: every (re)start reads the value as it is.
    connect(monitor_, &MonitorProcess::started, reader_, [this] { reader_->ask(); });
    connect(monitor_, &MonitorProcess::lineRead, this, [this](const QString& line) {
        if (const auto scheme = schemeOf(line))
            store(isDark(*scheme));
    });
    // Started last, so that its first started signal finds the reader already connected.
    monitor_->start();
}

void DarkModeState::store(bool dark)
{
    // Carries the comparison out of the lock, since a slot that calls knownDark() would deadlock
    // if the signal were sent with the mutex held.
    bool changed = false;
    {
        QMutexLocker lock(&mutex_);
        changed = dark != dark_;
        known_ = true;
        dark_ = dark;
    }
    if (changed)
        emit darkChanged(dark);
}

std::optional<bool> DarkModeState::knownDark() const
{
    QMutexLocker lock(&mutex_);
    if (!known_)
        return std::nullopt;
    return dark_;
}

std::optional<QString> DarkModeState::readScheme()
{
    // A missing gsettings is reported by the caller where it matters (the toggle).
    const auto result = service<ProcessRunner>().run(gsettings, {QStringLiteral("get"), interfaceSchema, colorScheme});
    if (!result.started)
        return std::nullopt;
    return unquoted(QString::fromUtf8(result.standardOutput));
}

std::optional<QString> DarkModeState::schemeOf(const QString& line)
{
    const QString prefix = colorScheme + QLatin1String(": ");
    if (!line.startsWith(prefix))
        return std::nullopt;
    return unquoted(line.mid(prefix.size()));
}

}  // namespace platform

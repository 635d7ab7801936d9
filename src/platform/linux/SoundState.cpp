/*
 * Caches the default sink and mute as pactl reports them. listen() queues startListening() onto
 * the object's thread; from there each monitor start or relevant event line asks the SerialReader,
 * which runs the two blocking reads on its worker and hands back a function that updates the cache
 * and emits what changed. The mutex guards the cached values and listening_, since callers may be
 * on other threads.
 */
#include "platform/linux/SoundState.h"

#include "platform/ProcessRunner.h"
#include "platform/Services.h"
#include "platform/linux/MonitorProcess.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

namespace platform {
namespace {

const QString pactl = QStringLiteral("pactl");

QString run(const QString& program, const QStringList& arguments)
{
    const auto result = service<ProcessRunner>().run(program, arguments);
    // A tool that did not start looks like one that printed nothing; both readers treat that as no
    // answer.
    return result.started ? QString::fromUtf8(result.standardOutput) : QString();
}

}  // namespace

SoundState& SoundState::shared()
{
    // Never destroyed: its tool must not outlive the application object's teardown.
    static SoundState* state = new SoundState;
    return *state;
}

SoundState::SoundState()
{
    QCoreApplication* app = QCoreApplication::instance();
    // An object can only be pushed away from its current thread, so a first shared() call on a
    // worker has to do it here.
    if (app && QThread::currentThread() != app->thread())
        moveToThread(app->thread());
}

void SoundState::listen()
{
    {
        QMutexLocker lock(&mutex_);
        if (listening_)
            return;
        // Set under the lock, so two threads calling at once queue a single startListening().
        listening_ = true;
    }
    QMetaObject::invokeMethod(this, [this] { startListening(); }, Qt::QueuedConnection);
}

void SoundState::startListening()
{
    reader_ = new SerialReader([this]() -> std::function<void()> {
        const std::optional<QString> sink = readDefaultSink();
        const bool muted = readMute();
        return [this, sink, muted] {
            bool sinkChanged = false;
            bool muteChanged = false;
            {
                QMutexLocker lock(&mutex_);
                // Compared with the initial values the first time: a first reading of no sink and
                // not muted sets known_ but emits nothing.
                sinkChanged = sink != defaultSink_;
                muteChanged = muted != muted_;
                known_ = true;
                defaultSink_ = sink;
                muted_ = muted;
            }
            // Emitted after the lock is released, because a slot that calls knownDefaultSink()
            // would otherwise deadlock on the non-recursive mutex.
            if (sinkChanged)
                emit defaultSinkChanged();
            if (muteChanged)
                emit this->muteChanged(muted);
        };
    }, this);
    // Created after reader_, which the handlers below use and which the first started signal, sent
    // from within start(), already needs.
    monitor_ = new MonitorProcess(pactl, {QStringLiteral("subscribe")}, this);
    // Every (re)start reads afresh: changes while no monitor ran went unreported.
    connect(monitor_, &MonitorProcess::started, reader_, [this] { reader_->ask(); });
    connect(monitor_, &MonitorProcess::lineRead, reader_, [this](const QString& line) {
        if (concernsDefaultSink(line))
            reader_->ask();
    });
    monitor_->start();
}

std::optional<std::optional<QString>> SoundState::knownDefaultSink() const
{
    QMutexLocker lock(&mutex_);
    // The outer optional is empty before any reading; an empty inner one means a reading found no
    // default sink.
    if (!known_)
        return std::nullopt;
    return defaultSink_;
}

std::optional<bool> SoundState::knownMute() const
{
    QMutexLocker lock(&mutex_);
    if (!known_)
        return std::nullopt;
    return muted_;
}

bool SoundState::concernsDefaultSink(const QString& line)
{
    // "Event 'change' on sink #1", "Event 'new' on sink #4", "Event 'change' on server #-1";
    // sink inputs, sources, clients and cards do not move the default sink or its mute.
    static const QRegularExpression event(QStringLiteral("^Event '[a-z]+' on (sink|server) #"));
    // The " #" must follow directly, so "on sink #1" matches and "on sink-input #7" does not.
    return event.match(line).hasMatch();
}

std::optional<QString> SoundState::readDefaultSink()
{
    QString name = run(pactl, {QStringLiteral("get-default-sink")}).trimmed();
    if (name.isEmpty()) {
        // A pactl without "get-default-sink".
        static const QRegularExpression line(QStringLiteral("^Default Sink: (.*)$"),
                                             QRegularExpression::MultilineOption);
        // The label is matched in English, hence the C locale; the multiline option lets ^ and $
        // match at each line of the output.
        const auto match = line.match(
            run(QStringLiteral("env"), {QStringLiteral("LC_ALL=C"), pactl, QStringLiteral("info")}));
        if (match.hasMatch())
            name = match.captured(1).trimmed();
    }
    // Placeholder names count as no default sink.
    if (name.isEmpty() || name == QLatin1String("@DEFAULT_SINK@") || name == QLatin1String("(null)"))
        return std::nullopt;
    return name;
}

bool SoundState::readMute()
{
    // "Mute: yes"; the words are translated, so they are asked for in the C locale.
    const QString out = run(QStringLiteral("env"), {QStringLiteral("LC_ALL=C"), pactl, QStringLiteral("get-sink-mute"),
                                                    QStringLiteral("@DEFAULT_SINK@")});
    // Anything but this exact answer, including no output at all, counts as not muted.
    return out.trimmed() == QLatin1String("Mute: yes");
}

}  // namespace platform

/*
 * Keeps a line-printing tool running and turns bursts of requests into few blocking reads. In
 * MonitorProcess, launch() starts the process, and its end or failed start leads to ended(), which
 * arms a timer that calls launch() again until stop() sets ending_. SerialReader runs its read on
 * a one-thread pool and queues the result back to its own thread, where both of its flags are
 * used, so they need no lock.
 */
#include "platform/linux/MonitorProcess.h"

#include "platform/Log.h"
#include "platform/linux/Spawn.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace platform {

MonitorProcess::MonitorProcess(QString program, QStringList arguments, QObject* parent)
    : QObject(parent), program_(std::move(program)), arguments_(std::move(arguments))
{
    // Its owners live for the run and are never destroyed: the quit is the last word.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &MonitorProcess::stop);
}

MonitorProcess::~MonitorProcess()
{
    stop();
}

void MonitorProcess::stop()
{
    // Set before the kill: waitForFinished() can deliver finished, and ended() would otherwise arm
    // a new restart.
    ending_ = true;
    if (restart_)
        restart_->stop();
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(1000);
    }
}

int MonitorProcess::nextDelayMs(int previousMs, qint64 ranForMs)
{
    // Short runs in a row wait 1000, 2000, 4000 and so on up to 256000 ms; the next doubling,
    // 512000, is cut to 300000. A run of 30000 ms brings the wait back to 1000.
    if (ranForMs >= healthyRunMs || previousMs <= 0)
        return firstDelayMs;
    return std::min(previousMs * 2, longestDelayMs);
}

void MonitorProcess::start()
{
    if (process_ || ending_)
        return;
    process_ = new QProcess(this);
    endWithThisProcess(*process_);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tools translate their words; only the C locale's are parsed.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process_->setProcessEnvironment(env);
    process_->setStandardInputFile(QProcess::nullDevice());
    process_->setStandardErrorFile(QProcess::nullDevice());
    connect(process_, &QProcess::readyReadStandardOutput, this, &MonitorProcess::readLines);
    connect(process_, &QProcess::finished, this, &MonitorProcess::ended);
    // A program that fails to start never emits finished, so this is the one path to a retry; a
    // crash emits both signals and is left to finished.
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ended();
    });
    // Made before the first launch() because ended() uses the timer without a null check.
    restart_ = new QTimer(this);
    restart_->setSingleShot(true);
    connect(restart_, &QTimer::timeout, this, &MonitorProcess::launch);
    launch();
}

void MonitorProcess::launch()
{
    if (ending_)
        return;
    ++starts_;
    // Half a line left by the previous run must not be joined to the first output of this one.
    partial_.clear();
    running_.start();
    process_->start(program_, arguments_);
    emit started();
}

void MonitorProcess::ended()
{
    if (ending_ || restart_->isActive())
        return;
    const int previous = delayMs_;
    delayMs_ = nextDelayMs(delayMs_, running_.elapsed());
    // Logged only on reaching the longest wait: 256000 to 300000 logs, 300000 to 300000 stays
    // silent.
    if (delayMs_ >= longestDelayMs && previous < longestDelayMs)
        logLine(QStringLiteral("%1 keeps ending; trying again every few minutes").arg(program_));
    restart_->start(std::max(1, int(delayMs_ * scale_)));
}

void MonitorProcess::readLines()
{
    partial_ += process_->readAllStandardOutput();
    qsizetype end = 0;
    // Output arrives in arbitrary pieces: "a\nb" emits "a" and keeps "b" until its newline comes.
    while ((end = partial_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(partial_.left(end)).trimmed();
        partial_.remove(0, end + 1);
        if (!line.isEmpty())
            emit lineRead(line);
    }
}

SerialReader::SerialReader(Read read, QObject* parent) : QObject(parent), read_(std::move(read))
{
    worker_.setMaxThreadCount(1);
}

SerialReader::~SerialReader()
{
    worker_.waitForDone();
}

void SerialReader::ask()
{
    if (busy_) {
        again_ = true;
        return;
    }
    busy_ = true;
    // The destructor waits for the worker, so `this` outlives the job; a result still queued
    // when the reader goes is dropped with it.
    (void)QtConcurrent::run(&worker_, [this] {
        std::function<void()> apply = read_();
        QMetaObject::invokeMethod(this, [this, apply = std::move(apply)] {
            // Cleared before apply() runs, so an ask() made from within it starts a read instead
            // of only being noted.
            busy_ = false;
            if (apply)
                apply();
            if (again_) {
                again_ = false;
                ask();
            }
        }, Qt::QueuedConnection);
    });
}

}  // namespace platform

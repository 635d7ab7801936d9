/*
 * Follows the desktop's animation setting and offers its opposite as "reduce motion". A Watcher on
 * its own thread runs gsettings and reports values through a queued signal; LinuxMotion stores
 * them on its side and signals changes. The thread must be running for stop() to be delivered, so
 * shutting down stops the monitor first and ends the thread afterwards.
 */
#include "platform/Motion.h"
#include "platform/Services.h"
#include "platform/linux/Spawn.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace platform {
namespace {

const QString schema = QStringLiteral("org.gnome.desktop.interface");
const QString key = QStringLiteral("enable-animations");

// gsettings prints a boolean as "true"/"false"; the monitor prints "enable-animations: false".
std::optional<bool> parseEnabled(const QString& line)
{
    // Section -1 is the text after the last colon, or the whole line when there is none, so both
    // forms pass through here: "enable-animations: false" gives "false".
    const QString value = line.section(QLatin1Char(':'), -1).trimmed();
    if (value == QLatin1String("true"))
        return true;
    if (value == QLatin1String("false"))
        return false;
    return std::nullopt;
}

// Reads the setting and then follows it with `gsettings monitor`, all on a thread of its own,
// so no process is started or read on the main thread.
class Watcher : public QObject {
    Q_OBJECT
public:
    void run()
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
        if (tool.isEmpty())
            return;
        QProcess get;
        get.start(tool, {QStringLiteral("get"), schema, key});
        // When the read fails or takes over five seconds, the former value stands and the monitor
        // is started all the same.
        if (get.waitForFinished(5000)) {
            if (const auto enabled = parseEnabled(QString::fromUtf8(get.readAllStandardOutput())))
                emit enabledRead(*enabled);
        }
        // Created here rather than in a constructor, so that the process belongs to the worker
        // thread and its signals are handled there.
        monitor_ = new QProcess(this);
        // The monitor must not outlive us, however we end.
        endWithThisProcess(*monitor_);
        connect(monitor_, &QProcess::readyReadStandardOutput, this, [this] {
            // Output can arrive in pieces; an unfinished line stays buffered until the next
            // signal.
            while (monitor_->canReadLine()) {
                if (const auto enabled = parseEnabled(QString::fromUtf8(monitor_->readLine())))
                    emit enabledRead(*enabled);
            }
        });
        monitor_->start(tool, {QStringLiteral("monitor"), schema, key});
    }

    void stop()
    {
        if (monitor_) {
            monitor_->kill();
            monitor_->waitForFinished(1000);
        }
    }

signals:
    void enabledRead(bool enabled);

private:
    QProcess* monitor_ = nullptr;
};

class LinuxMotion final : public Motion {
public:
    LinuxMotion()
    {
        thread_.setObjectName(QStringLiteral("Reduce Motion"));
        watcher_ = new Watcher;
        watcher_->moveToThread(&thread_);
        // The watcher has no parent, since an object with one can't be moved to another thread. It
        // is deleted when the thread finishes.
        connect(&thread_, &QThread::finished, watcher_, &QObject::deleteLater);
        connect(watcher_, &Watcher::enabledRead, this, [this](bool enabled) {
            const bool reduce = !enabled;
            // reduce_ starts as false, so a first reading of "animations on" signals nothing.
            if (reduce == reduce_)
                return;
            reduce_ = reduce;
            emit reduceMotionChanged(reduce);
        }, Qt::QueuedConnection);
        thread_.start();
        QMetaObject::invokeMethod(watcher_, &Watcher::run, Qt::QueuedConnection);
        // The service lives for the run; stop the monitor before the application goes away.
        if (auto* app = QCoreApplication::instance()) {
            QObject::connect(app, &QCoreApplication::aboutToQuit, this, [this] { shutDown(); });
        }
    }
    ~LinuxMotion() override { shutDown(); }

    bool reduceMotion() const override { return reduce_; }

private:
    void shutDown()
    {
        // Both aboutToQuit and the destructor lead here. The second call must return early, as a
        // blocking call into a finished thread would have nobody to answer it.
        if (!thread_.isRunning())
            return;
        // A QProcess may only be used from its own thread, so the kill is carried out there while
        // this thread waits. A run() still in progress finishes first, including its wait for the
        // first read.
        QMetaObject::invokeMethod(watcher_, &Watcher::stop, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    QThread thread_;
    Watcher* watcher_ = nullptr;
    bool reduce_ = false;
};

}  // namespace

std::unique_ptr<Motion> Motion::createDefault()
{
    return std::make_unique<LinuxMotion>();
}

bool reduceMotion()
{
    return service<Motion>().reduceMotion();
}

}  // namespace platform

#include "LinuxMotion.moc"

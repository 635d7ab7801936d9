#include "platform/DoNotDisturb.h"
#include "platform/linux/SettingsMonitor.h"

#include "platform/DataFolder.h"
#include "platform/ProcessRunner.h"
#include "platform/Services.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QUrl>

namespace platform {
namespace {

const QString gsettings = QStringLiteral("gsettings");
const QString schema = QStringLiteral("org.gnome.desktop.notifications");
const QString key = QStringLiteral("show-banners");

// Do Not Disturb is the desktop's notification banners turned off.
class GnomeDoNotDisturb final : public DoNotDisturb {
public:
    GnomeDoNotDisturb()
    {
        monitor_ = new SettingsMonitor(gsettings, {QStringLiteral("monitor"), schema, key});
        monitor_->moveToThread(&thread_);
        QObject::connect(&thread_, &QThread::finished, monitor_, &QObject::deleteLater);
        QObject::connect(monitor_, &SettingsMonitor::lineSeen, this, &DoNotDisturb::changed, Qt::QueuedConnection);
        // The service lives for the run: its monitor must not outlive the quit.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, this, [this] { shutDown(); });
    }
    ~GnomeDoNotDisturb() override
    {
        shutDown();
        // Never started: the monitor is still ours to delete.
        delete monitor_;
    }

    State read() override
    {
        const QString value = get({QStringLiteral("get"), schema, key});
        return value == QLatin1String("false") ? State::on : State::off;
    }

    bool switchReady() override { return get({QStringLiteral("writable"), schema, key}) == QLatin1String("true"); }

    void set(bool on) override
    {
        service<ProcessRunner>().run(gsettings, {QStringLiteral("set"), schema, key,
                                                 on ? QStringLiteral("false") : QStringLiteral("true")});
    }

    bool notifiesChanges() const override { return true; }

    void setWatching(bool on) override
    {
        if (!monitor_)
            return;
        if (on && !thread_.isRunning())
            thread_.start();
        if (thread_.isRunning())
            QMetaObject::invokeMethod(monitor_, on ? &SettingsMonitor::begin : &SettingsMonitor::end, Qt::QueuedConnection);
    }

    // The switch needs nothing installed; the closest place is the folder of the user's
    // shortcuts, where the two named ones would live.
    bool openSetup() override
    {
        const QString folder = dataFolderPath() + QStringLiteral("/Shortcuts");
        QDir().mkpath(folder);
        return service<Workspace>().open(QUrl::fromLocalFile(folder));
    }

private:
    void shutDown()
    {
        if (!thread_.isRunning())
            return;
        QMetaObject::invokeMethod(monitor_, &SettingsMonitor::end, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
        // Deleted on its thread as the thread finished.
        monitor_ = nullptr;
    }

    static QString get(const QStringList& arguments)
    {
        return QString::fromUtf8(service<ProcessRunner>().run(gsettings, arguments).standardOutput).trimmed();
    }

    QThread thread_;
    SettingsMonitor* monitor_ = nullptr;
};

}  // namespace

std::unique_ptr<DoNotDisturb> DoNotDisturb::createDefault()
{
    return std::make_unique<GnomeDoNotDisturb>();
}

}  // namespace platform

/*
 * Finds the desktop background's file by running gsettings and signals desktop switches from X
 * property events. A lookup notes the generation counter, then answers from the cached path or
 * runs the tool and stores the result under that generation. The monitor process and the dark mode
 * signal only raise the counter; the reading is left to the next lookup.
 */
#include "platform/DesktopPicture.h"
#include "platform/ProcessUtil.h"
#include "platform/Services.h"
#include "platform/SystemControls.h"
#include "platform/linux/MonitorProcess.h"
#include "platform/linux/XConnection.h"

#include <QFileInfo>
#include <QMutex>
#include <QUrl>
#include <X11/Xlib.h>
#include <atomic>

namespace platform {
namespace {

const QString gsettings = QStringLiteral("/usr/bin/gsettings");

// gsettings prints a string value in single quotes.
QString unquoted(QString text)
{
    text = text.trimmed();
    // The length test keeps a lone quote from being taken as both the opening and the closing one.
    if (text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\''))
        text = text.mid(1, text.size() - 2);
    return text;
}

QString readKey(const QString& schema, const QString& key)
{
    return unquoted(ProcessUtil::capture(gsettings, {QStringLiteral("get"), schema, key}));
}

// The GNOME desktop's background settings; other desktops name no picture there, so they
// answer none. Desktop switches come from the root window's _NET_CURRENT_DESKTOP. Once the
// switches are watched, the answer is kept until the background settings or the colour scheme
// report a change, so the periodic tint check starts no process.
class LinuxDesktopPicture final : public DesktopPicture {
public:
    QString currentPicturePath() override
    {
        // Noted before the settings are read: a change arriving during the read leaves the stored
        // generation behind, so the next lookup reads again.
        const quint64 generation = generation_.load();
        if (watching_.load()) {
            QMutexLocker lock(&mutex_);
            // An empty known path is a valid answer too. A picture deleted since gives none,
            // without a new read.
            if (known_ && knownGeneration_ == generation)
                return QFileInfo(known_.value()).isFile() ? known_.value() : QString();
        }
        const QString path = readPicturePath();
        QMutexLocker lock(&mutex_);
        known_ = path;
        knownGeneration_ = generation;
        return path;
    }

    void watchDesktopSwitches() override
    {
        if (x_)
            return;
        watchSettings();
        x_ = x11::XConnection::open([this](XEvent& event) {
            if (event.type == PropertyNotify && event.xproperty.atom == currentDesktop_)
                emit desktopSwitched();
        });
        if (!x_)
            return;
        // The atom must be known before events are selected, because the handler compares against
        // it.
        currentDesktop_ = XInternAtom(x_->display(), "_NET_CURRENT_DESKTOP", False);
        XSelectInput(x_->display(), x_->root(), PropertyChangeMask);
        // Neither request above waits for a reply after the selection, so without the flush it
        // could stay in Xlib's buffer.
        XFlush(x_->display());
    }

private:
    void watchSettings()
    {
        if (background_ || !QFileInfo(gsettings).isExecutable())
            return;
        const auto changed = [this] { ++generation_; };
        background_ = new MonitorProcess(gsettings, {QStringLiteral("monitor"), QStringLiteral("org.gnome.desktop.background")}, this);
        connect(background_, &MonitorProcess::lineRead, this, changed);
        // A change made before the monitor listens prints no line, so its start counts as a
        // change.
        connect(background_, &MonitorProcess::started, this, changed);
        connect(&service<SystemControls>(), &SystemControls::darkModeChanged, this, changed);
        background_->start();
        watching_ = true;
    }

    QString readPicturePath()
    {
        if (!QFileInfo(gsettings).isExecutable())
            return {};
        const QString background = QStringLiteral("org.gnome.desktop.background");
        const bool dark = readKey(QStringLiteral("org.gnome.desktop.interface"),
                                  QStringLiteral("color-scheme"))
                          == QLatin1String("prefer-dark");
        QString uri;
        if (dark)
            uri = readKey(background, QStringLiteral("picture-uri-dark"));
        if (uri.isEmpty())
            uri = readKey(background, QStringLiteral("picture-uri"));
        if (uri.isEmpty())
            return {};
        const QUrl url(uri);
        const QString path = url.isLocalFile() ? url.toLocalFile()
                                               : (url.scheme().isEmpty() ? uri : QString());
        return QFileInfo(path).isFile() ? path : QString();
    }

    // Guards the two fields below and is not held while gsettings runs.
    QMutex mutex_;
    std::optional<QString> known_;
    quint64 knownGeneration_ = 0;
    // Starts above knownGeneration_.
    std::atomic<quint64> generation_{1};
    std::atomic<bool> watching_{false};
    MonitorProcess* background_ = nullptr;
    std::unique_ptr<x11::XConnection> x_;
    Atom currentDesktop_ = None;
};

}  // namespace

std::unique_ptr<DesktopPicture> DesktopPicture::createDefault()
{
    return std::make_unique<LinuxDesktopPicture>();
}

}  // namespace platform

#include "platform/FileManager.h"
#include "platform/linux/DesktopOpen.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QUrl>

namespace platform {
namespace {

// The freedesktop file manager interface, which file managers of most desktops serve on the
// session bus (started on demand when one is installed but not running).
const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

bool openFolder(const QString& path)
{
    return openOnDesktop(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

class LinuxFileManager final : public FileManager {
public:
    void reveal(const QString& path, std::function<void(bool shown)> done) override
    {
        auto finish = [done = std::move(done)](bool shown) {
            if (done)
                done(shown);
        };
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            const bool shown = openFolder(path);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [finish, shown] { finish(shown); }, Qt::QueuedConnection);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
        // Asked without waiting: whether a file manager owns the name, or can be started for
        // it, is learnt from the answer (an unknown service is an error reply).
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, path, finish] {
            watcher->deleteLater();
            finish(!watcher->isError() || openFolder(path));
        });
    }
};

}  // namespace

std::unique_ptr<FileManager> FileManager::createDefault()
{
    return std::make_unique<LinuxFileManager>();
}

}  // namespace platform

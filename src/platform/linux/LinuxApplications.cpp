#include "platform/Applications.h"
#include "platform/DesktopEntry.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

namespace platform {
namespace {

class LinuxApplications final : public Applications {
public:
    QString displayName(const QString& path) override
    {
        if (!path.endsWith(QLatin1String(".desktop")))
            return {};
        const QFileInfo info(path);
        const qint64 stamp = info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
        QMutexLocker lock(&mutex_);
        auto it = names_.constFind(path);
        if (it != names_.constEnd() && it->stamp == stamp)
            return it->name;
        lock.unlock();
        const auto entry = DesktopEntry::read(path);
        const QString name = entry ? entry->name : QString();
        lock.relock();
        names_.insert(path, {stamp, name});
        return name;
    }

private:
    struct Cached {
        qint64 stamp;
        QString name;
    };
    QMutex mutex_;
    QHash<QString, Cached> names_;
};

}  // namespace

std::unique_ptr<Applications> Applications::createDefault()
{
    return std::make_unique<LinuxApplications>();
}

}  // namespace platform

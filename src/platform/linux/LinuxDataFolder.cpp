/*
 * Resolves Qt's writable per-application data location and makes the folder with any missing
 * parents on each request, so one deleted meanwhile comes back.
 */
#include "platform/DataFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {
namespace {

class LinuxDataFolder final : public DataFolder {
public:
    QString path() const override
    {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(dir);
        return dir;
    }
};

}  // namespace

std::unique_ptr<DataFolder> DataFolder::createDefault()
{
    return std::make_unique<LinuxDataFolder>();
}

}  // namespace platform

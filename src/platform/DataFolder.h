#pragma once

#include <QString>
#include <memory>

namespace platform {

// The application's own folder (the tiles file, backups, icons).
class DataFolder {
public:
    virtual ~DataFolder() = default;
    // Absolute path of the folder; it exists when this returns.
    virtual QString path() const = 0;

    static std::unique_ptr<DataFolder> createDefault();
};

QString dataFolderPath();

}  // namespace platform

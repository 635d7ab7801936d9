#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace platform {

// The desktop's file manager.
class FileManager {
public:
    virtual ~FileManager() = default;
    // Shows the file at `path` selected in a file manager window; where no file manager takes
    // such requests, opens the folder that holds it instead. Returns at once; `done` runs later
    // on the main thread with whether anything was shown. Main thread.
    virtual void reveal(const QString& path, std::function<void(bool shown)> done) = 0;

    static std::unique_ptr<FileManager> createDefault();
};

}  // namespace platform

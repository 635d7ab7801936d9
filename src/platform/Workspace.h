#pragma once

#include <QUrl>
#include <memory>

namespace platform {

// Opens files and URLs with the user's chosen applications. Main thread.
class Workspace {
public:
    virtual ~Workspace() = default;
    // A file URL opens the file or folder, any other URL its scheme's handler. False when
    // nothing could open it.
    virtual bool open(const QUrl& url) = 0;

    static std::unique_ptr<Workspace> createDefault();
};

}  // namespace platform

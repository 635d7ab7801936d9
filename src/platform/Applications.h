#pragma once

#include <QString>
#include <memory>

namespace platform {

// Applications as the desktop knows them: a desktop entry (".desktop") or an executable.
class Applications {
public:
    virtual ~Applications() = default;

    // The application's name: a desktop entry's Name, else empty (the caller falls back to the
    // file name). Cached: cheap enough to call while painting labels.
    virtual QString displayName(const QString& path) = 0;

    static std::unique_ptr<Applications> createDefault();
};

}  // namespace platform

#pragma once

#include <QImage>
#include <QString>
#include <memory>

namespace platform {

// The desktop's own icons for applications and files, as the file manager shows them.
// Main thread (icon themes are read through the GUI). A null picture means the desktop has
// none for it.
class IconTheme {
public:
    virtual ~IconTheme() = default;
    // The icon of an application: a desktop entry's Icon (a theme name or an absolute file),
    // else the generic program icon.
    virtual QImage applicationIcon(const QString& path) = 0;
    // The icon of a file or folder, by its type.
    virtual QImage fileIcon(const QString& path) = 0;

    static std::unique_ptr<IconTheme> createDefault();
};

}  // namespace platform

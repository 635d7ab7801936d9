#pragma once

#include <QList>
#include <QString>
#include <memory>

namespace platform {

// The applications the user keeps pinned in the desktop's launcher, in the launcher's order.
class FavoriteApps {
public:
    struct App {
        // The desktop file id as the desktop lists it ("org.gnome.Nautilus.desktop").
        QString desktopId;
        // Absolute path of the desktop entry file it resolves to.
        QString path;
    };

    virtual ~FavoriteApps() = default;
    // Only favourites whose desktop entry exists; none on desktops without such a list.
    virtual QList<App> favorites() = 0;

    static std::unique_ptr<FavoriteApps> createDefault();
};

}  // namespace platform

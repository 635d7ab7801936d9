#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace platform {

// What an application last said about its launcher icon's count.
struct LauncherEntry {
    std::optional<qint64> count;
    bool countVisible = false;

    friend bool operator==(const LauncherEntry&, const LauncherEntry&) = default;
};

// The unread counts applications announce for their launcher icons, by desktop file id
// ("org.gnome.Evolution.desktop"). Listening starts when the service is made. Main thread.
class LauncherBadges : public QObject {
    Q_OBJECT

public:
    ~LauncherBadges() override = default;

    virtual QHash<QString, LauncherEntry> entries() const = 0;

    // Listens on the session bus.
    static std::unique_ptr<LauncherBadges> createDefault();

signals:
    void entriesChanged();
};

}  // namespace platform

#pragma once

#include "platform/LauncherBadges.h"

#include <QVariantMap>

namespace platform {

// Applications broadcast Update(app_uri, properties) from any object path; each signal carries
// only the properties that changed, so the last known values are kept per application.
class LinuxLauncherBadges final : public LauncherBadges {
    Q_OBJECT

public:
    LinuxLauncherBadges();
    QHash<QString, LauncherEntry> entries() const override { return entries_; }

private slots:
    void update(const QString& appUri, const QVariantMap& properties);

private:
    QHash<QString, LauncherEntry> entries_;
};

}  // namespace platform

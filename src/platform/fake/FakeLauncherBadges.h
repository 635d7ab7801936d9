#pragma once

#include "platform/LauncherBadges.h"

namespace platform {

// Entries set by the test; every change is announced.
class FakeLauncherBadges final : public LauncherBadges {
public:
    QHash<QString, LauncherEntry> entries() const override { return entries_; }

    void setEntry(const QString& desktopId, const LauncherEntry& entry)
    {
        entries_.insert(desktopId, entry);
        emit entriesChanged();
    }
    void clear()
    {
        entries_.clear();
        emit entriesChanged();
    }

private:
    QHash<QString, LauncherEntry> entries_;
};

}  // namespace platform

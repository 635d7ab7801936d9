#pragma once

#include "platform/FavoriteApps.h"

namespace platform {

// Scripted favourites for tests; `reads` counts the calls.
class FakeFavoriteApps final : public FavoriteApps {
public:
    explicit FakeFavoriteApps(QList<App> apps = {}) : apps(std::move(apps)) {}
    QList<App> favorites() override
    {
        ++reads;
        return apps;
    }

    QList<App> apps;
    int reads = 0;
};

}  // namespace platform

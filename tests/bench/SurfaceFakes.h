#pragma once

// The desktop the surface benches draw on: every service a deck view or surface asks for,
// faked, with the data folder in `dataFolder` and motion on.

#include "platform/Services.h"
#include "platform/fake/FakeDataFolder.h"
#include "platform/fake/FakeDesktopPicture.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "platform/fake/FakeLauncherBadges.h"
#include "platform/fake/FakeMotion.h"
#include "platform/fake/FakeUserDefaults.h"
#include "platform/fake/FakeWindowLevels.h"

#include <QString>
#include <memory>

namespace bench {

inline void installSurfaceFakes(const QString& dataFolder)
{
    platform::installService<platform::DataFolder>(std::make_unique<platform::FakeDataFolder>(dataFolder));
    platform::installService<platform::UserDefaults>(std::make_unique<platform::FakeUserDefaults>());
    platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
    platform::installService<platform::Motion>(std::make_unique<platform::FakeMotion>(false));
    platform::installService<platform::WindowLevels>(std::make_unique<platform::FakeWindowLevels>());
    platform::installService<platform::LauncherBadges>(std::make_unique<platform::FakeLauncherBadges>());
    platform::installService<platform::DesktopPicture>(std::make_unique<platform::FakeDesktopPicture>());
}

}  // namespace bench

#pragma once

#include "platform/Location.h"

#include <QString>
#include <memory>

namespace platform {

// The location service ("org.freedesktop.GeoClue2") on the bus at `busAddress` (the system
// bus when empty).
std::unique_ptr<Location> createGeoClueLocation(const QString& busAddress = {});

}  // namespace platform

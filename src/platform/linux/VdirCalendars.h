#pragma once

#include "platform/Calendars.h"

#include <memory>

namespace platform {

// Calendars kept as folders: one subfolder per calendar (its name is the calendar's id, an
// optional "displayname" file its title), one ".ics" file per item.
std::unique_ptr<Calendars> createVdirCalendars(const QString& root);

}  // namespace platform

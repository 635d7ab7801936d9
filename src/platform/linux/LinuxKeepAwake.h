#pragma once

#include "platform/KeepAwake.h"

namespace platform {

// Keep-awake locks from the login manager ("org.freedesktop.login1") on the bus at
// `loginBusAddress` (the system bus when empty).
std::unique_ptr<KeepAwake> createLinuxKeepAwake(const QString& loginBusAddress = {});

}  // namespace platform

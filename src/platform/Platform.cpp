/*
 * Both functions ask the service registry afresh, so a newly installed implementation answers the
 * next call.
 */
#include "platform/DataFolder.h"
#include "platform/Services.h"
#include "platform/UserDefaults.h"

namespace platform {

QString dataFolderPath()
{
    return service<DataFolder>().path();
}

UserDefaults& userDefaults()
{
    return service<UserDefaults>();
}

}  // namespace platform

/*
 * Installs a fake data folder and fake user defaults set in a temporary folder, and resets both
 * services in reverse order. The defaults_ pointer is borrowed from the installed service, so it
 * must not outlive it.
 */
#include "support/TestEnvironment.h"

#include "platform/Services.h"
#include "platform/fake/FakeDataFolder.h"

#include <QStandardPaths>

TestEnvironment::TestEnvironment()
{
    QStandardPaths::setTestModeEnabled(true);
    dataDir_ = temp_.path() + QStringLiteral("/data");
    platform::installService<platform::DataFolder>(std::make_unique<platform::FakeDataFolder>(dataDir_));
    auto defaults = std::make_unique<platform::FakeUserDefaults>();
    defaults_ = defaults.get();
    platform::installService<platform::UserDefaults>(std::move(defaults));
}

TestEnvironment::~TestEnvironment()
{
    platform::resetService<platform::UserDefaults>();
    platform::resetService<platform::DataFolder>();
}

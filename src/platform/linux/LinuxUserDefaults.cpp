#include "platform/UserDefaults.h"
#include "platform/linux/JsonSettingsFormat.h"

#include <QSettings>
#include <QStandardPaths>

namespace platform {
namespace {

class LinuxUserDefaults final : public UserDefaults {
public:
    LinuxUserDefaults()
        : settings_(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                        + QStringLiteral("/Pallavoro/Pallavoro.json"),
                    jsonSettingsFormat())
    {
    }

    QVariant value(const QString& key) const override { return settings_.value(key); }
    bool contains(const QString& key) const override { return settings_.contains(key); }
    void setValue(const QString& key, const QVariant& value) override { settings_.setValue(key, value); }
    void remove(const QString& key) override { settings_.remove(key); }
    void sync() override { settings_.sync(); }

private:
    QSettings settings_;
};

}  // namespace

std::unique_ptr<UserDefaults> UserDefaults::createDefault()
{
    return std::make_unique<LinuxUserDefaults>();
}

}  // namespace platform

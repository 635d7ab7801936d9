#include "platform/UserDefaults.h"
#include "platform/Log.h"
#include "platform/linux/JsonSettingsFormat.h"

#include <QFile>
#include <QFileInfo>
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
        // The first write rewrites the file from what could be read; a file that could not
        // be read would lose every setting in it, so a copy is kept beside it first.
        if (settings_.status() == QSettings::FormatError)
            keepUnreadableCopy(settings_.fileName());
    }

    QVariant value(const QString& key) const override { return settings_.value(key); }
    bool contains(const QString& key) const override { return settings_.contains(key); }
    void setValue(const QString& key, const QVariant& value) override { settings_.setValue(key, value); }
    void remove(const QString& key) override { settings_.remove(key); }
    void sync() override { settings_.sync(); }

private:
    static void keepUnreadableCopy(const QString& file)
    {
        const QFileInfo info(file);
        const QString copy = info.absolutePath() + QLatin1Char('/') + info.completeBaseName()
                             + QStringLiteral(".unreadable.json");
        QFile::remove(copy);
        if (QFile::copy(file, copy))
            logLine(QStringLiteral("the settings file could not be read; it was kept as ") + copy);
        else
            logLine(QStringLiteral("the settings file could not be read, nor kept aside"));
    }

    QSettings settings_;
};

}  // namespace

std::unique_ptr<UserDefaults> UserDefaults::createDefault()
{
    return std::make_unique<LinuxUserDefaults>();
}

}  // namespace platform

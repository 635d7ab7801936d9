#include "platform/UserDefaults.h"
#include "platform/FileAccess.h"
#include "platform/Log.h"
#include "platform/linux/JsonSettingsFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace platform {
namespace {

QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Pallavoro/Pallavoro.json");
}

QString unreadableCopyPath(const QString& file)
{
    const QFileInfo info(file);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".unreadable.json");
}

// The settings are read by the settings object itself, which would wait on a named pipe and
// read a device without end: whatever is no regular file of a sane size is moved aside
// first, untouched, and the settings start empty.
QString movedAsideIfNoFile(const QString& file)
{
    const FileRead read = readRegularFile(file);
    if (read.status == FileRead::Status::unreadable) {
        const QString copy = unreadableCopyPath(file);
        QFile::remove(copy);
        if (QFile::rename(file, copy))
            logLine(QStringLiteral("the settings file could not be read (") + read.reason
                    + QStringLiteral("); it was moved to ") + copy);
        else
            logLine(QStringLiteral("the settings file could not be read (") + read.reason
                    + QStringLiteral("), nor moved aside"));
    }
    return file;
}

class LinuxUserDefaults final : public UserDefaults {
public:
    LinuxUserDefaults() : settings_(movedAsideIfNoFile(settingsPath()), jsonSettingsFormat())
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
    void sync() override
    {
        settings_.sync();
        // A failed write logged itself; a failure to commit it is logged here.
        if (settings_.status() == QSettings::AccessError && !accessErrorLogged_) {
            accessErrorLogged_ = true;
            logLine(QStringLiteral("the settings could not be saved to ") + settings_.fileName());
        }
    }

private:
    static void keepUnreadableCopy(const QString& file)
    {
        const QString copy = unreadableCopyPath(file);
        const FileRead read = readRegularFile(file);
        QFile::remove(copy);
        if (read.ok() && writeFileAtomically(copy, read.bytes, read.permissions))
            logLine(QStringLiteral("the settings file could not be read; it was kept as ") + copy);
        else
            logLine(QStringLiteral("the settings file could not be read, nor kept aside"));
    }

    QSettings settings_;
    bool accessErrorLogged_ = false;
};

}  // namespace

std::unique_ptr<UserDefaults> UserDefaults::createDefault()
{
    return std::make_unique<LinuxUserDefaults>();
}

}  // namespace platform

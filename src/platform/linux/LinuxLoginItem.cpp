/*
 * Starts the program at login through a desktop file in the user's autostart folder. setEnabled()
 * writes or removes that file and returns an empty string on success, else a message. status()
 * reads the file again on each call, so no state is kept here and outside changes show up.
 */
#include "platform/LoginItem.h"
#include "platform/linux/AutostartEntry.h"
#include "platform/FileAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

QString AutostartEntry::path()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG base directory rules ask for a relative path to be ignored, so it counts as unset.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/pallavoro.desktop");
}

QString AutostartEntry::quoteExec(const QString& program)
{
    // A quoted argument escapes these four with a backslash; '%' is a field code everywhere.
    QString quoted;
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    // Then the value is a string of the entry file, where a backslash is itself escaped.
    QString value;
    // This pass has to come second, because it also doubles the backslashes added above: a dollar
    // sign becomes \$ and then \\$, and a single backslash ends up as four.
    for (const QChar c : quoted) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

QByteArray AutostartEntry::contents(const QString& program)
{
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Pallavoro\nExec=");
    text += quoteExec(program);
    text += u'\n';
    return text.toUtf8();
}

bool AutostartEntry::isEnabled(const QString& file)
{
    const QFileInfo info(file);
    // A link does not count as enabled, whatever it points to.
    if (info.isSymLink())
        return false;
    const FileRead entry = readRegularFile(file);
    if (!entry.ok())
        return false;
    const QList<QByteArray> lines = entry.bytes.split('\n');
    for (const QByteArray& line : lines) {
        // Trimming lets the line match with spaces or a carriage return around it.
        if (line.trimmed() == "Hidden=true")
            return false;
    }
    return true;
}

namespace {

class LinuxLoginItem final : public LoginItem {
public:
    Status status() const override
    {
        return AutostartEntry::isEnabled(AutostartEntry::path()) ? Status::enabled : Status::notRegistered;
    }

    QString setEnabled(bool enabled) override
    {
        const QString file = AutostartEntry::path();
        const QFileInfo info(file);
        if (!enabled) {
            // exists() follows links and is false for a dangling one, so the link test makes sure
            // that such a link is still removed. A file that is already gone counts as success.
            if (!info.exists() && !info.isSymLink())
                return QString();
            if (info.isDir())
                return QStringLiteral("%1 is a folder").arg(file);
            QFile entry(file);
            return entry.remove() ? QString() : entry.errorString();
        }
        if (info.isDir())
            return QStringLiteral("%1 is a folder").arg(file);
        // The autostart folder may not exist yet; mkpath() also succeeds when it does.
        if (!QDir().mkpath(info.absolutePath()))
            return QStringLiteral("couldn't create %1").arg(info.absolutePath());
        QString error;
        if (!writeFileAtomically(file, AutostartEntry::contents(QCoreApplication::applicationFilePath()), std::nullopt, &error))
            return error;
        return QString();
    }
};

}  // namespace

std::unique_ptr<LoginItem> LoginItem::createDefault()
{
    return std::make_unique<LinuxLoginItem>();
}

}  // namespace platform

// GNOME Shell keeps its favourites as a list of desktop file ids in the "favorite-apps" key of
// the "org.gnome.shell" schema. Other desktops have no such list; there, and wherever the
// schema is missing, the answer is no favourites.
#include "platform/FavoriteApps.h"
#include "platform/ProcessRunner.h"
#include "platform/Services.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace platform {
namespace {

// Reads the text form of a GVariant string array, e.g. ['a.desktop', "b'c.desktop"] or @as [].
QStringList parseStringArray(const QString& text)
{
    QStringList out;
    QString s = text.trimmed();
    if (s.startsWith(QLatin1String("@as")))
        s = s.mid(3).trimmed();
    if (!s.startsWith(QLatin1Char('[')) || !s.endsWith(QLatin1Char(']')))
        return {};
    int i = 1;
    const int end = int(s.size()) - 1;
    while (i < end) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const QChar quote = c;
            QString item;
            ++i;
            bool closed = false;
            while (i < end) {
                const QChar d = s.at(i);
                if (d == QLatin1Char('\\') && i + 1 < end) {
                    item.append(s.at(i + 1));
                    i += 2;
                    continue;
                }
                if (d == quote) {
                    closed = true;
                    ++i;
                    break;
                }
                item.append(d);
                ++i;
            }
            if (!closed)
                return {};
            out.append(item);
        } else if (c == QLatin1Char(',') || c.isSpace()) {
            ++i;
        } else {
            return {};
        }
    }
    return out;
}

// $XDG_DATA_HOME/applications first, then each of $XDG_DATA_DIRS, as the XDG rules order them.
QStringList applicationFolders()
{
    QStringList dirs;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    dirs.append(home);
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : system.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        dirs.append(dir);
    QStringList out;
    for (const QString& dir : dirs)
        out.append(QDir::cleanPath(dir + QStringLiteral("/applications")));
    out.removeDuplicates();
    return out;
}

// A desktop file id names "applications/<id>", or a file in a subfolder whose relative path
// with "/" replaced by "-" is the id.
QString resolve(const QString& id, const QStringList& folders)
{
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || !id.endsWith(QLatin1String(".desktop")))
        return {};
    for (const QString& folder : folders) {
        const QFileInfo direct(folder + QLatin1Char('/') + id);
        if (direct.isFile())
            return direct.absoluteFilePath();
        if (!id.contains(QLatin1Char('-')))
            continue;
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString relative = QDir(folder).relativeFilePath(path);
            relative.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (relative == id)
                return QFileInfo(path).absoluteFilePath();
        }
    }
    return {};
}

class LinuxFavoriteApps final : public FavoriteApps {
public:
    QList<App> favorites() override
    {
        // A missing tool or schema leaves standard output empty, which parses as no list.
        const auto result = service<ProcessRunner>().run(
            QStringLiteral("/usr/bin/gsettings"), {QStringLiteral("get"), QStringLiteral("org.gnome.shell"), QStringLiteral("favorite-apps")});
        if (!result.started)
            return {};
        const QStringList ids = parseStringArray(QString::fromUtf8(result.standardOutput));
        const QStringList folders = applicationFolders();
        QList<App> apps;
        for (const QString& id : ids) {
            const QString path = resolve(id, folders);
            if (!path.isEmpty())
                apps.append({id, path});
        }
        return apps;
    }
};

}  // namespace

std::unique_ptr<FavoriteApps> FavoriteApps::createDefault()
{
    return std::make_unique<LinuxFavoriteApps>();
}

}  // namespace platform

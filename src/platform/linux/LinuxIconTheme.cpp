/*
 * Finds pictures for applications and files. A desktop entry's own icon comes first, loaded from
 * disk when it is an absolute path and from the icon theme otherwise. Theme lookups go through
 * fromTheme(), which takes names in order of preference and returns the first that yields an
 * image. A null image means that nothing was found.
 */
#include "platform/DesktopEntry.h"
#include "platform/IconTheme.h"

#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>

namespace platform {
namespace {

constexpr int kIconSide = 256;

QImage fromTheme(const QStringList& names)
{
    // A bare session names no theme; the freedesktop default theme is the one to fall back on.
    static const bool fallbackSet = [] {
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(fallbackSet);
    for (const QString& name : names) {
        if (name.isEmpty())
            continue;
        const QIcon icon = QIcon::fromTheme(name);
        if (icon.isNull())
            continue;
        const QImage image = icon.pixmap(QSize(kIconSide, kIconSide)).toImage();
        if (!image.isNull())
            return image;
    }
    return {};
}

QImage fromFile(const QString& path)
{
    QImageReader reader(path);
    // The size is asked for before decoding, so a large picture is scaled as it is read: 1024x512
    // becomes 256x128. Smaller pictures keep their size, and one whose size is unknown is read as
    // it is.
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > kIconSide)
        reader.setScaledSize(size.scaled(kIconSide, kIconSide, Qt::KeepAspectRatio));
    return reader.read();
}

class LinuxIconTheme final : public IconTheme {
public:
    QImage applicationIcon(const QString& path) override
    {
        if (path.endsWith(QLatin1String(".desktop"))) {
            if (const auto entry = DesktopEntry::read(path); entry && !entry->icon.isEmpty()) {
                const QString icon = entry->icon;
                QImage image = QFileInfo(icon).isAbsolute() ? fromFile(icon) : fromTheme({icon});
                if (!image.isNull())
                    return image;
            }
        }
        // Also reached when a desktop entry can't be read or its icon gives no image.
        if (QFileInfo(path).isDir())
            return fileIcon(path);
        return fromTheme({QStringLiteral("application-x-executable"), QStringLiteral("application-x-executable-symbolic")});
    }

    QImage fileIcon(const QString& path) override
    {
        static const QMimeDatabase mimes;
        const QMimeType type = mimes.mimeTypeForFile(path);
        // The names run from specific to general: the folder icon for a folder, the type's own
        // icon, its generic one, then plain text.
        QStringList names{type.iconName(), type.genericIconName()};
        if (QFileInfo(path).isDir())
            names.prepend(QStringLiteral("folder"));
        names.append(QStringLiteral("text-x-generic"));
        return fromTheme(names);
    }
};

}  // namespace

std::unique_ptr<IconTheme> IconTheme::createDefault()
{
    return std::make_unique<LinuxIconTheme>();
}

}  // namespace platform

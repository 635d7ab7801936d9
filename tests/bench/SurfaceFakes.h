#pragma once

// The desktop the surface benches draw on: every service a deck view or surface asks for,
// faked, with the data folder in `dataFolder` and motion on.

#include "platform/Services.h"
#include "platform/fake/FakeDataFolder.h"
#include "platform/fake/FakeDesktopPicture.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "platform/fake/FakeLauncherBadges.h"
#include "platform/fake/FakeMotion.h"
#include "platform/fake/FakeUserDefaults.h"
#include "platform/fake/FakeWindowLevels.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSize>
#include <QString>
#include <memory>

namespace bench {

inline void installSurfaceFakes(const QString& dataFolder)
{
    platform::installService<platform::DataFolder>(std::make_unique<platform::FakeDataFolder>(dataFolder));
    platform::installService<platform::UserDefaults>(std::make_unique<platform::FakeUserDefaults>());
    platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
    platform::installService<platform::Motion>(std::make_unique<platform::FakeMotion>(false));
    platform::installService<platform::WindowLevels>(std::make_unique<platform::FakeWindowLevels>());
    platform::installService<platform::LauncherBadges>(std::make_unique<platform::FakeLauncherBadges>());
    platform::installService<platform::DesktopPicture>(std::make_unique<platform::FakeDesktopPicture>());
}

// A desktop to grab or blur: a diagonal gradient with windows of many colours on it.
inline QImage desktopPicture(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(30, 60, 140));
    gradient.setColorAt(1, QColor(200, 120, 40));
    painter.fillRect(image.rect(), gradient);
    const QSize window(size.width() / 16, size.height() / 13);
    for (int i = 0; i < 60; ++i) {
        const QPoint at((i * 397) % (size.width() - window.width()), (i * 233) % (size.height() - window.height()));
        painter.fillRect(QRect(at, window), QColor::fromHsv((i * 37) % 360, 160, 220));
    }
    return image;
}

}  // namespace bench

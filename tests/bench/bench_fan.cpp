// The fan of 48 entries: open() to its first painted frame, and every frame of the bend out of
// the pile and back into it (from the fan at rest, through close()), each built and the whole
// scene painted offscreen at a device pixel ratio of 2. The first frame back also draws every
// item's picture for its fold.
#include "Bench.h"

#include "deck/DeckScene.h"
#include "deck/Spring.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeDataFolder.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "platform/fake/FakeLauncherBadges.h"
#include "platform/fake/FakeMotion.h"
#include "platform/fake/FakeUserDefaults.h"
#include "platform/fake/FakeWindowLevels.h"
#include "styles/FanController.h"
#include "styles/FanViews.h"
#include "styles/SurfacePanel.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

constexpr double kTargetMs = 16.7;
constexpr int kEntries = 48;

Page benchPage()
{
    Page page;
    for (int i = 0; i < kEntries; ++i) {
        if (i % 3 == 0)
            page.append(Tile(QStringLiteral("Site %1").arg(i), TileIcon::symbol("globe", "#3366FF"), TileAction::openURL("https://example.com")));
        else
            page.append(Tile(QStringLiteral("App %1").arg(i), TileIcon::automatic(),
                             TileAction::launchApp(QStringLiteral("/usr/share/applications/app%1.desktop").arg(i))));
    }
    return page;
}

void paint(DeckScene& scene, const QSizeF& size, QImage& image)
{
    image.fill(Qt::transparent);
    QPainter painter(&image);
    scene.render(&painter, QRectF(QPointF(), size), QRectF(QPointF(), size));
}

// Mean and worst milliseconds of the frames of one bend: `in` unfolds, else folds back.
QString frames(FanController& fan, bool in)
{
    // The items go back as a close sends them, each frame then set by hand.
    if (!in) {
        fan.view()->finishTransitions();
        fan.close();
    }
    FanView* view = fan.view();
    DeckScene& scene = *fan.panel()->scene();
    const QSizeF size = fan.model().layout().size;
    QImage image((size * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    const Spring spring{FanFold::response, FanFold::damping};
    const int n = int(view->items().size());
    const double span = FanFold::response * 2 + FanTimings::itemStagger * (n - 1);
    double total = 0;
    double worst = 0;
    int count = 0;
    for (double t = 0; t <= span; t += 1.0 / 60) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < n; ++i) {
            const double delay = (in ? i : n - 1 - i) * FanTimings::itemStagger;
            const double local = qMax(0.0, t - delay);
            const double fold = in ? spring.at(local, 1, 0).position : spring.at(local, 0, 1).position;
            view->items()[i]->showAtFold(fold);
        }
        paint(scene, size, image);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        total += ms;
        worst = qMax(worst, ms);
        ++count;
    }
    return QStringLiteral("fan bend %1, %2 entries, %3 frames: mean %4 ms, worst %5")
        .arg(in ? "open" : "close")
        .arg(n)
        .arg(count)
        .arg(total / count, 0, 'f', 2)
        .arg(bench::againstTarget(worst, kTargetMs));
}

QStringList fanFigures()
{
    QTemporaryDir dir;
    platform::installService<platform::DataFolder>(std::make_unique<platform::FakeDataFolder>(dir.path()));
    platform::installService<platform::UserDefaults>(std::make_unique<platform::FakeUserDefaults>());
    platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
    platform::installService<platform::Motion>(std::make_unique<platform::FakeMotion>(false));
    platform::installService<platform::WindowLevels>(std::make_unique<platform::FakeWindowLevels>());
    platform::installService<platform::LauncherBadges>(std::make_unique<platform::FakeLauncherBadges>());
    DeckSettings::shared().setGridColumns(8);
    DeckSettings::shared().setGridRows(6);
    DeckSettings::shared().setFanCorner(FanCorner::bottomLeft);
    TileStore::shared().setPages({benchPage()});
    TileStore::shared().setCurrentPage(0);

    FanController::Environment env;
    env.visibleFrame = [] { return std::optional<QRectF>(QRectF(0, 0, 1440, 875)); };
    env.pointer = [] { return QPointF(-1000, -1000); };
    env.now = [] { return 0.0; };
    env.reduceMotion = [] { return false; };
    FanController fan(env);
    fan.install();

    QStringList lines;
    QElapsedTimer timer;
    timer.start();
    fan.pileClick();
    QImage first;
    {
        const QSizeF size = fan.model().layout().size;
        first = QImage((size * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
        first.setDevicePixelRatio(2);
        paint(*fan.panel()->scene(), size, first);
    }
    const double openMs = double(timer.nsecsElapsed()) / 1e6;
    lines << QStringLiteral("fan open() of %1 entries to its first frame: %2")
                 .arg(kEntries)
                 .arg(bench::againstTarget(openMs, 50));
    lines << frames(fan, true);
    lines << frames(fan, false);
    fan.uninstall();
    return lines;
}

const bench::Registrar registrar("fan", fanFigures);

}  // namespace

// The tile cell's repaint while the pointer hovers it: every frame of the hover growth redraws
// the cell (face at a new size, badge, border and highlights) at a device pixel ratio of 2. The
// worst kind of cell is the figure that counts against the frame.
#include "Bench.h"

#include "deck/DeckScene.h"
#include "deck/DockBadges.h"
#include "deck/EditModeState.h"
#include "deck/TileFaces.h"
#include "deck/TileView.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeDataFolder.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "platform/fake/FakeLauncherBadges.h"
#include "platform/fake/FakeMotion.h"
#include "platform/fake/FakeUserDefaults.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

constexpr int kFrames = 60;
constexpr double kTargetMs = 16.7;

QStringList tileCellFigures()
{
    QTemporaryDir dir;
    platform::installService<platform::DataFolder>(std::make_unique<platform::FakeDataFolder>(dir.path()));
    platform::installService<platform::UserDefaults>(std::make_unique<platform::FakeUserDefaults>());
    platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
    platform::installService<platform::Motion>(std::make_unique<platform::FakeMotion>(false));
    auto launcher = std::make_unique<platform::FakeLauncherBadges>();
    launcher->setEntry(QStringLiteral("org.example.Mail.desktop"), platform::LauncherEntry{1500, true});
    platform::installService<platform::LauncherBadges>(std::move(launcher));
    DeckSettings::shared().setShowUnreadBadges(true);
    DockBadges::shared().start();

    Page page;
    page.append(Tile({}, TileIcon::automatic(), TileAction::launchApp("/usr/share/applications/org.example.Mail.desktop")));
    page.append(Tile("Site", TileIcon::symbol("globe", "#3366FF"), TileAction::openURL("https://example.com")));
    page.append(Tile("Folder", TileIcon::automatic(), TileAction::folder({Tile("In", {}, TileAction::openURL("x"))})));
    while (page.size() < 9)
        page.append(Tile());
    TileStore::shared().setPageNames({std::nullopt});
    TileStore::shared().setPages({page});
    TileStore::shared().setCurrentPage(0);

    const struct {
        const char* name;
        int slot;
    } kinds[] = {{"app tile with badge", 0}, {"symbol tile", 1}, {"folder", 2}, {"empty slot", 3}};

    QStringList lines;
    double worst = 0;
    for (const auto& kind : kinds) {
        DeckScene scene;
        auto* cell = new TileView(TileAddress{0, kind.slot, {}}, kind.slot);
        scene.addItem(cell);
        const QRectF area = cell->sceneBoundingRect().adjusted(-12, -12, 12, 12);
        QImage frame((area.size() * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(2);
        int n = 0;
        const double ms = bench::medianMs(kFrames, [&] {
            // A frame of the hover growth: the face at a boost it has not been drawn at yet,
            // as the spring moves it on every frame.
            cell->setHovering(true);
            ++n;
            cell->face()->setHoverBoost(8.0 * (n % kFrames) / kFrames + 0.001 * n);
            frame.fill(Qt::transparent);
            QPainter painter(&frame);
            scene.render(&painter, QRectF(QPointF(0, 0), area.size()), area);
        });
        worst = std::max(worst, ms);
        lines.append(QStringLiteral("hover repaint, %1: %2 ms").arg(QLatin1String(kind.name)).arg(ms, 0, 'f', 3));
    }
    lines.append(QStringLiteral("worst tile cell hover repaint %1").arg(bench::againstTarget(worst, kTargetMs)));
    return lines;
}

const bench::Registrar registrar("tilecell", tileCellFigures);

}  // namespace

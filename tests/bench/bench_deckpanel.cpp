// The desktop panel: from the summon hot key's action to the summoned panel's first painted
// frame, and the frames of one page change on a three-page deck holding every kind of face,
// painted at a device pixel ratio of 2 as the screen would.
#include "Bench.h"

#include "app/DesktopPanelController.h"
#include "deck/DeckScene.h"
#include "deck/PanelRootView.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeDataFolder.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "platform/fake/FakeMotion.h"
#include "platform/fake/FakeUserDefaults.h"
#include "platform/fake/FakeWindowLevels.h"
#include "styles/StyleCoordinator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>

namespace {

constexpr double kTargetMs = 16.7;

// Every kind of face; the coloured ones differ from page to page, as a real deck's faces do.
Page everyFace(int page)
{
    const QString k = QString::number(page);
    const QStringList colours{"#3366FF", "#33AA55", "#AA3355"};
    const QString colour = colours[page % colours.size()];
    Page tiles{
        Tile({}, TileIcon::automatic(), TileAction::launchApp("/usr/share/applications/org.example.Mail" + k + ".desktop")),
        Tile("Site", TileIcon::symbol("globe", colour), TileAction::openURL("https://example.com/" + k)),
        Tile("Built", TileIcon::builder(colour, "star"), TileAction::snippet("text")),
        Tile("Folder", TileIcon::automatic(), TileAction::folder({Tile("In", {}, TileAction::openURL("x"))})),
        Tile({}, TileIcon::automatic(), TileAction::nowPlaying()),
        Tile("Mute", TileIcon::automatic(), TileAction::systemAction(SystemAction::muteToggle)),
        Tile("Script", TileIcon::automatic(), TileAction::runScript("true", false)),
        Tile("Picture", TileIcon::custom("missing.png"), TileAction::openURL("https://example.org")),
        Tile(),
    };
    return tiles;
}

QStringList deckPanelFigures()
{
    QTemporaryDir dir;
    platform::installService<platform::DataFolder>(std::make_unique<platform::FakeDataFolder>(dir.path()));
    platform::installService<platform::UserDefaults>(std::make_unique<platform::FakeUserDefaults>());
    platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
    platform::installService<platform::Motion>(std::make_unique<platform::FakeMotion>(false));
    platform::installService<platform::WindowLevels>(std::make_unique<platform::FakeWindowLevels>());
    DeckSettings::shared().setPageTransition(PageTransitionOption::depth);
    TileStore& store = TileStore::shared();
    store.setPageNames({std::nullopt, std::nullopt, std::nullopt});
    store.setPages({everyFace(0), everyFace(1), everyFace(2)});
    store.setCurrentPage(0);

    DesktopPanelController& panel = DesktopPanelController::shared();
    DesktopPanelController::connectStyleCoordinator(StyleCoordinator::shared());
    panel.showPanel();
    QCoreApplication::processEvents();
    QWidget* window = panel.window();
    QStringList lines;
    auto* root = static_cast<PanelRootView*>(static_cast<DesktopWindow*>(window)->content());
    DeckScene* scene = root->deckScene();
    const QRectF area(QPointF(0, 0), panel.expandedSize());
    QImage frame((area.size() * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    const auto render = [&] {
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        scene->render(&painter, area, area);
    };
    // The deck's first frame at the ratio the figures are taken at, then a second of rest as
    // after a start, in which the deck readies what it does at rest.
    render();
    {
        QElapsedTimer rest;
        rest.start();
        while (rest.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // The hot key's action, then the panel's first frame.
    const double summonMs = bench::medianMs(15, [&] {
        StyleCoordinator::shared().handle(RouteEvent::toggle);
        window->repaint();
        StyleCoordinator::shared().handle(RouteEvent::toggle);
    });
    lines.append(QStringLiteral("summon to first painted frame %1").arg(bench::againstTarget(summonMs, kTargetMs)));

    // The first change of each kind paints faces not painted before; the later ones show the
    // steady cost.
    int round = 0;
    for (const auto transition : {PageTransitionOption::ripple, PageTransitionOption::ripple, PageTransitionOption::ripple,
                                  PageTransitionOption::depth, PageTransitionOption::depth,
                                  PageTransitionOption::crossfade, PageTransitionOption::crossfade}) {
        const bool first = round == 0 || transition != DeckSettings::shared().pageTransition();
        ++round;
        DeckSettings::shared().setPageTransition(transition);
        store.goToPage(store.currentPage() == 0 ? 1 : 0);
        std::vector<double> times;
        QElapsedTimer change;
        change.start();
        // Every frame while the change runs: the animations step, then the deck paints.
        while (change.elapsed() < 450) {
            QCoreApplication::processEvents();
            QElapsedTimer paint;
            paint.start();
            render();
            times.push_back(double(paint.nsecsElapsed()) / 1e6);
        }
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        const double worst = times.back();
        const char* name = transition == PageTransitionOption::ripple ? "ripple" : transition == PageTransitionOption::depth ? "depth" : "crossfade";
        lines.append(QStringLiteral("page change (%1%2), %3 frames: median %4 ms, worst %5")
                         .arg(QLatin1String(name), first ? QStringLiteral(", first") : QString())
                         .arg(times.size())
                         .arg(median, 0, 'f', 2)
                         .arg(bench::againstTarget(worst, kTargetMs)));
    }
    panel.closeWindow();
    return lines;
}

const bench::Registrar registrar("deckpanel", deckPanelFigures);

}  // namespace

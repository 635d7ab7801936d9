// A pop-up surface of 48 tile cells from show() to its first painted frame (the first time, with
// every face drawn afresh, and again with the faces cached), and the worst repaint of a pressed
// cell while the press spring shrinks it, at a device pixel ratio of 2.
#include "Bench.h"
#include "SurfaceFakes.h"

#include "deck/DeckScene.h"
#include "deck/DockBadges.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "styles/StyleTileView.h"
#include "styles/SurfacePanel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

constexpr double kTargetMs = 16.7;
constexpr int kCells = 48;

Page mixedPage(int count)
{
    Page page;
    for (int i = 0; i < count; ++i) {
        switch (i % 4) {
        case 0:
            page.append(Tile({}, TileIcon::automatic(), TileAction::launchApp(QStringLiteral("/usr/share/applications/app%1.desktop").arg(i))));
            break;
        case 1:
            page.append(Tile(QStringLiteral("Site %1").arg(i), TileIcon::symbol("globe", "#3366FF"),
                             TileAction::openURL("https://example.com")));
            break;
        case 2:
            page.append(Tile("Folder", TileIcon::automatic(), TileAction::folder({Tile("In", {}, TileAction::openURL("x"))})));
            break;
        default:
            page.append(Tile());
        }
    }
    return page;
}

// Shows a surface of 48 cells of side 64 and paints it; milliseconds from show() to the end of
// the first paint of its view.
double showToFirstFrame()
{
    QElapsedTimer timer;
    SurfacePanel panel(QRect(0, 0, 8 * 76 + 12, 6 * 76 + 12), false);
    for (int i = 0; i < kCells; ++i) {
        auto* cell = new StyleTileView({0, i, std::nullopt}, 64);
        cell->setPos(12 + (i % 8) * 76, 12 + (i / 8) * 76);
        panel.scene()->addItem(cell);
    }
    // Stops the clock when the view's first paint has finished.
    struct FirstPaint : QObject {
        QElapsedTimer* timer;
        double ms = -1;
        bool inside = false;
        explicit FirstPaint(QElapsedTimer* t) : timer(t) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() != QEvent::Paint || inside || ms >= 0)
                return false;
            inside = true;
            QCoreApplication::sendEvent(watched, event);
            inside = false;
            ms = timer->nsecsElapsed() / 1e6;
            return true;
        }
    } firstPaint(&timer);
    panel.view()->viewport()->installEventFilter(&firstPaint);
    timer.start();
    panel.show();
    QElapsedTimer limit;
    limit.start();
    while (firstPaint.ms < 0 && limit.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    panel.hide();
    return firstPaint.ms;
}

QStringList surfaceFigures()
{
    QTemporaryDir dir;
    bench::installSurfaceFakes(dir.path());
    DeckSettings::shared().setGridColumns(8);
    DeckSettings::shared().setGridRows(6);
    TileStore::shared().setPageNames({std::nullopt});
    TileStore::shared().setPages({mixedPage(kCells)});
    TileStore::shared().setCurrentPage(0);

    QStringList lines;
    // What the run pays once, whatever shows first (fonts, the icon font, the first window):
    // a one-cell surface of a face the big one does not use.
    {
        TileStore::shared().setPages({mixedPage(kCells) + Page{Tile("Once", TileIcon::symbol("star.fill", "#FFCC00"),
                                                                   TileAction::openURL("https://example.org"))}});
        QElapsedTimer timer;
        timer.start();
        SurfacePanel first(QRect(0, 0, 100, 100), false);
        first.scene()->addItem(new StyleTileView({0, kCells, std::nullopt}, 64));
        first.show();
        first.view()->viewport()->repaint();
        lines.append(QStringLiteral("first surface of the run, one cell: %1 ms").arg(timer.nsecsElapsed() / 1e6, 0, 'f', 2));
    }
    const double cold = showToFirstFrame();
    const double warm = bench::medianMs(10, [] { showToFirstFrame(); });
    lines.append(QStringLiteral("48-cell surface, show() to first frame, faces drawn afresh: %1")
                     .arg(bench::againstTarget(cold, kTargetMs)));
    lines.append(QStringLiteral("48-cell surface, show() to first frame, faces cached: %1")
                     .arg(bench::againstTarget(warm, kTargetMs)));

    const struct {
        const char* name;
        int slot;
    } kinds[] = {{"application", 0}, {"symbol", 1}, {"folder", 2}, {"empty slot", 3}};
    double worst = 0;
    for (const auto& kind : kinds) {
        DeckScene scene;
        auto* cell = new StyleTileView({0, kind.slot, std::nullopt}, 76);
        scene.addItem(cell);
        const QRectF area = cell->sceneBoundingRect().adjusted(-12, -12, 12, 12);
        QImage frame((area.size() * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(2);
        int n = 0;
        const double ms = bench::medianMs(60, [&] {
            // A frame of the press spring: the cell at a scale between 1 and 0.93.
            ++n;
            cell->setScale(1.0 - 0.07 * (n % 30) / 30.0);
            frame.fill(Qt::transparent);
            QPainter painter(&frame);
            scene.render(&painter, QRectF(QPointF(0, 0), area.size()), area);
        });
        worst = std::max(worst, ms);
        lines.append(QStringLiteral("press repaint, %1: %2 ms").arg(QLatin1String(kind.name)).arg(ms, 0, 'f', 3));
    }
    lines.append(QStringLiteral("worst surface cell press repaint %1").arg(bench::againstTarget(worst, kTargetMs)));
    DeckSettings::shared().setGridColumns(3);
    DeckSettings::shared().setGridRows(3);
    return lines;
}

const bench::Registrar registrar("surfaces", surfaceFigures);

}  // namespace

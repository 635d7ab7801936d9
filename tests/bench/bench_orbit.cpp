// The orbit's ring of 48 slots in the large size: show() to the first painted frame (the first
// open, its window made at install, and the later ones, which show it again), then each frame of
// the fade-in and of a hover change (the boost spring on two tiles), painted offscreen in a view
// of the ring's size; mean and worst.
#include "Bench.h"
#include "SurfaceFakes.h"

#include "deck/DeckScene.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "styles/OrbitController.h"
#include "styles/OrbitView.h"
#include "styles/StyleTileView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

namespace {

constexpr double kTargetMs = 16.7;
constexpr int kSlots = 48;

Page ringPage()
{
    Page page;
    for (int i = 0; i < kSlots; ++i) {
        if (i % 5 == 4)
            page.append(Tile());
        else if (i % 2 == 0)
            page.append(Tile(QStringLiteral("Site %1").arg(i), TileIcon::symbol("globe", "#3366FF"), TileAction::openURL("https://example.com")));
        else
            page.append(Tile({}, TileIcon::automatic(), TileAction::launchApp(QStringLiteral("/usr/share/applications/app%1.desktop").arg(i))));
    }
    return page;
}

struct Frames {
    double mean = 0;
    double worst = 0;
};

// Repaints the view's window while `running` says the animation goes on, letting its timers
// tick between; each figure is one whole synchronous repaint.
Frames paintFrames(QGraphicsView& host, const std::function<bool()>& running)
{
    Frames out;
    int n = 0;
    QElapsedTimer limit;
    limit.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        host.viewport()->update();
        QElapsedTimer timer;
        timer.start();
        host.viewport()->repaint();
        const double ms = timer.nsecsElapsed() / 1e6;
        out.mean += ms;
        out.worst = std::max(out.worst, ms);
        ++n;
        QThread::msleep(4);
    } while ((running() || n < 3) && limit.elapsed() < 3000);
    out.mean /= std::max(n, 1);
    return out;
}

QStringList orbitFigures()
{
    QTemporaryDir dir;
    bench::installSurfaceFakes(dir.path());
    DeckSettings::shared().setGridColumns(8);
    DeckSettings::shared().setGridRows(6);
    DeckSettings::shared().setOrbitSize(OrbitSize::large);
    TileStore::shared().setPageNames({QStringLiteral("Work")});
    TileStore::shared().setPages({ringPage()});
    TileStore::shared().setCurrentPage(0);

    QStringList lines;
    // show() to the end of the panel's first paint.
    {
        OrbitController::Environment env = OrbitController::defaultEnvironment();
        env.pointer = [] { return QPointF(700, 450); };
        env.closedItself = {};
        // As the application does: installed when the style becomes the active one, which makes
        // the ring's window before the first open.
        OrbitController orbit(env);
        orbit.install();
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < OrbitController::prepareMs + 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        struct FirstPaint : QObject {
            QElapsedTimer timer;
            double ms = -1;
            bool inside = false;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() != QEvent::Paint || inside || ms >= 0)
                    return false;
                inside = true;
                QCoreApplication::sendEvent(watched, event);
                inside = false;
                ms = timer.nsecsElapsed() / 1e6;
                return true;
            }
        };
        double showCallMs = 0;
        // The ring's window is only shown and hidden from then on.
        const auto firstFrame = [&] {
            FirstPaint first;
            first.timer.start();
            orbit.show();
            showCallMs = first.timer.nsecsElapsed() / 1e6;
            orbit.panel()->view()->viewport()->installEventFilter(&first);
            QElapsedTimer limit;
            limit.start();
            while (first.ms < 0 && limit.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            orbit.panel()->view()->viewport()->removeEventFilter(&first);
            orbit.hide();
            QElapsedTimer out;
            out.start();
            while (orbit.panel()->isVisible() && out.elapsed() < 2000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // The window manager has taken the window off before the user opens the ring again.
            while (out.elapsed() < 300)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return first.ms;
        };
        const double cold = firstFrame();
        const double coldCall = showCallMs;
        QList<double> runs;
        for (int i = 0; i < 7; ++i)
            runs.append(firstFrame());
        std::sort(runs.begin(), runs.end());
        const double warm = runs[runs.size() / 2];
        lines.append(QStringLiteral("orbit, 48 slots, large: show() to first frame, first open: %1; show() itself %2 ms")
                         .arg(bench::againstTarget(cold, kTargetMs)).arg(coldCall, 0, 'f', 2));
        lines.append(QStringLiteral("orbit, 48 slots, large: show() to first frame, later opens: %1; show() itself %2 ms (last run)")
                         .arg(bench::againstTarget(warm, kTargetMs)).arg(showCallMs, 0, 'f', 2));
        orbit.uninstall();
    }

    OrbitModel model;
    model.setDiameter(520);
    model.setSlots(OrbitModel::pageSlots(ringPage(), 0, kSlots));
    model.setPageName(QStringLiteral("Work"));
    DeckScene scene;
    auto* view = new OrbitView(&model);
    scene.addItem(view);
    scene.setSceneRect(view->boundingRect());
    QGraphicsView host(&scene);
    host.setFrameShape(QFrame::NoFrame);
    host.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    host.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    host.resize(view->boundingRect().size().toSize());
    host.show();
    // A first paint fills the caches a shown ring has.
    paintFrames(host, [] { return false; });

    model.setShown(true);
    const Frames fade = paintFrames(host, [&] { return view->contentOpacity() < 1.0; });
    lines.append(QStringLiteral("orbit fade-in frame: mean %1 ms, worst %2")
                     .arg(fade.mean, 0, 'f', 2).arg(bench::againstTarget(fade.worst, kTargetMs)));

    Frames hover;
    for (int position : {0, 2, 6, 8}) {
        model.setHovered(position);
        const Frames f = paintFrames(host, [&] {
            return view->tileAt(position) && view->tileAt(position)->hoverBoost() < 8.9;
        });
        hover.mean += f.mean / 4;
        hover.worst = std::max(hover.worst, f.worst);
    }
    lines.append(QStringLiteral("orbit hover change frame: mean %1 ms, worst %2")
                     .arg(hover.mean, 0, 'f', 2).arg(bench::againstTarget(hover.worst, kTargetMs)));
    DeckSettings::shared().setGridColumns(3);
    DeckSettings::shared().setGridRows(3);
    DeckSettings::shared().setOrbitSize(OrbitSize::medium);
    return lines;
}

const bench::Registrar registrar("orbit", orbitFigures);

}  // namespace

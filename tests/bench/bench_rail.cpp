// The rail: refresh() over 20 pages of 48 slots, from show() on a tucked rail to the reveal's
// first painted frame, and from a tile hover to the bubble shown (first and later times).
#include "Bench.h"
#include "SurfaceFakes.h"

#include "deck/DeckScene.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "styles/RailController.h"
#include "styles/RailView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QTemporaryDir>

namespace {

constexpr double kTargetMs = 16.7;

// Every third slot stays empty: of 48 slots, 16 are blank and 32 hold a tile, which is the count
// the refresh() figure quotes.
Page fullPage(int page, int count)
{
    Page tiles;
    for (int i = 0; i < count; ++i) {
        if (i % 3 == 2)
            tiles.append(Tile());
        else
            tiles.append(Tile(QStringLiteral("Site %1.%2").arg(page).arg(i), TileIcon::symbol("globe", "#3366FF"),
                              TileAction::openURL("https://example.com")));
    }
    return tiles;
}

// Milliseconds until the viewport's next paint has finished, after `start`.
double untilPainted(QWidget* viewport, const std::function<void()>& start)
{
    struct NextPaint : QObject {
        QElapsedTimer timer;
        double ms = -1;
        bool inside = false;
        // Times the paint to its end by delivering it from within the filter: the event is sent on
        // to the widget, the clock is read once that returns, and true keeps the original from
        // being painted a second time.
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // The event sent on below comes through this same filter, and inside lets it pass to
            // the widget. Once ms is set, later paints pass untouched too.
            if (event->type() != QEvent::Paint || inside || ms >= 0)
                return false;
            inside = true;
            QCoreApplication::sendEvent(watched, event);
            inside = false;
            ms = timer.nsecsElapsed() / 1e6;
            return true;
        }
    } next;
    // Installed before start() runs, so a paint that happens inside that call is caught as well.
    viewport->installEventFilter(&next);
    next.timer.start();
    start();
    QElapsedTimer limit;
    limit.start();
    while (next.ms < 0 && limit.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    viewport->removeEventFilter(&next);
    return next.ms;
}

QStringList railFigures()
{
    QTemporaryDir dir;
    bench::installSurfaceFakes(dir.path());
    DeckSettings::shared().setGridColumns(8);
    DeckSettings::shared().setGridRows(6);
    DeckSettings::shared().setRailAutoHide(false);
    Pages pages;
    for (int p = 0; p < 20; ++p)
        pages.append(fullPage(p, 48));
    TileStore::shared().setPageNames(PageNames(20, std::nullopt));
    TileStore::shared().setPages(pages);
    TileStore::shared().setCurrentPage(0);

    RailController::Environment env = RailController::defaultEnvironment();
    // A fixed screen area and pointer position keep the figures independent of the real screen and
    // mouse.
    env.visibleFrame = [] { return std::optional<QRectF>(QRectF(0, 0, 1440, 2000)); };
    env.pointer = [] { return QPointF(700, 400); };
    RailController rail(env);
    rail.install();
    QCoreApplication::processEvents();

    QStringList lines;
    int page = 0;
    const double refresh = bench::medianMs(20, [&] {
        // The page moves on before each refresh, from 0 to 1 first and from 19 back to 0, so
        // refresh() is not asked for the same page twice in a row.
        TileStore::shared().setCurrentPage(page = (page + 1) % 20);
        rail.refresh();
    });
    lines.append(QStringLiteral("refresh(), 20 pages of 48 slots (32 tiles shown): %1").arg(bench::againstTarget(refresh, kTargetMs)));

    // Tucked, then shown: the first frame of the reveal.
    QList<double> reveals;
    for (int i = 0; i < 5; ++i) {
        DeckSettings::shared().setRailAutoHide(true);
        QCoreApplication::processEvents();
        // Hiding, finishing the animation and emptying the event queue leave the rail at rest in
        // its tucked place. Otherwise a paint left over from hiding could be taken for the
        // reveal's first frame.
        rail.hide();
        rail.view()->finishAnimations();
        QCoreApplication::processEvents();
        reveals.append(untilPainted(rail.panel()->view()->viewport(), [&] { rail.show(); }));
        // The reveal is timed only to its first frame, so the rest of it is completed here before
        // the next pass.
        rail.view()->finishAnimations();
        DeckSettings::shared().setRailAutoHide(false);
        QCoreApplication::processEvents();
    }
    std::sort(reveals.begin(), reveals.end());
    // Index 2 is the median of the five sorted readings.
    lines.append(QStringLiteral("show() on a tucked rail to the reveal's first frame: %1").arg(bench::againstTarget(reveals[2], kTargetMs)));

    // A tile hovered: the bubble's window shown and painted.
    const auto hoverOnce = [&](int index) {
        rail.tileHover(index, true);
        // repaint() draws before it returns, so the bubble's painting falls inside the timing
        // without a turn of the event loop.
        rail.bubble().panel()->view()->viewport()->repaint();
    };
    QElapsedTimer first;
    first.start();
    // Kept apart from the median below because the bubble's window is made only once.
    hoverOnce(0);
    lines.append(QStringLiteral("tile hover to bubble shown, first time (window made): %1 ms").arg(first.nsecsElapsed() / 1e6, 0, 'f', 2));
    int n = 0;
    const double hover = bench::medianMs(20, [&] {
        rail.tileHover(n % 10, false);
        // n is raised before the remainder is taken: the first run leaves tile 0 and enters tile
        // 1, and after tile 9 comes tile 0 again.
        hoverOnce(++n % 10);
    });
    lines.append(QStringLiteral("tile hover to bubble shown: %1").arg(bench::againstTarget(hover, kTargetMs)));
    rail.uninstall();
    DeckSettings::shared().setGridColumns(3);
    DeckSettings::shared().setGridRows(6);
    return lines;
}

const bench::Registrar registrar("rail", railFigures);

}  // namespace

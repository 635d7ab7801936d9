// The fan of 48 entries: open() to its first painted frame, every frame of the bend out of the
// pile, the idle turns that then make the items' fold pictures, and every frame of the bend back
// into the pile (from the fan at rest, through close()), the first one apart. Each frame is built
// and the whole scene painted offscreen at a device pixel ratio of 2 with the views' hints, then
// at 1, then at 2 again with the folding pictures drawn on four threads and on one.
#include "Bench.h"
#include "SurfaceFakes.h"

#include "deck/DeckScene.h"
#include "deck/PictureBatch.h"
#include "deck/Spring.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "styles/FanController.h"
#include "styles/FanViews.h"
#include "styles/SurfacePanel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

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
    // As the panel's view paints.
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    scene.render(&painter, QRectF(QPointF(), size), QRectF(QPointF(), size));
}

// The resting open fan left to the event loop until its fold pictures are made: how many turns
// did that work, the longest of them, and how many pictures there are then.
QString idlePictures(FanController& fan)
{
    fan.view()->finishTransitions();
    // The turns count the pictures' work alone, not the panel's own repaint of the resting fan.
    fan.panel()->view()->setViewportUpdateMode(QGraphicsView::NoViewportUpdate);
    // What the open left queued runs first; the pictures wait for the items to keep still.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < FanView::pictureQuietMs / 2)
        QCoreApplication::processEvents();
    QElapsedTimer all;
    all.start();
    double longest = 0;
    double busy = 0;
    int turns = 0;
    while (all.elapsed() < 3000) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents();
        const double ms = double(turn.nsecsElapsed()) / 1e6;
        if (ms > 0.2) {
            ++turns;
            busy += ms;
            longest = qMax(longest, ms);
        }
        if (!fan.view()->preparingPictures())
            break;
        QThread::usleep(500);
    }
    int made = 0;
    for (FanItemView* item : fan.view()->items())
        made += item->pictureMade();
    return QStringLiteral("fan fold pictures made at rest: %1 of %2 in %3 turns, %4 ms in all, longest turn %5")
        .arg(made)
        .arg(fan.view()->items().size())
        .arg(turns)
        .arg(busy, 0, 'f', 1)
        .arg(bench::againstTarget(longest, 8));
}

// Mean and worst milliseconds of the frames of one bend: `in` unfolds, else folds back.
QString frames(FanController& fan, bool in, int dpr)
{
    const int helpers = PictureBatch::helperThreads();
    // The items go back as a close sends them, each frame then set by hand.
    if (!in)
        fan.close();
    FanView* view = fan.view();
    DeckScene& scene = *fan.panel()->scene();
    const QSizeF size = fan.model().layout().size;
    QImage image((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // A view paints into a backing store it already holds: the first touch of a new frame's
    // pages (some 3-4 ms at 2x) is the bench's own cost, kept out of the first frame.
    image.fill(Qt::transparent);
    const Spring spring{FanFold::response, FanFold::damping};
    const int n = int(view->items().size());
    const double span = FanFold::response * 2 + FanTimings::itemStagger * (n - 1);
    double total = 0;
    double worst = 0;
    double first = 0;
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
        if (count == 0)
            first = ms;
        total += ms;
        worst = qMax(worst, ms);
        ++count;
    }
    return QStringLiteral("fan bend %1 at %7x, %2 entries, %3 frames, pictures drawn on %8 thread(s): first %4, mean %5 ms, worst %6")
        .arg(in ? "open" : "close")
        .arg(n)
        .arg(count)
        .arg(bench::againstTarget(first, kTargetMs))
        .arg(total / count, 0, 'f', 2)
        .arg(bench::againstTarget(worst, kTargetMs))
        .arg(dpr)
        .arg(helpers + 1);
}

QStringList fanFigures()
{
    QTemporaryDir dir;
    bench::installSurfaceFakes(dir.path());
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
    {
        // The pile has been on screen at rest before anyone opens it: its cards are drawn.
        const QSizeF size = fan.model().layout().size;
        QImage resting((size * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
        resting.setDevicePixelRatio(2);
        paint(*fan.panel()->scene(), size, resting);
    }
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
                 .arg(bench::againstTarget(openMs, kTargetMs));
    lines << frames(fan, true, 2);
    lines << idlePictures(fan);
    lines << frames(fan, false, 2);
    // The same on a screen of one pixel per point, from a fan at rest again.
    fan.view()->finishTransitions();
    fan.pileClick();
    lines << frames(fan, true, 1);
    lines << idlePictures(fan);
    lines << frames(fan, false, 1);
    // At 2x with the pictures drawn on four threads, as on a common desktop, and by the painting
    // thread alone, as on a single core.
    const int helpers = PictureBatch::helperThreads();
    for (int fewer : {3, 0}) {
        PictureBatch::setHelperThreads(fewer);
        fan.view()->finishTransitions();
        fan.pileClick();
        lines << frames(fan, true, 2);
        lines << idlePictures(fan);
        lines << frames(fan, false, 2);
    }
    PictureBatch::setHelperThreads(helpers);
    fan.uninstall();
    return lines;
}

const bench::Registrar registrar("fan", fanFigures);

}  // namespace

// The full-screen browser over three pages of 4 x 3 tiles on a 1440 x 900 screen: the grab of
// the screen, its blur, and show() to the end of the first painted frame (grab and blur
// included), split into the call itself and the first paint; the first show (its window made
// at install) and the later ones; and each frame of the fade-in that follows. The fade starts
// from nothing, so the first paint draws next to nothing: the cost of showing is in show() itself.
#include "Bench.h"
#include "SurfaceFakes.h"

#include "deck/DeckScene.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "styles/FullScreenController.h"
#include "styles/FullScreenViews.h"
#include "styles/SurfacePanel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

constexpr double kTargetMs = 16.7;
// A bare Qt program's p99 frame spacing at 1440 x 900 in the test desktop.
constexpr double kFadeSpacingTargetMs = 27;
const QSize kScreen(1440, 900);

Page cardPage(int p)
{
    Page page;
    for (int i = 0; i < 12; ++i) {
        if (i % 2 == 0)
            page.append(Tile(QStringLiteral("Site %1.%2").arg(p).arg(i), TileIcon::symbol("globe", "#3366FF"), TileAction::openURL("https://example.com")));
        else
            page.append(Tile({}, TileIcon::automatic(), TileAction::launchApp(QStringLiteral("/usr/share/applications/app%1.desktop").arg(i))));
    }
    return page;
}

QStringList fullScreenFigures()
{
    QTemporaryDir dir;
    bench::installSurfaceFakes(dir.path());
    DeckSettings::shared().setGridColumns(4);
    DeckSettings::shared().setGridRows(3);
    TileStore::shared().setPageNames({QStringLiteral("Home"), QStringLiteral("Work"), QStringLiteral("Play")});
    TileStore::shared().setPages({cardPage(0), cardPage(1), cardPage(2)});
    TileStore::shared().setCurrentPage(0);

    QStringList lines;
    const QImage picture = bench::desktopPicture(kScreen);
    // The grab as the application takes it, where the platform has one (the offscreen one gives
    // an empty picture).
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const FullScreenController::Environment app = FullScreenController::defaultEnvironment();
        const auto appGrab = app.grab;
        const FullScreenController::Screen whole = app.screens().value(std::max(0, app.mainScreen()));
        app.prepareGrab(whole);
        const double grab = bench::medianMs(5, [&] { (void)appGrab(whole); });
        lines.append(QStringLiteral("full screen: grab of the %1 x %2 screen (%3): %4 ms")
                         .arg(screen->size().width()).arg(screen->size().height())
                         .arg(QGuiApplication::platformName()).arg(grab, 0, 'f', 2));
        app.releaseGrab();
    }
    const double blur = bench::medianMs(5, [&] { (void)FullScreenVeil::blurredBackdrop(picture); });
    lines.append(QStringLiteral("full screen: blur of a 1440 x 900 grab: %1").arg(bench::againstTarget(blur, kTargetMs)));

    FullScreenController::Environment env = FullScreenController::defaultEnvironment();
    env.pointer = [] { return QPointF(700, 450); };
    // On a real display the real screen and its grab; elsewhere a made-up one of that size.
    const bool realScreen = QGuiApplication::platformName() == QLatin1String("xcb");
    if (!realScreen) {
        env.screens = [] { return QList<FullScreenController::Screen>{{QRectF(QPointF(0, 0), QSizeF(kScreen)), nullptr}}; };
        env.mainScreen = [] { return 0; };
        env.grab = [&picture](const FullScreenController::Screen&) { return picture.copy(); };
    }
    env.activate = {};
    const auto idle = [](int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    // As the application does: the style's surface is installed when the style becomes the
    // active one, and its window is made before the first show.
    FullScreenController fs(env);
    fs.install();
    idle(FullScreenController::prepareMs + 200);
    struct FirstPaint : QObject {
        QElapsedTimer timer;
        double ms = -1;
        double paintMs = -1;
        bool inside = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() != QEvent::Paint || inside || ms >= 0)
                return false;
            inside = true;
            QElapsedTimer paint;
            paint.start();
            QCoreApplication::sendEvent(watched, event);
            inside = false;
            paintMs = paint.nsecsElapsed() / 1e6;
            ms = timer.nsecsElapsed() / 1e6;
            return true;
        }
    };
    double showCallMs = 0;
    double paintMs = 0;
    const auto firstFrame = [&] {
        FirstPaint first;
        first.timer.start();
        fs.show();
        showCallMs = first.timer.nsecsElapsed() / 1e6;
        fs.panel()->view()->viewport()->installEventFilter(&first);
        QElapsedTimer limit;
        limit.start();
        while (first.ms < 0 && limit.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        fs.panel()->view()->viewport()->removeEventFilter(&first);
        paintMs = first.paintMs;
        fs.hide();
        // Ordered out, so that the next show grabs and blurs afresh.
        QElapsedTimer out;
        out.start();
        while (fs.panel()->isVisible() && out.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The window manager has taken the window off before the user opens it again.
        while (out.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return first.ms;
    };
    const double cold = firstFrame();
    const QString coldParts = QStringLiteral("show() itself %1 ms, first paint %2 ms").arg(showCallMs, 0, 'f', 2).arg(paintMs, 0, 'f', 2);
    QList<double> runs;
    for (int i = 0; i < 5; ++i)
        runs.append(firstFrame());
    std::sort(runs.begin(), runs.end());
    const double warm = runs[2];
    const QString warmParts = QStringLiteral("show() itself %1 ms, first paint %2 ms").arg(showCallMs, 0, 'f', 2).arg(paintMs, 0, 'f', 2);
    lines.append(QStringLiteral("full screen, 3 pages of 12: show() to first frame (%3 grab and blur included), first show: %1; %2")
                     .arg(bench::againstTarget(cold, kTargetMs), coldParts, realScreen ? "real" : "made-up"));
    lines.append(QStringLiteral("full screen, 3 pages of 12: show() to first frame (%3 grab and blur included), later shows: %1; %2 (last run)")
                     .arg(bench::againstTarget(warm, kTargetMs), warmParts, realScreen ? "real" : "made-up"));

    // What any window of the toolkit takes here for the same: a plain translucent one as large
    // as the screen, shown full screen and hidden again. The window manager's part of a show
    // is in it, so the browser's figures are read against this one.
    if (realScreen) {
        struct Plain : QWidget {
            QElapsedTimer timer;
            double ms = -1;
            void paintEvent(QPaintEvent*) override
            {
                QPainter(this).fillRect(rect(), QColor(24, 24, 28, 200));
                if (ms < 0)
                    ms = timer.nsecsElapsed() / 1e6;
            }
        } plain;
        plain.setWindowFlags(Qt::FramelessWindowHint);
        plain.setAttribute(Qt::WA_TranslucentBackground);
        plain.setGeometry(QGuiApplication::primaryScreen()->geometry());
        plain.winId();
        QList<double> plainRuns;
        for (int i = 0; i < 6; ++i) {
            plain.ms = -1;
            plain.timer.start();
            plain.showFullScreen();
            QElapsedTimer limit;
            limit.start();
            while (plain.ms < 0 && limit.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            plainRuns.append(plain.ms);
            plain.hide();
            idle(300);
        }
        const double first = plainRuns.takeFirst();
        std::sort(plainRuns.begin(), plainRuns.end());
        lines.append(QStringLiteral("full screen: a plain window of the toolkit on this desktop, show() to first frame: first %1 ms, later %2 ms (for comparison)")
                         .arg(first, 0, 'f', 2)
                         .arg(plainRuns[plainRuns.size() / 2], 0, 'f', 2));
    }

    // The fade-in's steps as they come, over several shows: a step held up by the main thread
    // (a repaint of the whole screen, a wait for the blur) is a late frame on screen.
    {
        std::vector<double> spacing;
        for (int run = 0; run < 8; ++run) {
            fs.show();
            QElapsedTimer clock;
            clock.start();
            double last = -1;
            double seen = fs.view()->contentOpacity();
            while (fs.view()->contentOpacity() < 1.0 && clock.elapsed() < 2000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                const double now = fs.view()->contentOpacity();
                if (now != seen) {
                    const double at = clock.nsecsElapsed() / 1e6;
                    if (last >= 0)
                        spacing.push_back(at - last);
                    last = at;
                    seen = now;
                }
            }
            fs.hide();
            QElapsedTimer out;
            out.start();
            while (fs.panel()->isVisible() && out.elapsed() < 2000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        if (spacing.size() > 1) {
            std::sort(spacing.begin(), spacing.end());
            const double p99 = spacing[std::min(spacing.size() - 1, size_t(0.99 * double(spacing.size())))];
            lines.append(QStringLiteral("full screen fade-in, %1 x %2 (%3), %4 steps: spacing median %5 ms, p99 %6")
                             .arg(kScreen.width())
                             .arg(kScreen.height())
                             .arg(realScreen ? "real" : "made-up")
                             .arg(spacing.size())
                             .arg(spacing[spacing.size() / 2], 0, 'f', 1)
                             .arg(bench::againstTarget(p99, kFadeSpacingTargetMs)));
        }
    }
    fs.uninstall();

    // The fade-in's frames: the blur was made before the first one; each frame only copies it.
    {
        FullScreenModel model;
        model.setPages(TileStore::shared().pages());
        model.setNames({QStringLiteral("Home"), QStringLiteral("Work"), QStringLiteral("Play")});
        model.setColumns(4);
        model.setRows(3);
        DeckScene scene;
        auto* view = new FullScreenView(&model);
        scene.addItem(view);
        view->setSize(QSizeF(kScreen));
        view->setBackdrop(picture);
        scene.setSceneRect(view->boundingRect());
        QGraphicsView host(&scene);
        host.setFrameShape(QFrame::NoFrame);
        host.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        host.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        host.resize(kScreen);
        host.show();
        QCoreApplication::processEvents();
        model.setShown(true);
        double mean = 0;
        double worst = 0;
        int n = 0;
        QElapsedTimer limit;
        limit.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            QElapsedTimer timer;
            timer.start();
            host.viewport()->repaint();
            const double ms = timer.nsecsElapsed() / 1e6;
            if (n > 0) {  // the first one scales the blur up to the screen once
                mean += ms;
                worst = std::max(worst, ms);
            }
            ++n;
            QThread::msleep(4);
        } while ((view->contentOpacity() < 1.0 || n < 4) && limit.elapsed() < 3000);
        mean /= std::max(n - 1, 1);
        lines.append(QStringLiteral("full screen fade-in frame, 1440 x 900: mean %1 ms, worst %2")
                         .arg(mean, 0, 'f', 2).arg(bench::againstTarget(worst, kTargetMs)));
    }
    DeckSettings::shared().setGridColumns(3);
    DeckSettings::shared().setGridRows(3);
    return lines;
}

const bench::Registrar registrar("fullscreenshow", fullScreenFigures);

}  // namespace

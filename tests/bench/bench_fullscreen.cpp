// The full-screen browser over 100 pages of 12 tiles (1,200, folders among them) at 1920 × 1080:
// building the view with its backdrop to the first painted frame; a query typed a character at a
// time (each keystroke's search and result-grid update, then its frame); frames of a strip
// scroll and of a folder coming in. Painted offscreen in a view of the screen's size.
#include "Bench.h"
#include "SurfaceFakes.h"

#include "deck/DeckScene.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "styles/FullScreenModel.h"
#include "styles/FullScreenViews.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

namespace {

constexpr double kFrameMs = 16.7;
constexpr double kKeystrokeMs = 2;
constexpr int kPages = 100;
constexpr int kColumns = 4;
constexpr int kRows = 3;
const QSize kScreen(1920, 1080);

const QStringList kWords{"Calendar", "Terminal", "Photos", "Music", "Editor", "Browser",
                         "Files", "Settings", "Weather", "Maps", "Camera", "Café"};

Pages deck()
{
    Pages pages;
    for (int p = 0; p < kPages; ++p) {
        Page page;
        for (int i = 0; i < kColumns * kRows; ++i) {
            const QString label = QStringLiteral("%1 %2").arg(kWords[(p + i) % kWords.size()]).arg(p);
            if (i == 5) {
                QList<Tile> children;
                for (int j = 0; j < 4; ++j)
                    children.append(Tile(QStringLiteral("%1 %2").arg(kWords[(p + j + 3) % kWords.size()], "inner"),
                                         TileIcon::automatic(), TileAction::openURL("https://example.com")));
                page.append(Tile(QStringLiteral("Folder %1").arg(p), TileIcon::automatic(), TileAction::folder(children)));
            } else if (i % 3 == 0) {
                page.append(Tile(label, TileIcon::symbol("globe", "#3366FF"), TileAction::openURL("https://example.com")));
            } else {
                page.append(Tile(label, TileIcon::automatic(),
                                 TileAction::launchApp(QStringLiteral("/usr/share/applications/app%1.desktop").arg(i))));
            }
        }
        pages.append(page);
    }
    return pages;
}

double paintOnce(QGraphicsView& host)
{
    host.viewport()->update();
    QElapsedTimer timer;
    timer.start();
    host.viewport()->repaint();
    return timer.nsecsElapsed() / 1e6;
}

struct Figures {
    double mean = 0;
    double worst = 0;
    int count = 0;
    void add(double ms)
    {
        mean += ms;
        worst = std::max(worst, ms);
        ++count;
    }
    QString line(const QString& what, double target) const
    {
        return QStringLiteral("%1, %2: mean %3 ms, worst %4")
            .arg(what)
            .arg(count)
            .arg(mean / std::max(count, 1), 0, 'f', 3)
            .arg(bench::againstTarget(worst, target));
    }
};

QStringList fullScreenFigures()
{
    QTemporaryDir dir;
    bench::installSurfaceFakes(dir.path());
    DeckSettings::shared().setGridColumns(kColumns);
    DeckSettings::shared().setGridRows(kRows);
    const Pages pages = deck();
    TileStore::shared().setPages(pages);
    TileStore::shared().setCurrentPage(0);
    // The store writes the new deck now rather than inside one of the moments measured below.
    TileStore::shared().flushPendingSave();
    const QImage grab = bench::desktopPicture(kScreen);

    QStringList lines;
    FullScreenModel model;
    model.setColumns(kColumns);
    model.setRows(kRows);
    model.setPages(pages);
    model.setCurrentPage(40);
    DeckScene scene(ViewContext{nullptr, FolderHost::fullScreen, false});
    DeckSceneView host(&scene);
    host.resize(kScreen);
    host.show();
    QCoreApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    auto* view = new FullScreenView(&model);
    scene.addItem(view);
    view->setSize(kScreen);
    const double built = timer.nsecsElapsed() / 1e6;
    view->setBackdrop(grab);
    const double blurred = timer.nsecsElapsed() / 1e6 - built;
    model.setFocusTick(1);
    model.setShown(true);
    view->finishTransitions();
    paintOnce(host);
    const double first = timer.nsecsElapsed() / 1e6;
    lines << QStringLiteral("full screen, %1 pages of %2: view built %3 ms, backdrop blurred %4 ms, first frame %5")
                 .arg(kPages)
                 .arg(kColumns * kRows)
                 .arg(built, 0, 'f', 2)
                 .arg(blurred, 0, 'f', 2)
                 .arg(bench::againstTarget(first, kFrameMs));
    // The first idle moment after showing readies a screenful of result cells.
    timer.restart();
    QCoreApplication::processEvents();
    lines << QStringLiteral("first idle moment after showing (result cells readied): %1")
                 .arg(bench::againstTarget(timer.nsecsElapsed() / 1e6, kFrameMs));

    Figures still;
    for (int i = 0; i < 20; ++i)
        still.add(paintOnce(host));
    lines << still.line(QStringLiteral("unchanged frames of the strip"), kFrameMs);

    // Strip scroll: 24 points a frame across several cards, as a flick glides.
    Figures scroll;
    FullScreenStrip* strip = view->strip();
    for (int i = 0; i < 120; ++i) {
        QElapsedTimer frame;
        frame.start();
        strip->setOffset(strip->offset() + 24);
        paintOnce(host);
        scroll.add(frame.nsecsElapsed() / 1e6);
    }
    lines << scroll.line(QStringLiteral("strip scroll frames"), kFrameMs);

    // A folder coming in: every frame of its fade until it ends.
    Figures folder;
    model.setOpenFolder(TileAddress{40, 5, std::nullopt});
    QElapsedTimer limit;
    limit.start();
    while (view->folderPanel() && view->folderPanel()->opacity() < 1 && limit.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        folder.add(paintOnce(host));
        QThread::msleep(4);
    }
    lines << folder.line(QStringLiteral("folder fade-in frames"), kFrameMs);
    model.setOpenFolder(std::nullopt);
    view->finishTransitions();

    // Typing: each keystroke is the search and the grid's update; its frame follows.
    for (const QString& typed : {QStringLiteral("settings 42"), QStringLiteral("cafe inner"), QStringLiteral("zq")}) {
        Figures keys;
        Figures frames;
        int results = 0;
        for (int n = 1; n <= typed.size(); ++n) {
            QElapsedTimer key;
            key.start();
            model.setQuery(typed.left(n));
            keys.add(key.nsecsElapsed() / 1e6);
            results = std::max(results, int(model.results().size()));
            frames.add(paintOnce(host));
        }
        lines << keys.line(QStringLiteral("keystrokes of \u201C%1\u201D (up to %2 results)").arg(typed).arg(results), kKeystrokeMs);
        lines << frames.line(QStringLiteral("  their frames"), kFrameMs);
        model.setQuery(QString());
    }
    return lines;
}

const bench::Registrar registrar("fullscreen", fullScreenFigures);

}  // namespace

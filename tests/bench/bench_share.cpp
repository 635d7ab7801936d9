// The share picture of a 1920 x 1080 point view with no margin (a full-screen shot), at twice its
// size: the backdrop read from a 3840 x 2160 desktop picture, cut, scaled and blurred (a worker's
// part), the view's scene drawn over it (the main thread's part), and the PNG encoded and written
// (a worker's part again). Median of five.
#include "Bench.h"
#include "SurfaceFakes.h"

#include "deck/DeckScene.h"
#include "deck/DeckView.h"
#include "deck/Materials.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "styles/ShareImage.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>

namespace {

constexpr int kRuns = 5;

Page fullPage(int count)
{
    Page page;
    for (int i = 0; i < count; ++i)
        page.append(Tile(QStringLiteral("Site %1").arg(i), TileIcon::symbol("globe", "#3366FF"),
                         TileAction::openURL("https://example.com")));
    return page;
}

QStringList shareFigures()
{
    QTemporaryDir dir;
    bench::installSurfaceFakes(dir.path());
    DeckSettings::shared().setGridColumns(8);
    DeckSettings::shared().setGridRows(6);
    TileStore::shared().setPages({fullPage(48)});
    TileStore::shared().setCurrentPage(0);

    const QString picture = dir.filePath(QStringLiteral("desktop.jpg"));
    bench::desktopPicture(QSize(3840, 2160)).save(picture, "jpeg", 90);

    ShareShot shot;
    shot.makeView = [] { return static_cast<QGraphicsItem*>(new DeckView); };
    shot.size = QSizeF(1920, 1080);
    shot.frame = QRectF(QPointF(0, 0), shot.size);
    shot.screen = QGuiApplication::primaryScreen();
    shot.margin = 0;
    ShareImage::Backdrop backdrop = ShareImage::backdropFor(shot);
    // The desktop picture's screen, whatever the offscreen one measures.
    backdrop.screenFrame = QRectF(0, 0, 1920, 1080);

    const auto scene = ShareImage::buildScene(shot);
    std::optional<QImage> blurred;
    const double wallpaperMs = bench::medianMs(kRuns, [&] { blurred = ShareImage::wallpaper(backdrop, picture); });
    // The blur on its own, of a canvas of the same size (a copy of 33 MB included).
    const QImage sharp = bench::desktopPicture(QSize(3840, 2160)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double blurMs = bench::medianMs(kRuns, [&] {
        QImage canvas = sharp.copy();
        Materials::blurImage(canvas, ShareImage::blurPerScale * backdrop.scale);
    });
    std::optional<QImage> composed;
    // A first drawing fills the tile caches, as the settle delay does.
    ShareImage::compose(shot, *scene, blurred);
    const double composeMs = bench::medianMs(kRuns, [&] { composed = ShareImage::compose(shot, *scene, blurred); });
    const double saveMs = bench::medianMs(kRuns, [&] {
        const std::optional<QString> path = ShareImage::save(*composed, dir.path());
        if (path)
            QFile::remove(*path);
    });
    const QSize pixels = composed ? composed->size() : QSize();

    QStringList lines;
    lines.append(QStringLiteral("share picture, 1920 x 1080 points at %1 x %2 pixels%3:")
                     .arg(pixels.width()).arg(pixels.height()).arg(blurred ? QString() : QStringLiteral(" (NO BACKDROP)")));
    lines.append(QStringLiteral("  backdrop: read 3840 x 2160 JPEG, cut, scale, blur %1 px (worker): %2 ms")
                     .arg(ShareImage::blurPerScale * backdrop.scale).arg(wallpaperMs, 0, 'f', 1));
    lines.append(QStringLiteral("    of which the blur: %1 ms").arg(blurMs, 0, 'f', 1));
    lines.append(QStringLiteral("  compose: scene render at 2x over the backdrop (main thread): %1 ms").arg(composeMs, 0, 'f', 1));
    lines.append(QStringLiteral("  PNG encode and write (worker): %1 ms").arg(saveMs, 0, 'f', 1));
    lines.append(QStringLiteral("  picture memory: %1 MB").arg(pixels.width() * qint64(pixels.height()) * 4 / 1e6, 0, 'f', 1));
    DeckSettings::shared().setGridColumns(3);
    DeckSettings::shared().setGridRows(3);
    return lines;
}

const bench::Registrar registrar("share", shareFigures);

}  // namespace

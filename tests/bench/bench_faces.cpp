// Painting the tile faces: one page of twelve tiles with every kind of face, cold (every cache
// empty) and from the caches; the worst single face repainted on hover; importing a photo.
#include "Bench.h"
#include "../tools/FaceSample.h"

#include "deck/DeckScene.h"
#include "deck/FaceCache.h"
#include "deck/IconResolver.h"
#include "deck/TileFaces.h"
#include "platform/Services.h"
#include "platform/fake/FakeDataFolder.h"
#include "platform/fake/FakeMotion.h"
#include "platform/fake/FakeUserDefaults.h"

#include <QImageWriter>
#include <QTemporaryDir>

namespace {

// Lays sample tiles out in an offscreen scene and times painting it at pixel ratios 1 and 2, first
// with the caches cleared in each run and then with them filled. After that it paints the tiles
// one at a time through FaceCache with a changing boost and keeps the slowest, and finally times
// the import of a large generated photo. The fake services have to be in place before the views
// are made and must outlast them, which sets the order of the steps at both ends.
constexpr double kFrameMs = 16.7;

QStringList faceFigures()
{
    QTemporaryDir scratch;
    platform::installService<platform::DataFolder>(std::make_unique<platform::FakeDataFolder>(scratch.path() + "/data"));
    platform::installService<platform::UserDefaults>(std::make_unique<platform::FakeUserDefaults>());
    platform::installService<platform::Motion>(std::make_unique<platform::FakeMotion>(false));
    auto theme = std::make_unique<platform::FakeIconTheme>();
    // The sample gets the theme by raw pointer while it is still owned here; only afterwards does
    // it move into the service registry.
    const QList<Tile> tiles = faceSample::page(scratch.path(), theme.get());
    platform::installService<platform::IconTheme>(std::move(theme));

    DeckScene scene;
    QList<TileIconView*> views;
    for (int i = 0; i < tiles.size(); ++i) {
        auto* view = new TileIconView(tiles[i], 92.0, 0.35, 0, true);
        // Four columns of 92-point tiles with 10-point gaps. The last column starts at 316 and
        // ends at 408, and the third row ends at 306, so with the outer margin the scene is 418 x
        // 316.
        view->setPos(10 + (i % 4) * 102, 10 + (i / 4) * 102);
        scene.addItem(view);
        views.append(view);
    }
    scene.setSceneRect(0, 0, 418, 316);
    QStringList lines;
    for (const qreal dpr : {1.0, 2.0}) {
        QImage target(QSize(418, 316) * dpr, QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(dpr);
        auto paintPage = [&] {
            target.fill(Qt::transparent);
            QPainter p(&target);
            p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            scene.render(&p, scene.sceneRect(), scene.sceneRect());
        };
        const double cold = bench::medianMs(15, [&] {
            // Clearing happens inside the timed run because each paint fills the caches again;
            // cleared once outside, only the first run would be cold.
            FaceCache::shared().clear();
            IconResolver::clearCaches();
            paintPage();
        });
        // An untimed pass, so that the cached figure starts with the caches filled at this pixel
        // ratio.
        paintPage();
        const double warm = bench::medianMs(50, paintPage);
        lines << QStringLiteral("page of 12 faces @%1x, cold caches: %2").arg(dpr).arg(bench::againstTarget(cold, kFrameMs))
              << QStringLiteral("page of 12 faces @%1x, cached: %2").arg(dpr).arg(bench::againstTarget(warm, kFrameMs));
    }

    // Hover changes the boost: the face is painted anew at its grown size (a cache miss each
    // frame of the spring). The slowest kind is the one that counts.
    QImage cell(QSize(120, 120) * 2, QImage::Format_ARGB32_Premultiplied);
    // 240 x 240 pixels standing for 120 x 120 points. The tile is drawn from 14 to 106, which
    // leaves 14 points free on each side for a grown face.
    cell.setDevicePixelRatio(2);
    double worst = 0;
    QString worstName;
    for (const Tile& tile : tiles) {
        double boost = 0;
        const double ms = bench::medianMs(30, [&] {
            boost += 0.37;  // a new in-between size every frame
            cell.fill(Qt::transparent);
            QPainter p(&cell);
            p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            FaceCache::shared().picture(QStringLiteral("bench|%1").arg(boost), QSizeF(120, 120), 2, [&](QPainter* q) {
                TileIconView::paintTile(q, QRectF(14, 14, 92, 92), tile, 92, 0.35, boost, true, false);
            });
        });
        if (ms > worst) {
            worst = ms;
            worstName = tile.label;
        }
    }
    // Passing both strings to one arg() call fills the two places in a single pass, so a label
    // that itself contains something like "%2" is left as it is.
    lines << QStringLiteral("worst face repainted at a new hover size @2x (%1): %2").arg(worstName, bench::againstTarget(worst, kFrameMs));

    const QString photo = scratch.path() + "/photo.jpg";
    {
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 4000, 3000);
        g.setColorAt(0, QColor(30, 60, 90));
        g.setColorAt(1, QColor(220, 180, 120));
        p.fillRect(image.rect(), g);
        p.setBrush(QColor(250, 250, 250));
        p.drawEllipse(QRect(1200, 800, 1600, 1400));
        // Painting is ended before the image is written out. The enclosing block then frees its
        // 48,000,000 bytes of pixels before the import is timed.
        p.end();
        QImageWriter(photo).write(image);
    }
    const double import = bench::medianMs(5, [&] { IconResolver::importCustomImage(photo); });
    lines << QStringLiteral("import a 4000 x 3000 photo: %1 ms").arg(import, 0, 'f', 1);

    // Deleting an item also takes it out of its scene. The scene itself is destroyed only on
    // return, after the services have been reset, so the views are removed here while the services
    // still exist.
    for (auto* view : views)
        delete view;
    platform::resetService<platform::IconTheme>();
    platform::resetService<platform::Motion>();
    platform::resetService<platform::UserDefaults>();
    platform::resetService<platform::DataFolder>();
    return lines;
}

const bench::Registrar registrar("faces", faceFigures);

}  // namespace

// One band strip repaint with every module on it (a page wide enough for all 24 modules' units),
// at a device pixel ratio of 2, cold (every cell drawn) and after a clock tick (only what
// changed); and the compact band of the fan. Each frame counts against 16.7 ms.
#include "Bench.h"

#include "band/AccessoryBandView.h"
#include "band/BandCells.h"
#include "band/BandLayout.h"
#include "band/CompactBand.h"
#include "deck/DeckScene.h"
#include "model/DeckSettings.h"
#include "platform/Services.h"
#include "platform/fake/FakeUserDefaults.h"
#include "styles/StyleCoordinator.h"

#include <QImage>
#include <QPainter>

namespace {

constexpr double kTargetMs = 16.7;

QStringList bandFigures()
{
    platform::installService<platform::UserDefaults>(std::make_unique<platform::FakeUserDefaults>());
    DeckSettings::shared().setBandModules(BandModules::allCases());
    DeckSettings::shared().setShowBand(true);
    // 24 modules need 43 units: a strip of 43 units.
    const int units = BandLayout::usedUnits(BandModules::allCases());
    const double width = units * 60 - 6 - 28;

    AccessoryBandView::Engines none;
    none.startClock = [] {};
    none.refreshMicMute = [] {};
    none.sync = [](const QList<BandModule>&) {};
    none.stopAll = [] {};
    StyleCoordinator styles;
    DeckScene scene;
    auto* strip = new AccessoryBandView(width, none, &styles);
    scene.addItem(strip);

    QImage image(QSize(int(width) * 2, 44 * 2), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    const auto frame = [&] {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, width, 44), strip->sceneBoundingRect());
    };
    // Cold: every content's cache is dropped, as when the strip is first shown.
    const double cold = bench::medianMs(30, [&] {
        for (QGraphicsItem* item : strip->childItems())
            for (QGraphicsItem* content : item->childItems())
                content->update();
        frame();
    });
    const double warm = bench::medianMs(60, frame);

    // The slowest single cell, drawn afresh.
    double worst = 0;
    QString worstName;
    for (BandModule module : BandModules::allCases()) {
        BandModuleView* cell = nullptr;
        for (QGraphicsItem* item : strip->childItems()) {
            if (auto* c = dynamic_cast<BandModuleView*>(item); c && c->module() == module)
                cell = c;
        }
        if (!cell)
            continue;
        const QRectF r = cell->sceneBoundingRect();
        QImage one((r.size() * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
        one.setDevicePixelRatio(2);
        const double ms = bench::medianMs(30, [&] {
            for (QGraphicsItem* content : cell->childItems())
                content->update();
            one.fill(Qt::transparent);
            QPainter painter(&one);
            scene.render(&painter, QRectF(QPointF(), r.size()), r);
        });
        if (ms > worst) {
            worst = ms;
            worstName = BandModules::rawValue(module);
        }
    }

    CompactBand::Params fan;
    fan.buttonSide = 30;
    fan.floating = true;
    auto* band = new CompactBand(fan);
    scene.addItem(band);
    band->setPos(0, 100);
    const QSizeF size = band->contentSize();
    QImage small(QSize(int(size.width()) * 2, int(size.height()) * 2), QImage::Format_ARGB32_Premultiplied);
    small.setDevicePixelRatio(2);
    const double compact = bench::medianMs(60, [&] {
        small.fill(Qt::transparent);
        QPainter painter(&small);
        scene.render(&painter, QRectF(QPointF(), size), band->sceneBoundingRect());
    });
    return {QStringLiteral("band strip, all 24 modules (%1 units), every cell redrawn: %2")
                .arg(units)
                .arg(bench::againstTarget(cold, kTargetMs)),
            QStringLiteral("band strip, all 24 modules, cached contents: %1").arg(bench::againstTarget(warm, kTargetMs)),
            QStringLiteral("compact band of the fan: %1").arg(bench::againstTarget(compact, kTargetMs)),
            QStringLiteral("slowest single cell (%1), drawn afresh: %2").arg(worstName).arg(bench::againstTarget(worst, kTargetMs))};
}

const bench::Registrar registrar("band", bandFigures);

}  // namespace

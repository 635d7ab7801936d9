// The list style: a 12-row list built and painted (the very first time, then steadily), one
// hover frame, and a 48-slot page with a 48-tile folder open, painted at a device pixel ratio
// of 2 as the screen would.
#include "Bench.h"

#include "deck/DeckScene.h"
#include "deck/FolderState.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeDataFolder.h"
#include "platform/fake/FakeMotion.h"
#include "platform/fake/FakeUserDefaults.h"
#include "styles/ListRows.h"
#include "styles/ListStyleView.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

constexpr double kTargetMs = 16.7;

// The remainder of i by 3 picks the icon and the action, so 12 tiles hold four of each kind: 0, 3,
// 6 and 9 are symbols with a URL, 1, 4, 7 and 10 are builder icons with a snippet, and the rest
// are automatic icons with a script.
Tile named(const QString& label, int i)
{
    switch (i % 3) {
    case 0:
        return Tile(label, TileIcon::symbol("globe", "#3366FF"), TileAction::openURL("https://example.com/" + label));
    case 1:
        return Tile(label, TileIcon::builder("#FF8800", "star"), TileAction::snippet(label));
    default:
        return Tile(label, TileIcon::automatic(), TileAction::runScript("true", false));
    }
}

QList<Tile> tiles(int count, const QString& prefix)
{
    QList<Tile> out;
    for (int i = 0; i < count; ++i)
        out.append(named(prefix + QString::number(i + 1), i));
    return out;
}

// Builds the list and paints it once.
double buildAndPaint(double width, int slotCount, QImage& frame)
{
    QElapsedTimer timer;
    timer.start();
    DeckScene scene;
    auto* list = new ListStyleView(width, slotCount);
    scene.addItem(list);
    // The same image serves run after run, so the last run's pixels are cleared before the list is
    // painted.
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    scene.render(&painter, list->boundingRect(), list->boundingRect());
    // Ending the painter here keeps whatever it still has to finish inside the measured time.
    painter.end();
    // Computed before the scene is destroyed, so the teardown of the scene and of the list it owns
    // is not in this figure. Only the cold run uses the value; the lambdas given to medianMs drop
    // it.
    return double(timer.nsecsElapsed()) / 1e6;
}

QStringList listFigures()
{
    QTemporaryDir dir;
    // The fakes go in before the shared settings and store are first used below. The folder behind
    // the data fake lasts until this function returns.
    platform::installService<platform::DataFolder>(std::make_unique<platform::FakeDataFolder>(dir.path()));
    platform::installService<platform::UserDefaults>(std::make_unique<platform::FakeUserDefaults>());
    platform::installService<platform::Motion>(std::make_unique<platform::FakeMotion>(false));
    DeckSettings& settings = DeckSettings::shared();
    settings.setGridColumns(4);
    settings.setGridRows(3);
    TileStore& store = TileStore::shared();
    store.setPageNames({std::nullopt, std::nullopt});
    store.setPages({tiles(12, "Row "), tiles(3, "Other ")});
    store.setCurrentPage(0);
    FolderState::shared().close();
    QStringList lines;

    const double width = 268;
    const QSizeF size(width, ListStyleView::height(2, 12));
    // 268 points at a ratio of 2 make 536 pixels across. With the ratio set on the image, the
    // painter keeps working in points.
    QImage frame((size * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    // Has to stay ahead of the repeated runs: only one build can be the first of the process, so
    // this is a single reading and not a median.
    const double cold = buildAndPaint(width, 12, frame);
    lines.append(QStringLiteral("list of 12 rows, first build and frame of the process (fonts, icon font and faces loaded) %1").arg(bench::againstTarget(cold, kTargetMs)));
    const double warm = bench::medianMs(15, [&] { buildAndPaint(width, 12, frame); });
    lines.append(QStringLiteral("list of 12 rows, build and frame %1").arg(bench::againstTarget(warm, kTargetMs)));

    {
        DeckScene scene;
        auto* list = new ListStyleView(width, 12);
        scene.addItem(list);
        const QRectF area = list->boundingRect();
        auto paint = [&] {
            frame.fill(Qt::transparent);
            QPainter painter(&frame);
            scene.render(&painter, area, area);
        };
        // One paint outside the measurement, so the hover runs start from a list that has already
        // been drawn.
        paint();
        int k = 0;
        const double hover = bench::medianMs(31, [&] {
            auto* row = qobject_cast<ListRow*>(list->rowFor(list->shownLines()[k % 12].entry.id()));
            // Adding 11 steps back one row without going negative: k = 0 gives index 11 and k = 1
            // gives index 0, so a run clears the row that the run before it lit.
            auto* previous = qobject_cast<ListRow*>(list->rowFor(list->shownLines()[(k + 11) % 12].entry.id()));
            previous->setHovering(false);
            row->setHovering(true);
            ++k;
            paint();
        });
        lines.append(QStringLiteral("list of 12 rows, hover frame %1").arg(bench::againstTarget(hover, kTargetMs)));
    }

    // 48 slotCount (8 × 6) and a 48-tile folder open in the first one.
    settings.setGridColumns(8);
    settings.setGridRows(6);
    QList<Tile> page = tiles(48, "Tile ");
    // The folder takes the place of the first tile, so the page keeps its 48 entries and still
    // fills the 8 × 6 grid.
    page[0] = Tile("Folder", TileIcon::automatic(), TileAction::folder(tiles(48, "Child ")));
    store.setPages({page});
    FolderState::shared().open({0, 0, std::nullopt}, FolderHost::deck);
    QImage big((QSizeF(width, ListStyleView::height(1, 48)) * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    big.setDevicePixelRatio(2);
    const double open = bench::medianMs(9, [&] { buildAndPaint(width, 48, big); });
    lines.append(QStringLiteral("48-slot page with a 48-tile folder open, build and frame %1")
                     .arg(bench::againstTarget(open, kTargetMs)));
    // Folder state and settings are shared by the whole process, so the folder is closed and the
    // grid set to 3 × 3 before another benchmark runs.
    FolderState::shared().close();
    settings.setGridColumns(3);
    settings.setGridRows(3);
    return lines;
}

const bench::Registrar registrar("list", listFigures);

}  // namespace

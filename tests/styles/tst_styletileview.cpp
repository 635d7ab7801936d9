// The surfaces' tile cell: rendered probes at rest, pressed, pressed under Reduce Motion and
// under a file drag; drops only on the current page; clicks in the scene's folder host.
#include "support/DeckFixtures.h"
#include "app/HookWiring.h"
#include "deck/DeckScene.h"
#include "deck/DockBadges.h"
#include "deck/EditModeState.h"
#include "deck/FolderState.h"
#include "deck/TileMouseLayer.h"
#include "editor/EditorWindowController.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeLauncherBadges.h"
#include "platform/fake/FakeMotion.h"
#include "platform/fake/FakeSounds.h"
#include "styles/StyleTileView.h"
#include "support/TestEnvironment.h"

#include <QDragEnterEvent>
#include <QGraphicsView>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

// Each test builds a Stage over process-wide state (TileStore, FolderState, EditModeState,
// DeckSettings) that init() puts back before each test function and data row. Results are read in
// three places: pixels from Stage::render(), the cell's own getters, and what reached the store or
// edited_. Presses go straight to the cell's mouse layer, while drags are sent as events to the
// view's viewport. The hooks and fake services from initTestCase() have to be in place before the
// first Stage exists. Where a result may come later, through an animation or the event loop, the
// check polls with a QTRY macro.
Q_DECLARE_METATYPE(StyleTileView::PressLook)

namespace {

// With the cell at (10, 10), 80 leaves a 10-pixel black margin on all four sides of the 100 × 100
// image, so both edges of the cell can be measured.
constexpr double side = 80;

// One cell at (10, 10) in a 100 × 100 scene.
struct Stage {
    // Declared before the view: members are destroyed in reverse order, so the view goes before
    // the scene it shows.
    DeckScene scene;
    QGraphicsView view{&scene};
    // The scene owns the cell once addItem() has run; the pointer is valid for as long as the
    // Stage lives.
    StyleTileView* cell;
    explicit Stage(const TileAddress& address, const ViewContext& context = {})
        : scene(context)
    {
        scene.setSceneRect(0, 0, 100, 100);
        cell = new StyleTileView(address, side);
        cell->setPos(10, 10);
        scene.addItem(cell);
        // Without a frame or scroll bars, and aligned top left, the 100 × 100 viewport matches the
        // scene rectangle one to one. That is why a point from at() serves both as an event
        // position and as a pixel position in render().
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(100, 100);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.show();
    }
    // Paints the scene directly, not through the view, on opaque black. A translucent colour
    // therefore shows as a proportionally darker one, which the opacity checks rely on.
    QImage render()
    {
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, 100, 100), scene.sceneRect());
        return image;
    }
    // Maps cell to scene to viewport: {2, 40} in the resting cell becomes (12, 50).
    QPoint at(const QPointF& cellPoint) const { return view.mapFromScene(cell->mapToScene(cellPoint)); }
};

// The columns where anything but the black background shows on the middle row.
std::pair<int, int> litSpan(const QImage& image)
{
    // Stays {-1, -1} when the whole row is background.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        // Greys up to 8 count as background, so a faint edge pixel does not widen the span.
        if (qGray(image.pixel(x, 50)) > 8) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return {first, last};
}

// Both values must be within 0.002 of the target, so the polling caller waits until the animation
// has practically ended and not merely begun.
bool settled(const StyleTileView* cell, const StyleTileView::PressLook& look)
{
    return std::abs(cell->scale() - look.scale) < 0.002 && std::abs(cell->opacity() - look.opacity) < 0.002;
}

}  // namespace

class TestStyleTileView : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // Addresses the editor was asked to open, in call order; filled by the opener set in
    // initTestCase().
    QList<TileAddress> edited_;
    static TileStore& store() { return TileStore::shared(); }

    // Replaces the installed Motion service for whatever runs next. init() sets it back to false,
    // so a reduced row does not affect the following one.
    void setReduceMotion(bool reduce)
    {
        platform::installService<platform::Motion>(std::make_unique<platform::FakeMotion>(reduce));
    }

private slots:
    void initTestCase()
    {
        // The tiles reach the editor as in the run.
        HookWiring::install();
        env_ = std::make_unique<TestEnvironment>();
        platform::installService<platform::Sounds>(std::make_unique<platform::FakeSounds>());
        platform::installService<platform::LauncherBadges>(std::make_unique<platform::FakeLauncherBadges>());
        DockBadges::shared().start();
        // The opener captures this, so cleanupTestCase() replaces it with an empty one before the
        // test object goes away.
        EditorWindowController::setOpener([this](const TileAddress& address) { edited_.append(address); });
    }
    void init()
    {
        setReduceMotion(false);
        edited_.clear();
        DeckSettings::shared().setGridColumns(3);
        DeckSettings::shared().setGridRows(3);
        // Page 0 holds app A in slot 0, empty slots 1 to 3 and folder F with two children in slot
        // 4; page 1 holds app B in slot 0. The addresses in the tests below depend on this layout.
        store().setPages({page({app("A"), Tile(), Tile(), Tile(), folderOfApps("F", {"x", "y"})}), page({app("B")})});
        store().setCurrentPage(0);
        EditModeState::shared().setIsEditing(false);
        FolderState::shared().close();
    }
    void cleanupTestCase()
    {
        EditorWindowController::setOpener({});
        store().flushPendingSave();
    }

    void pressLook_data()
    {
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<StyleTileView::PressLook>("look");
        QTest::newRow("at rest") << false << false << StyleTileView::PressLook{1, 1};
        QTest::newRow("at rest, reduce motion") << false << true << StyleTileView::PressLook{1, 1};
        QTest::newRow("pressed shrinks") << true << false << StyleTileView::PressLook{0.93, 1};
        QTest::newRow("pressed, reduce motion dims") << true << true << StyleTileView::PressLook{1, 0.8};
    }
    void pressLook()
    {
        QFETCH(bool, pressed);
        QFETCH(bool, reduce);
        QFETCH(StyleTileView::PressLook, look);
        QCOMPARE(StyleTileView::pressLook(pressed, reduce), look);
        // The radius follows the side: half of 92 gives half of 18.
        QCOMPARE(StyleTileView::cornerRadius(92), 18.0);
        QCOMPARE(StyleTileView::cornerRadius(46), 9.0);
    }

    // What the pointer does to the drawn cell, measured on its middle row.
    void renderedPress_data()
    {
        QTest::addColumn<bool>("reduce");
        QTest::newRow("shrinks") << false;
        QTest::newRow("reduce motion: dims in place") << true;
    }
    void renderedPress()
    {
        QFETCH(bool, reduce);
        setReduceMotion(reduce);
        Stage stage({0, 0, std::nullopt});
        const QImage rest = stage.render();
        const auto [restFirst, restLast] = litSpan(rest);
        // The resting span has to lie inside the cell and be wider than 40 pixels, or the shrink
        // measured below would be too small to tell from rounding.
        QVERIFY(restFirst >= 10 && restLast <= 90 && restLast - restFirst > 40);

        // press() is given scene coordinates, hence the mapping from the cell's centre.
        stage.cell->mouseLayer()->press(stage.cell->mapToScene(QPointF(side / 2, side / 2)));
        QVERIFY(stage.cell->pressed());
        const StyleTileView::PressLook look = StyleTileView::pressLook(true, reduce);
        QTRY_VERIFY(settled(stage.cell, look));
        const QImage pressed = stage.render();
        const auto [first, last] = litSpan(pressed);
        if (reduce) {
            QCOMPARE(first, restFirst);
            QCOMPARE(last, restLast);
            // Every lit pixel at 80 % of its strength.
            const QColor before = rest.pixelColor(50, 50), after = pressed.pixelColor(50, 50);
            // Over black, opacity 0.8 scales the brightness directly: 0.5 at rest would become
            // 0.4.
            QVERIFY(std::abs(after.valueF() - 0.8 * before.valueF()) < 0.03);
        } else {
            // 0.93 about the centre: 3.5 % of the width in from each side.
            const double inset = (restLast - restFirst) * 0.035;
            QVERIFY(std::abs(first - restFirst - inset) <= 1.5);
            QVERIFY(std::abs(restLast - last - inset) <= 1.5);
            // The centre is the fixed point of the scaling and the opacity stays 1, so its colour
            // must not change.
            QCOMPARE(pressed.pixelColor(50, 50), rest.pixelColor(50, 50));
        }

        // The pointer leaving ends the press.
        stage.cell->setHovering(true);
        stage.cell->setHovering(false);
        QVERIFY(!stage.cell->pressed());
        // pressed() drops at once, but the drawing needs time to return, so the image is polled
        // until it equals the resting one.
        QTRY_COMPARE(stage.render(), rest);
    }

    void dropTargetedLightsTheCell()
    {
        Stage stage({0, 1, std::nullopt});
        const QImage rest = stage.render();
        // Slot 1 is empty and paints nothing here at rest, so any light in the later image comes
        // from the drop highlight.
        QCOMPARE(rest.pixelColor(stage.at({2, side / 2})), QColor(Qt::black));
        stage.cell->setDropTargeted(true);
        const QImage lit = stage.render();
        // White at 15 % over black, inside the continuous corners only.
        QVERIFY(std::abs(qGray(lit.pixel(stage.at({2, side / 2}))) - 38) <= 2);
        QVERIFY(std::abs(qGray(lit.pixel(stage.at({side - 2, side / 2}))) - 38) <= 2);
        QCOMPARE(lit.pixelColor(stage.at({0.5, 0.5})), QColor(Qt::black));
    }

    void fileDragTakenOnTheCurrentPageOnly_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("taken");
        QTest::newRow("current page") << 0 << true;
        QTest::newRow("another page") << 1 << false;
    }
    void fileDragTakenOnTheCurrentPageOnly()
    {
        QFETCH(int, page);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        const QString path = dir.filePath("notes.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        Stage stage({page, 2, std::nullopt});
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = stage.at({side / 2, side / 2});
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(stage.view.viewport(), &enter);
        // QGraphicsScene picks the item under the pointer while handling the move, so acceptance
        // is checked after this event and not after the enter.
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(stage.view.viewport(), &move);
        QCOMPARE(move.isAccepted(), taken);
        QCOMPARE(stage.cell->dropTargeted(), taken);

        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(stage.view.viewport(), &drop);
        // The highlight must be gone after the drop, whether or not the file was taken.
        QVERIFY(!stage.cell->dropTargeted());
        if (taken) {
            QTRY_VERIFY(store().tile({page, 2, std::nullopt}).action.has_value());
            QCOMPARE(store().tile({page, 2, std::nullopt}).action->kind, TileAction::Kind::openFile);
        } else {
            // An absence cannot be polled for; the wait gives a late write 50 ms to show up before
            // the slot is checked.
            QTest::qWait(50);
            QVERIFY(!store().tile({page, 2, std::nullopt}).action);
        }

        // The cell is a target exactly while its page is the current one.
        store().setCurrentPage(page);
        QVERIFY(stage.cell->acceptDrops());
        // With two pages, 1 - page is the other one.
        store().setCurrentPage(1 - page);
        QVERIFY(!stage.cell->acceptDrops());
    }

    void clickRunsInTheScenesHost_data()
    {
        QTest::addColumn<TileAddress>("address");
        QTest::addColumn<bool>("opensFolder");
        QTest::addColumn<bool>("opensEditor");
        QTest::newRow("folder opens in the surface") << TileAddress{0, 4, std::nullopt} << true << false;
        QTest::newRow("empty slot opens the editor") << TileAddress{0, 1, std::nullopt} << false << true;
        // The folder's children fill indices 0 and 1, so child 5 is an empty slot inside it.
        QTest::newRow("empty child in a folder") << TileAddress{0, 4, 5} << false << true;
    }
    void clickRunsInTheScenesHost()
    {
        QFETCH(TileAddress, address);
        QFETCH(bool, opensFolder);
        QFETCH(bool, opensEditor);
        ViewContext context;
        context.folderHost = FolderHost::orbit;
        Stage stage(address, context);
        const QPointF centre = stage.cell->mapToScene(QPointF(side / 2, side / 2));
        stage.cell->mouseLayer()->press(centre);
        // A release with no movement after the press counts as a click.
        stage.cell->mouseLayer()->release();
        QCOMPARE(FolderState::shared().openAddress().has_value(), opensFolder);
        if (opensFolder)
            QCOMPARE(FolderState::shared().host(), FolderHost::orbit);
        // Comparing the whole list also catches an editor opened twice or for a wrong address.
        QCOMPARE(edited_, opensEditor ? QList<TileAddress>{address} : QList<TileAddress>{});
    }

    void followsTheStore()
    {
        Stage stage({1, 0, std::nullopt});
        QCOMPARE(stage.cell->tile().label, QStringLiteral("B"));
        auto pages = store().pages();
        pages[1][0] = app("C");
        store().setPages(pages);
        QCOMPARE(stage.cell->tile().label, QStringLiteral("C"));
        // Re-addressing a live cell makes it show the other slot's tile, here A on page 0, without
        // a new cell.
        stage.cell->setAddress({0, 0, std::nullopt});
        QCOMPARE(stage.cell->tile().label, QStringLiteral("A"));
    }
};

QTEST_MAIN(TestStyleTileView)
#include "tst_styletileview.moc"

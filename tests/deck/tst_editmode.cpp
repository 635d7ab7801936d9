// Edit mode and the grid's tile drag: the slot under a point, the edge zones and page turning,
// and what a drop does to the deck.
#include "support/DeckFixtures.h"
#include "deck/EditModeState.h"
#include "model/DeckOptions.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeSounds.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// "A B F(a b) _ ...": labels in slot order, "_" for an empty slot, a folder with its children.
QString describe(const Page& tiles)
{
    QStringList parts;
    for (const Tile& tile : tiles) {
        if (tile.isEmpty()) {
            parts.append(QStringLiteral("_"));
        } else if (tile.isFolder()) {
            QStringList children;
            for (const Tile& child : tile.action->tiles)
                children.append(child.label);
            parts.append(tile.label + QLatin1Char('(') + children.join(QLatin1Char(' ')) + QLatin1Char(')'));
        } else {
            parts.append(tile.label);
        }
    }
    return parts.join(QLatin1Char(' '));
}

const QStringList nine{"1", "2", "3", "4", "5", "6", "7", "8", "9"};

// Page 0: A, B, F with two children, a full folder, an empty slot, G with one child.
// Page 1: C. Page 2: empty.
const QString page0 = "A B F(a b) Full(1 2 3 4 5 6 7 8 9) _ G(g) _ _ _";
const QString page1 = "C _ _ _ _ _ _ _ _";

std::optional<int> noSlot() { return std::nullopt; }

}  // namespace

Q_DECLARE_METATYPE(std::optional<int>)

class TestEditMode : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    platform::FakeSounds* sounds_ = nullptr;

    static EditModeState& state() { return EditModeState::shared(); }
    static TileStore& store() { return TileStore::shared(); }

    bool edgeTimerRunning() const
    {
        for (const QTimer* timer : state().findChildren<QTimer*>()) {
            if (timer->isActive())
                return true;
        }
        return false;
    }

    // A point in the middle of a slot of the default 3 x 3 grid.
    static QPointF centreOf(int slot)
    {
        const auto g = EditModeState::currentGeometry();
        const double pitch = g.tileSide + g.tileGap;
        return {g.tilePadding + (slot % g.gridColumns) * pitch + g.tileSide / 2,
                g.tilePadding + (slot / g.gridColumns) * pitch + g.tileSide / 2};
    }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
    }
    void init()
    {
        auto sounds = std::make_unique<platform::FakeSounds>();
        sounds_ = sounds.get();
        platform::installService<platform::Sounds>(std::move(sounds));
        auto& settings = DeckSettings::shared();
        settings.setGridColumns(3);
        settings.setGridRows(3);
        settings.setTileSize(TileSizeOption::regular);
        store().setPageNames({std::nullopt, std::nullopt, std::nullopt});
        store().setPages({page({app("A"), app("B"), folderOfApps("F", {"a", "b"}), folderOfApps("Full", nine), Tile(),
                                folderOfApps("G", {"g"})}),
                          page({app("C")}), page({})});
        store().setCurrentPage(0);
        state().setIsEditing(true);
        state().cancelDrag();
    }
    void cleanupTestCase()
    {
        state().setIsEditing(false);
        store().flushPendingSave();
    }

    void slotIndex_data()
    {
        QTest::addColumn<double>("padding");
        QTest::addColumn<double>("side");
        QTest::addColumn<double>("gap");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<std::optional<int>>("slot");

        // Standard tiles: pitch 114 from 14.
        QTest::newRow("first slot's corner") << 14.0 << 104.0 << 10.0 << 3 << 3 << QPointF(14, 14) << std::optional(0);
        QTest::newRow("padding is no slot") << 14.0 << 104.0 << 10.0 << 3 << 3 << QPointF(13.9, 50) << noSlot();
        QTest::newRow("padding above") << 14.0 << 104.0 << 10.0 << 3 << 3 << QPointF(50, 13.9) << noSlot();
        QTest::newRow("negative x") << 14.0 << 104.0 << 10.0 << 3 << 3 << QPointF(-40, 50) << noSlot();
        QTest::newRow("negative y") << 14.0 << 104.0 << 10.0 << 3 << 3 << QPointF(50, -1) << noSlot();
        QTest::newRow("gap right belongs left") << 14.0 << 104.0 << 10.0 << 3 << 3 << QPointF(127.9, 20) << std::optional(0);
        QTest::newRow("next column starts") << 14.0 << 104.0 << 10.0 << 3 << 3 << QPointF(128, 20) << std::optional(1);
        QTest::newRow("gap below belongs above") << 14.0 << 104.0 << 10.0 << 3 << 3 << QPointF(20, 127.9) << std::optional(0);
        QTest::newRow("second row") << 14.0 << 104.0 << 10.0 << 3 << 3 << QPointF(20, 128) << std::optional(3);
        QTest::newRow("last slot") << 14.0 << 104.0 << 10.0 << 3 << 3 << QPointF(300, 300) << std::optional(8);
        QTest::newRow("gap after last column") << 14.0 << 104.0 << 10.0 << 3 << 3 << QPointF(355.9, 20) << std::optional(2);
        QTest::newRow("right of the grid") << 14.0 << 104.0 << 10.0 << 3 << 3 << QPointF(356, 20) << noSlot();
        QTest::newRow("below the grid") << 14.0 << 104.0 << 10.0 << 3 << 3 << QPointF(20, 356) << noSlot();
        QTest::newRow("far away") << 14.0 << 104.0 << 10.0 << 3 << 3 << QPointF(1e15, 1e15) << noSlot();
        // Large tiles, four columns and two rows.
        QTest::newRow("large: row 1 column 3") << 8.0 << 130.0 << 4.0 << 4 << 2 << QPointF(8 + 3 * 134 + 1, 8 + 134) << std::optional(7);
        QTest::newRow("large: third row") << 8.0 << 130.0 << 4.0 << 4 << 2 << QPointF(20, 8 + 2 * 134) << noSlot();
        QTest::newRow("no columns") << 14.0 << 104.0 << 10.0 << 0 << 3 << QPointF(20, 20) << noSlot();
    }
    void slotIndex()
    {
        QFETCH(double, padding);
        QFETCH(double, side);
        QFETCH(double, gap);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(QPointF, point);
        QFETCH(std::optional<int>, slot);
        QCOMPARE(EditModeState::slotIndex(point, {padding, side, gap, columns, rows}), slot);
    }

    void slotIndexFollowsSettings()
    {
        auto& settings = DeckSettings::shared();
        settings.setGridColumns(4);
        settings.setTileSize(TileSizeOption::large);
        const auto g = EditModeState::currentGeometry();
        QCOMPARE(g.tilePadding, settings.tilePadding());
        QCOMPARE(g.tileSide, settings.tileSide());
        QCOMPARE(g.tileGap, settings.tileGap());
        QCOMPARE(g.gridColumns, 4);
        QCOMPARE(g.gridRows, 3);
        QCOMPARE(EditModeState::slotIndex(QPointF(g.tilePadding + g.tileSide + g.tileGap, g.tilePadding)), std::optional(1));
    }

    void edgeDirection_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("direction");
        QTest::newRow("left of the window") << -3.0 << -1;
        QTest::newRow("inside the left zone") << 15.9 << -1;
        QTest::newRow("left zone's border") << 16.0 << 0;
        QTest::newRow("middle") << 200.0 << 0;
        QTest::newRow("right zone's border") << 384.0 << 0;
        QTest::newRow("inside the right zone") << 384.1 << 1;
    }
    void edgeDirection()
    {
        QFETCH(double, x);
        QFETCH(int, direction);
        QCOMPARE(EditModeState::edgeDirection(x, 400), direction);
    }

    void endDrag_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("index");
        QTest::addColumn<std::optional<int>>("child");
        QTest::addColumn<int>("shownPage");
        QTest::addColumn<std::optional<int>>("target");
        QTest::addColumn<QString>("expected0");
        QTest::addColumn<QString>("expected1");
        QTest::addColumn<int>("beeps");

        const std::optional<int> top;
        QTest::newRow("swap two tiles") << 0 << 0 << top << 0 << std::optional(1)
                                        << "B A F(a b) Full(1 2 3 4 5 6 7 8 9) _ G(g) _ _ _" << page1 << 0;
        QTest::newRow("onto an empty slot") << 0 << 1 << top << 0 << std::optional(8)
                                            << "A _ F(a b) Full(1 2 3 4 5 6 7 8 9) _ G(g) _ _ B" << page1 << 0;
        QTest::newRow("own slot") << 0 << 0 << top << 0 << std::optional(0) << page0 << page1 << 0;
        QTest::newRow("outside the grid") << 0 << 0 << top << 0 << noSlot() << page0 << page1 << 0;
        QTest::newRow("into a folder") << 0 << 0 << top << 0 << std::optional(2)
                                       << "_ B F(a b A) Full(1 2 3 4 5 6 7 8 9) _ G(g) _ _ _" << page1 << 0;
        QTest::newRow("full folder beeps") << 0 << 1 << top << 0 << std::optional(3) << page0 << page1 << 1;
        QTest::newRow("folder on folder swaps") << 0 << 2 << top << 0 << std::optional(5)
                                                << "A B G(g) Full(1 2 3 4 5 6 7 8 9) _ F(a b) _ _ _" << page1 << 0;
        QTest::newRow("empty slot on folder swaps") << 0 << 4 << top << 0 << std::optional(2)
                                                    << "A B _ Full(1 2 3 4 5 6 7 8 9) F(a b) G(g) _ _ _" << page1 << 0;
        QTest::newRow("onto the page shown after flips") << 0 << 0 << top << 1 << std::optional(1)
                                                         << "_ B F(a b) Full(1 2 3 4 5 6 7 8 9) _ G(g) _ _ _"
                                                         << "C A _ _ _ _ _ _ _" << 0;
        QTest::newRow("into a folder on another page") << 1 << 0 << top << 0 << std::optional(5)
                                                       << "A B F(a b) Full(1 2 3 4 5 6 7 8 9) _ G(g C) _ _ _"
                                                       << "_ _ _ _ _ _ _ _ _" << 0;
        QTest::newRow("reorder in folder") << 0 << 2 << std::optional(0) << 0 << std::optional(1)
                                           << "A B F(b a) Full(1 2 3 4 5 6 7 8 9) _ G(g) _ _ _" << page1 << 0;
        QTest::newRow("to the front in folder") << 0 << 3 << std::optional(4) << 0 << std::optional(0)
                                                << "A B F(a b) Full(5 1 2 3 4 6 7 8 9) _ G(g) _ _ _" << page1 << 0;
        QTest::newRow("past the end goes last") << 0 << 2 << std::optional(0) << 0 << std::optional(7)
                                                << "A B F(b a) Full(1 2 3 4 5 6 7 8 9) _ G(g) _ _ _" << page1 << 0;
        QTest::newRow("in folder onto own place") << 0 << 2 << std::optional(1) << 0 << std::optional(5)
                                                  << page0 << page1 << 0;
        QTest::newRow("child of a slot that is no folder") << 0 << 0 << std::optional(0) << 0 << std::optional(1)
                                                           << page0 << page1 << 0;
        QTest::newRow("child drop outside the grid") << 0 << 2 << std::optional(0) << 0 << noSlot()
                                                     << page0 << page1 << 0;
    }
    void endDrag()
    {
        QFETCH(int, page);
        QFETCH(int, index);
        QFETCH(std::optional<int>, child);
        QFETCH(int, shownPage);
        QFETCH(std::optional<int>, target);
        QFETCH(QString, expected0);
        QFETCH(QString, expected1);
        QFETCH(int, beeps);

        QCOMPARE(describe(store().pages().at(0)), page0);
        state().beginDrag(page, index, child);
        const QPointF location = target ? centreOf(*target) : QPointF(5, 5);
        state().updateDrag(location, QSizeF(400, 400));
        QCOMPARE(state().dropTargetIndex(), target);
        store().setCurrentPage(shownPage);

        state().endDrag();
        QCOMPARE(describe(store().pages().at(0)), expected0);
        QCOMPARE(describe(store().pages().at(1)), expected1);
        QCOMPARE(sounds_->beeps(), beeps);
        QCOMPARE(state().dragSource(), std::nullopt);
        QCOMPARE(state().dropTargetIndex(), std::nullopt);
        QCOMPARE(state().dragLocation(), location);
        QVERIFY(state().isEditing());
    }

    void endDragWithoutDrag()
    {
        QSignalSpy pages(&store(), &TileStore::pagesChanged);
        state().endDrag();
        QCOMPARE(pages.count(), 0);
        QCOMPARE(sounds_->beeps(), 0);
    }

    void dragCanEnter_data()
    {
        QTest::addColumn<bool>("dragging");
        QTest::addColumn<int>("index");
        QTest::addColumn<std::optional<int>>("child");
        QTest::addColumn<int>("folderIndex");
        QTest::addColumn<bool>("canEnter");
        const std::optional<int> top;
        QTest::newRow("tile into folder with room") << true << 0 << top << 2 << true;
        QTest::newRow("no drag") << false << 0 << top << 2 << false;
        QTest::newRow("full folder") << true << 0 << top << 3 << false;
        QTest::newRow("not a folder") << true << 0 << top << 1 << false;
        QTest::newRow("empty target") << true << 0 << top << 4 << false;
        QTest::newRow("a folder dragged") << true << 5 << top << 2 << false;
        QTest::newRow("the folder itself") << true << 2 << top << 2 << false;
        QTest::newRow("an empty slot dragged") << true << 4 << top << 2 << false;
        QTest::newRow("a folder child dragged") << true << 2 << std::optional(0) << 5 << false;
    }
    void dragCanEnter()
    {
        QFETCH(bool, dragging);
        QFETCH(int, index);
        QFETCH(std::optional<int>, child);
        QFETCH(int, folderIndex);
        QFETCH(bool, canEnter);
        if (dragging)
            state().beginDrag(0, index, child);
        QCOMPARE(state().dragCanEnter(TileAddress{0, folderIndex, std::nullopt}), canEnter);
    }

    void dragCanEnterFollowsGridSize()
    {
        DeckSettings::shared().setGridRows(4);
        state().beginDrag(0, 0, std::nullopt);
        QVERIFY(state().dragCanEnter(TileAddress{0, 3, std::nullopt}));
    }

    void updateDragWithoutDragChangesNothing()
    {
        QSignalSpy location(&state(), &EditModeState::dragLocationChanged);
        QSignalSpy target(&state(), &EditModeState::dropTargetIndexChanged);
        const QPointF before = state().dragLocation();
        state().updateDrag(QPointF(398, 50), QSizeF(400, 400));
        QCOMPARE(location.count(), 0);
        QCOMPARE(target.count(), 0);
        QCOMPARE(state().dragLocation(), before);
        QVERIFY(!edgeTimerRunning());
    }

    void beginDragKeepsTargetUntilFirstUpdate()
    {
        state().beginDrag(0, 0, std::nullopt);
        state().updateDrag(centreOf(4), QSizeF(400, 400));
        state().cancelDrag();
        state().beginDrag(0, 1, std::nullopt);
        QCOMPARE(state().dragSource(), (TileAddress{0, 1, std::nullopt}));
        QCOMPARE(state().dropTargetIndex(), std::nullopt);
        QCOMPARE(state().dragLocation(), centreOf(4));
    }

    void edgeTurnsPagesUntilTheLast()
    {
        state().beginDrag(0, 0, std::nullopt);
        QSignalSpy turns(&store(), &TileStore::currentPageChanged);
        state().updateDrag(QPointF(390, 200), QSizeF(400, 400));
        QVERIFY(edgeTimerRunning());
        QCOMPARE(store().currentPage(), 0);
        QTRY_COMPARE(store().currentPage(), 1);
        QTRY_COMPARE(store().currentPage(), 2);
        // Moving within the zone keeps the timer; at the last page firings change nothing.
        state().updateDrag(QPointF(395, 100), QSizeF(400, 400));
        QVERIFY(edgeTimerRunning());
        // Back to the middle: no more turns, and the drop lands on the page shown.
        state().updateDrag(centreOf(1), QSizeF(400, 400));
        QVERIFY(!edgeTimerRunning());
        state().endDrag();
        QCOMPARE(describe(store().pages().at(2)), QString("_ A _ _ _ _ _ _ _"));
        QVERIFY(turns.count() >= 2);
    }

    void leftEdgeTurnsBack()
    {
        store().setCurrentPage(2);
        state().beginDrag(2, 0, std::nullopt);
        state().updateDrag(QPointF(3, 200), QSizeF(400, 400));
        QTRY_COMPARE(store().currentPage(), 1);
        // Straight from one edge to the other: the new direction replaces the timer.
        state().updateDrag(QPointF(399, 200), QSizeF(400, 400));
        QTRY_COMPARE(store().currentPage(), 2);
        state().cancelDrag();
        QVERIFY(!edgeTimerRunning());
    }

    void folderDragAndZeroWidthNeverTurn()
    {
        state().beginDrag(0, 2, 0);
        state().updateDrag(QPointF(398, 200), QSizeF(400, 400));
        QVERIFY(!edgeTimerRunning());
        state().cancelDrag();
        state().beginDrag(0, 0, std::nullopt);
        state().updateDrag(QPointF(3, 200), QSizeF(0, 400));
        QVERIFY(!edgeTimerRunning());
    }

    void leavingEditModeCancelsTheDrag()
    {
        QSignalSpy editing(&state(), &EditModeState::isEditingChanged);
        state().beginDrag(0, 2, std::nullopt);
        state().updateDrag(QPointF(390, 30), QSizeF(400, 400));
        QVERIFY(edgeTimerRunning());
        state().setIsEditing(false);
        QVERIFY(!edgeTimerRunning());
        QCOMPARE(state().dragSourcePage(), std::nullopt);
        QCOMPARE(state().dragSourceIndex(), std::nullopt);
        QCOMPARE(state().dragSourceChild(), std::nullopt);
        QCOMPARE(state().dropTargetIndex(), std::nullopt);
        QCOMPARE(state().dragLocation(), QPointF(390, 30));
        QCOMPARE(describe(store().pages().at(0)), page0);
        // Every assignment publishes, an equal one too.
        state().setIsEditing(false);
        QCOMPARE(editing.count(), 2);
    }
};

QTEST_MAIN(TestEditMode)
#include "tst_editmode.moc"

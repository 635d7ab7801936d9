// The tile cell: its derived values as tables, press/click/drag sequences on an offscreen
// scene, the hover tooltip, the drag highlights and a rendered probe of the unread badge.
#include "support/DeckFixtures.h"
#include "app/HookWiring.h"
#include "deck/DeckScene.h"
#include "deck/DockBadges.h"
#include "deck/EditModeState.h"
#include "deck/ShortcutDropCue.h"
#include "deck/TileHoverState.h"
#include "deck/TileMouseLayer.h"
#include "deck/TileView.h"
#include "deck/UnreadBadge.h"
#include "editor/EditorWindowController.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeLauncherBadges.h"
#include "platform/fake/FakeMotion.h"
#include "platform/fake/FakeSounds.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QGuiApplication>
#include <QPalette>
#include <QImage>
#include <QPainter>
#include <QTest>

// Test data columns travel through QVariant, which finds a type by its metatype; shortcutCue has a
// FolderHost column.
Q_DECLARE_METATYPE(TileAddress)
Q_DECLARE_METATYPE(FolderHost)

namespace {

// The view magnifies the scene ten times, so whole viewport pixels step tenths of a point.
constexpr double zoom = 10;

}  // namespace

// Drives real tile cells with mouse events sent to a view, with direct hover calls and with
// rendered images, then reads the outcome from the cells and the shared stores. Fake services and
// a recording editor opener are installed once, before the first cell exists. Pages, settings,
// edit mode and the hover state are process-wide, so init() puts them back before each test. A
// test then adjusts what it needs and builds a Grid, whose cells watch that shared state until the
// Grid goes out of scope.
class TestTileView : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // Addresses handed to the editor opener, in order. The opener only records them, so a click
    // can be counted without an editor window.
    QList<TileAddress> edited_;
    // Borrowed: the installed service owns the object, and the pointer holds only while that
    // service stays installed.
    platform::FakeLauncherBadges* launcher_ = nullptr;

    static TileStore& store() { return TileStore::shared(); }

    // A scene with the nine cells of page 0 placed as the grid places them.
    struct Grid {
        // Declared before the view, which takes its address. Members are destroyed in reverse, so
        // the view goes first and the scene then deletes the cells it owns.
        DeckScene scene;
        QGraphicsView view{&scene};
        QList<TileView*> cells;
        Grid()
        {
            const auto g = EditModeState::currentGeometry();
            // The pitch is one tile plus one gap, so three pitches hold one gap too many and the
            // scene size takes it off again. With side 90, gap 10 and padding 20, the width is 40
            // + 300 - 10 = 330.
            const double pitch = g.tileSide + g.tileGap;
            scene.setSceneRect(0, 0, 2 * g.tilePadding + 3 * pitch - g.tileGap, 2 * g.tilePadding + 3 * pitch - g.tileGap);
            for (int slot = 0; slot < 9; ++slot) {
                auto* cell = new TileView(TileAddress{0, slot, {}}, slot);
                // Slots run row by row: slot 5 lands in column 5 % 3 = 2 and row 5 / 3 = 1.
                cell->setPos(g.tilePadding + (slot % 3) * pitch, g.tilePadding + (slot / 3) * pitch);
                scene.addItem(cell);
                cells.append(cell);
            }
            view.setFrameShape(QFrame::NoFrame);
            view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view.scale(zoom, zoom);
            // Large enough to show the whole scene at this zoom, so a press at any slot falls
            // inside the viewport without scrolling.
            view.resize(int(scene.width() * zoom), int(scene.height() * zoom));
            view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
            view.show();
        }
        // Rounds to a whole viewport pixel, which is a tenth of a point here. Mouse events take
        // this position, not scene coordinates.
        QPoint at(const QPointF& scenePoint) const { return view.mapFromScene(scenePoint); }
        QPointF centre(int slot) const { return cells[slot]->mapToScene(cells[slot]->boundingRect().center()); }
    };

private slots:
    void initTestCase()
    {
        // The tiles reach the editor as in the run.
        HookWiring::install();
        env_ = std::make_unique<TestEnvironment>();
        platform::installService<platform::Sounds>(std::make_unique<platform::FakeSounds>());
        platform::installService<platform::Motion>(std::make_unique<platform::FakeMotion>(false));
        auto launcher = std::make_unique<platform::FakeLauncherBadges>();
        // Taken before the move, which leaves the unique_ptr empty.
        launcher_ = launcher.get();
        platform::installService<platform::LauncherBadges>(std::move(launcher));
        // Started after the fake launcher is installed, so the badge counts come from the fake.
        DockBadges::shared().start();
        EditorWindowController::setOpener([this](const TileAddress& address) { edited_.append(address); });
    }
    // Qt Test calls this before each data row as well as before each plain test. The tests count
    // on the layout set here: A in slot 0, B in slot 1, the other slots of page 0 empty and page 1
    // blank.
    void init()
    {
        edited_.clear();
        auto& settings = DeckSettings::shared();
        settings.setGridColumns(3);
        settings.setGridRows(3);
        settings.setBackgroundOpacity(1.0);
        settings.setShowUnreadBadges(true);
        store().setPageNames({std::nullopt, std::nullopt});
        store().setPages({page({app("A"), app("B")}), page({})});
        store().setCurrentPage(0);
        EditModeState::shared().setIsEditing(false);
        TileHoverState::shared().clear();
    }
    void cleanupTestCase()
    {
        EditModeState::shared().setIsEditing(false);
        // The opener captured this test object, so it must not outlive it.
        EditorWindowController::setOpener({});
        // Writes a delayed save while env_ still exists.
        store().flushPendingSave();
    }

    void rippleDelay_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<QList<double>>("delays");  // slots 0, 1, 2, 3

        // Each column adds 0.035, counted from the side that leads. Forward in three columns, slot
        // 0 is two columns from the right edge: 2 * 0.035 = 0.07. Slot 3 wraps to column 0 and
        // gets the same delay.
        QTest::newRow("forward: right column first") << 3 << 1 << false << QList<double>{0.07, 0.035, 0, 0.07};
        QTest::newRow("back: left column first") << 3 << -1 << false << QList<double>{0, 0.035, 0.07, 0};
        QTest::newRow("no direction counts as back") << 3 << 0 << false << QList<double>{0, 0.035, 0.07, 0};
        QTest::newRow("reduce motion: none") << 3 << 1 << true << QList<double>{0, 0, 0, 0};
        // Slot 3 is now the last column and starts at once, while slot 0 waits 3 * 0.035 = 0.105.
        QTest::newRow("four columns forward") << 4 << 1 << false << QList<double>{0.105, 0.07, 0.035, 0};
    }
    void rippleDelay()
    {
        QFETCH(int, columns);
        QFETCH(int, direction);
        QFETCH(bool, reduce);
        QFETCH(QList<double>, delays);
        // QCOMPARE judges doubles by relative difference, which is useless near zero. Adding 1 to
        // both sides lets a delay of 0 compare with a tiny rounding error.
        for (int slot = 0; slot < delays.size(); ++slot)
            QCOMPARE(TileView::rippleDelay(slot, columns, direction, reduce) + 1, delays[slot] + 1);
    }

    void derivedValues()
    {
        // An empty slot at background opacity 0.5: plus 0.175 and border 0.09; hovered (or
        // editing) 0.35 and 0.18.
        QCOMPARE(TileView::emptyChromeOpacity(0.35, false, false, 0.5), 0.175);
        QCOMPARE(TileView::emptyChromeOpacity(0.18, false, false, 0.5), 0.09);
        QCOMPARE(TileView::emptyChromeOpacity(0.35, true, false, 0.5), 0.35);
        QCOMPARE(TileView::emptyChromeOpacity(0.18, false, true, 0.5), 0.18);
        // The second flag cancels the boost even while the first is set.
        QCOMPARE(TileView::hoverBoost(true, false), 8.0);
        QCOMPARE(TileView::hoverBoost(true, true), 0.0);
        QCOMPARE(TileView::cornerRadius(92), 18.0);
        // The stronger 0.15 is the fill that dragHighlights later finds in the rendered drop
        // target.
        QCOMPARE(TileView::backgroundAlpha(true, false), 0.15);
        QCOMPARE(TileView::backgroundAlpha(false, true), 0.06);
        QCOMPARE(TileView::backgroundAlpha(false, false), 0.0);

        QCOMPARE(TileView::tooltipText(Tile()), QStringLiteral("Empty tile"));
        QCOMPARE(TileView::tooltipText(app("Mail")), QStringLiteral("Mail"));
        // With no label, the text falls back to the action's own description.
        const Tile unlabelled({}, TileIcon::automatic(), TileAction::openURL("https://example.org"));
        QCOMPARE(TileView::tooltipText(unlabelled), unlabelled.action->tooltipDescription());

        const TileAddress cell{0, 4, {}};
        const std::optional<TileAddress> source = TileAddress{0, 1, {}};
        // A cell is the drop target only if a drag has a source, both the index and the page match
        // the cell, and the source is another tile. The four negative checks below each break one
        // of these conditions.
        QVERIFY(TileView::isDropTarget(source, 4, 0, cell, 4));
        QVERIFY(!TileView::isDropTarget(std::nullopt, 4, 0, cell, 4));
        QVERIFY(!TileView::isDropTarget(source, 4, 1, cell, 4));
        QVERIFY(!TileView::isDropTarget(source, 3, 0, cell, 4));
        QVERIFY(!TileView::isDropTarget(cell, 4, 0, cell, 4));
        QVERIFY(TileView::isDragSource(TileAddress{0, 2, 1}, TileAddress{0, 2, 1}));
        // The optional last field takes part in the match: a source without it does not mark the
        // address that has it.
        QVERIFY(!TileView::isDragSource(TileAddress{0, 2, {}}, TileAddress{0, 2, 1}));
    }

    void pressSequence_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<int>("move");  // tenths of a point, to the right
        QTest::addColumn<bool>("clicked");
        QTest::addColumn<bool>("dragged");

        QTest::newRow("still press") << false << 0 << true << false;
        QTest::newRow("outside edit mode a long move is a click") << false << 600 << true << false;
        // The threshold is exclusive. At ten pixels per point, 30 pixels are exactly 3.0 points
        // and still a click, while 31 pixels are 3.1 and a drag.
        QTest::newRow("editing, 3.0 points is a click") << true << 30 << true << false;
        QTest::newRow("editing, 3.1 points starts a drag") << true << 31 << false << true;
    }
    void pressSequence()
    {
        QFETCH(bool, editing);
        QFETCH(int, move);
        QFETCH(bool, clicked);
        QFETCH(bool, dragged);

        EditModeState::shared().setIsEditing(editing);
        Grid grid;
        // The empty slot: a click opens the editor in and out of edit mode.
        const QPoint down = grid.at(grid.centre(4));
        QTest::mousePress(grid.view.viewport(), Qt::LeftButton, {}, down);
        QVERIFY(grid.cells[4]->pressed());
        bool sawDrag = false;
        // Moves in three steps because a drag starts from the movement, not from the release. For
        // 31 the offsets are 10, 20 and 31 pixels, so only the last one crosses the threshold. The
        // source index is gone after the release, hence the running sawDrag flag.
        for (int step = 1; step <= 3; ++step) {
            QTest::mouseMove(grid.view.viewport(), down + QPoint(move * step / 3, 0));
            sawDrag = sawDrag || EditModeState::shared().dragSourceIndex().has_value();
        }
        QCOMPARE(sawDrag, dragged);
        // A press that turns into a drag gives up its pressed look at once, before the button is
        // released.
        QCOMPARE(grid.cells[4]->pressed(), !dragged);
        QTest::mouseRelease(grid.view.viewport(), Qt::LeftButton, {}, down + QPoint(move, 0));
        QVERIFY(!grid.cells[4]->pressed());
        QVERIFY(!EditModeState::shared().dragSourceIndex());
        // A drag must not end as a click too, so the opener stays unused in that row.
        QCOMPARE(edited_.size(), clicked ? 1 : 0);
        if (clicked)
            QCOMPARE(edited_.first(), (TileAddress{0, 4, {}}));
        // Even the row that starts a drag leaves the neighbouring tiles where they were.
        QCOMPARE(store().tile(0, 0).label, QStringLiteral("A"));
    }

    void dragSwapsTiles()
    {
        EditModeState::shared().setIsEditing(true);
        Grid grid;
        const QPoint from = grid.at(grid.centre(0));
        const QPoint to = grid.at(grid.centre(4));
        QTest::mousePress(grid.view.viewport(), Qt::LeftButton, {}, from);
        // 100 pixels are 10 points, enough to pass the 3 point threshold and start the drag; the
        // next move carries it to the target.
        QTest::mouseMove(grid.view.viewport(), from + QPoint(100, 0));
        QTest::mouseMove(grid.view.viewport(), to);
        // Read before the release, which ends the drag.
        QCOMPARE(EditModeState::shared().dropTargetIndex(), std::optional(4));
        // The source dims, the target is highlighted.
        QCOMPARE(grid.cells[0]->childItems().first()->opacity(), 0.25);
        QTest::mouseRelease(grid.view.viewport(), Qt::LeftButton, {}, to);
        QCOMPARE(store().tile(0, 4).label, QStringLiteral("A"));
        // Slot 4 was empty, so the swap leaves slot 0 empty. B staying in slot 1 shows that the
        // tiles trade places and the ones between do not shift.
        QVERIFY(store().tile(0, 0).isEmpty());
        QCOMPARE(store().tile(0, 1).label, QStringLiteral("B"));
        QVERIFY(edited_.isEmpty());
        // The dimming sits on the cell's first child. The cell's own opacity belongs to the page
        // ripple, so the two effects do not overwrite each other.
        QCOMPARE(grid.cells[0]->childItems().first()->opacity(), 1.0);
    }

    void hoverTooltip()
    {
        Grid grid;
        TileHoverState& hover = TileHoverState::shared();
        // The mouse layer carries a text for every kind of slot, even the empty one that never
        // asks for a bubble below.
        QCOMPARE(grid.cells[4]->mouseLayer()->toolTip(), QStringLiteral("Empty tile"));
        QCOMPARE(grid.cells[1]->mouseLayer()->toolTip(), QStringLiteral("B"));
        // Set directly, so the test does not depend on where the real pointer is.
        grid.cells[1]->setHovering(true);
        QVERIFY(hover.hasPending());
        QTRY_VERIFY(hover.tip().has_value());
        QCOMPARE(*hover.tip(), (TileHoverState::Tip{QStringLiteral("B"), TileHoverState::TileAnchor{0, 1}}));
        // An empty slot shows none and clears the shown one.
        grid.cells[1]->setHovering(false);
        grid.cells[4]->setHovering(true);
        QVERIFY(!hover.tip());
        QVERIFY(!hover.hasPending());
        // While editing no tooltip either.
        EditModeState::shared().setIsEditing(true);
        grid.cells[0]->setHovering(true);
        // Nothing pending is proof enough here, since a tip of a tile cell first waits as a
        // pending request; no delay has to be sat out.
        QVERIFY(!hover.hasPending());
    }

    void shortcutCue_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<FolderHost>("host");
        QTest::addColumn<bool>("ownState");
        QTest::addColumn<bool>("outline");
        QTest::addColumn<QString>("tooltip");  // where "Run with file" shows: shared, own, none

        QTest::newRow("deck") << false << FolderHost::deck << false << true << "shared";
        QTest::newRow("surface with its own state") << false << FolderHost::fan << true << true << "own";
        // Without a state of its own only the deck falls back to the shared one. Another surface
        // still gets the outline but shows no text, and the deck's shared tip stays untouched.
        QTest::newRow("surface without one") << false << FolderHost::rail << false << true << "none";
        QTest::newRow("editing") << true << FolderHost::deck << false << false << "none";
    }
    void shortcutCue()
    {
        QFETCH(bool, editing);
        QFETCH(FolderHost, host);
        QFETCH(bool, ownState);
        QFETCH(bool, outline);
        QFETCH(QString, tooltip);

        TileHoverState own;
        TileHoverState& shared = TileHoverState::shared();
        const Tile shortcut("S", TileIcon::automatic(), TileAction::runShortcut("Sc"));
        ShortcutDropCue cue;
        const QPointF centre(60, 70);
        cue.update(true, shortcut, editing, centre, ownState ? &own : nullptr, host);
        QCOMPARE(cue.active(), outline);
        TileHoverState* shown = tooltip == "shared" ? &shared : tooltip == "own" ? &own : nullptr;
        // Both states are checked in each row, so a tip that appears in the wrong one fails as
        // well. The tip is read straight after update(), which means the cue shows it without the
        // hover delay.
        for (TileHoverState* state : {&shared, &own}) {
            if (state == shown)
                QCOMPARE(*state->tip(), (TileHoverState::Tip{ShortcutDropCue::tooltipText, centre}));
            else
                QVERIFY(!state->tip());
        }
        // The call that ends the cue gets the same state and host, so it clears the tip where the
        // first call put it.
        cue.update(false, shortcut, editing, centre, ownState ? &own : nullptr, host);
        QVERIFY(!cue.active());
        QVERIFY(!shared.tip() && !own.tip());
        // Only a shortcut tile shows it.
        cue.update(true, app("A"), false, centre, nullptr, FolderHost::deck);
        QVERIFY(!cue.active());
    }

    void rippleTransition_data()
    {
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<double>("hiddenScale");
        QTest::newRow("ripple") << false << 0.92;
        QTest::newRow("ripple under reduce motion only fades") << true << 1.0;
    }
    void rippleTransition()
    {
        QFETCH(bool, reduce);
        QFETCH(double, hiddenScale);

        auto motion = std::make_unique<platform::FakeMotion>(reduce);
        platform::installService<platform::Motion>(std::move(motion));
        DeckSettings::shared().setPageTransition(PageTransitionOption::ripple);
        Grid grid;
        // Slot 2 is in the right column, which leads when paging forward, so its delay is 0 on the
        // way out.
        TileView* cell = grid.cells[2];
        QCOMPARE(cell->opacity(), 1.0);
        store().setCurrentPage(1);
        // The cell belongs to page 0, so it fades once page 1 is current. The change is animated,
        // and QTRY keeps the event loop running until the end value is reached.
        QTRY_COMPARE(cell->opacity(), 0.0);
        QTRY_COMPARE(cell->scale(), hiddenScale);
        // A faded cell is still in the scene; refusing drops keeps it from taking those meant for
        // the page on view.
        QVERIFY(!cell->acceptDrops());
        store().setCurrentPage(0);
        QTRY_COMPARE(cell->opacity(), 1.0);
        QTRY_COMPARE(cell->scale(), 1.0);
        QVERIFY(cell->acceptDrops());
        DeckSettings::shared().setPageTransition(PageTransitionOption::ripple);
        // init() does not touch the services, so the plain motion fake has to be put back for the
        // tests that follow.
        platform::installService<platform::Motion>(std::make_unique<platform::FakeMotion>(false));
    }

    void dragHighlights_data()
    {
        QTest::addColumn<int>("folderChildren");
        QTest::addColumn<bool>("ring");
        QTest::newRow("folder with room: accent ring") << 2 << true;
        // Nine children leave no room for another, so the tile can be a drop target but does not
        // offer to take the dragged tile in.
        QTest::newRow("full folder: background only") << 9 << false;
    }
    void dragHighlights()
    {
        QFETCH(int, folderChildren);
        QFETCH(bool, ring);

        QStringList children;
        for (int i = 0; i < folderChildren; ++i)
            children.append(QString::number(i));
        store().setPages({page({app("A"), folderOfApps("F", children)}), page({})});
        EditModeState& edit = EditModeState::shared();
        edit.setIsEditing(true);
        Grid grid;
        // Starts the drag on the edit state itself, without mouse events, and then reports a
        // position in scene points over slot 1.
        edit.beginDrag(0, 0, std::nullopt);
        edit.updateDrag(grid.centre(1), grid.scene.sceneRect().size());
        QCOMPARE(edit.dropTargetIndex(), std::optional(1));

        // One pixel per scene point, so scene positions can be used directly as pixel positions.
        // The black ground makes a white fill's alpha readable as a grey level.
        QImage image(grid.scene.sceneRect().size().toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&image);
            grid.scene.render(&painter, grid.scene.sceneRect(), grid.scene.sceneRect());
        }
        // Just inside the target cell's left edge, halfway down: the ring (accent) or the
        // white 0.15 background over black.
        const QPointF edge = grid.cells[1]->mapToScene(QPointF(0.6, grid.cells[1]->boundingRect().height() / 2));
        const QColor c = image.pixelColor(edge.toPoint());
        const QColor accent = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
        // The ring is smoothed and can blend with the fill at this pixel, so each channel may
        // differ from the accent by up to 39.
        const bool accentLike = std::abs(c.red() - accent.red()) < 40 && std::abs(c.green() - accent.green()) < 40
                                && std::abs(c.blue() - accent.blue()) < 40;
        QVERIFY2(accentLike == ring, qPrintable(c.name()));
        // Away from the edges, the target's background is white at 0.15 over black.
        const QColor fill = image.pixelColor(grid.cells[1]->mapToScene(QPointF(4, grid.cells[1]->boundingRect().height() / 2)).toPoint());
        // White at 0.15 over black gives 255 * 0.15 = 38.25, so about 38 in each channel.
        QVERIFY2(std::abs(fill.red() - 38) <= 3, qPrintable(fill.name()));
        // The source cell is dimmed.
        QCOMPARE(grid.cells[0]->childItems().first()->opacity(), 0.25);
        // Ends the drag without a drop, so the shared edit state carries no source into the next
        // test.
        edit.cancelDrag();
    }

    void contextMenu()
    {
        Grid grid;
        const QPoint at = grid.at(grid.centre(0));
        // Sent by hand, as a simulated right click would not produce a context menu event by
        // itself. The event needs the position both in the viewport and on the screen.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid.view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid.view.viewport(), &event);
        QMenu* menu = nullptr;
        // The menu opens without blocking, otherwise sendEvent would not return to reach this
        // wait.
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts.append(action->text());
        QCOMPARE(texts, (QStringList{"Edit Tile…", "New Folder With This Tile", "Clear Tile"}));
        // The first entry edits the tile, so triggering it must reach the recording opener with
        // the address of slot 0.
        menu->actions().first()->trigger();
        menu->close();
        QCOMPARE(edited_.size(), 1);
        QCOMPARE(edited_.first(), (TileAddress{0, 0, {}}));
    }

    void badgeProbe()
    {
        store().setPages({page({Tile("Mail", TileIcon::automatic(), TileAction::launchApp("/usr/share/applications/mail.desktop"))}),
                          page({})});
        // The entry is keyed by the desktop file's name, which matches the last part of the tile's
        // launch path. A count of 1500 is above what the badge spells out, so it reads 999+.
        launcher_->setEntry(QStringLiteral("mail.desktop"), platform::LauncherEntry{1500, true});
        Grid grid;
        TileView* cell = grid.cells[0];
        QCOMPARE(cell->badge()->text(), QStringLiteral("999+"));
        const double side = DeckSettings::shared().tileSide();
        const QPointF centre = cell->mapToScene(UnreadBadge::centre(side, 0));
        const QSizeF size = UnreadBadge::size(QStringLiteral("999+"), side);
        // The badge's origin is its middle, so the probes below are offsets from the centre.
        QCOMPARE(cell->badge()->mapToScene(QPointF(0, 0)), centre);

        // Two pixels per point, which is why pixel() doubles scene positions.
        QImage image(grid.scene.sceneRect().size().toSize() * 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            grid.scene.render(&painter, QRectF(QPointF(0, 0), image.size()), grid.scene.sceneRect());
        }
        auto pixel = [&](const QPointF& scenePoint) { return image.pixelColor((scenePoint * 2).toPoint()); };
        // The capsule's red between the text and the rounded end, nothing red just outside it.
        const QColor inside = pixel(centre + QPointF(size.width() / 2 - size.height() / 2, size.height() / 2 - 2));
        QVERIFY2(inside.red() > 200 && inside.green() < 90 && inside.blue() < 90, qPrintable(inside.name()));
        const QColor outside = pixel(centre + QPointF(size.width() / 2 + 3, 0));
        QVERIFY2(outside.red() < 150, qPrintable(outside.name()));
        // White text in the middle.
        bool white = false;
        // Where the strokes fall depends on the font, so the whole middle line is scanned in steps
        // of half a point, one pixel each, and a single white pixel is enough.
        for (double dx = -size.width() / 2 + 3; dx < size.width() / 2 - 3; dx += 0.5) {
            const QColor c = pixel(centre + QPointF(dx, 0));
            white = white || (c.red() > 220 && c.green() > 200 && c.blue() > 200);
        }
        QVERIFY(white);
        // The badge follows the launcher at once, without a new Grid, and the fake is left empty
        // for later tests.
        launcher_->clear();
        QVERIFY(cell->badge()->text().isEmpty());
    }
};

QTEST_MAIN(TestTileView)
#include "tst_tileview.moc"

// The desktop deck's views: page dots and arrows, the strip's choice, the open folder's grid
// and bar, the deck menu and its delete question, the glass colours and the chip.
#include "support/DeckFixtures.h"
#include "app/HookWiring.h"
#include "deck/CommandUi.h"
#include "deck/DeckControls.h"
#include "deck/DeckGlass.h"
#include "deck/DeckScene.h"
#include "deck/DeckView.h"
#include "deck/EditModeState.h"
#include "deck/FaceCache.h"
#include "deck/FolderState.h"
#include "deck/FolderViews.h"
#include "deck/PageGridView.h"
#include "deck/PanelRootView.h"
#include "deck/TileFaces.h"
#include "deck/TileHoverState.h"
#include "deck/TileTooltipView.h"
#include "deck/TileView.h"
#include "model/DeckSettings.h"
#include "model/StarterPage.h"
#include "model/TileStore.h"
#include "platform/UserDefaults.h"
#include "styles/StyleCoordinator.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QTimer>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

// Runs the real deck views against the shared stores and checks how they follow changes. Tests
// change TileStore, FolderState, EditModeState or DeckSettings, or click a control, and then read
// the views or the stores back. Because those objects are shared and outlive a test, init() puts
// most of them back before every test and data row. Message boxes go to a scripted runner, and
// tests of real pointer events use a scene in a window. Checks right after a change expect an
// immediate effect, and the QTRY ones allow for timers and animation.
Q_DECLARE_METATYPE(PageArrow::Direction)
Q_DECLARE_METATYPE(Tile)
Q_DECLARE_METATYPE(ChipStyleOption)
Q_DECLARE_METATYPE(std::optional<QColor>)

class TestDeckViews : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    // One "text | informative text" entry for each question the code asked; an empty list means
    // that nothing was asked.
    QStringList alerts_;
    // The label of the button the scripted runner presses. If no button carries it, the runner
    // returns null as its answer.
    QString answer_;

    static TileStore& store() { return TileStore::shared(); }

    // The names go in first, one empty name per page, so that the two lists have the same length
    // when the pages arrive. Views that exist already follow the change.
    void setPages(const Pages& pages)
    {
        PageNames names;
        for (qsizetype i = 0; i < pages.size(); ++i)
            names.append(std::nullopt);
        store().setPageNames(names);
        store().setPages(pages);
        store().setCurrentPage(0);
    }

    // The labels of a menu's actions, "-" for a divider, "(x)" around a disabled one.
    static QStringList describe(const QMenu* menu)
    {
        QStringList out;
        for (const QAction* action : menu->actions()) {
            const QString text = action->isSeparator() ? QStringLiteral("-") : action->text();
            // The brackets go around the finished label, so a disabled item is told apart from an
            // enabled one with the same text.
            out.append(action->isEnabled() ? text : QStringLiteral("(") + text + QStringLiteral(")"));
        }
        return out;
    }

    // The first item of the menu a right-click at `point` (scene coordinates) opens; empty
    // when none opens.
    static QString rightClick(QGraphicsView& view, const QPointF& point)
    {
        // Shared with the timer's lambda, which writes it from inside the menu's loop while this
        // function is still in sendEvent.
        auto first = std::make_shared<QString>();
        // The deck's menu runs its own loop: a timer inside it reads and closes it.
        QTimer closer;
        closer.setInterval(10);
        connect(&closer, &QTimer::timeout, [first] {
            // The popup is looked up on each tick because it does not exist until the event is
            // handled. A menu without items yields "?", which keeps it apart from no menu at all.
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                *first = menu->actions().value(0) ? menu->actions().value(0)->text() : QStringLiteral("?");
                menu->close();
            }
        });
        // Has to run before the event is sent: sendEvent does not return while the menu is open,
        // and nothing else would close it.
        closer.start();
        const QPoint at = view.mapFromScene(point);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
        // Sent to the viewport, which is where a graphics view receives its pointer and context
        // menu events, with the position in viewport coordinates.
        QApplication::sendEvent(view.viewport(), &event);
        // Gives a menu that opens late up to 20 x 10 = 200 ms. When none opens, the whole wait
        // passes and the result stays empty.
        for (int i = 0; i < 20 && first->isEmpty(); ++i)
            QTest::qWait(10);
        return *first;
    }

    // A deck in a window of its own. The member order matters: the view is built on the scene and
    // goes before it, and the scene owns the deck once it is added.
    struct Panel {
        DeckScene scene;
        DeckSceneView view{&scene};
        DeckView* deck = new DeckView;
        Panel()
        {
            scene.addItem(deck);
            // The window is exactly as large as the deck, so any slot or gap lies inside the
            // viewport and can be clicked.
            view.resize(deck->size().toSize());
            // Like the panel, it never takes the focus.
            view.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
            view.setAttribute(Qt::WA_ShowWithoutActivating);
            view.show();
            // Positions are mapped and events sent only after the window is really on screen.
            QTest::qWaitForWindowExposed(&view);
        }
        // The middle of slot (row, column), and the gap right of it.
        QPointF slot(int row, int column) const { return DeckLayout::slotCentre(row, column, deck->metrics()); }
        // Half a tile plus half a gap from the centre is the middle of the gap: with a tile of 104
        // and a gap of 10 that is 57, so from 66 to 123.
        QPointF gapAfter(int row, int column) const
        {
            const DeckLayout::Metrics& m = deck->metrics();
            return slot(row, column) + QPointF(m.tileSide / 2 + m.tileGap / 2, 0);
        }
    };

private slots:
    void initTestCase()
    {
        // The deck shows the list style as in the run.
        HookWiring::install();
        env_ = std::make_unique<TestEnvironment>();
        // Answers questions without showing a box, which would otherwise block the run. It records
        // the text first, so even an unanswered question leaves a trace. The two other runners
        // stay empty.
        CommandUi::setRunners({[this](QMessageBox& box) -> QAbstractButton* {
                                   alerts_.append(box.text() + QStringLiteral(" | ") + box.informativeText());
                                   for (QAbstractButton* button : box.buttons()) {
                                       if (button->text() == answer_)
                                           return button;
                                   }
                                   return nullptr;
                               },
                               {}, {}});
    }
    // Editing and an open folder would carry over from the test before, so both are ended ahead of
    // the new pages.
    void init()
    {
        alerts_.clear();
        answer_.clear();
        EditModeState::shared().setIsEditing(false);
        FolderState::shared().close();
        DeckSettings::shared().setGridColumns(3);
        DeckSettings::shared().setGridRows(3);
        DeckSettings::shared().setTileSize(TileSizeOption::regular);
        // With the hint pending the strip would show it instead of the dots; the test that wants
        // the hint sets the key itself.
        platform::userDefaults().remove(StarterHint::pendingKey());
        // The later tests count on this layout: page 0 has app A in slot 0 and folder F with three
        // children in slot 1, page 1 is empty, and page 2 has one app.
        setPages({page({app("A"), folderOfApps("F", {"a", "b", "c"})}), page({}), page({app("C")})});
    }
    void cleanupTestCase()
    {
        // The runner holds a pointer to this object, so it is taken out before the object goes.
        CommandUi::resetRunners();
        // Written now, while the test environment is still there, so that no delayed save is left
        // behind.
        store().flushPendingSave();
    }

    void arrows_data()
    {
        QTest::addColumn<PageArrow::Direction>("direction");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("disabled");
        QTest::newRow("previous on the first page") << PageArrow::Direction::previous << 0 << 3 << true;
        QTest::newRow("previous on the second") << PageArrow::Direction::previous << 1 << 3 << false;
        QTest::newRow("next on the last page") << PageArrow::Direction::next << 2 << 3 << true;
        // With one page the first page is also the last, so the next arrow is off at index 0.
        QTest::newRow("next with one page") << PageArrow::Direction::next << 0 << 1 << true;
        QTest::newRow("next in the middle") << PageArrow::Direction::next << 1 << 3 << false;
    }
    void arrows()
    {
        QFETCH(PageArrow::Direction, direction);
        QFETCH(int, current);
        QFETCH(int, count);
        QFETCH(bool, disabled);
        QCOMPARE(PageArrow::isDisabled(direction, current, count), disabled);
        // The first flag is the disabled one and it wins: hovering a disabled arrow does not
        // brighten it from 0.15 to 0.95.
        QCOMPARE(PageArrow::glyphOpacity(true, true), 0.15);
        QCOMPARE(PageArrow::glyphOpacity(false, true), 0.95);
        QCOMPARE(PageArrow::glyphOpacity(false, false), 0.55);
    }

    void dotsFollowThePagesAndArrowsTurnThem()
    {
        // The view stands alone without a scene; clicks go straight to its controls and the result
        // is read from the store.
        PageDotsView dots(332);
        QCOMPARE(dots.dots().size(), 3);
        QVERIFY(!dots.previous()->isEnabledControl());
        dots.next()->click();
        QCOMPARE(store().currentPage(), 1);
        QVERIFY(dots.previous()->isEnabledControl());
        dots.dots()[2]->click();
        QCOMPARE(store().currentPage(), 2);
        QVERIFY(!dots.next()->isEnabledControl());
        dots.next()->click();  // disabled: ignored
        QCOMPARE(store().currentPage(), 2);

        Pages ten;
        for (int i = 0; i < 10; ++i)
            ten.append(page({}));
        // The same view must replace its three dots by ten when the pages change beneath it.
        setPages(ten);
        QCOMPARE(dots.dots().size(), 10);
        for (int i = 1; i < 10; ++i) {
            // Measured from the right edge of one dot to the left edge of the next, so the check
            // holds whatever the widths of the dots are.
            const double gap = dots.dots()[i]->x() - (dots.dots()[i - 1]->x() + dots.dots()[i - 1]->size().width());
            QCOMPARE(gap, PageDotsView::spacing);
            // All ten dots share one y: they must stay in a single row and not wrap.
            QCOMPARE(dots.dots()[i]->y(), dots.dots()[0]->y());
        }
        dots.addButton()->click();
        QCOMPARE(store().pages().size(), 11);
        QCOMPARE(dots.dots().size(), 11);
    }

    void doneShowsOnlyWhileEditing()
    {
        PageDotsView dots(332);
        QVERIFY(!dots.doneButton()->isVisible());
        QVERIFY(dots.addButton()->isVisible());
        EditModeState::shared().setIsEditing(true);
        QVERIFY(dots.doneButton()->isVisible());
        QVERIFY(dots.addButton()->isVisible());
        // Done does more than hide itself: it ends the shared edit mode, and the button goes as a
        // result of that.
        dots.doneButton()->click();
        QVERIFY(!EditModeState::shared().isEditing());
        QVERIFY(!dots.doneButton()->isVisible());
    }

    void dotTooltipNamesThePage_data()
    {
        QTest::addColumn<int>("dot");
        QTest::addColumn<QString>("name");
        QTest::newRow("unnamed third page") << 2 << "Page 3";
        QTest::newRow("named page") << 0 << "Work";
    }
    void dotTooltipNamesThePage()
    {
        QFETCH(int, dot);
        QFETCH(QString, name);
        // Only page 0 gets a name. Dot 2 then falls back to its number, counted from one: 2 + 1 =
        // 3.
        store().setPageName(QStringLiteral("Work"), 0);
        DeckScene scene;
        auto* dots = new PageDotsView(332);
        scene.addItem(dots);
        // Put away from the origin, so that a position local to the dots view and one in the deck
        // cannot be mixed up unnoticed.
        dots->setPos(14, 380);
        TileHoverState& hover = TileHoverState::shared();
        hover.clear();
        PageDot* target = dots->dots()[dot];
        target->onHover(true);
        // Nothing shows yet, because the tip waits for a delay after the pointer arrives.
        QVERIFY(!hover.tip());
        QTRY_VERIFY(hover.tip().has_value());
        QCOMPARE(hover.tip()->text, name);
        const QRectF frame = target->frameInDeck();
        // The anchor can hold a point or a tile's address. A dot must give the point; std::get
        // throws if it is the other.
        const QPointF anchor = std::get<QPointF>(hover.tip()->anchor);
        QCOMPARE(anchor.x(), frame.center().x());
        // The anchor is the middle of the bubble, so half its height plus 2 leads down to the top
        // of the dot: the bubble floats 2 above it.
        QCOMPARE(anchor.y() + TileTooltipView::height(name) / 2 + 2, frame.top());
        target->onHover(false);
        QVERIFY(!hover.tip());

        // Not in a deck yet: no frame, so no tooltip and any shown one goes.
        hover.schedule(QStringLiteral("shown"), QPointF(1, 1), true);
        // This dot is in no scene. Hovering it must still clear the tip shown by the line above
        // and must not leave a new one waiting.
        PageDot loose(dot);
        loose.onHover(true);
        QVERIFY(!hover.tip());
        QVERIFY(!hover.hasPending());
    }

    void stripShowsHintDotsOrFolderBar()
    {
        // Set before the deck is made, since the strip picks its view from it at the start.
        platform::userDefaults().setValue(StarterHint::pendingKey(), true);
        DeckScene scene;
        auto* deck = new DeckView;
        scene.addItem(deck);
        QVERIFY(qobject_cast<StarterHintView*>(deck->strip()));
        QCOMPARE(StarterHintView::text, QStringLiteral("Ctrl+Alt+Space brings it forward. Right-click a tile to edit it."));
        // Editing ends the hint for good.
        EditModeState::shared().setIsEditing(true);
        QVERIFY(qobject_cast<PageDotsView*>(deck->strip()));
        // The stored key goes too, so the hint does not come back once editing ends below or when
        // a deck is made later.
        QVERIFY(!platform::userDefaults().value(StarterHint::pendingKey()).toBool());
        EditModeState::shared().setIsEditing(false);
        QVERIFY(qobject_cast<PageDotsView*>(deck->strip()));

        FolderState::shared().open({0, 1, std::nullopt}, FolderHost::deck);
        QVERIFY(qobject_cast<FolderBarView*>(deck->strip()));
        QVERIFY(deck->folderGrid());
        // Not just the current page: all grids stop taking the pointer, so nothing under the open
        // folder can be hit.
        for (PageGridView* grid : deck->pages())
            QVERIFY(!grid->isEnabled());
        // The page fades out over some frames, so its opacity is waited for, while being disabled
        // takes effect at once.
        QTRY_COMPARE(deck->pages()[0]->opacity(), 0.0);
        // A folder open in another surface leaves the deck alone.
        FolderState::shared().open({0, 1, std::nullopt}, FolderHost::rail);
        QVERIFY(qobject_cast<PageDotsView*>(deck->strip()));
        QVERIFY(deck->pages()[0]->isEnabled());
    }

    void starterHintShowsWhole_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("twoLines");
        const QString keys = QStringLiteral("Ctrl+Alt+Space brings it forward. Right-click a tile to edit it.");
        QTest::newRow("narrowest deck") << 332.0 << StarterHintView::text << false;
        QTest::newRow("narrowest deck, spelled-out keys") << 332.0 << keys << false;
        QTest::newRow("wide deck") << 512.0 << keys << false;
        // The same sentence twice, which is too much for one line at 332 and forces the second.
        QTest::newRow("too long for one line") << 332.0 << keys + QStringLiteral(" ") + keys << true;
    }
    void starterHintShowsWhole()
    {
        QFETCH(double, width);
        QFETCH(QString, text);
        QFETCH(bool, twoLines);
        const StarterHintView::Layout look = StarterHintView::layout(width, text);
        QCOMPARE(look.twoLines, twoLines);
        const QFontMetricsF metrics(look.font);
        // On one line the whole text must fit the width without being cut; on two lines the height
        // must hold both.
        if (!twoLines)
            QVERIFY(metrics.horizontalAdvance(text) <= look.textRect.width());
        else
            QVERIFY(2 * metrics.height() <= look.textRect.height());
        // Text may shrink to fit, but not below 8 pixels.
        QVERIFY(look.font.pixelSize() >= 8);
        // The row and its close button stay inside the padding.
        QVERIFY(look.textRect.left() >= 8 - 1e-9);
        // The close button is 14 wide and the padding 8, so at a width of 332 it may begin at 310
        // at the latest. The tiny allowance covers rounding.
        QVERIFY(look.closeAt.x() + 14 <= width - 8 + 1e-9);
        QVERIFY(look.closeAt.x() >= look.textRect.right());
    }

    void pagesAddedAndDeletedGetTheirGrids()
    {
        DeckScene scene;
        auto* deck = new DeckView;
        scene.addItem(deck);
        QCOMPARE(deck->pages().size(), 3);
        store().addPage();
        QCOMPARE(deck->pages().size(), 4);
        QCOMPARE(deck->pages().last()->page(), 3);
        store().setCurrentPage(1);
        // Takes a page from the middle, so the grids behind it have to move up: the loop checks
        // that they are numbered 0, 1, 2 again without a gap.
        store().deleteCurrentPage();
        QCOMPARE(deck->pages().size(), 3);
        for (int p = 0; p < 3; ++p)
            QCOMPARE(deck->pages()[p]->page(), p);
        // Only the page on show takes the pointer, and it lies on top.
        const int current = store().currentPage();
        for (PageGridView* grid : deck->pages()) {
            // Checked for each grid after the deletion, because the page on show may have changed
            // with it.
            QCOMPARE(grid->isEnabled(), grid->page() == current);
            QCOMPARE(grid->zValue(), grid->page() == current ? 1.0 : 0.0);
        }
    }

    void pagesNotOnShowGetTheirCellsLater()
    {
        store().setCurrentPage(1);
        DeckScene scene;
        auto* deck = new DeckView;
        scene.addItem(deck);
        const auto built = [deck] {
            QList<bool> made;
            // The built check comes first, so the slots of a page without cells are not touched.
            for (PageGridView* grid : deck->pages())
                made.append(grid->cellsBuilt() && grid->dealSlots().first()->cell());
            return made;
        };
        // No event loop has run since the deck was made, so only the page on show can have its
        // cells.
        QCOMPARE(built(), (QList<bool>{false, true, false}));
        // A page that comes on show is built then, before its first frame.
        store().setCurrentPage(2);
        QCOMPARE(built(), (QList<bool>{false, true, true}));
        // The remaining pages are built in later turns of the event loop, which this wait lets
        // run.
        QTRY_COMPARE(built(), (QList<bool>{true, true, true}));
        // So is an added page, later.
        store().addPage();
        QCOMPARE(built().size(), 4);
        // Adding a page does not build its cells at once for certain, so the last entry is waited
        // for.
        QTRY_VERIFY(built().last());
        store().setCurrentPage(0);
    }

    void facesNextToThePageOnShowAreReadiedAtRest()
    {
        store().setCurrentPage(1);
        // Faces cached by earlier tests would be found again and not counted as misses, and the
        // wait below would run out.
        FaceCache::shared().clear();
        DeckScene scene;
        auto* deck = new DeckView;
        scene.addItem(deck);
        // Taken after the deck is made. The test compares against this count because it does not
        // assume that the counter starts at zero.
        const int atStart = FaceCache::shared().misses();
        // Pages 0 and 2 are made and their faces drawn once; doing it again draws nothing new.
        QTRY_VERIFY(FaceCache::shared().misses() >= atStart + 2);
        // At least two misses have come by now, but more faces may follow; the pause lets the
        // background work settle before the count is kept.
        QTest::qWait(100);
        const int readied = FaceCache::shared().misses();
        // A result above zero shows that the page does have faces to warm. Without it an empty
        // page would pass the check for no new misses.
        QVERIFY(TileIconView::warmFaces(deck->pages()[0]) > 0);
        QVERIFY(TileIconView::warmFaces(deck->pages()[2]) > 0);
        QCOMPARE(FaceCache::shared().misses(), readied);
        store().setCurrentPage(0);
    }

    void folderGridAddressesFirstFreeChild()
    {
        FolderGridView grid({0, 1, std::nullopt}, DeckLayout::Metrics::current());
        const QList<TileAddress> cells = grid.cellAddresses();
        QCOMPARE(cells.size(), 9);
        // With three children the cells 0 to 2 address their own child, and 3 to 8 all address
        // child 3, the first free place.
        for (int s = 0; s < 9; ++s)
            QCOMPARE(cells[s], (TileAddress{0, 1, std::min(s, 3)}));
        QVERIFY(!grid.showsEmptyText());

        // Puts a folder without children in slot 0 of the empty page 1.
        store().set(folderOfApps("Empty", {}), 1, 0);
        FolderGridView empty({1, 0, std::nullopt}, DeckLayout::Metrics::current());
        QVERIFY(empty.showsEmptyText());
        // The existing grid reacts to the mode: while editing, the text gives way even though the
        // folder is still empty.
        EditModeState::shared().setIsEditing(true);
        QVERIFY(!empty.showsEmptyText());
    }

    void folderBar_data()
    {
        QTest::addColumn<Tile>("tile");
        QTest::addColumn<QString>("name");
        QTest::newRow("label") << folderOfApps("Games", {}) << "Games";
        QTest::newRow("empty label: default") << folderOfApps("", {}) << "Folder";
        // A tile without an action has neither a label nor a folder to name, so it does not get
        // the folder default.
        QTest::newRow("no action") << Tile() << "Add";
    }
    void folderBar()
    {
        QFETCH(Tile, tile);
        QFETCH(QString, name);
        QCOMPARE(FolderBarView::name(tile), name);
    }

    void backControlsCloseOnlyTheirHost()
    {
        FolderBarView bar({0, 1, std::nullopt}, 332);
        QCOMPARE(bar.chip()->accessibleLabel(), QStringLiteral("Back from F"));
        // The same folder is opened in the rail. The deck's bar points to the same address but
        // must leave it open: the host decides, not the address.
        FolderState::shared().open({0, 1, std::nullopt}, FolderHost::rail);
        bar.chip()->click();
        QVERIFY(FolderState::shared().openAddress());
        // The matching control for the rail closes it; after that the deck's chip is shown to work
        // when the deck is the host.
        SurfaceFolderBack back(QStringLiteral("F"), FolderHost::rail);
        back.setSize({30, 30});
        back.click();
        QVERIFY(!FolderState::shared().openAddress());
        FolderState::shared().open({0, 1, std::nullopt}, FolderHost::deck);
        bar.chip()->click();
        QVERIFY(!FolderState::shared().openAddress());
    }

    void deckMenu_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("positions");
        // Position 1 is in brackets because the current page already stands there, so moving it
        // would change nothing.
        QTest::newRow("three pages") << 3 << false
                                     << QStringList{"Edit Layout", "-", "Add Page", "Move Page To", "Delete This Page", "-", "Share Deck as Image…"}
                                     << QStringList{"(Position 1)", "Position 2", "Position 3"};
        // One row covers two states: editing changes the first item to "Done Editing", and a
        // single page leaves nowhere to move to.
        QTest::newRow("one page, editing") << 1 << true
                                           << QStringList{"Done Editing", "-", "Add Page", "(Move Page To)", "(Delete This Page)", "-", "(Share Deck as Image…)"}
                                           << QStringList{"(Position 1)"};
    }
    void deckMenu()
    {
        QFETCH(int, pages);
        QFETCH(bool, editing);
        QFETCH(QStringList, items);
        QFETCH(QStringList, positions);
        Pages deck;
        for (int i = 0; i < pages; ++i)
            deck.append(page({app(QString::number(i))}));
        setPages(deck);
        EditModeState::shared().setIsEditing(editing);
        // The caller owns the menu it gets back.
        std::unique_ptr<QMenu> menu(DeckView::buildMenu());
        QCOMPARE(describe(menu.get()), items);
        // Dividers count as actions, so index 3 is "Move Page To": edit, divider, add, move.
        QCOMPARE(describe(menu->actions()[3]->menu()), positions);
    }

    void rightClickFindsTheDeckMenuBetweenTiles_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("onTile");
        QTest::addColumn<QString>("first");
        QTest::newRow("one page, between tiles") << 1 << 0 << false << false << "Edit Layout";
        QTest::newRow("three pages, between tiles") << 3 << 0 << false << false << "Edit Layout";
        // Page 2 is on show and the others lie under it; the gap must still lead to the deck's own
        // menu.
        QTest::newRow("three pages, last page on show") << 3 << 2 << false << false << "Edit Layout";
        QTest::newRow("open folder, between its tiles") << 3 << 0 << true << false << "Edit Layout";
        QTest::newRow("a tile's own menu comes first") << 3 << 0 << false << true << "Edit Tile…";
    }
    void rightClickFindsTheDeckMenuBetweenTiles()
    {
        QFETCH(int, pages);
        QFETCH(int, current);
        QFETCH(bool, folder);
        QFETCH(bool, onTile);
        QFETCH(QString, first);
        Pages deck{page({app("A"), folderOfApps("F", {"a", "b", "c"})}), page({app("B")}), page({app("C")})};
        // The row's first pages only, so with one page the deck holds just A and the folder.
        setPages(deck.mid(0, pages));
        store().setCurrentPage(current);
        Panel panel;
        if (folder)
            FolderState::shared().open({0, 1, std::nullopt}, FolderHost::deck);
        // A right-click also drops the tooltip on show.
        TileHoverState::shared().schedule(QStringLiteral("shown"), TileHoverState::TileAnchor{0, 0}, true);
        // The gap lies between slots 0 and 1, where no tile takes the event, so it has to reach
        // the deck.
        QCOMPARE(rightClick(panel.view, onTile ? panel.slot(0, 0) : panel.gapAfter(0, 0)), first);
        QVERIFY(!TileHoverState::shared().tip());
    }

    void tipGoesWhenItsCellLeavesTheScreen_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("page flip") << "page";
        QTest::newRow("folder opens") << "folder";
        QTest::newRow("list style") << "list";
        QTest::newRow("a window takes the focus") << "window";
    }
    void tipGoesWhenItsCellLeavesTheScreen()
    {
        QFETCH(QString, change);
        // Makes the list style one that can be chosen, which the "list" row needs when it applies
        // it.
        StyleCoordinator::shared().appendAvailableStyle(DeckStyle::list);
        Panel panel;
        // Slot 1 on page 0 is the folder, the same tile that the "folder" row opens.
        auto* cell = qobject_cast<TileView*>(panel.deck->pages()[0]->dealSlots()[1]->cell());
        QVERIFY(cell);
        cell->setHovering(true);
        TileHoverState& hover = TileHoverState::shared();
        // Each row starts from a tip that is really showing; otherwise its absence later would
        // prove nothing.
        QTRY_VERIFY(hover.tip().has_value());
        // Made outside the branches so that the window still exists, and still has the focus,
        // while the tip is checked.
        QWidget other;
        if (change == "page") {
            store().setCurrentPage(1);
        } else if (change == "folder") {
            FolderState::shared().open({0, 1, std::nullopt}, FolderHost::deck);
        } else if (change == "list") {
            StyleCoordinator::shared().apply(DeckStyle::list);
        } else {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        }
        // No wait here: the tip has to go together with the change and not at some later tick.
        // Nothing may be scheduled either, or it would come back.
        QVERIFY(!hover.tip());
        QVERIFY(!hover.hasPending());
        // The scene sends no leave to a cell that stopped taking the pointer: it is not left
        // hovering, to show its tip or its growth again later.
        if (change != "window")
            QVERIFY(!cell->hovering());
        // init() does not reset the style, so the list would stay on for the tests that follow.
        StyleCoordinator::shared().apply(DeckStyle::grid);
    }

    void menuMovesThePageAndTogglesEditing()
    {
        std::unique_ptr<QMenu> menu(DeckView::buildMenu());
        // Index 2 in the submenu is "Position 3". Page 0 with app A moves to the end, so it is
        // then found at index 2.
        menu->actions()[3]->menu()->actions()[2]->trigger();
        QCOMPARE(store().pages()[2][0].label, QStringLiteral("A"));
        // Built anew after the move, since the first menu shows the state from when it was made.
        menu.reset(DeckView::buildMenu());
        menu->actions()[0]->trigger();
        QVERIFY(EditModeState::shared().isEditing());
    }

    void deleteAsksOnlyForConfiguredTiles_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("alerts");
        QTest::addColumn<int>("pagesLeft");
        // The page goes without a question, so there is no answer to give: three pages become two.
        QTest::newRow("empty page: no question") << 1 << "" << QStringList{} << 2;
        QTest::newRow("one tile, delete") << 2 << "Delete"
                                          << QStringList{"Delete this page? | It has 1 configured tile. This can't be undone."} << 2;
        // App A and the folder make 2, whatever the folder holds. Cancel keeps all three pages.
        QTest::newRow("folder counts once, cancel") << 0 << "Cancel"
                                                    << QStringList{"Delete this page? | It has 2 configured tiles. This can't be undone."} << 3;
    }
    void deleteAsksOnlyForConfiguredTiles()
    {
        QFETCH(int, current);
        QFETCH(QString, answer);
        QFETCH(QStringList, alerts);
        QFETCH(int, pagesLeft);
        store().setCurrentPage(current);
        // Set before the call, because the question is answered inside it.
        answer_ = answer;
        DeckView::confirmDeleteCurrentPage();
        QCOMPARE(alerts_, alerts);
        QCOMPARE(store().pages().size(), pagesLeft);
    }

    void glassColours()
    {
        // One look is changed step by step, so the order matters: the opacity of 0.5 and the red
        // tint stay in force for the checks further down.
        DeckGlass::Look look;
        QCOMPARE(DeckGlass::borderColour(look), QColor::fromRgbF(1, 1, 1, 0.1f));
        look.opacity = 0.5;
        // The white border scales with the opacity: 0.1 x 0.5 = 0.05.
        QVERIFY(qAbs(DeckGlass::borderColour(look).alphaF() - 0.05f) < 0.01f);
        look.tint = QColor(Qt::red);
        QCOMPARE(DeckGlass::borderColour(look).red(), 255);
        // A tint does more than colour the border: at the same half opacity its alpha is 0.225
        // instead of 0.05.
        QVERIFY(qAbs(DeckGlass::borderColour(look).alphaF() - 0.225f) < 0.01f);
        look.editing = true;
        // Editing overrides both: the border is white again at 0.18, though the tint and the
        // opacity of 0.5 are still set.
        QCOMPARE(DeckGlass::borderColour(look), QColor::fromRgbF(1, 1, 1, 0.18f));
        QVERIFY(qAbs(DeckGlass::baseFill(look).alphaF() - 0.88f) < 0.01f);
        look.editing = false;
        look.renderingStatic = true;
        QVERIFY(qAbs(DeckGlass::baseFill(look).alphaF() - 0.15f) < 0.01f);
        look.renderingStatic = false;
        look.compositor = false;
        // Without a compositor nothing can show through the window, so the fill is fully opaque
        // despite the opacity of 0.5.
        QCOMPARE(DeckGlass::baseFill(look).alpha(), 255);
        // With the setting off, a tint that is present is dropped.
        QCOMPARE(DeckGlass::effectiveTint(false, QColor(Qt::red)), std::optional<QColor>());
    }

    void chip_data()
    {
        QTest::addColumn<ChipStyleOption>("style");
        QTest::addColumn<std::optional<QColor>>("wash");
        QTest::addColumn<QColor>("glyph");
        QTest::addColumn<double>("backdrop");
        // The same colour is passed to fallbackWash in the test below; the "tinted" row depends on
        // the two being equal.
        const QColor tint(0, 128, 255);
        QColor halfTint = tint;
        halfTint.setAlphaF(0.5f);
        QTest::newRow("light") << ChipStyleOption::light << std::optional(QColor::fromRgbF(1, 1, 1, 0.55f))
                               << QColor::fromRgbF(0, 0, 0, 0.74f) << 1.0;
        QTest::newRow("dark") << ChipStyleOption::dark << std::optional(QColor::fromRgbF(0, 0, 0, 0.45f))
                              << QColor::fromRgbF(1, 1, 1, 0.92f) << 1.0;
        QTest::newRow("tinted") << ChipStyleOption::tinted << std::optional(halfTint) << QColor::fromRgbF(1, 1, 1, 0.92f) << 1.0;
        // Clear puts no wash on the face and shows the backdrop at 0.45, where the other styles
        // keep it at full strength.
        QTest::newRow("clear") << ChipStyleOption::clear << std::optional<QColor>() << QColor::fromRgbF(1, 1, 1, 0.92f) << 0.45;
    }
    void chip()
    {
        QFETCH(ChipStyleOption, style);
        QFETCH(std::optional<QColor>, wash);
        QFETCH(QColor, glyph);
        QFETCH(double, backdrop);
        QCOMPARE(ChipView::fallbackWash(style, QColor(0, 128, 255)), wash);
        // Only the light style has a dark glyph; the other three lie on something darker or
        // see-through and use near white.
        QCOMPARE(ChipView::glyphColour(style), glyph);
        QCOMPARE(ChipView::backdropOpacity(style), backdrop);
        // The tint needs both the setting and a tint; else the accent.
        QCOMPARE(ChipView::tintColour(true, QColor(Qt::red), Qt::blue), QColor(Qt::red));
        QCOMPARE(ChipView::tintColour(false, QColor(Qt::red), Qt::blue), QColor(Qt::blue));
        QCOMPARE(ChipView::tintColour(true, std::nullopt, Qt::blue), QColor(Qt::blue));
        // Sizes follow the tile side.
        QCOMPARE(ChipView::faceSide(92), 76.0);
        // The argument is the tile side, not the face: twice 92 gives a face of 2 x 76 = 152, and
        // the radius is 0.223 of that, about 33.9.
        QCOMPARE(ChipView::cornerRadius(184), 152 * 0.223);
        // The box is slightly taller than wide, 34.2 by 35.72 for a face of 76.
        QCOMPARE(ChipView::glyphBox(92), QSizeF(76 * 0.45, 76 * 0.47));
        QVERIFY(PanelRootView::showsDeck(false, false));
        QVERIFY(!PanelRootView::showsDeck(true, false));
    }
};

QTEST_MAIN(TestDeckViews)
#include "tst_deckviews.moc"

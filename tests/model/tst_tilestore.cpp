/*
 * Exercises a TileStore against a fixed deck of three pages, rebuilt with a new store and a 3 x 3
 * grid before each test. The tests edit tiles, folders, pages and names, then check both the
 * resulting deck and what was announced. A recorder connected to the store's signals notes their
 * order: names come before pages, and a changed direction before the current page, so an observer
 * of the later signal finds the earlier value already in place. Refused edits must leave the deck
 * as it was and announce nothing.
 */
#include "model/DeckBounds.h"
#include "model/DeckSettings.h"
#include "support/DeckFixtures.h"
#include "model/TileStore.h"
#include "platform/Services.h"
#include "platform/fake/FakeFavoriteApps.h"
#include "support/TestEnvironment.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

namespace {

// Reduces tiles to their labels in order, so that an expected folder content can be written as
// plain strings without regard to tile ids.
QStringList labels(const QList<Tile>& tiles)
{
    QStringList out;
    for (const Tile& t : tiles)
        out.append(t.label);
    return out;
}

// Records the order in which the store's published properties are announced.
struct Publications {
    // The lambdas capture this and the store by reference, so a recorder has to stay where it was
    // built and must not outlive its store. Tests create it after their setup steps, which keeps
    // the signals of the setup out of the record.
    explicit Publications(TileStore& store)
    {
        // The context object owns the lifetime of these connections: when the recorder goes out of
        // scope, Qt drops them with it.
        QObject::connect(&store, &TileStore::pageNamesChanged, &context, [this, &store] {
            order.append(QStringLiteral("names"));
            namesPerPage.append(store.pageNames().size());
        });
        QObject::connect(&store, &TileStore::pagesChanged, &context, [this, &store] {
            order.append(QStringLiteral("pages"));
            // Observers of the pages rely on one name per page already being there.
            consistentAtPages.append(store.pageNames().size() == store.pages().size());
        });
        QObject::connect(&store, &TileStore::pageDirectionChanged, &context,
                         [this] { order.append(QStringLiteral("direction")); });
        // Reads the direction while the signal is being delivered, which shows whether it was set
        // before the page change was announced and not merely by the end of the call.
        QObject::connect(&store, &TileStore::currentPageChanged, &context, [this, &store] {
            order.append(QStringLiteral("current"));
            directionAtCurrent.append(store.pageDirection());
        });
    }
    QObject context;
    QStringList order;
    QList<qsizetype> namesPerPage;
    QList<bool> consistentAtPages;
    QList<int> directionAtCurrent;
};

}  // namespace

// Lets the data tables below carry the type as a column and fetch it again with QFETCH.
Q_DECLARE_METATYPE(TileAddress)
Q_DECLARE_METATYPE(PageNames)

class TileStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<TileStore> store;

    // Page 0: A, folder F [B, C], empty...; page 1: D...; page 2: empty. 3 x 3 grid.
    void makeDeck()
    {
        // The folder sits in slot 1 with B as child 0 and C as child 1. Many tests address it as
        // {0, 1, child}, so changing this layout changes their expectations.
        Page first{app("A"), folder("F", {app("B"), app("C")})};
        // The middle page has no name on purpose: a missing name must travel and be deleted with
        // its page just like a real one.
        store->replace({first, {app("D")}, {}}, {QStringLiteral("One"), std::nullopt, QStringLiteral("Three")});
    }

private slots:
    void init()
    {
        // The environment, the service and the grid size are in place before the store is
        // constructed, and the deck is loaded last so that its pages are padded to 3 x 3 slots.
        env = std::make_unique<TestEnvironment>();
        platform::installService<platform::FavoriteApps>(std::make_unique<platform::FakeFavoriteApps>());
        DeckSettings::shared().setGridColumns(3);
        DeckSettings::shared().setGridRows(3);
        store = std::make_unique<TileStore>();
        makeDeck();
    }

    void cleanup()
    {
        // Tears down in the reverse order of init, so the store is gone before the service and the
        // environment it was made under.
        store.reset();
        platform::resetService<platform::FavoriteApps>();
        env.reset();
    }

    void outOfRangeGivesFreshEmptyTiles()
    {
        const Tile a = store->tile(-1, 0);
        const Tile b = store->tile(0, 99);
        QVERIFY(a.isEmpty() && b.isEmpty());
        // Two misses must not share an id, otherwise two unrelated empty tiles would look like the
        // same one.
        QVERIFY(a.id != b.id);
        QVERIFY(store->tile(TileAddress{0, 0, 0}).isEmpty());   // not a folder
        QVERIFY(store->tile(TileAddress{0, 1, 2}).isEmpty());   // child == count
        QCOMPARE(store->tile(TileAddress{0, 1, 1}).label, QStringLiteral("C"));
    }

    void everyPageIsPaddedWithDistinctIds()
    {
        QSet<QUuid> ids;
        int slotCount = 0;
        for (const Page& page : store->pages()) {
            // A 3 x 3 grid has 9 slots, so page 0 with its 2 given tiles gains 7 empty ones and
            // page 2 is padding throughout.
            QCOMPARE(page.size(), 9);
            for (const Tile& t : page) {
                ids.insert(t.id);
                ++slotCount;
            }
        }
        // The set drops duplicates, so its size equals the number of slots, 27 here, only if no
        // two tiles share an id, padding included.
        QCOMPARE(ids.size(), slotCount);
    }

    // Covers writing to a child position: an app replaces or appends, an empty tile removes, a
    // folder is refused. A position past the end means append, so 40 in a folder of 2 lands at
    // index 2 and leaves no gap. A folder with 9 children takes no more.
    void setAtFolderChild_data()
    {
        QTest::addColumn<TileAddress>("address");
        QTest::addColumn<QString>("given");   // "app", "empty", "folder"
        QTest::addColumn<int>("existing");    // children already in the folder
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("replace a child") << TileAddress{0, 1, 0} << "app" << 2 << QStringList{"new", "in1"};
        QTest::newRow("empty removes a child") << TileAddress{0, 1, 0} << "empty" << 2 << QStringList{"in1"};
        QTest::newRow("empty beyond the end") << TileAddress{0, 1, 2} << "empty" << 2 << QStringList{"in0", "in1"};
        QTest::newRow("append at count") << TileAddress{0, 1, 2} << "app" << 2 << QStringList{"in0", "in1", "new"};
        QTest::newRow("append far beyond") << TileAddress{0, 1, 40} << "app" << 2 << QStringList{"in0", "in1", "new"};
        QTest::newRow("full folder refuses") << TileAddress{0, 1, 9} << "app" << 9
                                             << QStringList{"in0", "in1", "in2", "in3", "in4", "in5", "in6", "in7", "in8"};
        QTest::newRow("folder never nests") << TileAddress{0, 1, 0} << "folder" << 2 << QStringList{"in0", "in1"};
        QTest::newRow("folder never nests (append)") << TileAddress{0, 1, 2} << "folder" << 2 << QStringList{"in0", "in1"};
    }

    void setAtFolderChild()
    {
        QFETCH(TileAddress, address);
        QFETCH(QString, given);
        QFETCH(int, existing);
        QFETCH(QStringList, expected);
        const Tile original = folder("F", apps(existing));
        // Replaces the fixture's folder by one with the wanted number of children, labelled in0,
        // in1 and so on.
        store->set(original, 0, 1);
        const Tile tile = given == "app" ? app("new") : given == "empty" ? Tile() : folder("G", {});
        store->set(tile, address);
        const Tile after = store->tile(0, 1);
        QCOMPARE(labels(after.action->tiles), expected);
        // The folder keeps its own identity.
        QCOMPARE(after.id, original.id);
        QCOMPARE(after.label, original.label);
    }

    // Slot 0 holds an app, which has no children, and page 7 does not exist; both writes are
    // ignored without a signal. The same slot addressed without a child is an ordinary write to
    // the slot itself and is announced once.
    void setAtChildOfANonFolderDoesNothing()
    {
        QSignalSpy pages(store.get(), &TileStore::pagesChanged);
        store->set(app("x"), TileAddress{0, 0, 0});
        store->set(app("x"), 7, 0);
        QCOMPARE(pages.count(), 0);
        QCOMPARE(store->tile(0, 0).label, QStringLiteral("A"));
        store->set(app("top"), TileAddress{0, 0, std::nullopt});
        QCOMPARE(store->tile(0, 0).label, QStringLiteral("top"));
        QCOMPARE(pages.count(), 1);
    }

    void swapTiles()
    {
        QSignalSpy pages(store.get(), &TileStore::pagesChanged);
        // Swapping a slot with itself, or with one on a page that does not exist, changes nothing
        // and so must not be announced.
        store->swapTiles(0, 1, 0, 1);
        store->swapTiles(0, 1, 5, 0);
        QCOMPARE(pages.count(), 0);
        const Tile f = store->tile(0, 1);
        // Swaps across pages: the folder goes to the first slot of page 1 and D comes back to slot
        // 1 of page 0, with a single announcement for both changes.
        store->swapTiles(0, 1, 1, 0);
        QCOMPARE(store->tile(1, 0), f);   // the folder moves whole, children included
        QCOMPARE(store->tile(0, 1).label, QStringLiteral("D"));
        QCOMPARE(pages.count(), 1);
    }

    void moveIntoFolderPublishesOnlyOnSuccess()
    {
        QSignalSpy pages(store.get(), &TileStore::pagesChanged);
        QSignalSpy names(store.get(), &TileStore::pageNamesChanged);
        // The target is the app A, not a folder, so the move returns false and the dragged folder
        // stays put.
        QVERIFY(!store->moveIntoFolder(TileAddress{0, 1, std::nullopt}, TileAddress{0, 0, std::nullopt}));
        QCOMPARE(pages.count(), 0);
        // D joins after B and C. Pages are announced once for the removal and the insertion
        // together, and the names not at all, as no page came or went.
        QVERIFY(store->moveIntoFolder(TileAddress{1, 0, std::nullopt}, TileAddress{0, 1, std::nullopt}));
        QCOMPARE(pages.count(), 1);
        QCOMPARE(names.count(), 0);
        QCOMPARE(labels(store->tile(0, 1).action->tiles), (QStringList{"B", "C", "D"}));
    }

    // The target index is clamped into the folder, while a source index outside it is ignored.
    // With 3 children, moving 0 to 10 acts like moving 0 to 2, and moving 2 to -3 acts like moving
    // 2 to 0.
    void moveInFolder_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("forward") << 0 << 2 << QStringList{"in1", "in2", "in0"};
        QTest::newRow("beyond the end goes last") << 0 << 10 << QStringList{"in1", "in2", "in0"};
        QTest::newRow("negative goes first") << 2 << -3 << QStringList{"in2", "in0", "in1"};
        QTest::newRow("same place") << 1 << 1 << QStringList{"in0", "in1", "in2"};
        QTest::newRow("from out of range") << 3 << 0 << QStringList{"in0", "in1", "in2"};
    }

    void moveInFolder()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, expected);
        store->set(folder("F", apps(3)), 0, 1);
        // The address carries child 5, which the folder does not have; the move still works, since
        // from and to alone pick the children.
        store->moveInFolder(TileAddress{0, 1, 5}, from, to);
        QCOMPARE(labels(store->tile(0, 1).action->tiles), expected);
    }

    // The folder and 8 apps fill all 9 slots, so B finds no room on its own page and a second page
    // is made for it. The names grow by an unset entry before the pages are announced, and the
    // page being shown does not change.
    void moveOutOfFolderOntoANewPageExtendsTheNames()
    {
        Page full{folder("F", {app("B")})};
        full.append(apps(8));
        store->replace({full}, {QStringLiteral("Only")});
        Publications seen(*store);
        store->moveOutOfFolder(TileAddress{0, 0, 0});
        QCOMPARE(store->pages().size(), 2);
        QCOMPARE(store->pageNames(), (PageNames{QStringLiteral("Only"), std::nullopt}));
        QCOMPARE(seen.order, (QStringList{"names", "pages"}));
        QCOMPARE(seen.consistentAtPages, QList<bool>{true});
        QCOMPARE(store->currentPage(), 0);
        QCOMPARE(store->tile(1, 0).label, QStringLiteral("B"));
    }

    // A full deck takes no new page, neither added nor needed by a tile leaving its folder.
    void aFullDeckTakesNoNewPage()
    {
        Page full{folder("F", {app("B")})};
        full.append(apps(8));
        // Every page is full, so a tile leaving its folder has no free slot anywhere and would
        // need a page beyond the maximum.
        store->replace(Pages(DeckBounds::maxPages, full), {});
        QVERIFY(!store->canAddPage());
        QSignalSpy published(store.get(), &TileStore::pagesChanged);
        store->addPage();
        store->moveOutOfFolder(TileAddress{0, 0, 0});
        QCOMPARE(published.count(), 0);
        QCOMPARE(store->pages().size(), DeckBounds::maxPages);
        // The refused move must keep the child in the folder; taking it out before finding a place
        // would lose it.
        QCOMPARE(store->tile(0, 0).action->tiles.size(), 1);
        // One page below the maximum there is room for exactly one more.
        store->replace(Pages(DeckBounds::maxPages - 1, full), {});
        QVERIFY(store->canAddPage());
        store->addPage();
        QCOMPARE(store->pages().size(), DeckBounds::maxPages);
    }

    // Indexes are clamped to the deck: 99 becomes 2, the last of three pages, and -1 becomes 0.
    // The direction is 1 when the index rises and -1 when it falls.
    void goToPageClampsAndSetsTheDirection()
    {
        QSignalSpy direction(store.get(), &TileStore::pageDirectionChanged);
        store->goToPage(99);
        QCOMPARE(store->currentPage(), 2);
        QCOMPARE(store->pageDirection(), 1);
        store->goToPage(-1);
        QCOMPARE(store->currentPage(), 0);
        QCOMPARE(store->pageDirection(), -1);
        QCOMPARE(direction.count(), 2);
        // An unchanged index leaves the direction alone, yet is still published.
        QSignalSpy current(store.get(), &TileStore::currentPageChanged);
        store->goToPage(0);
        QCOMPARE(current.count(), 1);
        QCOMPARE(direction.count(), 2);
        QCOMPARE(store->pageDirection(), -1);
    }

    // Writes the property by name through Qt's meta-object system instead of calling goToPage.
    // Going from 2 to 1 must still set the direction to -1, and do so before the page change is
    // announced.
    void outsideWritersOfCurrentPageSetTheDirection()
    {
        // Done before the recorder exists, so that only the step from 2 to 1 is recorded.
        store->setCurrentPage(2);
        Publications seen(*store);
        store->setProperty("currentPage", 1);
        QCOMPARE(store->pageDirection(), -1);
        QCOMPARE(seen.order, (QStringList{"direction", "current"}));
        QCOMPARE(seen.directionAtCurrent, QList<int>{-1});
    }

    // The new page is appended with 9 empty slots and an unset name, and becomes the current one.
    // Each of the four signals comes once, and the name count is already 4 when the names are
    // announced.
    void addPagePublishesInOrder()
    {
        Publications seen(*store);
        store->addPage();
        QCOMPARE(store->pages().size(), 4);
        QCOMPARE(store->pages().last().size(), 9);
        QVERIFY(std::all_of(store->pages().last().begin(), store->pages().last().end(),
                            [](const Tile& t) { return t.isEmpty(); }));
        QCOMPARE(store->pageNames().size(), 4);
        QVERIFY(!store->pageNames().last());
        QCOMPARE(store->currentPage(), 3);
        QCOMPARE(seen.order, (QStringList{"names", "pages", "direction", "current"}));
        QCOMPARE(seen.namesPerPage, QList<qsizetype>{4});
        QCOMPARE(seen.consistentAtPages, QList<bool>{true});
        QCOMPARE(seen.directionAtCurrent, QList<int>{1});
    }

    // Starting from the names One, unset, Three, moving page 0 to 2 gives unset, Three, One, and
    // D's page comes first. In the second row the page that comes first is empty, hence the empty
    // label. In the third, page 2 is shown while page 1 moves to 0, so the view goes from 2 to 0
    // and the direction is -1.
    void movePageCarriesItsName_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<PageNames>("expected");
        QTest::addColumn<QString>("firstLabel");
        QTest::addColumn<int>("direction");
        QTest::newRow("first to last") << 0 << 0 << 2 << PageNames{std::nullopt, QStringLiteral("Three"), QStringLiteral("One")} << "D" << 1;
        QTest::newRow("last to first") << 2 << 2 << 0 << PageNames{QStringLiteral("Three"), QStringLiteral("One"), std::nullopt} << "" << -1;
        QTest::newRow("middle up, shown elsewhere") << 2 << 1 << 0 << PageNames{std::nullopt, QStringLiteral("One"), QStringLiteral("Three")} << "D" << -1;
    }

    void movePageCarriesItsName()
    {
        QFETCH(int, shown);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(PageNames, expected);
        QFETCH(QString, firstLabel);
        QFETCH(int, direction);
        store->goToPage(shown);
        Publications seen(*store);
        store->movePage(from, to);
        QCOMPARE(store->pageNames(), expected);
        QCOMPARE(store->tile(0, 0).label, firstLabel);
        // The moved page becomes the current one, even when another page was shown before.
        QCOMPARE(store->currentPage(), to);
        QCOMPARE(store->pageDirection(), direction);
        // Pins the first two signals and the last one, leaving open what comes between them.
        QCOMPARE(seen.order.mid(0, 2), (QStringList{"names", "pages"}));
        QCOMPARE(seen.order.last(), QStringLiteral("current"));
    }

    // Three pages have the indexes 0 to 2, so -1 and 3 are out of range; moving a page onto itself
    // is no change either.
    void movePageRefuses()
    {
        Publications seen(*store);
        store->movePage(1, 1);
        store->movePage(-1, 0);
        store->movePage(0, 3);
        QVERIFY(seen.order.isEmpty());
    }

    void movePageNormalisesShortNames()
    {
        // A writer left fewer names than pages; the move still keeps each name with its page.
        store->setPageNames({QStringLiteral("One")});
        store->movePage(0, 2);
        QCOMPARE(store->pageNames(), (PageNames{std::nullopt, std::nullopt, QStringLiteral("One")}));
    }

    // Deleting the last page moves the index from 2 to 1, so the direction turns to -1 and is
    // announced. Deleting the first or middle page keeps the index and the direction, yet the
    // current page is still announced because a different page now stands at that index.
    void deleteCurrentPage_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<PageNames>("expected");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("last page") << 2 << PageNames{QStringLiteral("One"), std::nullopt} << 1 << -1
                                   << QStringList{"names", "pages", "direction", "current"};
        QTest::newRow("first page") << 0 << PageNames{std::nullopt, QStringLiteral("Three")} << 0 << -1
                                    << QStringList{"names", "pages", "current"};
        QTest::newRow("middle page") << 1 << PageNames{QStringLiteral("One"), QStringLiteral("Three")} << 1 << -1
                                     << QStringList{"names", "pages", "current"};
    }

    void deleteCurrentPage()
    {
        QFETCH(int, shown);
        QFETCH(PageNames, expected);
        QFETCH(int, current);
        QFETCH(int, direction);
        QFETCH(QStringList, order);
        // Going to the last page first gives the direction a known value: 1 if page 2 stays shown,
        // -1 after stepping back to page 0 or 1.
        store->goToPage(2);
        store->goToPage(shown);
        Publications seen(*store);
        store->deleteCurrentPage();
        QCOMPARE(store->pages().size(), 2);
        QCOMPARE(store->pageNames(), expected);
        QCOMPARE(store->currentPage(), current);
        QCOMPARE(store->pageDirection(), direction);
        QCOMPARE(seen.order, order);
        QCOMPARE(seen.consistentAtPages, QList<bool>{true});
    }

    // A deck always keeps one page, so deleting the only one is refused without a signal.
    void theLastPageStays()
    {
        store->replace({{app("A")}}, {});
        Publications seen(*store);
        store->deleteCurrentPage();
        QCOMPARE(store->pages().size(), 1);
        QVERIFY(seen.order.isEmpty());
    }

    void pageNames()
    {
        // A page without a name gets one made from its index plus one, even for index 7, which is
        // beyond the deck.
        QCOMPARE(store->pageName(1), QStringLiteral("Page 2"));
        QCOMPARE(store->pageName(0), QStringLiteral("One"));
        QCOMPARE(store->pageName(7), QStringLiteral("Page 8"));

        QSignalSpy names(store.get(), &TileStore::pageNamesChanged);
        store->setPageName(QStringLiteral("One"), 0);
        // Surrounding white space is trimmed before comparing, so this equals the present name and
        // is not announced.
        store->setPageName(QStringLiteral("  One \n"), 0);
        store->setPageName(QStringLiteral("x"), 3);
        store->setPageName(QStringLiteral("x"), -1);
        QCOMPARE(names.count(), 0);
        // A name of blanks only is empty after trimming and clears the entry, which brings the
        // numbered name back.
        store->setPageName(QStringLiteral("   "), 0);
        QCOMPARE(store->pageNames().at(0), std::nullopt);
        store->setPageName(QString(50, QLatin1Char('n')), 1);
        // Long names are cut: of the 50 characters given, 40 are kept.
        QCOMPARE(store->pageNames().at(1)->size(), 40);
        QCOMPARE(names.count(), 2);
    }

    void repadAfterTheGridGrows()
    {
        // The setting is changed before the spy is attached, so the one signal counted next
        // belongs to the explicit repadPages call. Four columns by three rows make 12 slots.
        DeckSettings::shared().setGridColumns(4);
        QSignalSpy pages(store.get(), &TileStore::pagesChanged);
        store->repadPages();
        QCOMPARE(pages.count(), 1);
        for (const Page& page : store->pages())
            QCOMPARE(page.size(), 12);
        // Pages are never shortened.
        DeckSettings::shared().setGridColumns(3);
        store->repadPages();
        // The grid is back to 9 slots, but the pages keep their 12 so that no tile is cut off. The
        // call announces the pages all the same.
        QCOMPARE(store->pages().at(0).size(), 12);
        QCOMPARE(pages.count(), 2);
    }

    void replace()
    {
        store->goToPage(2);
        Publications seen(*store);
        // A deck without pages is refused as a whole, so the name given with it is not taken over
        // either.
        store->replace({}, {QStringLiteral("x")});
        QVERIFY(seen.order.isEmpty());
        QCOMPARE(store->pages().size(), 3);
        // Names are trimmed and cut to the number of pages, which drops the third. Pages are
        // padded to 9 slots, and the view returns from page 2 to page 0, so the direction changes
        // as well.
        store->replace({{app("P")}, {app("Q")}}, {QStringLiteral(" P "), QStringLiteral("Q"), QStringLiteral("extra")});
        QCOMPARE(store->pageNames(), (PageNames{QStringLiteral("P"), QStringLiteral("Q")}));
        QCOMPARE(store->pages().at(1).size(), 9);
        QCOMPARE(store->currentPage(), 0);
        QCOMPARE(seen.order, (QStringList{"names", "pages", "direction", "current"}));
    }

    // A file that is not accepted and one that does not exist both make restore return false, and
    // the deck in memory stays as it was, down to the tile ids compared with it.
    void restoreRefusesWhatIsNoTilesFile()
    {
        const QString bad = env->tempPath() + QStringLiteral("/bad.json");
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"format\": 3, \"pages\": []}");
        // Closing flushes the buffered text, so restore finds the complete file on disk.
        file.close();
        const Pages before = store->pages();
        QVERIFY(!store->restore(bad));
        QVERIFY(!store->restore(env->tempPath() + QStringLiteral("/missing.json")));
        QCOMPARE(store->pages(), before);
    }
};

QTEST_MAIN(TileStoreTest)
#include "tst_tilestore.moc"

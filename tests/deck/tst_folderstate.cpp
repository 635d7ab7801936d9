// The one open folder: opening and closing in a host, the order in which observers see the
// change, and the automatic close on a later turn of the event loop.
#include "support/DeckFixtures.h"
#include "deck/FolderState.h"
#include "model/DeckSettings.h"
#include "model/TileStore.h"
#include "support/TestEnvironment.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QSignalSpy>
#include <QTest>

namespace {

// Slot of the folder "F" that init() lays out: page 2, index 4, with no child index. Most checks
// compare openAddress() with this value.
const TileAddress folderAddress{2, 4, std::nullopt};

}  // namespace

// The tests run on the process-wide FolderState and TileStore, so whatever one test leaves behind
// is still there for the next. init() therefore rebuilds the same starting point before each test
// and each data row.
class TestFolderState : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;

    static FolderState& state() { return FolderState::shared(); }
    static TileStore& store() { return TileStore::shared(); }

    // Lets the queued deliveries of the store's changes run.
    static void nextTurns() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        DeckSettings::shared();
    }
    void init()
    {
        // Closing comes first, so a folder left open by the previous test does not react to the
        // new pages.
        state().close();
        store().setPageNames({std::nullopt, std::nullopt, std::nullopt, std::nullopt});
        // Pages 0 and 1 are empty. Page 2 has application "A" at index 0, empty slots at 1 to 3
        // and folder "F" with two tiles at index 4. Page 3 has folder "H" at index 0.
        store().setPages({page({}), page({}), page({app("A"), {}, {}, {}, folderOfApps("F", {"a", "b"})}), page({folderOfApps("H", {"h"})})});
        store().setCurrentPage(2);
        // The setup itself queues change deliveries. Left in the queue, they would arrive in the
        // middle of a test and could close the folder it has just opened.
        nextTurns();
    }
    // Writes the outstanding save while the environment still exists, as env_ goes only with the
    // test object.
    void cleanupTestCase() { store().flushPendingSave(); }

    void openIgnoresWhatIsNoFolder_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("application tile") << 0;
        QTest::newRow("empty slot") << 1;
        QTest::newRow("outside the page") << 40;
    }
    void openIgnoresWhatIsNoFolder()
    {
        QFETCH(int, index);
        QSignalSpy open(&state(), &FolderState::openChanged);
        QSignalSpy host(&state(), &FolderState::hostChanged);
        state().open(TileAddress{2, index, std::nullopt}, FolderHost::deck);
        QCOMPARE(state().openAddress(), std::nullopt);
        QCOMPARE(state().host(), std::nullopt);
        // The sum is zero only if both signals stayed silent, so a refused open leaves observers
        // undisturbed.
        QCOMPARE(open.count() + host.count(), 0);
    }

    // The address passed in names child 1 of the folder, but the stored address has to be the
    // folder's own slot.
    void openPublishesHostFirstAndDropsTheChild()
    {
        std::optional<FolderHost> hostSeenByOpen;
        QList<QString> order;
        connect(&state(), &FolderState::hostChanged, this, [&] { order.append("host"); });
        // Reading host() inside the slot records what an observer sees at that moment. A check
        // after open() has returned could not tell which of the two values was set first.
        connect(&state(), &FolderState::openChanged, this, [&] {
            order.append("open");
            hostSeenByOpen = state().host();
        });
        state().open(TileAddress{2, 4, 1}, FolderHost::fan);
        QCOMPARE(state().openAddress(), folderAddress);
        QCOMPARE(state().host(), std::optional(FolderHost::fan));
        QCOMPARE(hostSeenByOpen, std::optional(FolderHost::fan));
        QCOMPARE(order, (QList<QString>{"host", "open"}));
        // The lambdas hold references to local variables, while their context object outlives this
        // function. Without the disconnect, the next signal would write to variables that are
        // gone.
        disconnect(&state(), nullptr, this, nullptr);
    }

    void openReplacesAnOpenFolder()
    {
        store().setCurrentPage(3);
        // Lets the page change be delivered before anything is open. Otherwise it would still be
        // queued when the folder opens.
        nextTurns();
        state().open(TileAddress{3, 0, std::nullopt}, FolderHost::deck);
        // The same address in another host moves the folder with no close() in between: afterwards
        // orbit has the address and deck has none.
        state().open(TileAddress{3, 0, std::nullopt}, FolderHost::orbit);
        QCOMPARE(state().openAddress(), (TileAddress{3, 0, std::nullopt}));
        QCOMPARE(state().address(FolderHost::orbit), (TileAddress{3, 0, std::nullopt}));
        QCOMPARE(state().address(FolderHost::deck), std::nullopt);
    }

    // Closing runs in the opposite order to opening: when openChanged arrives, the address is
    // already gone but the host is still the old one.
    void closeOrderAndNoOp()
    {
        QSignalSpy nothing(&state(), &FolderState::openChanged);
        state().close();
        QCOMPARE(nothing.count(), 0);

        state().open(folderAddress, FolderHost::rail);
        std::optional<FolderHost> hostSeenByOpen;
        // Starts with a value, so finding it empty later proves that the slot ran and saw no
        // address.
        std::optional<TileAddress> addressSeenByOpen = folderAddress;
        connect(&state(), &FolderState::openChanged, this, [&] {
            hostSeenByOpen = state().host();
            addressSeenByOpen = state().address(FolderHost::rail);
        });
        state().close();
        disconnect(&state(), nullptr, this, nullptr);
        QCOMPARE(hostSeenByOpen, std::optional(FolderHost::rail));
        QCOMPARE(addressSeenByOpen, std::nullopt);
        QCOMPARE(state().host(), std::nullopt);
    }

    void addressAndFolderPerHost()
    {
        state().open(folderAddress, FolderHost::deck);
        QCOMPARE(state().address(FolderHost::fan), std::nullopt);
        QCOMPARE(state().address(FolderHost::deck), folderAddress);
        const auto open = state().folder(FolderHost::deck);
        QVERIFY(open);
        QCOMPARE(open->address, folderAddress);
        QCOMPARE(open->tile.label, QString("F"));
        QVERIFY(!state().folder(FolderHost::fullScreen));
        // Before the automatic close has run, the tile is no folder any more.
        store().set(app("X"), folderAddress);
        // folder() goes by the tile now in the store, while address() goes by what was opened. The
        // two may disagree until the queued close has run.
        QVERIFY(!state().folder(FolderHost::deck));
        QCOMPARE(state().address(FolderHost::deck), folderAddress);
    }

    void pageChangeClosesOnTheNextTurn()
    {
        state().open(folderAddress, FolderHost::deck);
        // Page 2 is already current, so this is no change and must not close the folder.
        store().setCurrentPage(2);
        nextTurns();
        QCOMPARE(state().openAddress(), folderAddress);

        store().setCurrentPage(3);
        // Still open right after the call: the close waits for the event loop, and only
        // nextTurns() lets it happen.
        QCOMPARE(state().openAddress(), folderAddress);
        nextTurns();
        QCOMPARE(state().openAddress(), std::nullopt);
        QCOMPARE(state().host(), std::nullopt);
    }

    // Page 2 is current both before and after, so comparing only the final page with the old one
    // would miss this. The step to page 1 in between is enough to close.
    void aPageAwayAndBackInOneTurnCloses()
    {
        state().open(folderAddress, FolderHost::fan);
        store().setCurrentPage(1);
        store().setCurrentPage(2);
        nextTurns();
        QCOMPARE(state().openAddress(), std::nullopt);
    }

    void deckChangesThatClose_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("turned into an application") << 0;
        QTest::newRow("cleared") << 1;
        QTest::newRow("swapped away") << 2;
        QTest::newRow("its page is gone") << 3;
    }
    void deckChangesThatClose()
    {
        QFETCH(int, change);
        state().open(folderAddress, FolderHost::deck);
        switch (change) {
        case 0: store().set(app("X"), folderAddress); break;
        case 1: store().set(Tile(), folderAddress); break;
        // Folder "F" itself survives at index 5, but the open address stays at index 4 and does
        // not follow it.
        case 2: store().swapTiles(2, 4, 2, 5); break;
        // Only pages 0 and 1 remain, so the open address on page 2 no longer points at a slot.
        case 3: store().setPages({page({}), page({})}); break;
        }
        QCOMPARE(state().openAddress(), folderAddress);
        nextTurns();
        QCOMPARE(state().openAddress(), std::nullopt);
    }

    void changesInsideKeepItOpen()
    {
        state().open(folderAddress, FolderHost::deck);
        // Application "A" joins the two tiles in "F", which makes the three counted at the end.
        // The slot itself holds a folder throughout, and that is what keeps it open.
        QVERIFY(store().moveIntoFolder(TileAddress{2, 0, std::nullopt}, folderAddress));
        store().moveInFolder(folderAddress, 0, 2);
        nextTurns();
        QCOMPARE(state().openAddress(), folderAddress);
        QCOMPARE(state().folder(FolderHost::deck)->tile.action->tiles.size(), 3);
    }

    void folderHostEnvironment()
    {
        QObject plain;
        QObject surfaceRoot;
        // Each child is declared after its parent and so destroyed before it. It leaves the
        // parent's child list in time and is not deleted twice.
        QObject child(&surfaceRoot);
        QObject grandChild(&child);
        FolderHostEnvironment::set(&surfaceRoot, FolderHost::orbit);
        QCOMPARE(FolderHostEnvironment::of(&plain), FolderHost::deck);
        // The value is set on the grandparent only, so the lookup has to climb the parents. With
        // nothing set on the way up, as for `plain`, the answer is deck.
        QCOMPARE(FolderHostEnvironment::of(&grandChild), FolderHost::orbit);

        QGraphicsScene scene;
        auto* root = scene.addRect(0, 0, 10, 10);
        auto* cell = new QGraphicsRectItem(root);
        QCOMPARE(FolderHostEnvironment::of(cell), FolderHost::deck);
        FolderHostEnvironment::set(root, FolderHost::rail);
        QCOMPARE(FolderHostEnvironment::of(cell), FolderHost::rail);

        // Neither this item nor its scene has a value. The search goes from the item to the scene,
        // then to `child` and to `surfaceRoot`, where it finds orbit.
        QGraphicsScene surfaceScene(&child);
        auto* item = surfaceScene.addRect(0, 0, 1, 1);
        QCOMPARE(FolderHostEnvironment::of(item), FolderHost::orbit);
    }
};

QTEST_MAIN(TestFolderState)
#include "tst_folderstate.moc"
